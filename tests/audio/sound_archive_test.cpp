/*
 * Writes small archive files into a temporary folder, opens them with SoundArchive and checks the
 * entry count, spans, reads and error texts. A table is a run of sector numbers, a sector being
 * 2048 bytes: the first word gives both the table's own length and the start of entry 0, and a
 * later word ends one entry and starts the next. The last word must equal the file's length in
 * sectors, so n words bound n - 1 entries. Table and file size are chosen separately, which lets a
 * case break one of these rules.
 */
#include "audio/sound_archive.h"

#include <gtest/gtest.h>

#include "fixtures/le_bytes.h"
#include "fixtures/sound_archive_writer.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

// A file of `sectors` sectors whose first words are `table`.
std::string archiveWithTable(const std::vector<uint32_t>& table, std::size_t bytes) {
    std::string out(bytes, '\0');
    // Words go in low byte first, and a word that would not fit whole is left out. The rest of the
    // file stays zero, and that 0 word ends a table shorter than its sectors.
    for (std::size_t i = 0; i < table.size() && 4 * i + 4 <= bytes; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<char>(table[i] >> (8 * k));
    return out;
}

TEST(SoundArchive, OneEntryFileAndItsReads) {
    test::TempDir dir;
    std::string file = archiveWithTable({1, 2}, 4096);
    // Entry 0 starts at byte 2048, and 2049 & 0xFF = 1, so its bytes run 1, 2, 3 and a read from
    // the wrong place shows.
    for (std::size_t i = 2048; i < 4096; ++i) file[i] = static_cast<char>((i + 1) & 0xFF);
    test::writeFile(dir / "a.sfs", file);
    SoundArchive archive;
    ASSERT_TRUE(archive.open(dir / "a.sfs")) << archive.error();
    EXPECT_EQ(archive.entryCount(), 1u);
    EXPECT_EQ(archive.span(0).offset, 2048u);
    EXPECT_EQ(archive.span(0).length, 2048u);
    EXPECT_EQ(archive.span(1).length, 0u);
    EXPECT_EQ(archive.span(-1).length, 0u);
    EXPECT_EQ(archive.readEntry(0, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(archive.readEntry(0, 1), (std::vector<uint8_t>{1}));
    EXPECT_EQ(archive.readEntry(0, UINT64_MAX).size(), 2048u);
    EXPECT_TRUE(archive.readEntry(5, 100).empty());
    uint8_t buffer[100];
    EXPECT_EQ(archive.readAt(4000, buffer, 100), 96);  // cut at the file's end
    EXPECT_EQ(archive.readAt(4096, buffer, 100), 0);
}

// A table may take 64 sectors; a table with no 0 word ends with its sectors' last word.
TEST(SoundArchive, TheLongestTablesOpen) {
    test::TempDir dir;
    test::writeFile(dir / "long.sfs", archiveWithTable({64, 65}, 65 * 2048));
    SoundArchive archive;
    ASSERT_TRUE(archive.open(dir / "long.sfs")) << archive.error();
    EXPECT_EQ(archive.entryCount(), 1u);
    std::vector<uint32_t> full(512, 1);  // 510 empty entries, then one of sector 1
    // 512 words fill the one table sector, so no 0 word follows and the last word must still
    // count.
    full.back() = 2;
    test::writeFile(dir / "full.sfs", archiveWithTable(full, 2 * 2048));
    ASSERT_TRUE(archive.open(dir / "full.sfs")) << archive.error();
    EXPECT_EQ(archive.entryCount(), 511u);
    EXPECT_EQ(archive.span(510).offset, 2048u);
    EXPECT_EQ(archive.span(510).length, 2048u);
}

TEST(SoundArchive, EqualWordsGiveAnEmptyEntry) {
    test::TempDir dir;
    // Entry 0 takes sectors 1 and 2, entry 1 starts and ends at 3, entry 2 takes 3 and 4: the
    // empty entry keeps its index.
    test::writeFile(dir / "a.sfs", archiveWithTable({1, 3, 3, 5}, 5 * 2048));
    SoundArchive archive;
    ASSERT_TRUE(archive.open(dir / "a.sfs")) << archive.error();
    EXPECT_EQ(archive.entryCount(), 3u);
    EXPECT_EQ(archive.span(1).length, 0u);
    EXPECT_EQ(archive.span(2).offset, 3u * 2048);
}

struct OpenFailure {
    const char* name;
    std::vector<uint32_t> table;
    std::size_t bytes;
    const char* error;
};

class SoundArchiveOpenFailure : public testing::TestWithParam<OpenFailure> {};

TEST_P(SoundArchiveOpenFailure, GivesItsReason) {
    const OpenFailure& c = GetParam();
    test::TempDir dir;
    test::writeFile(dir / "a.sfs", archiveWithTable(c.table, c.bytes));
    SoundArchive archive;
    EXPECT_FALSE(archive.open(dir / "a.sfs"));
    EXPECT_EQ(archive.error(), c.error);
    EXPECT_EQ(archive.entryCount(), 0u);
}

// Both descending tables still end at the file's size, so only their order can be refused. 65 is
// one above the longest table allowed, and 2047 is one byte short of a sector.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundArchiveOpenFailure,
    testing::Values(OpenFailure{"empty_file", {}, 0, "short read of table sector"},
                    OpenFailure{"shorter_than_a_sector", {1, 1}, 2047, "short read of table sector"},
                    OpenFailure{"zero_table_sectors", {0, 1}, 4096, "implausible table sector count 0"},
                    OpenFailure{"sixty_five_table_sectors", {65, 66}, 4096, "implausible table sector count 65"},
                    OpenFailure{"table_past_the_end", {3, 4}, 4096, "short read of table"},
                    OpenFailure{"no_entry", {1}, 2048, "empty table"},
                    OpenFailure{"descending", {2, 5, 4, 6}, 6 * 2048, "table not ascending"},
                    OpenFailure{"second_word_below_the_first", {2, 1, 3}, 3 * 2048, "table not ascending"},
                    OpenFailure{"end_not_file_size", {1, 2}, 3 * 2048, "table end sector does not match file size"}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

TEST(SoundArchive, MissingFileAndReopen) {
    test::TempDir dir;
    SoundArchive archive;
    EXPECT_FALSE(archive.open(dir / "none.sfs"));
    EXPECT_EQ(archive.error(), "cannot stat " + (dir / "none.sfs").string());
    EXPECT_EQ(archive.size(), -1);
    // The same object opens again after a failure, so the old error text must be gone.
    test::writeFile(dir / "a.sfs", fixtures::soundArchiveSample('x', 3, 1));
    ASSERT_TRUE(archive.open(dir / "a.sfs"));
    EXPECT_TRUE(archive.error().empty());
    EXPECT_EQ(archive.entryCount(), 3u);
}

}  // namespace
}  // namespace zimbrel::audio
