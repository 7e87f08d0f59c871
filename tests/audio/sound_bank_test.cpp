/*
 * Builds sound bank headers from a description, parses them and checks the tables, note lookup,
 * sample data and parse errors. A lookup goes from the program to the first split whose range
 * holds the note, then to that split's set, the set's first sample and the VAG it names. The
 * header gives VAG offsets and sizes, while the sample bytes are put into body separately, so
 * sampleData has to check against what is loaded. Cases start from one shared description and
 * change it, or a word of the written bytes.
 */
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include "fixtures/sound_archive_writer.h"

namespace zimbrel::audio {
namespace {

using fixtures::BankProgram;
using fixtures::BankSample;
using fixtures::BankSet;
using fixtures::BankSplit;
using fixtures::SoundBankDesc;

// A char converts to uint8_t modulo 256, so a byte such as 0xff keeps its value even where char is
// signed.
std::vector<uint8_t> bankBytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Program 0: notes 10..20 play set 0 (three samples, the first one plays), notes 15..40
// set 1 (empty). Program 1 absent. Program 2: tuning parts everywhere.
SoundBankDesc sampleBank() {
    SoundBankDesc desc;
    // Only offsets and rates are given. A size is the distance to the next offset, and for the
    // last VAG to the body's end: 10000 - 8192 = 1808.
    desc.vags = {{0, 44100}, {4096, 22050}, {8192, 48000}};
    desc.bodySize = 10000;
    // Sample 0 names VAG 2, so a lookup that mixed up sample and VAG index would show.
    desc.samples = {BankSample{true, 2, 60, -5, 100, 0x8f0f, 0x1fc1}, BankSample{true, 1}, BankSample{false}};
    desc.sets = {BankSet{true, {0, 1, 2}}, BankSet{false, {}}};
    desc.programs = {BankProgram{true, 90, 0, 0, {BankSplit{0, 10, 20, 80}, BankSplit{1, 15, 40}}},
                     BankProgram{false, 0, 0, 0, {}},
                     BankProgram{true, 127, 2, 10, {BankSplit{0, 0, 127, 127, -1, 20}}}};
    return desc;
}

// The sample bank whose one program index is empty: its table is the last thing in the data.
SoundBankDesc noPrograms() {
    SoundBankDesc desc = sampleBank();
    desc.programs = {BankProgram{false, 0, 0, 0, {}}};
    return desc;
}

// The table ends exactly where the data ends, the furthest end the bounds check may accept.
TEST(SoundBank, ATableEndingWithTheDataIsWhole) {
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(bank.parse(bankBytesOf(fixtures::writeSoundBankHeader(noPrograms())), error)) << error;
    ASSERT_EQ(bank.programs.size(), 1u);
    EXPECT_FALSE(bank.programs[0].present);
}

TEST(SoundBank, ParsesTablesAndSizes) {
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(bank.parse(bankBytesOf(fixtures::writeSoundBankHeader(sampleBank())), error)) << error;
    ASSERT_EQ(bank.vags.size(), 3u);
    EXPECT_EQ(bank.vags[0].size, 4096u);
    EXPECT_EQ(bank.vags[1].size, 4096u);
    EXPECT_EQ(bank.vags[2].size, 1808u);
    EXPECT_EQ(bank.bodySize, 10000u);
    ASSERT_EQ(bank.samples.size(), 3u);
    EXPECT_EQ(bank.samples[2][0], 0xff);  // empty index: VAG 0xffff
    EXPECT_TRUE(bank.sets[1].samples.empty());
    // An absent program keeps its slot, so program 2 is still found under its own number.
    EXPECT_FALSE(bank.programs[1].present);
}

TEST(SoundBank, LookupTakesTheFirstSplitAndTheFirstSample) {
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(bank.parse(bankBytesOf(fixtures::writeSoundBankHeader(sampleBank())), error));
    // 10 and 20 are the split's two ends: both belong to the range.
    for (int note : {10, 14, 20}) {
        const SoundBankNote n = bank.lookup(0, note);
        ASSERT_TRUE(n.found) << note;
        EXPECT_EQ(n.sampleIndex, 0);
        EXPECT_EQ(n.vagIndex, 2);
        EXPECT_EQ(n.vagOffset, 8192u);
        EXPECT_EQ(n.vagRate, 48000u);
        EXPECT_EQ(n.centreNote, 60);
        EXPECT_EQ(n.adsr1, 0x8f0f);
        EXPECT_EQ(n.adsr2, 0x1fc1);
        EXPECT_EQ(n.sampleVolume, 100);
        EXPECT_EQ(n.splitVolume, 80);
        EXPECT_EQ(n.programVolume, 90);
        EXPECT_EQ(n.sampleFine, -5);
    }
    // 15..20 lie in both splits: only the first is tried. 21 reaches the empty set.
    EXPECT_FALSE(bank.lookup(0, 21).found);
    EXPECT_FALSE(bank.lookup(0, 9).found);
    EXPECT_FALSE(bank.lookup(1, 12).found);
    EXPECT_FALSE(bank.lookup(3, 12).found);
    EXPECT_FALSE(bank.lookup(-1, 12).found);
    // Splits lie a stride apart: a third split is reached past the first two; a split naming
    // a set past the table finds nothing.
    SoundBankDesc more = sampleBank();
    // Volume 60 differs from the first split's 80, so the check below proves that the third
    // split's own record was read.
    more.programs[0].splits.push_back(BankSplit{0, 41, 50, 60});
    // Only sets 0 and 1 exist, so 2 is the first index past the table.
    more.programs[0].splits.push_back(BankSplit{2, 51, 60});
    SoundBank third;
    ASSERT_TRUE(third.parse(bankBytesOf(fixtures::writeSoundBankHeader(more)), error)) << error;
    EXPECT_TRUE(third.lookup(0, 45).found);
    EXPECT_EQ(third.lookup(0, 45).splitVolume, 60);
    EXPECT_FALSE(third.lookup(0, 55).found);
    // Program and split tuning come back apart, not summed: coarse 2 and -1, fine 10 and 20.
    const SoundBankNote tuned = bank.lookup(2, 64);
    ASSERT_TRUE(tuned.found);
    EXPECT_EQ(tuned.programCoarse, 2);
    EXPECT_EQ(tuned.programFine, 10);
    EXPECT_EQ(tuned.splitCoarse, -1);
    EXPECT_EQ(tuned.splitFine, 20);
}

TEST(SoundBank, SampleDataStaysInsideTheBody) {
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(bank.parse(bankBytesOf(fixtures::writeSoundBankHeader(sampleBank())), error));
    // Fewer bytes than the 10000 the header states. VAG 1 ends at 4096 + 4096 = 8192 and still
    // fits; VAG 2 does not.
    bank.body.assign(9000, 0);
    uint32_t size = 0;
    // The result points into body and is no copy, so it must be fetched again once body is
    // refilled.
    EXPECT_EQ(bank.sampleData(1, size), bank.body.data() + 4096);
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(bank.sampleData(2, size), nullptr);  // 8192 + 1808 passes the 9000 loaded
    EXPECT_EQ(bank.sampleData(3, size), nullptr);
    EXPECT_EQ(bank.sampleData(-1, size), nullptr);
    // 8192 + 1808 ends exactly where the 10000 loaded end: the sample is whole.
    bank.body.assign(10000, 0);
    EXPECT_EQ(bank.sampleData(2, size), bank.body.data() + 8192);
    EXPECT_EQ(size, 1808u);
}

struct ParseFailure {
    const char* name;
    // A function rather than a string, so that the header is built when its case runs and not
    // while the suite is being registered.
    std::function<std::string()> header;
    const char* error;
};

class SoundBankParseFailure : public testing::TestWithParam<ParseFailure> {};

TEST_P(SoundBankParseFailure, GivesItsReason) {
    SoundBank bank;
    std::string error;
    EXPECT_FALSE(bank.parse(bankBytesOf(GetParam().header()), error));
    EXPECT_EQ(error, GetParam().error);
}

// Returns a changed copy with v stored low byte first at byte `at`. Nothing checks the range: at +
// 4 must not pass the end of s.
std::string withWord(std::string s, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(v >> (8 * k));
    return s;
}

// The patched positions follow the written layout: the first chunk takes 16 bytes, with its size
// word at 8, and the Head chunk takes the next 64. The Vagi chunk therefore starts at 80, its
// count word is at 92 and its first record offset at 96. If the writer's layout changes, these
// sums must change with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundBankParseFailure,
    testing::Values(
        ParseFailure{"first_chunk_size_8", [] { return withWord(fixtures::writeSoundBankHeader(sampleBank()), 8, 8); },
                     "bad chunk size"},
        ParseFailure{"no_sset",
                     [] {
                         SoundBankDesc d = sampleBank();
                         d.withSset = false;
                         return fixtures::writeSoundBankHeader(d);
                     },
                     "missing IECS chunk"},
        ParseFailure{"head_offsets_wrong",
                     [] { return withWord(fixtures::writeSoundBankHeader(sampleBank()), 16 + 20, 4); },
                     "Head chunk offsets disagree with chunk walk"},
        ParseFailure{"vagi_count_too_large",
                     [] { return withWord(fixtures::writeSoundBankHeader(sampleBank()), 16 + 64 + 12, 1000); },
                     "Vagi table"},
        ParseFailure{"vagi_record_past_end",
                     [] { return withWord(fixtures::writeSoundBankHeader(sampleBank()), 16 + 64 + 16, 0x7fffffff); },
                     "Vagi record out of range"},
        ParseFailure{"prog_table_one_word_past_the_end",
                     [] {
                         const std::string h = fixtures::writeSoundBankHeader(noPrograms());
                         // The count word holds the highest index, not the number of entries, so 1
                         // asks for two. It lies 8 bytes before the end because a single table
                         // word follows it.
                         return withWord(h, h.size() - 8, 1);  // two entries, one word in the data
                     },
                     "Prog table"},
        ParseFailure{"truncated_programs",
                     [] {
                         std::string h = fixtures::writeSoundBankHeader(sampleBank());
                         // Program 2 is written last, so losing 10 bytes cuts into its split block
                         // and leaves the earlier tables whole.
                         return h.substr(0, h.size() - 10);
                     },
                     "split block out of range"}),
    [](const testing::TestParamInfo<ParseFailure>& info) { return std::string(info.param.name); });

// A false result does not mean an empty bank: the VAG table and program 0 can still be used after
// it. A caller has to go by the return value, not by whether the tables are filled.
TEST(SoundBank, AFailedParseKeepsTheTablesBeforeTheFailure) {
    SoundBank bank;
    std::string error;
    ASSERT_TRUE(bank.parse(bankBytesOf(fixtures::writeSoundBankHeader(sampleBank())), error));
    std::string h = fixtures::writeSoundBankHeader(sampleBank());
    EXPECT_FALSE(bank.parse(bankBytesOf(h.substr(0, h.size() - 10)), error));
    EXPECT_EQ(bank.vags.size(), 3u);
    EXPECT_TRUE(bank.lookup(0, 12).found);  // program 0 came before the broken split
}

}  // namespace
}  // namespace zimbrel::audio
