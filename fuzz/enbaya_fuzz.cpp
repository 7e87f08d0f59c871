// Any byte string given to the animation stream decoder is rejected with a message
// or decodes, sampled at times that step forward, back and wrap, without reading
// outside the stream or the bone records.
#include "alchemy/enbaya_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zimbrel::alchemy;
    std::string error;
    const int32_t mode = size ? data[0] % 4 : 0;
    auto track = enbayaTrackCreate(std::vector<uint8_t>(data, data + size), mode, 1, 3, 1, &error);
    if (!track) return 0;
    const int32_t bones = track->header.boneCount();
    for (int64_t ms : {0, 40, 20, 300, 280, 3000, 10, 0})
        for (int32_t bone = -1; bone <= bones && bone < 64; ++bone)
            (void)enbayaTrackSample(*track, ms * 1'000'000, bone);
    return 0;
}
