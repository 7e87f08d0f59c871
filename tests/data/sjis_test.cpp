/*
 * Pins down how Shift-JIS bytes become UTF-8, from the encoder for one code point up to the full
 * set of double-byte codes the converter accepts. Hand-written byte lists go through convert, and
 * expected texts are either spelled out in bytes or built with utf8Of. The accepted set is not
 * written down here: knownCodes finds it by trying lead and trail pairs and keeping those that
 * give something other than the replacement character. The last two tests check that set by size
 * and sample, then against iconv.
 */
#include "data/sjis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace zimbrel::data {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

std::string convert(std::initializer_list<std::uint8_t> bytes) {
    return sjisToUtf8(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

std::string utf8Of(char32_t cp) {
    std::string s;
    utf8Append(s, cp);
    return s;
}

TEST(Utf8Append, EncodesEachLength) {
    EXPECT_EQ(utf8Of(0x41), "A");
    // The values sit on the length boundaries: 0x7F is the last single byte, 0x80 the first pair.
    // 0x7FF splits into 11111 and 111111, giving 0xC0 | 0x1F = 0xDF and 0x80 | 0x3F = 0xBF.
    EXPECT_EQ(utf8Of(0x7F), "\x7F");
    EXPECT_EQ(utf8Of(0x80), "\xC2\x80");
    EXPECT_EQ(utf8Of(0x7FF), "\xDF\xBF");
    EXPECT_EQ(utf8Of(0x800), "\xE0\xA0\x80");
    EXPECT_EQ(utf8Of(0xFFFD), kReplacement);
    EXPECT_EQ(utf8Of(0x10000), "\xF0\x90\x80\x80");
    EXPECT_EQ(utf8Of(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

TEST(SjisToUtf8, SingleBytes) {
    std::string ascii;
    for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
    EXPECT_EQ(sjisToUtf8(ascii), ascii);  // 0x00, 0x5C and 0x7E included
    // The half-width bytes 0xA1 to 0xDF lie at a fixed distance from their code points: 0xB1 +
    // 0xFEC0 = 0xFF71, and both ends of the range are checked next.
    EXPECT_EQ(convert({0xB1}), "\xEF\xBD\xB1");  // U+FF71
    EXPECT_EQ(convert({0xA1}), utf8Of(0xFF61));
    EXPECT_EQ(convert({0xDF}), utf8Of(0xFF9F));
    EXPECT_EQ(convert({0x80, 'A'}), kReplacement + "A");
    EXPECT_EQ(convert({0xA0, 0xFD, 0xFE, 0xFF}), kReplacement + kReplacement + kReplacement + kReplacement);
}

TEST(SjisToUtf8, DoubleBytes) {
    EXPECT_EQ(convert({0x82, 0xA0}), "\xE3\x81\x82");  // あ
    EXPECT_EQ(convert({'A', 0x82}), "A" + kReplacement);  // lead byte cut off at the end
    EXPECT_EQ(convert({0x88, 0x9F}), kReplacement);  // a kanji outside the known set
    // The trail byte is consumed even when the code is unknown, including an ASCII trail.
    EXPECT_EQ(convert({0x81, 0x41, 0x81, 'C', 'B'}), "\xE3\x80\x81" + kReplacement + "B");
    EXPECT_EQ(convert({0x81, 0x5F, 0x81, 0x51, 0x81, 0x65}), utf8Of(0xFF3C) + utf8Of(0xFF3F) + utf8Of(0x2018));
}

// Every double-byte code the converter knows, with its conversion.
std::vector<std::pair<std::uint16_t, std::string>> knownCodes() {
    std::vector<std::pair<std::uint16_t, std::string>> known;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Bytes 0xA0 to 0xDF are no lead bytes. A pair such as 0xB1 0x41 would convert as two
        // characters, differ from the replacement and be counted as a known code.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0; trail <= 0xFF; ++trail) {
            std::string out = convert({static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)});
            if (out != kReplacement) known.emplace_back(static_cast<std::uint16_t>(lead << 8 | trail), out);
        }
    }
    return known;
}

TEST(SjisToUtf8, KnownSetIsTheGamesNonKanjiCharacters) {
    const auto known = knownCodes();
    // 17 punctuation marks, 10 digits, 52 letters, 80 hiragana, 81 katakana, 3 circled digits.
    EXPECT_EQ(known.size(), 243u);
    auto has = [&](std::uint16_t code) {
        for (const auto& k : known)
            if (k.first == code) return true;
        return false;
    };
    for (std::uint16_t code : {0x8140, 0x8141, 0x8142, 0x8145, 0x815B, 0x8163, 0x8175, 0x8176, 0x819B, 0x819D, 0x81A0,
                               0x81A3, 0x81A5, 0x81A6, 0x8151, 0x815F, 0x8165, 0x8394, 0x8740, 0x8742})
        EXPECT_TRUE(has(code)) << std::hex << code;
}

TEST(SjisToUtf8, KnownSetMatchesIconvCp932) {
#if defined(_WIN32)
    GTEST_SKIP() << "iconv, the peer, is a Linux program";
#endif
    const auto known = knownCodes();
    std::string input;
    std::string expected;
    for (const auto& [code, utf8] : known) {
        input.push_back(static_cast<char>(code >> 8));
        input.push_back(static_cast<char>(code & 0xFF));
        input.push_back('\n');
        expected += utf8 + "\n";
    }
    test::TempDir dir;
    test::writeFile(dir / "in.txt", input);
    const std::string command = "iconv -f CP932 -t UTF-8 '" + (dir / "in.txt").string() + "' > '" +
                                (dir / "out.txt").string() + "'";
    // iconv exits with an error on input that is not valid CP932, so a zero status already shows
    // that each known code exists there.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string actual = test::readFile(dir / "out.txt");
    ASSERT_EQ(actual.size(), expected.size());
    // Compare line by line so a mismatch names its code.
    std::size_t pos = 0;
    for (const auto& [code, utf8] : known) {
        const std::size_t end = actual.find('\n', pos);
        // Has to end the test: npos + 1 wraps to 0, so going on would restart the search at the
        // first line.
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(actual.substr(pos, end - pos), utf8) << "code 0x" << std::hex << code;
        pos = end + 1;
    }
}

}  // namespace
}  // namespace zimbrel::data
