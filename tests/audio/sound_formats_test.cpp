#include "audio/sound_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixtures/sound_archive_writer.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

using fixtures::adpcmBlock;

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::array<int, 28> filled(int n) {
    std::array<int, 28> a;
    a.fill(n);
    return a;
}

struct BlockCase {
    const char* name;
    int shift;
    int filter;
    int nibble;
    AdpcmHistory history;
    int16_t first;
};

class AdpcmBlockDecode : public testing::TestWithParam<BlockCase> {};

TEST_P(AdpcmBlockDecode, FirstSample) {
    const BlockCase& c = GetParam();
    const std::string block = adpcmBlock(c.shift, c.filter, 0x5a, filled(c.nibble));
    AdpcmHistory h = c.history;
    int16_t out[29];
    out[28] = 0x7777;
    EXPECT_EQ(adpcmDecodeBlock(bytes(block), h, out), 0x5a);
    EXPECT_EQ(out[0], c.first);
    EXPECT_EQ(out[28], 0x7777) << "a block is 28 samples";
    EXPECT_EQ(h.s1, out[27]);
    EXPECT_EQ(h.s2, out[26]);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdpcmBlockDecode,
                         testing::Values(BlockCase{"shift12_seven", 12, 0, 7, {}, 7},
                                         BlockCase{"shift12_minus_eight", 12, 0, -8, {}, -8},
                                         BlockCase{"shift0_seven", 0, 0, 7, {}, 28672},
                                         BlockCase{"shift0_minus_eight", 0, 0, -8, {}, -32768},
                                         BlockCase{"filter1_history", 12, 1, 0, {1000, 0}, 938},
                                         BlockCase{"filter5_is_filter0", 12, 5, 3, {1000, 500}, 3},
                                         BlockCase{"filter4_clamps", 0, 4, 7, {32767, 0}, 32767},
                                         // (115 x 37 + 32) / 64 = 66.98: the prediction rounds down
                                         BlockCase{"filter2_rounds_down", 12, 2, 0, {37, 0}, 66},
                                         // (-55 x 1000 + 32) / 64 = -858.9: an arithmetic shift floors
                                         BlockCase{"filter3_second_history_floors", 12, 3, 0, {0, 1000}, -859},
                                         // -32768 + (60 x -1 + 32) / 64 = -32769
                                         BlockCase{"filter1_clamps_low", 0, 1, -8, {-1, 0}, -32768}),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(AdpcmDecode, LowNibbleFirstAndHistoryCarriesOver) {
    std::array<int, 28> nibbles{};
    nibbles[0] = 1;
    nibbles[1] = 2;
    const std::string block = adpcmBlock(12, 1, 0, nibbles);
    AdpcmHistory h;
    int16_t out[28];
    adpcmDecodeBlock(bytes(block), h, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);  // 2 + (60 x 1 + 32) / 64: filter 1 predicts 60/64 of the sample before, rounded
    EXPECT_EQ(h.s1, out[27]);
    EXPECT_EQ(h.s2, out[26]);
}

TEST(StreamHeaders, VagAndSter) {
    const std::string vag = fixtures::vagFile(22050, std::string(32, '\0'), "voice_0001");
    AudioStreamHeader h;
    ASSERT_TRUE(parseVagHeader(bytes(vag), vag.size(), h));
    EXPECT_EQ(h.first, 0x20u);
    EXPECT_EQ(h.second, 32u);
    EXPECT_EQ(h.sampleRate, 22050u);
    EXPECT_EQ(h.name, "voice_0001");
    EXPECT_FALSE(parseVagHeader(bytes(vag), 47, h));
    EXPECT_TRUE(parseVagHeader(bytes(vag), 48, h));  // a header with no data yet
    // Every byte of a big-endian word in its place.
    const std::string wide = fixtures::vagFile(22050, std::string(32, '\0'), "voice", 0x01020304);
    ASSERT_TRUE(parseVagHeader(bytes(wide), wide.size(), h));
    EXPECT_EQ(h.first, 0x01020304u);

    std::string ster = fixtures::sterFile(44100, -1, std::string(32, '\0'), std::string(32, '\0'), "a_sixteen_chars_");
    ASSERT_TRUE(parseSterHeader(bytes(ster), ster.size(), h));
    EXPECT_EQ(h.first, 32u);
    EXPECT_EQ(static_cast<int32_t>(h.second), -1);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.name, "a_sixteen_chars_");
    EXPECT_FALSE(parseSterHeader(bytes(ster), 47, h));
    EXPECT_TRUE(parseSterHeader(bytes(ster), 48, h));
    ster[15] = 1;  // the big-endian size no longer matches
    EXPECT_FALSE(parseSterHeader(bytes(ster), ster.size(), h));
    EXPECT_FALSE(parseSterHeader(bytes(vag), vag.size(), h));
}

