// Helpers shared by the movie tests: a movie written to a temporary file, and raw
// 16-bit samples and RGBA pictures read back from the ffmpeg tool's output.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace zimbrel::test {

inline std::vector<std::int16_t> samplesOf(const std::string& raw) {
    std::vector<std::int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// The left (or right) channel of interleaved stereo samples.
inline std::vector<std::int16_t> channelOf(const std::vector<std::int16_t>& stereo, int channel) {
    std::vector<std::int16_t> out;
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

}  // namespace zimbrel::test
