#include "host/pss_audio.h"

#include <algorithm>
#include <cstring>

namespace zimbrel {

namespace {

constexpr std::uint8_t kPackHeader = 0xBA;
constexpr std::uint8_t kProgramEnd = 0xB9;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::size_t kPackHeaderNeeds = 14;
constexpr std::size_t kPacketNeeds = 9;
constexpr std::size_t kSoundPrefix = 4;  // 0xFF 0xA0 and two more bytes before the sound

// Walks the pack and packet layer and calls onSound(start, length) for the sound
// bytes of each movie sound packet; onSound returns false to stop quietly.
// Returns false when the stream is malformed.
template <class OnSound>
bool walkProgramStream(std::span<const std::uint8_t> s, OnSound&& onSound) {
    const std::size_t size = s.size();
    std::size_t p = 0;
    while (size - p >= 4) {
        if (s[p] != 0 || s[p + 1] != 0 || s[p + 2] != 1) {
            ++p;
            continue;
        }
        const std::uint8_t code = s[p + 3];
        if (code == kProgramEnd) return true;
        std::size_t length;
        if (code == kPackHeader) {
            if (size - p < kPackHeaderNeeds) return false;
            // MPEG-2 pack headers are 14 bytes plus stuffing; MPEG-1 ones 12.
            length = (s[p + 4] & 0xC0) == 0x40 ? 14 + (s[p + 13] & 0x07) : 12;
            if (size - p < length) return false;
        } else {
            if (size - p < kPacketNeeds) return false;
            length = 6 + ((static_cast<std::size_t>(s[p + 4]) << 8) | s[p + 5]);
            if (size - p < length) return false;
            if (code == kPrivateStream1) {
                const std::size_t payload = 9 + static_cast<std::size_t>(s[p + 8]);
                if (payload > length || length - payload < kSoundPrefix) return false;
                if (s[p + payload] != 0xFF || s[p + payload + 1] != 0xA0) return false;
                const std::size_t start = p + payload + kSoundPrefix;
                if (!onSound(start, p + length - start)) return true;
            }
        }
        p += length;
    }
    return true;
}

}  // namespace

bool pssCollectAudio(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& sound) {
    return walkProgramStream(stream, [&](std::size_t start, std::size_t length) {
        sound.insert(sound.end(), stream.begin() + start, stream.begin() + start + length);
        return true;
    });
}

bool pssCompareAudio(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> reference,
                     std::uint64_t& offset, bool& identical) {
    return walkProgramStream(stream, [&](std::size_t start, std::size_t length) {
        if (identical) {
            if (offset > reference.size() || reference.size() - offset < length ||
                std::memcmp(stream.data() + start, reference.data() + offset, length) != 0)
                identical = false;
        }
        offset += length;
        return true;
    });
}

void pssReplaceAudio(std::span<std::uint8_t> stream, std::span<const std::uint8_t> replacement) {
    if (replacement.empty()) return;
    std::size_t used = 0;
    walkProgramStream(std::span<const std::uint8_t>(stream), [&](std::size_t start, std::size_t length) {
        const std::size_t n = std::min(length, replacement.size() - used);
        std::memcpy(stream.data() + start, replacement.data() + used, n);
        used += n;
        return used < replacement.size();
    });
}

}  // namespace zimbrel
