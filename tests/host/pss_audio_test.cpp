/*
 * Checks how the sound of a PSS movie held in memory is collected, compared with a reference and
 * replaced in place. The streams come from PssWriter and the pssMovie fixtures, or are spelled out
 * byte by byte where a header has to be broken. Collecting and comparing report through their
 * return value whether the stream could be walked, while replacing is judged by comparing the
 * whole stream afterwards.
 */
#include "host/pss_audio.h"

#include <gtest/gtest.h>

#include "fixtures/pss_writer.h"

namespace zimbrel {
namespace {

using fixtures::PssWriter;
using fixtures::pssMovie;
using fixtures::pssMovieSound;

// The iterators carry the full length, so zero bytes inside a stream survive the conversion in
// both directions.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(PssAudio, CollectGathersSoundInStreamOrder) {
    std::vector<std::uint8_t> sound;
    ASSERT_TRUE(pssCollectAudio(bytes(pssMovie(1, 2)), sound));
    // The second argument of pssMovie selects the sound, so the expected bytes come from
    // pssMovieSound with the same 2.
    EXPECT_EQ(text(sound), pssMovieSound(2));
}

TEST(PssAudio, ReplaceTransplantsTheOtherMoviesSound) {
    // Same video, other sound: replacing the sound must give exactly the other movie.
    auto usa = bytes(pssMovie(1, 2));
    const auto europe = bytes(pssMovie(1, 3));
    std::vector<std::uint8_t> europeSound;
    ASSERT_TRUE(pssCollectAudio(europe, europeSound));
    std::uint64_t offset = 0;
    bool identical = true;
    // Differing sound is not a failure: the call returns true because the stream could be walked,
    // and the difference shows in the identical flag alone.
    ASSERT_TRUE(pssCompareAudio(usa, europeSound, offset, identical));
    // The offset counts the sound of the first movie, so this also shows that both sounds are
    // equally long. Without that, replacing in place could not produce the other movie.
    EXPECT_EQ(offset, europeSound.size());
    EXPECT_FALSE(identical);
    pssReplaceAudio(usa, europeSound);
    EXPECT_EQ(usa, europe);
}

TEST(PssAudio, CompareFindsEqualSoundAndShortReference) {
    const auto movie = bytes(pssMovie(1, 2));
    const auto sound = bytes(pssMovieSound(2));
    std::uint64_t offset = 0;
    bool identical = true;
    ASSERT_TRUE(pssCompareAudio(movie, sound, offset, identical));
    EXPECT_TRUE(identical);
    EXPECT_EQ(offset, sound.size());

    // One byte short, so every byte that has a counterpart matches and the missing last one alone
    // must clear the flag.
    const std::vector<std::uint8_t> shorter(sound.begin(), sound.end() - 1);
    offset = 0;
    identical = true;
    ASSERT_TRUE(pssCompareAudio(movie, shorter, offset, identical));
    EXPECT_FALSE(identical);
    EXPECT_EQ(offset, sound.size());  // the offset still counts the whole sound
}

TEST(PssAudio, AnEmptySoundPacketMatchesAnEmptyReference) {
    const auto movie = bytes(PssWriter().soundPacket("").bytes());
    const std::vector<std::uint8_t> none;
    std::uint64_t offset = 0;
    bool identical = true;
    ASSERT_TRUE(pssCompareAudio(movie, none, offset, identical));
    EXPECT_TRUE(identical);
    EXPECT_EQ(offset, 0u);
}

// The name becomes the last part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct WalkCase {
    const char* name;
    std::string stream;
    bool ok;
    std::string sound;  // collected on success
};

class PssWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(PssWalk, CollectResult) {
    const WalkCase& c = GetParam();
    std::vector<std::uint8_t> sound;
    EXPECT_EQ(pssCollectAudio(bytes(c.stream), sound), c.ok);
    // After a failed walk the contents of the sound buffer are left open, since packets before the
    // bad one may already have been added.
    if (c.ok) {
        EXPECT_EQ(text(sound), c.sound);
    }
}

// The sound packet follows the pack header directly, so a walk that takes the header as too long
// starts inside the packet and loses abc.
std::string packThenSound(bool mpeg2, int stuffing) {
    return PssWriter().packHeader(mpeg2, stuffing).soundPacket("abc").endCode().bytes();
}

// Strings with zero bytes are given their length, as a plain literal would end at the first zero.
// An MPEG-2 pack header has 14 bytes plus stuffing: the cut one has 12, and the one with 3
// stuffing bytes needs 17 but gets 15. In the short payload, 6 bytes less 3 of header leave 3, one
// too few. In the last case the header announces 0x20, or 32, bytes of data where a single byte
// remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, PssWalk,
    testing::Values(
        WalkCase{"mpeg1_pack_is_12_bytes", packThenSound(false, 0), true, "abc"},
        WalkCase{"mpeg2_pack_with_stuffing", packThenSound(true, 7), true, "abc"},
        WalkCase{"garbage_between_packets_skipped",
                 PssWriter().raw("xy\x01z").soundPacket("1").raw(std::string("\0\0", 2)).soundPacket("2").bytes(),
                 true, "12"},
        WalkCase{"end_code_stops_walk", PssWriter().soundPacket("1").endCode().soundPacket("2").bytes(), true, "1"},
        WalkCase{"three_trailing_bytes_end_walk", PssWriter().soundPacket("1").raw(std::string("\0\0\1", 3)).bytes(),
                 true, "1"},
        WalkCase{"empty_sound_packet", PssWriter().soundPacket("").bytes(), true, ""},
        WalkCase{"other_substream_fails", PssWriter().soundPacket("1", 0, 0xA1).bytes(), false, ""},
        WalkCase{"cut_packet_fails", PssWriter().soundPacket("12345").bytes().substr(0, 12), false, ""},
        WalkCase{"cut_pack_header_fails", std::string("\0\0\1\xBA\x44\0\0\0\0\0\0\0", 12), false, ""},
        WalkCase{"stuffing_past_end_fails", PssWriter().packHeader(true, 3).bytes().substr(0, 15), false, ""},
        WalkCase{"payload_shorter_than_4_fails",
                 std::string("\0\0\1\xBD\0\6\x81\x80\0\xFF\xA0\0", 12), false, ""},
        WalkCase{"header_data_past_packet_fails",
                 std::string("\0\0\1\xBD\0\4\x81\x80\x20\xFF", 10), false, ""}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The first packet takes XY. The second has another substream, so the walk ends there: its bytes
// stay as they were, ZW goes unused and the earlier change is kept.
TEST(PssAudio, ReplaceStopsQuietlyAtAMalformedPacket) {
    auto stream = bytes(PssWriter().soundPacket("aa").soundPacket("bb", 0, 0xA1).bytes());
    const auto expected = bytes(PssWriter().soundPacket("XY").soundPacket("bb", 0, 0xA1).bytes());
    pssReplaceAudio(stream, bytes("XYZW"));
    EXPECT_EQ(stream, expected);
}

TEST(PssAudio, ReplaceStopsWhenReplacementEnds) {
    auto stream = bytes(PssWriter().soundPacket("aaa").soundPacket("bbb").bytes());
    // XYZ fills the first packet and W the first byte of the second, whose remaining bb keeps its
    // old value. Packet sizes do not change.
    pssReplaceAudio(stream, bytes("XYZW"));
    EXPECT_EQ(stream, bytes(PssWriter().soundPacket("XYZ").soundPacket("Wbb").bytes()));
}

}  // namespace
}  // namespace zimbrel
