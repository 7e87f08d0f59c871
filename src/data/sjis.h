// Shift-JIS text of the game's data and its conversion to UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::data {

// Text read from game data: the bytes as stored and their UTF-8 form.
struct SjisString {
    std::vector<std::uint8_t> raw;
    std::string utf8;
};

// Appends one code point as UTF-8 (1 to 4 bytes).
void utf8Append(std::string& text, char32_t codePoint);

// Converts the game's Shift-JIS text to UTF-8; never fails. Double-byte codes
// outside the game's character set, cut-off lead bytes and bytes that are
// neither ASCII, half-width katakana nor lead bytes become U+FFFD.
std::string sjisToUtf8(std::span<const std::uint8_t> bytes);
std::string sjisToUtf8(std::string_view bytes);

}  // namespace zimbrel::data
