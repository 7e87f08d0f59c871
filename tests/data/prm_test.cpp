/*
 * Checks the readers for character and item tables. Both formats are a run of fixed-size records,
 * a 4-byte terminator and a pool of zero-terminated texts that the records point to by file
 * offset. Small helpers build a valid file, let a callback spoil one thing and return the bytes,
 * and two parameterized suites compare the resulting error text with a table. Since the messages
 * contain file offsets, the expected strings depend on the record sizes and on the lengths of the
 * default texts.
 */
#include "data/prm.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/prm_writer.h"

namespace zimbrel::data {
namespace {

using test::PrmCharFileDesc;
using test::PrmCharRecordDesc;
using test::PrmItemFileDesc;
using test::PrmItemRecordDesc;

// Packs the first character into the lowest byte, so "C00A" becomes 0x41303043. Going through
// uint8_t keeps a character above 0x7f from sign-extending over the other bytes, and the array
// type accepts just four characters and their terminator.
constexpr std::uint32_t tagOf(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

PrmCharRecordDesc charRecord(const std::string& id, const std::string& name = "Name") {
    PrmCharRecordDesc r;
    r.id = id;
    r.name = name;
    return r;
}

TEST(PrmChar, RecordsAndFields) {
    PrmCharFileDesc desc;
    // The second name is Shift-JIS: 82 A0 and 83 94 are two kana, each of which takes three bytes
    // in UTF-8. raw must keep the stored bytes.
    desc.records = {charRecord("C00A", "Hero"), charRecord("E09B", "\x82\xA0\x83\x94"), charRecord("C01A")};
    for (int i = 0; i < 13; ++i) desc.records[0].params1[i] = 100 + i;
    for (int i = 0; i < 14; ++i) desc.records[0].params2[i] = -200 - i;
    // The values are set as a flat list but read back as 3 rows of 4, so params3[2][3] is entry 2
    // * 4 + 3 = 11.
    for (int i = 0; i < 12; ++i) desc.records[0].params3[i] = static_cast<std::int16_t>(-i);
    for (int i = 0; i < 9; ++i) desc.records[0].params4[i] = 1000 * i;
    const auto bytes = test::writePrmChar(desc);
    std::string error;
    auto table = readPrmChar(bytes, &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->bytes, bytes);
    ASSERT_EQ(table->records.size(), 3u);
    // firstEnemy is the index of the first E record; the C record behind it does not move it.
    EXPECT_EQ(table->firstEnemy, 1u);
    const PrmCharRecord& hero = table->records[0];
    EXPECT_EQ(hero.id, "C00A");
    // Three records of 180 bytes and the 4-byte terminator put the start of the pool at 544, where
    // the first name stands.
    EXPECT_EQ(hero.nameOffset, 3 * 180u + 4);
    EXPECT_EQ(hero.name.utf8, "Hero");
    EXPECT_EQ(hero.description.utf8, "Description");
    EXPECT_EQ(hero.params1[12], 112);
    EXPECT_EQ(hero.params2[13], -213);
    EXPECT_EQ(hero.params3[0][1], -1);
    EXPECT_EQ(hero.params3[2][3], -11);
    EXPECT_EQ(hero.params4[8], 8000);
    EXPECT_EQ(table->records[1].name.raw, (std::vector<std::uint8_t>{0x82, 0xA0, 0x83, 0x94}));
    EXPECT_EQ(table->records[1].name.utf8, "\xE3\x81\x82\xE3\x83\xB4");
    EXPECT_EQ(table->records[2].fileOffset, 360u);
}

TEST(PrmChar, FindById) {
    PrmCharFileDesc desc;
    // E09B appears twice to show that the first match wins.
    desc.records = {charRecord("C00A"), charRecord("E09B"), charRecord("C02A"), charRecord("E09B", "second")};
    auto table = readPrmChar(test::writePrmChar(desc));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->findById(tagOf("C00A")), &table->records[0]);
    EXPECT_EQ(table->findById(tagOf("C02A")), &table->records[2]);  // a C record after the first E
    EXPECT_EQ(table->findById(tagOf("E09B")), &table->records[1]);
    EXPECT_EQ(table->findById(tagOf("E10A")), nullptr);

    // Only C records: an E tag finds nothing, and the search never starts before firstEnemy.
    PrmCharFileDesc onlyC;
    onlyC.records = {charRecord("C00A"), charRecord("C01A")};
    auto c = readPrmChar(test::writePrmChar(onlyC));
    ASSERT_TRUE(c);
    // Without an E record firstEnemy equals the record count, so a search that starts there covers
    // an empty range.
    EXPECT_EQ(c->firstEnemy, 2u);
    EXPECT_EQ(c->findById(tagOf("C01A")), &c->records[1]);
    EXPECT_EQ(c->findById(tagOf("E00A")), nullptr);
    EXPECT_EQ(c->findById(tagOf("X01A")), nullptr);  // not "C": searched from firstEnemy
}

TEST(PrmChar, Paths) {
    EXPECT_EQ(prmCharPath(true), "DATA/PARAM/PRMCHAR.PRM");
    EXPECT_EQ(prmCharPath(false), "DATA/PARAM_EN/PRMCHAR.PRM");
    EXPECT_EQ(prmItemPath(true, 3), "DATA/PARAM/PRMITEM03.PRM");
    EXPECT_EQ(prmItemPath(false, 13), "DATA/PARAM_EN/PRMITEM13.PRM");
}

struct PrmBadCase {
    const char* name;
    // Building the file is left until the test runs, so the global table does not call the writer
    // during static initialization.
    std::function<std::vector<std::uint8_t>()> make;
    const char* message;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // object's bytes.
    friend void PrintTo(const PrmBadCase& c, std::ostream* os) { *os << c.name; }
};

// Two records fix the layout: they start at 0 and 180, the terminator is at 360 and the pool at
// 364. The default texts take 5 + 12 = 17 bytes a record, so the second description starts at 364
// + 17 + 5 = 386, the 0x182 in the messages below.
std::vector<std::uint8_t> charFile(std::function<void(PrmCharFileDesc&)> change) {
    PrmCharFileDesc desc;
    desc.records = {charRecord("C00A"), charRecord("E01A")};
    change(desc);
    return test::writePrmChar(desc);
}

// Points every name and description at an empty string inside the records, so
// that a file cut before its pool still has readable texts.
void textsInRecords(auto& desc) {
    // Offset 13 lies before the pool, which is an error too, but that is reported only after the
    // terminator has been read. A file cut earlier therefore fails with the read error these cases
    // expect.
    for (auto& r : desc.records) r.nameOffset = r.descOffset = 13;
}

// An offset in a message is that of the record, the text or the failed read: 0xb4 is 180, the
// second record, and 0x168 is 360, where the terminator is missing. Cutting at 364 + 34 - 1
// removes just the last text's zero byte, and cutting at 280 stops inside the second record's
// numbers. A name at 360 points at the terminator itself, which is still before the pool.
const PrmBadCase kPrmCharBadCases[] = {
    {"empty_file", [] { return std::vector<std::uint8_t>{}; }, "read of 4 bytes past end at 0x0"},
    {"first_word_zero", [] { return std::vector<std::uint8_t>(200, 0); }, "PRMCHAR has no records"},
    {"id_letter_third", [] { return charFile([](auto& s) { s.records[1].id = "C0A1"; }); }, "bad PRMCHAR id 'C0A1'"},
    {"id_three_chars", [] { return charFile([](auto& s) { s.records[1].id = "C01"; }); }, "bad PRMCHAR id 'C01'"},
    {"id_other_letter", [] { return charFile([](auto& s) { s.records[0].id = "X01A"; }); }, "bad PRMCHAR id 'X01A'"},
    {"name_offset_zero", [] { return charFile([](auto& s) { s.records[1].nameOffset = 0; }); },
     "bad name/desc offset at 0xb4"},
    {"desc_offset_past_end", [] { return charFile([](auto& s) { s.records[0].descOffset = 100000; }); },
     "bad name/desc offset at 0x0"},
    {"desc_unterminated", [] { return charFile([](auto& s) { s.cutAt = 364 + 2 * 17 - 1; }); },
     "unterminated string at 0x182"},
    {"pool_before_terminator", [] { return charFile([](auto& s) { s.records[1].nameOffset = 12; }); },
     "PRMCHAR string pool does not follow the terminator"},
    {"name_at_terminator", [] { return charFile([](auto& s) { s.records[0].nameOffset = 360; }); },
     "PRMCHAR string pool does not follow the terminator"},
    {"no_terminator", [] { return charFile([](auto& s) { textsInRecords(s); s.cutAt = 360; }); },
     "read of 4 bytes past end at 0x168"},
    {"record_cut_in_params", [] { return charFile([](auto& s) { textsInRecords(s); s.cutAt = 180 + 100; }); },
     "read of 4 bytes past end at 0x118"},
    {"text_too_long",
     [] { return charFile([](auto& s) { s.records[1].description = std::string(kPrmMaxTextBytes + 1, 'x'); }); },
     "text too long at 0x182"},
};

class PrmCharBadInput : public testing::TestWithParam<PrmBadCase> {};

TEST_P(PrmCharBadInput, FailsWithMessage) {
    std::string error;
    EXPECT_FALSE(readPrmChar(GetParam().make(), &error).has_value());
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, PrmCharBadInput, testing::ValuesIn(kPrmCharBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrmChar, LongestTextIsAccepted) {
    // Exactly the limit passes; one byte more is the text_too_long case above.
    auto bytes = charFile([](auto& s) { s.records[1].description = std::string(kPrmMaxTextBytes, 'x'); });
    auto table = readPrmChar(bytes);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->records[1].description.utf8.size(), kPrmMaxTextBytes);
}

TEST(PrmItem, EveryClassLayout) {
    struct Expect {
        std::int32_t groups;
        std::size_t tail;
        bool word116;
        std::uint64_t recordSize;
    };
    // For classes 0 to 11 the size is 120 bytes plus 8 for each group and 4 for each tail value:
    // class 0 gives 120 + 16 + 24 = 160. Classes 12 and 13 end at 116, just before the word at
    // that offset.
    const Expect expected[14] = {{2, 6, true, 160},  {2, 1, true, 140}, {2, 0, true, 136}, {1, 0, true, 128},
                                 {1, 0, true, 128},  {2, 1, true, 140}, {1, 0, true, 128}, {1, 0, true, 128},
                                 {1, 1, true, 132},  {1, 1, true, 132}, {0, 1, true, 124}, {1, 0, true, 128},
                                 {0, 0, false, 116}, {0, 0, false, 116}};
    for (unsigned k = 0; k < 14; ++k) {
        PrmItemFileDesc desc;
        desc.itemClass = k;
        PrmItemRecordDesc r;
        r.params1[7] = 7;
        r.params2[15] = -15;
        r.params3[1] = 21;
        r.word116 = 116;
        r.groups[0] = {1, 2, {3, -4, 5}};
        r.groups[1] = {6, 7, {8, 9, -10}};
        r.tail = {31, 32, 33, 34, 35, 36};
        PrmItemRecordDesc second = r;
        // An id is the class's letters followed by two digits, and letters of another class are
        // refused, so the id has to be built from the class under test.
        second.id = std::string(prmItemClasses()[k].letters) + "42";
        desc.records = {r, second};
        std::string error;
        auto table = readPrmItem(test::writePrmItem(desc), k, &error);
        ASSERT_TRUE(table) << "class " << k << ": " << error;
        EXPECT_EQ(table->itemClass, k);
        ASSERT_EQ(table->records.size(), 2u);
        const PrmItemRecord& rec = table->records[0];
        EXPECT_EQ(rec.params1[7], 7);
        EXPECT_EQ(rec.params2[15], -15);
        EXPECT_EQ(rec.params3[1], 21);
        EXPECT_EQ(rec.groupCount, expected[k].groups) << k;
        // For classes 12 and 13 this is 120, beyond their 116-byte record; their tail is empty, so
        // the value marks no data.
        EXPECT_EQ(rec.tailStart, 120u + 8 * expected[k].groups) << k;
        EXPECT_EQ(rec.tail.size(), expected[k].tail) << k;
        if (!rec.tail.empty()) {
            EXPECT_EQ(rec.tail[0], 31);
        }
        EXPECT_EQ(rec.hasWord116, expected[k].word116) << k;
        EXPECT_EQ(rec.word116, expected[k].word116 ? 116 : 0) << k;
        if (rec.groupCount > 0) {
            EXPECT_EQ(rec.groups[0].byte1, 2);
            EXPECT_EQ(rec.groups[0].values[1], -4);
        }
        if (rec.groupCount > 1) {
            EXPECT_EQ(rec.groups[1].values[2], -10);
        }
        EXPECT_EQ(table->records[1].id, second.id);
        EXPECT_EQ(table->records[1].fileOffset, prmItemClasses()[k].recordSize);
        EXPECT_EQ(prmItemClasses()[k].recordSize, expected[k].recordSize) << k;
        EXPECT_EQ(table->records[1].name.utf8, "Item");
    }
}

std::vector<std::uint8_t> itemFile(unsigned k, std::function<void(PrmItemFileDesc&)> change) {
    PrmItemFileDesc desc;
    desc.itemClass = k;
    desc.records = {PrmItemRecordDesc{}, PrmItemRecordDesc{}};
    change(desc);
    return test::writePrmItem(desc);
}

struct PrmItemBadCase {
    const char* name;
    unsigned itemClass;
    std::function<std::vector<std::uint8_t>()> make;
    const char* message;
    friend void PrintTo(const PrmItemBadCase& c, std::ostream* os) { *os << c.name; }
};

// The cuts fall inside the second record or right after it. In group_cut the file ends at 292,
// leaving 4 of the 8 bytes of the second group at 160 + 128 = 0x120. In tail_cut it ends at 246,
// leaving 2 of the 4 bytes at 124 + 120 = 0xf4. In no_terminator two records of 116 bytes end at
// 232, or 0xe8. Name offset 130 lies in the second 128-byte record, before the terminator at 256.
const PrmItemBadCase kPrmItemBadCases[] = {
    {"class_14", 14, [] { return itemFile(0, [](auto&) {}); }, "bad item class"},
    {"empty_file", 0, [] { return std::vector<std::uint8_t>{}; }, "read of 4 bytes past end at 0x0"},
    {"first_word_zero", 0, [] { return std::vector<std::uint8_t>(400, 0); }, "PRMITEM has no records"},
    {"other_class_id", 1, [] { return itemFile(1, [](auto& s) { s.records[1].id = "SD01"; }); }, "bad item id 'SD01'"},
    {"id_not_digits", 0, [] { return itemFile(0, [](auto& s) { s.records[0].id = "SD0x"; }); }, "bad item id 'SD0x'"},
    {"id_short", 0, [] { return itemFile(0, [](auto& s) { s.records[0].id = "SD1"; }); }, "bad item id 'SD1'"},
    {"desc_offset_zero", 0, [] { return itemFile(0, [](auto& s) { s.records[1].descOffset = 0; }); },
     "bad name/desc offset at 0xa0"},
    {"pool_before_terminator", 3, [] { return itemFile(3, [](auto& s) { s.records[0].nameOffset = 130; }); },
     "PRMITEM string pool does not follow the terminator"},
    {"group_cut", 0,
     [] {
         return itemFile(0, [](auto& s) {
             textsInRecords(s);
             s.cutAt = 160 + 132;
         });
     },
     "read of 8 bytes past end at 0x120"},
    {"tail_cut", 10,
     [] {
         return itemFile(10, [](auto& s) {
             textsInRecords(s);
             s.cutAt = 124 + 122;
         });
     },
     "read of 4 bytes past end at 0xf4"},
    {"no_terminator", 12, [] { return itemFile(12, [](auto& s) { textsInRecords(s); s.cutAt = 232; }); }, "read of 4 bytes past end at 0xe8"},
};

class PrmItemBadInput : public testing::TestWithParam<PrmItemBadCase> {};

TEST_P(PrmItemBadInput, FailsWithMessage) {
    std::string error;
    EXPECT_FALSE(readPrmItem(GetParam().make(), GetParam().itemClass, &error).has_value());
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, PrmItemBadInput, testing::ValuesIn(kPrmItemBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prm, EveryTruncationFailsCleanly) {
    PrmCharFileDesc c;
    c.records = {charRecord("C00A"), charRecord("E01A")};
    const auto whole = test::writePrmChar(c);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::string error;
        auto t = readPrmChar(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut), &error);
        // A prefix that can still be read is allowed here; the rule tested is that a failure comes
        // with a message.
        if (!t) {
            EXPECT_FALSE(error.empty());
        }
    }
    const auto item = itemFile(0, [](auto&) {});
    for (std::size_t cut = 0; cut < item.size(); ++cut) {
        std::string error;
        auto t = readPrmItem(std::vector<std::uint8_t>(item.begin(), item.begin() + cut), 0, &error);
        if (!t) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
}  // namespace zimbrel::data
