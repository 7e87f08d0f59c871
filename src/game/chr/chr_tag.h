// A character's tag as an integer and as text, and whether a character is live.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::game {

struct Chr;

// A four-character tag ("C00A") as its little-endian integer.
constexpr uint32_t chrTagFromText(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
// Exactly four characters, the tag's bytes from the low byte up.
std::string chrTagText(const Chr& chr);
// Whether the character is in the character list's live list.
bool chrIsLive(const Chr* chr);

}  // namespace zimbrel::game
