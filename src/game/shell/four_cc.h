// Four-character codes ("C00A", "PT13") as the game handles them: the four
// bytes read as one little-endian 32-bit word.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel::game {

constexpr uint32_t fourCc(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Character k (0..3) of a code.
constexpr char fourCcChar(uint32_t code, int k) { return static_cast<char>((code >> (8 * k)) & 0xFF); }

inline std::string fourCcText(uint32_t code) {
    std::string text;
    for (int k = 0; k < 4; ++k) text.push_back(fourCcChar(code, k));
    return text;
}

}  // namespace zimbrel::game
