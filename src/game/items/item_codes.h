// Item codes: four characters held as a little-endian 32-bit number, the first
// two the category prefix, the last two the item number in decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zimbrel::game {

// The code of four characters ("SD01").
constexpr uint32_t itemCode(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// The two prefix letters of each category 0..14.
const char* itemCategoryPrefix(int32_t category);
// The prefix is one of the 15 categories ("CC" included).
bool itemCodeValid(uint32_t code);
// 0..14, or 15 for any other prefix.
int32_t itemCategoryOf(uint32_t code);
// The third and fourth characters as a signed decimal number (blanks skipped, a sign taken, 0 without digits).
int32_t itemNumberOf(uint32_t code);
// The prefix (category 15 or above: "SD") and the number as "%s%02d", first four characters.
uint32_t itemMakeCode(int32_t category, int32_t number);
// The tag's bytes from the low byte up to the first zero byte.
std::string tagToTrimmedString(uint32_t tag);
// The code when all four characters are [0-9A-Z]; 0 (logged with `who`) for anything else. Codes and tags
// become parts of file paths, so nothing else passes.
uint32_t itemCodeFromText(const std::string& text, const char* who);
// All four characters are [0-9A-Z], so the code may become part of a file path.
bool itemCodeIsPathSafe(uint32_t code);
// The skill paired with a sword, and the sword paired with a skill; 0 when unpaired.
uint32_t swordSkillCode(uint32_t swordCode);
uint32_t skillSwordCode(uint32_t skillCode);
// Appends so that the buffer never holds more than size - 1 characters, and terminates it.
void textAppendBounded(char* buffer, size_t size, const char* text);

}  // namespace zimbrel::game
