/*
 * Checks the decoder that turns a stream of 32-bit words into TlkCommand records, along with the
 * path builder and the voice clip table. Streams are described as codes with parameters, which the
 * fixture turns into words or file bytes before decoding. The first word of a command is its code
 * and fixes how many words it takes; decoding goes on until a word that is no code, the end of the
 * data or 33 commands. Numbers pass through a float on the way to some integer fields, and two
 * tests pin the rounding this brings.
 */
#include "data/tlk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "fixtures/tlk_writer.h"

namespace zimbrel::data {
namespace {

using test::TlkCommandDesc;
using test::TlkStreamDesc;

std::vector<TlkCommand> decode(const TlkStreamDesc& desc) { return decodeTlkCommands(test::tlkWords(desc)); }

TEST(Tlk, CommandLengths) {
    // Lengths count the code word itself: 103 takes 2 words, the code and one parameter. A length
    // of 0 marks a word that is no command.
    const int expected[] = {6, 3, 2, 6, 4, 6, 6, 3, 3, 6, 3, 6, 3, 2, 2};
    for (int code = 101; code <= 115; ++code) EXPECT_EQ(tlkCommandWords(code), expected[code - 101]) << code;
    EXPECT_EQ(tlkCommandWords(100), 0);
    EXPECT_EQ(tlkCommandWords(116), 0);
    EXPECT_EQ(tlkCommandWords(0), 0);
}

TEST(Tlk, EmptyAndUnknownStreams) {
    EXPECT_TRUE(decodeTlkCommands(std::span<const std::int32_t>()).empty());
    for (std::int32_t first : {0, 100, 116, -1}) {
        // A valid 103 command follows the bad word, so an empty result shows that the decoder
        // stops there and does not search for the next code.
        const std::vector<std::int32_t> words = {first, 103, 1};
        EXPECT_TRUE(decodeTlkCommands(words).empty()) << first;
    }
}

TEST(Tlk, FieldsOfEachCode) {
    const auto cam = test::tlkNameWords("CAM01");
    TlkStreamDesc desc;
    desc.commands = {
        {101, {7, 8, -30, 40, 50}},
        {102, {1, 2}},
        {103, {7}},
        {104, {3, cam[0], cam[1], 12, -13}},
        {105, {4, cam[0], cam[1]}},
        {108, {5, 6}},
        {112, {9, cam[0], cam[1], 77, -1}},
        {115, {2}},
    };
    const auto cmds = decode(desc);
    ASSERT_EQ(cmds.size(), 8u);
    EXPECT_EQ(cmds[0].code, 101);
    EXPECT_EQ(cmds[0].kind, 1);
    EXPECT_EQ(cmds[0].arg, 7);
    EXPECT_EQ(cmds[0].intA, 8);
    EXPECT_EQ(cmds[0].floatA, -30.0f);
    EXPECT_EQ(cmds[0].floatC, 50.0f);
    EXPECT_EQ(cmds[1].intA, 2);
    EXPECT_EQ(cmds[2].kind, 3);
    EXPECT_EQ(cmds[2].arg, 7);
    EXPECT_EQ(cmds[2].intA, 0);
    // The eight name bytes sit in two parameter words, so tlkCommandName rebuilds the text from
    // intB and intC. Fields a code does not carry, such as intA here, stay zero.
    EXPECT_EQ(tlkCommandName(cmds[3]), "CAM01");
    EXPECT_EQ(cmds[3].floatD, 12.0f);
    EXPECT_EQ(cmds[3].floatE, -13.0f);
    EXPECT_EQ(cmds[3].intA, 0);
    EXPECT_EQ(tlkCommandName(cmds[4]), "CAM01");
    EXPECT_EQ(cmds[4].floatD, 0.0f);
    EXPECT_EQ(cmds[5].intA, 6);
    EXPECT_EQ(tlkCommandName(cmds[6]), "CAM01");
    EXPECT_EQ(cmds[6].intD, 77);
    // 0xFFFFFFFF rounds up to 2^32 as a float, which saturates.
    EXPECT_EQ(cmds[6].intA, -1);
    EXPECT_EQ(cmds[7].code, 115);
}

TEST(Tlk, UnsignedThroughFloatLosesLowBits) {
    TlkStreamDesc desc;
    // From 2^31 to 2^32 floats lie 256 apart, so the low 0x41 (65) is less than half a step and
    // rounds away.
    desc.commands = {{112, {0, 0, 0, 0, static_cast<std::int32_t>(0x80000041u)}}};
    const auto cmds = decode(desc);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(cmds[0].intA), 0x80000000u);
}

TEST(Tlk, ArgGoesThroughAFloat) {
    // A float holds 24 significant bits: 16777217 is 2^24 + 1 and falls back to 2^24. 2147483647
    // rounds up to 2^31, which int32 cannot hold, and must come out as INT32_MIN, unlike the
    // saturating field of code 112.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {16777217, 16777216}, {2147483647, INT32_MIN}, {-16777217, -16777216}, {INT32_MIN, INT32_MIN}, {-5, -5}};
    for (const auto& [in, out] : cases) {
        const std::vector<std::int32_t> words = {114, in};
        const auto cmds = decodeTlkCommands(words);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].arg, out) << in;
    }
}

