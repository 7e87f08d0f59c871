/*
 * Turns Shift-JIS bytes into UTF-8 with the help of two sorted code tables fixed at compile time.
 * The converter walks the input once: ASCII is copied, half-width katakana are computed from their
 * position, and two-byte codes are looked up in the main table and then in the second. Input that
 * matches nothing becomes U+FFFD and the walk goes on. Each code point above ASCII is encoded by
 * utf8Append.
 */
#include "data/sjis.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zimbrel::data {
namespace {

struct SjisCode {
    std::uint16_t code;
    char32_t codePoint;
};

// The game's character set, each code mapped as code page 932 maps it. Only the
// characters whose codes are known are listed; every other double-byte code
// converts to U+FFFD.
constexpr std::size_t kMainCodes = 14 + 10 + 26 + 26 + 80 + 81 + 3;

// Entries must be added in ascending code order, and their number must equal kMainCodes. One too
// many indexes past the array and does not compile; one too few leaves a zero code at the end,
// which the order check below refuses.
constexpr std::array<SjisCode, kMainCodes> buildMainTable() {
    std::array<SjisCode, kMainCodes> table{};
    std::size_t n = 0;
    auto add = [&](std::uint16_t code, char32_t cp) { table[n++] = {code, cp}; };

    constexpr SjisCode punctuation[] = {
        {0x8140, 0x3000}, {0x8141, 0x3001}, {0x8142, 0x3002}, {0x8145, 0x30FB},
        {0x815B, 0x30FC}, {0x8163, 0x2026}, {0x8175, 0x300C}, {0x8176, 0x300D},
        {0x819B, 0x25CB}, {0x819D, 0x25CE}, {0x81A0, 0x25A1}, {0x81A3, 0x25B2},
        {0x81A5, 0x25BC}, {0x81A6, 0x203B},
    };
    for (const SjisCode& c : punctuation) add(c.code, c.codePoint);
    for (std::uint16_t i = 0; i < 10; ++i) add(0x824F + i, 0xFF10 + i);  // full-width digits
    for (std::uint16_t i = 0; i < 26; ++i) add(0x8260 + i, 0xFF21 + i);  // capitals
    for (std::uint16_t i = 0; i < 26; ++i) add(0x8281 + i, 0xFF41 + i);  // small letters
    // Hiragana without the archaic small wa, wi and we.
    for (std::uint16_t c = 0x829F; c <= 0x82F1; ++c) {
        if (c == 0x82EC || c == 0x82EE || c == 0x82EF) continue;
        // Skipped codes still count in the distance, so the later ones stay aligned: 0x82F0 gives
        // 0x3041 + 0x51 = U+3092.
        add(c, 0x3041 + (c - 0x829F));
    }
    // Katakana without small wa, wi, we, small ka and small ke; 0x837F is no code.
    for (std::uint16_t c = 0x8340; c <= 0x8396; ++c) {
        if (c == 0x837F || c == 0x838E || c == 0x8390 || c == 0x8391 || c == 0x8395 || c == 0x8396) continue;
        // The hole at 0x837F has no counterpart in Unicode, so codes after it step back by one:
        // 0x837E gives U+30DF and 0x8380 gives U+30E0.
        add(c, 0x30A1 + (c - 0x8340) - (c > 0x837F ? 1 : 0));
    }
    for (std::uint16_t i = 0; i < 3; ++i) add(0x8740 + i, 0x2460 + i);  // circled one to three
    return table;
}

constexpr std::array<SjisCode, kMainCodes> kMainTable = buildMainTable();

// Codes of the second font page that the main table lacks.
constexpr std::array<SjisCode, 3> kSecondTable = {{
    {0x8151, 0xFF3F},
    {0x815F, 0xFF3C},
    {0x8165, 0x2018},
}};

// Equal neighbours fail too, so a code listed twice stops the build.
constexpr bool sortedByCode(const auto& table) {
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i - 1].code >= table[i].code) return false;
    return true;
}
static_assert(sortedByCode(kMainTable), "the code tables are searched by halving");
static_assert(sortedByCode(kSecondTable), "the code tables are searched by halving");

// Leaves `cp` as it was when the code is not in the table; sjisToUtf8 relies on that to keep its
// replacement character.
template <std::size_t N>
bool lookup(const std::array<SjisCode, N>& table, std::uint16_t code, char32_t& cp) {
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const SjisCode& entry, std::uint16_t c) { return entry.code < c; });
    if (it == table.end() || it->code != code) return false;
    cp = it->codePoint;
    return true;
}

constexpr char32_t kReplacement = 0xFFFD;

// The gap between the two ranges holds the half-width katakana, 0xA1 to 0xDF, which are single
// bytes.
bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

// Example: U+3042 takes the three-byte branch and gives E3 81 82.
void utf8Append(std::string& text, char32_t cp) {
    auto put = [&](std::uint32_t byte) { text.push_back(static_cast<char>(byte & 0xFF)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

std::string sjisToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0xA1 && b <= 0xDF) {
            // For example, 0xB1 is 0x10 past the first one and becomes U+FF71.
            utf8Append(out, 0xFF61 + (b - 0xA1));
        } else if (isLeadByte(b)) {
            // A lead byte at the very end has no partner to read, so it yields one replacement
            // character.
            if (i + 1 == bytes.size()) {
                utf8Append(out, kReplacement);
                break;
            }
            // The lead byte is the high half: 0x82 followed by 0xA0 makes 0x82A0, which the main
            // table maps to U+3042.
            const std::uint16_t code = static_cast<std::uint16_t>((b << 8) | bytes[i + 1]);
            ++i;  // both bytes are consumed whatever the lookup gives
            char32_t cp = kReplacement;
            if (!lookup(kMainTable, code, cp)) lookup(kSecondTable, code, cp);
            utf8Append(out, cp);
        } else {
            utf8Append(out, kReplacement);
        }
    }
    return out;
}

std::string sjisToUtf8(std::string_view bytes) {
    // The bytes are viewed as unsigned because plain char may be signed, and values from 0x80 up
    // would then fail the range tests.
    return sjisToUtf8(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zimbrel::data
