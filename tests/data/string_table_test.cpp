/*
 * Builds boot executables in memory and checks which texts StringTable takes from them. The sample
 * description goes through writeBootExe to give an ELF image, readExecutable finds the segment
 * that holds the table of 881 slots, and the pointers in the slots lead to texts in other
 * segments. english() and japanese() show the texts as read, while get() puts the built-in
 * replacements first when English is asked for. Later tests vary text length, pointer range,
 * segment order, file length and headers. A slot that cannot be followed reads as an empty text.
 */
#include "data/string_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base_folders.h"
#include "fixtures/boot_exe_writer.h"
#include "test_support.h"

namespace zimbrel::data {
namespace {

using test::BootExeDesc;
using test::Bytes;
using test::ElfSegmentDesc;

// Other tests lean on these entries. Id 0 must stay the first English text, since one test expects
// it at 0x300000, and its eight characters bound the truncation test. Id 479 has a built-in
// replacement, and 880 is the last slot.
BootExeDesc sampleExe() {
    BootExeDesc desc;
    desc.english = {{0, "NEW GAME"}, {1, "%s has %d HP"}, {479, "Load file %d from the card?"}, {880, "last"}};
    desc.japanese = {{0, "\x82\xa0\x82\xa2"}, {479, "\x83\x8d\x81\x5b\x83\x68"}};
    return desc;
}

StringTable tableOf(const Bytes& image) {
    StringTable table;
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and cannot be
    // used in a function that returns a table.
    EXPECT_TRUE(table.readExecutable(image));
    return table;
}

TEST(StringTable, ReadsBothListsFromTheBootExecutable) {
    const StringTable table = tableOf(test::writeBootExe(sampleExe()));
    EXPECT_TRUE(table.attempted());
    EXPECT_EQ(table.english()[0], "NEW GAME");
    EXPECT_EQ(table.english()[1], "%s has %d HP");  // placeholders stay for the caller
    EXPECT_EQ(table.english()[880], "last");
    EXPECT_EQ(table.english()[2], "");  // null pointer
    EXPECT_EQ(table.japanese()[0], "\x82\xa0\x82\xa2");
    EXPECT_EQ(table.japanese()[1], "");
}

TEST(StringTable, EnglishReplacementsComeFirstOnlyInEnglish) {
    const StringTable table = tableOf(test::writeBootExe(sampleExe()));
    EXPECT_STREQ(table.get(0, false), "NEW GAME");
    // The executable's own text for 479 is "Load file %d from the card?", so this result can come
    // only from the replacement; the Japanese request below skips it.
    EXPECT_STREQ(table.get(479, false), "Load game file %d?\n\n");
    EXPECT_STREQ(table.get(479, true), "\x83\x8d\x81\x5b\x83\x68");
    EXPECT_STREQ(table.get(0, true), "\x82\xa0\x82\xa2");
    // Ids just outside 0..880 give an empty string and not a null pointer.
    EXPECT_STREQ(table.get(-1, false), "");
    EXPECT_STREQ(table.get(881, true), "");
}

TEST(StringTable, HasFortySixEnglishReplacements) {
    int count = 0;
    // The scan starts below 0 and runs past 880, so an id outside the table would be counted too.
    // With 46 distinct rows listed below, the count also proves that no other id in the scan has a
    // replacement.
    for (int id = -5; id < 1000; ++id) count += stringsEnglishOverride(id) != nullptr;
    EXPECT_EQ(count, 46);
    EXPECT_STREQ(stringsEnglishOverride(363), "No save data was found.");
    EXPECT_STREQ(stringsEnglishOverride(457), "Save data error!\nPlease check the save folder\nand try again.\n\n");
    EXPECT_STREQ(stringsEnglishOverride(570), "Do not close the game.\n");
    EXPECT_EQ(stringsEnglishOverride(364), nullptr);

    const std::pair<int, const char*> replacements[] = {
        {363, "No save data was found."},
        {457, "Save data error!\nPlease check the save folder\nand try again.\n\n"},
        {460, "Insufficient free space\nto create save data.\n\n"},
        {463, "Checking save data.\n\n"},
        {464, "Do not close the game or\nturn off the computer.\n"},
        {465, "The Zimbrel save data\nmay be corrupted.\n\n"},
        {467, "No Zimbrel save file\nwas found.\n\n"},
        {468, "Would you like to create one?\n"},
        {469, "Creating save data.\n\n"},
        {470, "Do not close the game or\nturn off the computer."},
        {471, "Save data created.\n"},
        {472, "Could not create save data!\n\nPlease check the save folder.\n\n"},
        {474, "Checking save data.\n\n"},
        {475, "Do not close the game or\nturn off the computer."},
        {476, "The save data could not\nbe accessed."},
        {477, "Checking save data.\n\n"},
        {478, "Do not close the game or\nturn off the computer."},
        {479, "Load game file %d?\n\n"},
        {481, "Loading game file %d.\n\n"},
        {482, "Do not close the game or\nturn off the computer.\n"},
        {484, "The save data could not\nbe accessed.\n\n"},
        {486, "No Zimbrel save data\nwas found.\n\n"},
        {488, "Zimbrel game file %d\nwas not found.\n\n"},
        {490, "The Zimbrel save data\nmay be corrupted.\n\n"},
        {492, "Load failed.\n\nCheck the save data and\nplease try again.\n\n"},
        {494, "No Zimbrel save file\nwas found.\n\n"},
        {496, "Checking save data.\n\n"},
        {497, "Do not close the game or\nturn off the computer.\n"},
        {498, "No Zimbrel save data\nwas found.\n\n"},
        {499, "Create Zimbrel save data?\n"},
        {500, "No Zimbrel save data\nwas found.\n\n"},
        {502, "The save data could not\nbe accessed.\n\n"},
        {505, "Insufficient free space\nto create save data.\n\n"},
        {508, "Saving Zimbrel save data.\n\n"},
        {509, "Do not close the game or\nturn off the computer."},
        {511, "Save game file %d data?\n\n"},
        {513, "Zimbrel game file %d data\nalready exists.\n\n"},
        {515, "The Zimbrel save data\nis corrupt.\n\n"},
        {518, "Save data error!\nPlease check the save folder\nand try again.\n\n"},
        {520, "Saving game file %d data.\n\n"},
        {521, "Do not close the game or\nturn off the computer.\n"},
        {523, "The save data could not\nbe accessed.\n\n"},
        {526, "Insufficient free space\nto create save data.\n\n"},
        {529, "The save data\nmay be corrupted.\n\n"},
        {531, "Save failed!\n\nCheck the save folder\nand please try again.\n\n"},
        {570, "Do not close the game.\n"}};
    for (auto [id, text] : replacements) {
        ASSERT_NE(stringsEnglishOverride(id), nullptr) << id;
        EXPECT_STREQ(stringsEnglishOverride(id), text) << id;
    }
}

TEST(StringTable, TextsAreCutAtTheLimitOrTheEndOfTheFile) {
    BootExeDesc desc = sampleExe();
    // 1500 letters are cut to 1024, and the next entry of exactly 1024 comes through whole, which
    // fixes the limit from both sides.
    desc.english[5] = std::string(1500, 'a');
    desc.english[6] = std::string(1024, 'b');
    desc.englishPointers[7] = 0x500000;  // the last segment, which runs to the end of the file unterminated
    desc.extraSegments = {test::elfLoad(0x500000, Bytes{'e', 'n', 'd'})};
    const StringTable table = tableOf(test::writeBootExe(desc));
    EXPECT_EQ(table.english()[5], std::string(1024, 'a'));
    EXPECT_EQ(table.english()[6], std::string(1024, 'b'));
    EXPECT_EQ(table.english()[7], "");  // 0x500000 is above the text range
    // Moved below 0x4E5B70, the same three bytes are read. No zero byte follows them, so the text
    // ends where the file does.
    desc.extraSegments[0].vaddr = 0x4E0000;
    desc.englishPointers[7] = 0x4E0000;
    EXPECT_EQ(tableOf(test::writeBootExe(desc)).english()[7], "end");
}

TEST(StringTable, PointersOutsideTheTextRangeOrAnySegmentGiveEmptyTexts) {
    BootExeDesc desc = sampleExe();
    Bytes low{'l', 'o', 'w', 0};
    // Padding to 16 bytes puts "first" at 0x0FFFF0 + 16 = 0x100000, the lowest address accepted.
    // "low" sits just below it as real text, so the empty Japanese result comes from the range
    // check and not from missing data.
    low.resize(16, 0);
    for (char c : std::string("first")) low.push_back(static_cast<std::uint8_t>(c));
    low.push_back(0);
    // Only the start of a text is held to the range: "top" starts at 0x4E5B6F, the last accepted
    // address, and is read beyond it. A pointer one higher would give "op" if it were followed.
    desc.extraSegments = {test::elfLoad(0x0FFFF0, low), test::elfLoad(0x4E5B6F, Bytes{'t', 'o', 'p', 0})};
    desc.englishPointers = {{10, 0}, {11, 0x0FFFFF}, {12, 0x100000}, {13, 0x4E5B6F}, {14, 0x4E5B70}, {15, 0x200000}};
    desc.japanesePointers = {{10, 0x0FFFF0}};
    const StringTable table = tableOf(test::writeBootExe(desc));
    EXPECT_EQ(table.english()[10], "");
    EXPECT_EQ(table.english()[11], "");
    EXPECT_EQ(table.english()[12], "first");
    EXPECT_EQ(table.english()[13], "top");
    EXPECT_EQ(table.english()[14], "");
    EXPECT_EQ(table.english()[15], "");  // inside the range but in no segment
    EXPECT_EQ(table.japanese()[10], "");
}

TEST(StringTable, TheFirstSegmentInHeaderOrderDecides) {
    BootExeDesc desc = sampleExe();
    desc.englishPointers[20] = 0x300000;  // also the first text of the text segment
    // Covers 0x2FFFF0 to 0x30000F, so 0x300000 lies in both segments. Were this one chosen, the
    // text would start with z.
    desc.extraSegments = {test::elfLoad(0x2FFFF0, Bytes(32, 'z'))};
    EXPECT_EQ(tableOf(test::writeBootExe(desc)).english()[20], "NEW GAME");
}

TEST(StringTable, SlotsOutsideTheFileReadAsEmpty) {
    // The texts first; the table's segment claims all 881 slots but the file ends after three.
    test::ElfDesc elf;
    Bytes table(8 * 3, 0);
    test::putU32(table, 0, 0x300000);
    elf.segments = {test::elfLoad(0x300000, Bytes{'o', 'k', 0}), test::elfLoad(test::kStringTableAddress, table)};
    // The header promises 881 * 8 = 7048 bytes, but 24 are present. Slot 500 would start at offset
    // 4000, past the end of the file, and reads as empty while the file is still accepted.
    elf.segments[1].fileSize = 881 * 8;
    StringTable strings;
    ASSERT_TRUE(strings.readExecutable(test::writeElf(elf)));
    EXPECT_EQ(strings.english()[0], "ok");
    EXPECT_EQ(strings.english()[500], "");
}

TEST(StringTable, RejectsFilesWithoutAUsableTable) {
    StringTable table;
    Bytes header52 = test::writeElf({});
    ASSERT_EQ(header52.size(), 52u);
    EXPECT_FALSE(table.readExecutable(header52));
    EXPECT_TRUE(table.attempted());
    header52.push_back(0);
    EXPECT_FALSE(table.readExecutable(header52));  // an ELF file, but no segment holds the table

    Bytes notElf = test::writeBootExe(sampleExe());
    notElf[1] = 'e';
    EXPECT_FALSE(table.readExecutable(notElf));
    EXPECT_EQ(table.english()[0], "");

    BootExeDesc noTable = sampleExe();
    noTable.withTable = false;
    noTable.extraSegments = {test::elfLoad(test::kStringTableAddress - 16, Bytes(16, 0))};
    EXPECT_FALSE(table.readExecutable(test::writeBootExe(noTable)));  // ends exactly at the table

    test::ElfDesc farHeaders;  // program headers past the end of the file are skipped
    farHeaders.phoff = 0xFFFFFF00;
    farHeaders.phnum = 65535;
    farHeaders.phentsize = 0xFFFF;
    EXPECT_FALSE(table.readExecutable(test::writeElf(farHeaders)));
}

TEST(StringTable, EveryTruncationIsSafe) {
    const Bytes image = test::writeBootExe(sampleExe());
    // A step of 7 shares no factor with 4- and 8-byte fields, so the cuts fall at each offset
    // within them. Whether a cut file is accepted does not matter here; the first text just may
    // not grow beyond the eight characters of "NEW GAME".
    for (std::size_t n = 0; n <= image.size(); n += 7) {
        StringTable table;
        table.readExecutable(DataSpan(image.data(), n));
        EXPECT_LE(table.english()[0].size(), 8u);
    }
}

TEST(StringTable, LoadFileLogsAFileItCannotRead) {
    test::TempDir dir;
    StringTable table;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.loadFile(dir / "SLUS_483.05"));
    EXPECT_FALSE(table.loadFile(dir.path()));  // a folder reads as no bytes
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("strings: cannot read the string table from " + (dir / "SLUS_483.05").string()),
              std::string::npos)
        << log;

    const Bytes image = test::writeBootExe(sampleExe());
    test::writeFile(dir / "SLUS_483.05", std::string(image.begin(), image.end()));
    // The same table succeeds after two failed loads, so a failure must not stop later attempts.
    EXPECT_TRUE(table.loadFile(dir / "SLUS_483.05"));
    EXPECT_EQ(table.english()[0], "NEW GAME");
}

}  // namespace
}  // namespace zimbrel::data
