/*
 * Builds, splits and checks item codes, which hold four characters in a 32-bit number with the
 * first character in the low byte. "SD01", for example, is 0x31304453. The position of a prefix in
 * one table is its category number, and both directions of the conversion use that table, so its
 * order must stay as it is. Text from outside goes through the strict check for digits and
 * capitals, while the number parser and the code maker accept looser input.
 */
#include "game/items/item_codes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr std::array<const char*, 15> kPrefixes = {"SD", "CT", "WG", "HT", "MT", "BX", "LQ", "ST",
                                                   "TL", "TP", "BN", "WM", "GN", "IS", "CC"};

char codeChar(uint32_t code, int k) { return static_cast<char>((code >> (8 * k)) & 0xFF); }

bool isCodeChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The 34 (skill, sword) pairs: "SD30".."SD36" with "IS00".."IS06", "SD37".."SD63" with "IS11".."IS37".
const std::array<std::pair<uint32_t, uint32_t>, 34>& swordSkillPairs() {
    // Built on the first call, then shared by both lookups. In the second loop k = 7 pairs "IS18"
    // with "SD44".
    static const std::array<std::pair<uint32_t, uint32_t>, 34> pairs = [] {
        std::array<std::pair<uint32_t, uint32_t>, 34> out{};
        for (int k = 0; k < 7; ++k) out[size_t(k)] = {itemMakeCode(13, k), itemMakeCode(0, 30 + k)};
        for (int k = 0; k < 27; ++k) out[size_t(7 + k)] = {itemMakeCode(13, 11 + k), itemMakeCode(0, 37 + k)};
        return out;
    }();
    return pairs;
}

}  // namespace

const char* itemCategoryPrefix(int32_t category) {
    return category >= 0 && category < 15 ? kPrefixes[size_t(category)] : "";
}

int32_t itemCategoryOf(uint32_t code) {
    const char a = codeChar(code, 0);
    const char b = codeChar(code, 1);
    for (size_t i = 0; i < kPrefixes.size(); ++i)
        if (kPrefixes[i][0] == a && kPrefixes[i][1] == b) return static_cast<int32_t>(i);
    return 15;
}

bool itemCodeValid(uint32_t code) { return itemCategoryOf(code) < 15; }

// Parses leniently: "-5" gives -5, "7A" gives 7 because reading stops at the letter, and "A7"
// gives 0.
int32_t itemNumberOf(uint32_t code) {
    const char text[2] = {codeChar(code, 2), codeChar(code, 3)};
    size_t i = 0;
    while (i < 2 && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < 2 && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int32_t value = 0;
    for (; i < 2 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

uint32_t itemMakeCode(int32_t category, int32_t number) {
    char text[16];
    // Four characters are kept, so a number wider than two is cut: category 0 with 100 makes
    // "SD10".
    std::snprintf(text, sizeof text, "%s%02d", category >= 0 && category < 15 ? kPrefixes[size_t(category)] : "SD",
                  number);
    uint32_t code = 0;
    for (int k = 0; k < 4 && text[k] != '\0'; ++k) code |= uint32_t(uint8_t(text[k])) << (8 * k);
    return code;
}

std::string tagToTrimmedString(uint32_t tag) {
    std::string out;
    for (int k = 0; k < 4 && codeChar(tag, k) != '\0'; ++k) out.push_back(codeChar(tag, k));
    return out;
}

// 0 can stand for refusal because an accepted code has no zero byte; even the character '0' is
// 0x30.
uint32_t itemCodeFromText(const std::string& text, const char* who) {
    bool ok = text.size() == 4;
    for (char c : text) ok = ok && isCodeChar(c);
    if (!ok) {
        logLine(std::string(who) + ": refused item code '" + text + "' (four characters of 0-9 and A-Z)");
        return 0;
    }
    uint32_t code = 0;
    for (int k = 0; k < 4; ++k) code |= uint32_t(uint8_t(text[size_t(k)])) << (8 * k);
    return code;
}

bool itemCodeIsPathSafe(uint32_t code) {
    for (int k = 0; k < 4; ++k)
        if (!isCodeChar(codeChar(code, k))) return false;
    return true;
}

uint32_t swordSkillCode(uint32_t swordCode) {
    for (const auto& [skill, sword] : swordSkillPairs())
        if (sword == swordCode) return skill;
    return 0;
}

uint32_t skillSwordCode(uint32_t skillCode) {
    for (const auto& [skill, sword] : swordSkillPairs())
        if (skill == skillCode) return sword;
    return 0;
}

void textAppendBounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    // Counting stops at size - 1, so the terminator below stays inside the buffer even when the
    // old text had none. With size 8 and "abcdef" one more character fits.
    size_t used = strnlen(buffer, size - 1);
    for (; text != nullptr && *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
    buffer[used] = '\0';
}

}  // namespace zimbrel::game
