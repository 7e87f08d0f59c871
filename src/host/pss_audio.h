// The three walks over a movie's program stream that build the dubbed movies: the
// sound travels in private stream 1 packets whose payload starts with 0xFF 0xA0;
// the sound bytes are that payload from its fifth byte on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zimbrel {

// Appends every sound packet's sound bytes in stream order. False when the stream
// is cut short or carries a private stream 1 packet that is not movie sound.
bool pssCollectAudio(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& sound);

// Adds each sound packet's length to offset and clears identical when its bytes
// differ from reference at the running offset (or reference ends before them).
bool pssCompareAudio(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> reference,
                     std::uint64_t& offset, bool& identical);

// Overwrites each sound packet's sound bytes in stream order with the next bytes of
// replacement; stops quietly where the other walks would fail or replacement ends.
void pssReplaceAudio(std::span<std::uint8_t> stream, std::span<const std::uint8_t> replacement);

}  // namespace zimbrel