// A byte source over a string, optionally delivering at most `cap` bytes per read.
struct StringSource : SterStreamReader::Source {
    std::string data;
    int64_t cap = INT64_MAX;
    std::vector<int64_t> reads;
    int64_t read(int64_t offset, uint8_t* buffer, int64_t length) override {
        reads.push_back(offset);
        if (offset < 0 || offset >= static_cast<int64_t>(data.size())) return 0;
        const int64_t n = std::min({length, static_cast<int64_t>(data.size()) - offset, cap});
        std::memcpy(buffer, data.data() + offset, static_cast<std::size_t>(n));
        return n;
    }
};

// Blocks whose first sample tells the block number: filter 0, shift 12, nibble = number (1..7), side sign.
std::string numberedSide(int blocks, int sign) {
    std::string out;
    for (int b = 0; b < blocks; ++b) out += adpcmBlock(12, 0, 0, filled(sign * (b % 7 + 1)));
    return out;
}

int pairsUntilEnd(SterStreamReader& reader, int limit) {
    int16_t l[28], r[28];
    int n = 0;
    while (n < limit && reader.nextPair(l, r)) ++n;
    return n;
}

TEST(SterStreamReader, DeliversEveryPairThenEnds) {
    StringSource source;
    source.data = fixtures::sterFile(48000, -1, numberedSide(1024, 1), numberedSide(1024, -1));
    AudioStreamHeader h;
    ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
    SterStreamReader reader;
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    int16_t l[28], r[28];
    uint8_t lf = 9, rf = 9;
    ASSERT_TRUE(reader.nextPair(l, r, &lf, &rf));
    EXPECT_EQ(l[0], 1);
    EXPECT_EQ(r[0], -1);
    EXPECT_EQ(lf, 0);
    EXPECT_EQ(pairsUntilEnd(reader, 5000), 1023);
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(reader.nextPair(l, r));
    EXPECT_FALSE(reader.looped());
    EXPECT_EQ(source.reads.front(), 48);  // 8 KB reads from just after the header
    EXPECT_EQ(source.reads[1], 48 + 8192);
}

TEST(SterStreamReader, LoopsAtItsLoopOffsetKeepingHistories) {
    StringSource source;
    source.data = fixtures::sterFile(48000, 48, numberedSide(512, 1), numberedSide(512, -1));
    AudioStreamHeader h;
    ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
    SterStreamReader reader;
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    EXPECT_EQ(pairsUntilEnd(reader, 512), 512);
    EXPECT_FALSE(reader.looped());
    int16_t l[28], r[28];
    ASSERT_TRUE(reader.nextPair(l, r));
    EXPECT_TRUE(reader.looped());
    EXPECT_EQ(l[0], 1);
    EXPECT_EQ(r[0], -1);
    // Every pass runs the whole loop again.
    EXPECT_EQ(pairsUntilEnd(reader, 511), 511);
    ASSERT_TRUE(reader.nextPair(l, r));
    EXPECT_EQ(l[0], 1);
    // A loop offset of 0 loops as well, from the file's first byte.
    source.data = fixtures::sterFile(48000, 0, numberedSide(4, 1), numberedSide(4, -1));
    ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    EXPECT_EQ(pairsUntilEnd(reader, 4), 4);
    EXPECT_TRUE(reader.nextPair(l, r));
    EXPECT_TRUE(reader.looped());
}

TEST(SterStreamReader, AShortSourceEndsTheStream) {
    StringSource source;
    source.data = fixtures::sterFile(48000, 48, numberedSide(64, 1), numberedSide(64, -1));
    source.cap = 20;
    AudioStreamHeader h;
    ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
    SterStreamReader reader;
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    EXPECT_EQ(pairsUntilEnd(reader, 10), 0);
    EXPECT_TRUE(reader.finished());
    // One whole pair per read still plays.
    source.cap = 32;
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    EXPECT_EQ(pairsUntilEnd(reader, 64), 64);
    EXPECT_FALSE(reader.finished());
}

// A start slot lands 16 bytes into a block pair (entries are whole sectors, the header
// is 48 bytes): the reader starts at the pair boundary, so left stays left. The entry is
// longer than the stream, which ends (and loops) where its header says; a slot past that
// end plays nothing.
TEST(SterStreamReader, LaterStartSlotStartsOnAPairBoundary) {
    struct Row {
        int32_t slot;
        int blocks;         // per side
        int64_t firstRead;  // 48 + pair x 32
        int firstPair;
        int pairsBeforeLoop;
    };
    const Row rows[] = {
        {0, 1900, 48, 0, 1900},      {1, 1900, 4080, 126, 1774},  // 4096, back to the pair at 48 + 126 x 32
        {3, 1900, 12272, 382, 1518},                              // 3 x 4096 = 12288, back to the pair at 48 + 382 x 32
        {15, 1900, 61424, -1, 0},                                 // past the stream's end at 48 + 1900 x 32 = 60848
        {15, 1918, 61424, -1, 0},                                 // right at the stream's end, 48 + 1918 x 32
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "slot " << row.slot << " of " << row.blocks << " pairs");
        StringSource source;
        source.data = fixtures::sterFile(48000, 48, numberedSide(row.blocks, 1), numberedSide(row.blocks, -1));
        source.data.resize(65536, '\0');
        AudioStreamHeader h;
        ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
        SterStreamReader reader;
        reader.open(source, h, 65536, row.slot);
        int16_t l[28], r[28];
        if (row.firstPair < 0) {
            EXPECT_TRUE(reader.finished());
            EXPECT_FALSE(reader.nextPair(l, r));
            EXPECT_FALSE(reader.looped());
            continue;
        }
        ASSERT_TRUE(reader.nextPair(l, r));
        EXPECT_EQ(source.reads.front(), row.firstRead);
        EXPECT_EQ(l[0], row.firstPair % 7 + 1);
        EXPECT_EQ(r[0], -(row.firstPair % 7 + 1));
        int pairs = 1;
        while (pairs < 5000 && reader.nextPair(l, r) && !reader.looped()) ++pairs;
        EXPECT_EQ(pairs, row.pairsBeforeLoop);
        EXPECT_TRUE(reader.looped());
        EXPECT_EQ(l[0], 1);  // the loop starts again at the first pair
    }
}

