// VAGp and STER streams from arbitrary bytes, read to their end (or for a bounded
// number of blocks when they loop) through the stream reader and the in-memory
// sample source; never a fault and never a read outside the bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/iop_voice.h"
#include "audio/sound_formats.h"
#include "fuzz_check.h"

namespace {

using namespace zimbrel::audio;

struct BytesSource : SterStreamReader::Source {
    const std::uint8_t* data;
    std::int64_t size;
    BytesSource(const std::uint8_t* d, std::size_t s) : data(d), size(static_cast<std::int64_t>(s)) {}
    std::int64_t read(std::int64_t offset, std::uint8_t* buffer, std::int64_t length) override {
        FUZZ_CHECK(length <= SterStreamReader::kBufferBytes);
        if (offset < 0 || offset >= size) return 0;
        const std::int64_t n = std::min(length, size - offset);
        std::memcpy(buffer, data + offset, static_cast<std::size_t>(n));
        return n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AudioStreamHeader header;
    int16_t left[28], right[28];
    if (parseSterHeader(data, size, header)) {
        BytesSource source(data, size);
        SterStreamReader reader;
        const std::int32_t slot = size > 48 ? data[47] & 15 : 0;
        reader.open(source, header, static_cast<std::uint32_t>(size), slot);
        for (int i = 0; i < 4096 && reader.nextPair(left, right); ++i) {
        }
    }
    if (parseVagHeader(data, size, header)) {
        MemoryVagSource vag;
        vag.init(data + 48, size - 48);
        std::uint8_t flags = 0;
        for (int i = 0; i < 4096 && vag.next(left, flags); ++i) {
        }
    }
    return 0;
}