TEST(Tlk, StopsAfter33Commands) {
    TlkStreamDesc desc;
    desc.commands.assign(40, TlkCommandDesc{114, {1}});
    EXPECT_EQ(decode(desc).size(), 33u);
}

TEST(Tlk, CutOffCommandReadsZerosAndEnds) {
    TlkStreamDesc desc;
    desc.commands = {{103, {1}}, {101, {1, 2, 3}}};
    // With the closing zero word left out the data ends after 3; 101 wants five parameters, so the
    // last two read as 0 and the command is still kept.
    desc.endWithZero = false;
    const auto cmds = decode(desc);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].floatA, 3.0f);
    EXPECT_EQ(cmds[1].floatB, 0.0f);
    EXPECT_EQ(cmds[1].floatC, 0.0f);
}

TEST(Tlk, DecodeFromFileBytes) {
    TlkStreamDesc desc;
    desc.commands = {{103, {7}}, {114, {2}}};
    auto bytes = test::writeTlk(desc);
    bytes.push_back(0x65);  // a trailing partial word is ignored
    const auto cmds = decodeTlkCommands(DataSpan(bytes));
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].arg, 7);
    EXPECT_EQ(cmds[1].code, 114);
    // The 33-command cap is reached on a long file too.
    TlkStreamDesc many;
    many.commands.assign(100, TlkCommandDesc{101, {1, 2, 3, 4, 5}});
    EXPECT_EQ(decodeTlkCommands(DataSpan(test::writeTlk(many))).size(), 33u);
}

TEST(Tlk, NameOfEightCharacters) {
    // Eight characters fill both words with no terminating zero, so the reader has to stop by
    // count.
    const auto words = test::tlkNameWords("ABCDEFGH");
    TlkCommand c;
    c.intB = words[0];
    c.intC = words[1];
    EXPECT_EQ(tlkCommandName(c), "ABCDEFGH");
    EXPECT_EQ(tlkCommandName(TlkCommand{}), "");
}

TEST(Tlk, Path) {
    EXPECT_EQ(tlkPath(true, "C00A_V15B"), "DATA/TALK/C00A_V15B.TLK");
    EXPECT_EQ(tlkPath(false, "C02_V401"), "DATA/TALK_EN/C02_V401.TLK");
}

TEST(TalkVoiceTable, KnownRows) {
    const TalkVoiceEntry* table = talkVoiceTable();
    struct Row {
        int row;
        const char* clip;
        const char* number;
        const char* speaker;
    };
    const Row rows[] = {{0, "C00A_V15B", "1289", "C25B"}, {1, "C00A_V05", "1279", "C25B"},
                        {29, "C01A_V16", "3164", "C25B"},  {30, "C02_V401", "1330", "C02A"},
                        {149, "C04A_V000B", "1418", ""},   {585, "C11B_V001", "1947", "TUTO"},
                        {1041, "C20_V0020", "2423", "C20A"}, {1589, "C27_V001", "2951", "C27A"}};
    for (const Row& r : rows) {
        EXPECT_STREQ(table[r.row].clip, r.clip);
        EXPECT_STREQ(table[r.row].number, r.number);
        EXPECT_STREQ(table[r.row].speaker, r.speaker);
        EXPECT_EQ(talkVoiceEntry(r.row), &table[r.row]);
    }
    EXPECT_EQ(talkVoiceEntry(-1), nullptr);
    EXPECT_EQ(talkVoiceEntry(1590), nullptr);
}

TEST(TalkVoiceTable, RowsHaveTheirForm) {
    const TalkVoiceEntry* table = talkVoiceTable();
    std::set<std::string> numbers;
    for (std::size_t i = 0; i < kTalkVoiceCount; ++i) {
        const TalkVoiceEntry& e = table[i];
        ASSERT_NE(e.clip, nullptr);
        ASSERT_NE(e.number, nullptr);
        ASSERT_NE(e.speaker, nullptr);
        // A row without a clip counts as absent: the table holds it, but the lookup gives null as
        // it does out of range. The form checks below do not apply to it.
        if (e.clip[0] == '\0') {
            EXPECT_EQ(talkVoiceEntry(static_cast<std::int64_t>(i)), nullptr);
            continue;
        }
        const std::size_t len = std::strlen(e.clip);
        EXPECT_GE(len, 8u) << i;
        EXPECT_LE(len, 10u) << i;
        EXPECT_NE(std::strstr(e.clip, "_V"), nullptr) << i;
        const int number = std::atoi(e.number);
        EXPECT_EQ(std::strlen(e.number), 4u) << i;
        EXPECT_GE(number, 1276) << i;
        EXPECT_LE(number, 3696) << i;
        EXPECT_TRUE(numbers.insert(e.number).second) << "duplicate number in row " << i;
        if (i >= 585 && i <= 735) {
            EXPECT_STREQ(e.speaker, "TUTO");
        }
    }
}

}  // namespace
}  // namespace zimbrel::data