// --- The ffmpeg tool decodes the same PS-ADPCM data -------------------------

// The ffmpeg tool is the peer: where it is missing these cases fail, they never skip.
std::vector<int16_t> ffmpegDecode(const std::filesystem::path& input, const char* format) {
    const std::filesystem::path raw = input.string() + ".raw";
    const std::string command = "ffmpeg -v error -y -f " + std::string(format) + " -i '" + input.string() +
                                "' -f s16le -acodec pcm_s16le '" + raw.string() + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the ffmpeg tool did not decode " << input.string();
        return {};
    }
    const std::string bytes = test::readFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> decodeMono(const std::string& adpcm) {
    std::vector<int16_t> out(adpcm.size() / 16 * 28);
    AdpcmHistory h;
    for (std::size_t b = 0; b < adpcm.size() / 16; ++b) adpcmDecodeBlock(bytes(adpcm) + 16 * b, h, &out[28 * b]);
    return out;
}

TEST(AdpcmAgainstFfmpeg, FilterZeroIsExact) {
    if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
    test::TempDir dir;
    const std::string adpcm = fixtures::adpcmNoise(7, 200, true);
    test::writeFile(dir / "noise.vag", fixtures::vagFile(48000, adpcm));
    EXPECT_EQ(ffmpegDecode(dir / "noise.vag", "vag"), decodeMono(adpcm));
}

// ffmpeg divides the prediction by 64 toward zero where the console adds 32 and
// shifts right, so with filters 1..4 a sample can differ by one, and the difference
// then travels through the history. Started from ffmpeg's own history, the first
// sample of every block agrees with it to within that one unit.
TEST(AdpcmAgainstFfmpeg, OtherFiltersDifferOnlyByRounding) {
    if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
    test::TempDir dir;
    const std::string adpcm = fixtures::adpcmNoise(11, 200, false);
    test::writeFile(dir / "noise.vag", fixtures::vagFile(48000, adpcm));
    const std::vector<int16_t> theirs = ffmpegDecode(dir / "noise.vag", "vag");
    ASSERT_EQ(theirs.size(), 200u * 28);
    int exact = 0;
    for (std::size_t b = 1; b < 200; ++b) {
        AdpcmHistory h{theirs[28 * b - 1], theirs[28 * b - 2]};
        int16_t out[28];
        adpcmDecodeBlock(bytes(adpcm) + 16 * b, h, out);
        EXPECT_LE(std::abs(out[0] - theirs[28 * b]), 1) << "block " << b;
        if (out[0] == theirs[28 * b]) ++exact;
    }
    EXPECT_GT(exact, 100);
}

TEST(AdpcmAgainstFfmpeg, StereoStreamMatchesAdsDecoding) {
    if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
    test::TempDir dir;
    const std::string left = fixtures::adpcmNoise(21, 300, true);
    const std::string right = fixtures::adpcmNoise(22, 300, true);
    StringSource source;
    source.data = fixtures::sterFile(48000, -1, left, right);
    // The STER body is exactly the ADS body with a 16-byte interleave.
    test::writeFile(dir / "music.ads", fixtures::adsFile(48000, 2, 16, source.data.substr(48)));
    const std::vector<int16_t> theirs = ffmpegDecode(dir / "music.ads", "ads");
    AudioStreamHeader h;
    ASSERT_TRUE(parseSterHeader(bytes(source.data), source.data.size(), h));
    SterStreamReader reader;
    reader.open(source, h, static_cast<uint32_t>(source.data.size()), 0);
    std::vector<int16_t> ours;
    int16_t l[28], r[28];
    while (reader.nextPair(l, r))
        for (int i = 0; i < 28; ++i) {
            ours.push_back(l[i]);
            ours.push_back(r[i]);
        }
    EXPECT_EQ(ours.size(), 300u * 28 * 2);
    EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace zimbrel::audio
