/*
 * Finds the sound bytes in a movie's program stream and collects, compares or overwrites them. One
 * walk goes from start code to start code, checks the length of a pack header or packet before
 * stepping over it, and hands the range of each sound packet to a callback. The three public
 * functions differ in that callback; overwriting keeps the lengths, so the stream's layout does
 * not change.
 */
#include "host/pss_audio.h"

#include <algorithm>
#include <cstring>

#include "audio/pss_packets.h"

namespace zimbrel {

namespace {

using audio::kPssPackHeader;
using audio::kPssPackHeaderNeeds;
using audio::kPssPrivateStream1;
using audio::kPssProgramEnd;
using audio::kPssSoundPrefix;
// A packet needs this many bytes before its header can be read: the byte at index 8 gives the size
// of the header data after it.
constexpr std::size_t kPacketNeeds = 9;

// Walks the pack and packet layer and calls onSound(start, length) for the sound
// bytes of each movie sound packet; onSound returns false to stop quietly.
// Returns false when the stream is malformed.
template <class OnSound>
bool walkProgramStream(std::span<const std::uint8_t> s, OnSound&& onSound) {
    const std::size_t size = s.size();
    std::size_t p = 0;
    // p moves only by amounts that fit in size - p, so the subtraction cannot wrap. Fewer than
    // four bytes at the end are ignored.
    while (size - p >= 4) {
        if (!audio::pssStartCode(s.data() + p)) {
            ++p;
            continue;
        }
        const std::uint8_t code = s[p + 3];
        if (code == kPssProgramEnd) return true;
        std::size_t length;
        if (code == kPssPackHeader) {
            if (size - p < kPssPackHeaderNeeds) return false;
            length = audio::pssPackHeaderLength(s.data() + p);
            if (size - p < length) return false;
        } else {
            if (size - p < kPacketNeeds) return false;
            length = audio::pssPacketLength(s.data() + p);
            if (size - p < length) return false;
            if (code == kPssPrivateStream1) {
                // With 5 in that byte the payload starts at 14 and the sound at 18; a packet of
                // 100 bytes then holds 82 sound bytes.
                const std::size_t payload = 9 + static_cast<std::size_t>(s[p + 8]);
                // The first test keeps length - payload from wrapping in the second.
                if (payload > length || length - payload < kPssSoundPrefix) return false;
                if (s[p + payload] != 0xFF || s[p + payload + 1] != 0xA0) return false;
                const std::size_t start = p + payload + kPssSoundPrefix;
                if (!onSound(start, p + length - start)) return true;
            }
        }
        p += length;
    }
    return true;
}

}  // namespace

// On failure sound keeps what was appended before the bad spot.
bool pssCollectAudio(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& sound) {
    return walkProgramStream(stream, [&](std::size_t start, std::size_t length) {
        sound.insert(sound.end(), stream.begin() + start, stream.begin() + start + length);
        return true;
    });
}

bool pssCompareAudio(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> reference,
                     std::uint64_t& offset, bool& identical) {
    return walkProgramStream(stream, [&](std::size_t start, std::size_t length) {
        // An empty packet compares nothing (and an empty reference has no bytes to point at).
        if (identical && length != 0) {
            // With 10 reference bytes and offset 8, a packet of 4 finds only 2 left and clears
            // identical; offset still moves on to 12.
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
        // used is below the replacement's size here, since reaching it stops the walk. With 30
        // bytes left for a packet of 100, the other 70 keep their old sound.
        const std::size_t n = std::min(length, replacement.size() - used);
        std::memcpy(stream.data() + start, replacement.data() + used, n);
        used += n;
        return used < replacement.size();
    });
}

}  // namespace zimbrel
