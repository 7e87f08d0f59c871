/*
 * Checks how a PSS movie file is split into video payloads with their time stamps and 16-bit
 * stereo sound. Two tests drive PssDemuxer directly, for its end state and its open errors; the
 * others build a movie's bytes in memory with PssWriter and pass them to demuxAll, which runs the
 * demuxer to its end and returns everything it gave, stderr text included. Sound is compared with
 * the ffmpeg tool's decoding, with values worked out by hand, or by sample count alone. Expected
 * packet counts rest on movieWithSound writing one video packet before each sound packet.
 */
#include "audio/pss_demuxer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/movie_test_support.h"
#include "fixtures/pss_writer.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

using fixtures::MovieSoundDesc;
using fixtures::PssWriter;
using test::TempDir;

// Everything one run of the demuxer yields, kept by value so that it outlives the demuxer and the
// temporary file.
struct Demuxed {
    bool opened = false;
    std::string error;
    std::vector<PssVideoPayload> video;
    std::vector<std::int16_t> sound;
    // -1 means that no stamp was seen; 0 is a real stamp, so the two must stay distinct.
    std::int64_t firstSoundPts = -1;
    MovieAudioFormat format;
    // Tells that no more sound will come, which is also the case when a bad header has switched
    // the sound off. It does not tell that any sound was decoded.
    bool soundComplete = false;
    std::string log;
};

// Writes the bytes to a temporary file, then calls nextPacket until End. The directory is declared
// before the demuxer and so is destroyed after it, when the file is no longer in use.
Demuxed demuxAll(const std::string& bytes) {
    TempDir dir;
    test::writeFile(dir / "m.pss", bytes);
    Demuxed r;
    PssDemuxer d;
    // Capturing starts before open and stops after close, so a line written at any point of the
    // demuxer's work lands in the log.
    testing::internal::CaptureStderr();
    r.opened = d.open(dir / "m.pss", r.error);
    PssVideoPayload video;
    std::vector<std::int16_t> sound;
    // The guard bounds the run at 100000 calls: a demuxer that never reports End gives a failed
    // comparison instead of a test that hangs. After a failed open the loop does not run at all.
    for (int guard = 0; r.opened && guard < 100000; ++guard) {
        const PssPacket got = d.nextPacket(video, sound);
        if (got == PssPacket::End) break;
        if (got == PssPacket::Video) r.video.push_back(video);
        // Samples are added after every packet that is not End, whatever its kind. The vector is
        // reused between calls, so the exact counts in the tests hold only if nextPacket replaces
        // its content rather than adding to it.
        r.sound.insert(r.sound.end(), sound.begin(), sound.end());
    }
    // These are read while the movie is still open, so they describe its state after the last
    // packet.
    r.firstSoundPts = d.firstSoundPts();
    r.format = d.audioFormat();
    r.soundComplete = d.soundComplete();
    d.close();
    r.log = testing::internal::GetCapturedStderr();
    return r;
}

// A movie of video packets with the sound stream cut into packets of `perPacket` bytes.
std::string movieWithSound(const std::string& soundStream, std::size_t perPacket, std::int64_t firstPts = 3003) {
    // Each piece of sound gets its own pack header and video packet, so a stream of n bytes gives
    // n / perPacket video packets, rounded up; an empty stream gives none. Only the first sound
    // packet carries a stamp.
    PssWriter w;
    for (std::size_t at = 0, i = 0; at < soundStream.size(); at += perPacket, ++i) {
        w.packHeader(true, static_cast<int>(i % 3)).timedVideoPacket(std::string(40, '\x11'), 6006 + 3003 * i);
        w.timedSoundPacket(soundStream.substr(at, perPacket), i == 0 ? firstPts : -1);
    }
    return w.endCode().bytes();
}

// What the ffmpeg tool decodes from the sound stream as an ADS file, interleaved.
std::vector<std::int16_t> ffmpegAds(const std::string& soundStream) {
    // A failed ffmpeg run is recorded here but does not stop the caller, so callers assert that
    // the result is not empty before they compare with it.
    TempDir dir;
    test::writeFile(dir / "s.ads", soundStream);
    EXPECT_TRUE(fixtures::runFfmpeg("-f ads -i '" + (dir / "s.ads").string() + "' -f s16le '" +
                                    (dir / "s.raw").string() + "'"));
    return test::samplesOf(test::readFile(dir / "s.raw"));
}

// One sound stream to compare: format 1 is plain PCM, 16 is ADPCM, and the body holds the blocks
// that follow the header.
struct SoundCase {
    const char* name;
    std::uint32_t format;
    std::uint32_t channels;
    std::string body;
};

// The movie sound equals the ffmpeg tool's decoding of the same stream, with the
// header and the blocks split over packets of an odd size.
TEST(PssDemuxerSound, EqualsFfmpegAdsDecoding) {
    if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
    std::string pcm;
    for (int i = 0; i < 2048; ++i) pcm += static_cast<char>((i * 37 + (i >> 3)) & 0xFF);
    const SoundCase cases[] = {
        {"pcm_stereo", 1, 2, pcm},
        {"pcm_mono", 1, 1, pcm},
        // Predictor 0 only: the reference rounds the prediction of the others differently.
        {"adpcm_stereo", 16, 2, fixtures::adpcmUnits(64, std::string("\x0C\x08\x03\x00", 4), 7)},
        {"adpcm_mono", 16, 1, fixtures::adpcmUnits(32, "\x0A\x04", 9)},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovieSoundDesc desc;
        desc.format = c.format;
        desc.channels = c.channels;
        desc.interleave = 256;
        // Differs from the 48000 that the descriptor has by default, so a rate not taken from the
        // header would show.
        desc.sampleRate = 44100;
        desc.body = c.body;
        const std::string stream = fixtures::movieSoundStream(desc);
        // 77 shares no factor with the 256-byte interleave, so packet ends fall at changing places
        // inside the blocks, in the middle of samples too.
        const Demuxed got = demuxAll(movieWithSound(stream, 77));
        ASSERT_TRUE(got.format.valid);
        EXPECT_EQ(got.format.sampleRate, 44100u);
        EXPECT_EQ(got.firstSoundPts, 3003);
        const std::vector<std::int16_t> reference = ffmpegAds(stream);
        ASSERT_FALSE(reference.empty());
        // The demuxer gives two channels whatever the header says, while ffmpeg keeps a mono
        // stream at one, so a mono result has to be taken apart before it is compared.
        if (c.channels == 2) {
            EXPECT_EQ(got.sound, reference);
        } else {
            // A mono stream plays the same samples on both sides.
            EXPECT_EQ(test::channelOf(got.sound, 0), reference);
            EXPECT_EQ(test::channelOf(got.sound, 1), reference);
        }
    }
}

// With the other predictors ffmpeg truncates each prediction and keeps whole-number
// history; ours rounds half to even and keeps the exact history, so the two stay close.
TEST(PssDemuxerSound, AllPredictorsStayCloseToFfmpeg) {
    if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
    MovieSoundDesc desc;
    // The first byte of a unit holds the predictor in its high four bits and the shift in its low
    // four: 0x1B is predictor 1 with shift 11, and 0x07 is predictor 0 with shift 7. The five
    // bytes together cover predictors 0 to 4.
    desc.body = fixtures::adpcmUnits(256, std::string("\x1B\x2A\x39\x48\x07", 5), 3);
    const std::string stream = fixtures::movieSoundStream(desc);
    const Demuxed got = demuxAll(movieWithSound(stream, 500));
    const std::vector<std::int16_t> reference = ffmpegAds(stream);
    ASSERT_FALSE(reference.empty());
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the
    // reference's size.
    ASSERT_EQ(got.sound.size(), reference.size());
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) worst = std::max(worst, std::abs(got.sound[i] - reference[i]));
    // Prediction feeds back into later samples, so a rounding difference can grow beyond one step;
    // 64 is the largest gap accepted on the 16-bit scale.
    EXPECT_LE(worst, 64);
}

// Exact values where rounding, the unrounded history, clamping and the out-of-range
// predictor show.
TEST(PssDemuxerSound, AdpcmRoundingHistoryAndClamp) {
    std::string units;
    // Unit 1: predictor 0, shift 11: the last sample is 4 << 12 >> 11 = 8.
    units += std::string("\x0B\x00", 2) + std::string(13, '\0') + '\x40';
    // Unit 2: predictor 1, shift 12, all nibbles 0: 7.5 rounds to 8, then the history
    // 7.5 (not 8) gives 7.03125 -> 7.
    units += std::string("\x1C\x00", 2) + std::string(14, '\0');
    // Unit 3: 0x5C: predictor 5 does not exist, predictor 0 with shift 12: nibble 3 -> 3.
    units += std::string("\x5C\x00", 2) + std::string(14, '\x33');
    // Unit 4: predictor 0, shift 0: 7 << 12 = 28672; unit 5 adds 0.9375 of it: clamped.
    units += std::string("\x00\x00", 2) + std::string(14, '\x77');
    // 0x10 is predictor 1 with shift 0: the first sample is 28672 + 0.9375 * 28672 = 55552, which
    // is beyond 32767.
    units += std::string("\x10\x00", 2) + std::string(14, '\x77');
    MovieSoundDesc desc;
    desc.channels = 1;
    // With one channel and an interleave of 16, each unit is a whole block. A larger interleave
    // would leave these 80 bytes short of a block, and they could not be played.
    desc.interleave = 16;
    desc.body = units;
    const Demuxed got = demuxAll(movieWithSound(fixtures::movieSoundStream(desc), 30));
    const std::vector<std::int16_t> left = test::channelOf(got.sound, 0);
    // Each unit gives 28 samples, so units 1 to 5 start at 0, 28, 56, 84 and 112. The indexes
    // below are the last sample of unit 1 and the opening samples of the others.
    ASSERT_EQ(left.size(), 5u * 28);
    EXPECT_EQ(left[27], 8);
    EXPECT_EQ(left[28], 8);
    EXPECT_EQ(left[29], 7);
    EXPECT_EQ(left[30], 7);  // 6.591796875
    for (int i = 56; i < 84; ++i) EXPECT_EQ(left[static_cast<std::size_t>(i)], 3) << i;
    EXPECT_EQ(left[84], 28672);
    EXPECT_EQ(left[112], 32767);
}

TEST(PssDemuxerSound, BodyBeyondItsSizeIsIgnored) {
    MovieSoundDesc desc;
    desc.format = 1;
    desc.interleave = 4;
    desc.body = std::string(64, '\x01');
    desc.bodySize = 24;  // three blocks of 2 x 4 bytes
    // Packets of 10 bytes also cut the stream's header into pieces, so it has to be gathered over
    // several packets before any sound can be decoded.
    const Demuxed got = demuxAll(movieWithSound(fixtures::movieSoundStream(desc), 10));
    // 24 bytes are 12 samples: three blocks, two channels, two samples of 2 bytes each. The other
    // 40 bytes of the body must leave no trace.
    EXPECT_EQ(got.sound.size(), 3u * 2 * 2);
    EXPECT_TRUE(got.soundComplete) << "the whole body came";
    // A body ending in half a block: the half can never be played, so no more sound comes.
    desc.bodySize = 28;
    const Demuxed half = demuxAll(movieWithSound(fixtures::movieSoundStream(desc), 10));
    EXPECT_EQ(half.sound.size(), 3u * 2 * 2);
    EXPECT_TRUE(half.soundComplete);
    desc.bodySize = 72;  // nine blocks claimed, eight come
    // 72 bytes are claimed but only 64 come, so the demuxer is still waiting when the file ends.
    EXPECT_FALSE(demuxAll(movieWithSound(fixtures::movieSoundStream(desc), 10)).soundComplete);
}

// Describes the stamps on a movie's sound packets and the first stamp that must come out of them.
struct FirstStampCase {
    const char* name;
    std::int64_t firstPts;  // of the first sound packet, -1 none
    std::int64_t laterPts;  // of the packets after it, -1 none
    // Bytes of the sound prefix written in the first packet. Below 4, that packet holds the cut
    // prefix alone and none of the stream.
    std::size_t firstPrefix;
    std::int64_t expected;
};

// The first stamped sound packet gives the movie's first sound stamp; stamps after it
// change nothing, even when the first was 0.
TEST(PssDemuxerSound, TheFirstStampedSoundPacketGivesTheFirstSoundStamp) {
    const FirstStampCase cases[] = {
        {"first_stamped", 3003, 1500, 4, 3003},
        {"first_stamped_zero", 0, 3003, 4, 0},
        {"first_unstamped", -1, 6006, 4, 6006},
        {"none_stamped", -1, -1, 4, -1},
        // The prefix alone is a sound packet too: its stamp counts, and no line is written.
        {"first_only_its_prefix", 1500, 3003, 2, 1500},
    };
    MovieSoundDesc desc;
    desc.format = 1;
    desc.interleave = 4;
    desc.body = std::string(64, '\x01');
    const std::string stream = fixtures::movieSoundStream(desc);
    for (const FirstStampCase& c : cases) {
        SCOPED_TRACE(c.name);
        PssWriter w;
        std::size_t at = 0;
        if (c.firstPrefix < 4) {
            // The position stays at 0 here, so the whole stream, header included, follows in the
            // later packets.
            w.timedSoundPacket("", c.firstPts, c.firstPrefix);
        } else {
            // 20 bytes end inside the stream's header, so the stamp has to be taken from a packet
            // that cannot yet give any sound.
            w.timedSoundPacket(stream.substr(0, 20), c.firstPts);
            at = 20;
        }
        for (std::int64_t pts = c.laterPts; at < stream.size(); at += 20) {
            w.timedVideoPacket("v", 1).timedSoundPacket(stream.substr(at, 20), pts);
            // -1 has to stay -1: adding to it would turn "no stamp" into a stamp of 3002.
            if (pts >= 0) pts += 3003;
        }
        const Demuxed got = demuxAll(w.endCode().bytes());
        EXPECT_EQ(got.firstSoundPts, c.expected);
        // The full 64 bytes of body come out as 32 samples in each case, so the placing of the
        // stamps and the prefix-only packet cost no sound.
        EXPECT_EQ(got.sound.size(), 64u / 2);
        EXPECT_EQ(got.log, "");
    }
}

// A change to an otherwise good sound stream, with the message it must cause.
struct HeaderCase {
    const char* name;
    // Gets both the description and the finished bytes; each case changes just one of them. The
    // lambdas capture nothing, which lets them convert to a plain function pointer.
    void (*mutate)(MovieSoundDesc&, std::string&);
    const char* message;
};

// The line names the damaged value and the movie.
TEST(PssDemuxerSound, BadHeaderDisablesSoundOnceAndThePicturesGoOn) {
    const HeaderCase cases[] = {
        {"no_sshd", [](MovieSoundDesc&, std::string& s) { s[0] = 'X'; }, "audio stream does not start with SShd"},
        {"header_too_small", [](MovieSoundDesc& d, std::string&) { d.headerSize = 15; }, "unreasonable SShd size (15)"},
        {"header_too_large", [](MovieSoundDesc& d, std::string&) { d.headerSize = 4097; },
         "unreasonable SShd size (4097)"},
        {"format_2", [](MovieSoundDesc& d, std::string&) { d.format = 2; },
         "unsupported SShd format/channels/interleave (2, 2, 256, rate 48000)"},
        {"three_channels", [](MovieSoundDesc& d, std::string&) { d.channels = 3; },
         "unsupported SShd format/channels/interleave (16, 3, 256, rate 48000)"},
        {"interleave_0", [](MovieSoundDesc& d, std::string&) { d.interleave = 0; },
         "unsupported SShd format/channels/interleave (16, 2, 0, rate 48000)"},
        // Compressed sound comes in whole 16-byte units; the first is what the fuzzer found.
        {"adpcm_interleave_1", [](MovieSoundDesc& d, std::string&) { d.interleave = 1; },
         "unsupported SShd format/channels/interleave (16, 2, 1, rate 48000)"},
        {"adpcm_interleave_24", [](MovieSoundDesc& d, std::string&) { d.interleave = 24; },
         "unsupported SShd format/channels/interleave (16, 2, 24, rate 48000)"},
        {"interleave_too_large", [](MovieSoundDesc& d, std::string&) { d.interleave = 1048577; },
         "unsupported SShd format/channels/interleave (16, 2, 1048577, rate 48000)"},
        {"rate_0", [](MovieSoundDesc& d, std::string&) { d.sampleRate = 0; },
         "unsupported SShd format/channels/interleave (16, 2, 256, rate 0)"},
        {"no_ssbd", [](MovieSoundDesc&, std::string& s) { s[32] = 'X'; }, "SSbd marker missing after SShd"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovieSoundDesc desc;
        desc.body = fixtures::adpcmUnits(64, "\x0C", 1);
        // Stands in for the stream on the first call, when there is none yet. It must be longer
        // than 32 bytes, because the no_ssbd case writes to s[32].
        std::string unused(64, ' ');
        c.mutate(desc, unused);
        std::string stream = fixtures::movieSoundStream(desc);
        // The second call damages the finished bytes. What it does to the description again has no
        // effect, as the stream is already built.
        c.mutate(desc, stream);
        const Demuxed got = demuxAll(movieWithSound(stream, 100));
        EXPECT_FALSE(got.format.valid);
        EXPECT_TRUE(got.sound.empty());
        EXPECT_TRUE(got.soundComplete) << "no more sound will come";
        // One video packet was written for every 100 bytes of sound or part of them: 1064 bytes,
        // for example, make 11. None may be lost with the sound.
        EXPECT_EQ(got.video.size(), (stream.size() + 99) / 100);
        const std::string line = std::string("pss_demux: ") + c.message + " in ";
        const auto first = got.log.find(line);
        ASSERT_NE(first, std::string::npos) << got.log;
        EXPECT_EQ(got.log.find(line, first + 1), std::string::npos) << got.log;
        // Cuts out the one line, without its newline, so that its end can be checked while the
        // temporary folder's path in the middle stays open.
        const std::string whole = got.log.substr(first, got.log.find('\n', first) - first);
        const std::string end = "m.pss; the movie plays without sound";
        EXPECT_TRUE(whole.ends_with(end)) << whole;
    }
}

// Headers on the edges of what is accepted: the sound is valid, whether or not a whole
// block follows.
TEST(PssDemuxerSound, HeadersOnTheEdgesAreAccepted) {
    const HeaderCase cases[] = {
        {"header_size_16", [](MovieSoundDesc& d, std::string&) { d.headerSize = 16; }, ""},
        {"header_size_4096", [](MovieSoundDesc& d, std::string&) { d.headerSize = 4096; }, ""},
        {"pcm_interleave_1", [](MovieSoundDesc& d, std::string&) { d.format = 1, d.interleave = 1; }, ""},
        {"interleave_1048576", [](MovieSoundDesc& d, std::string&) { d.format = 1, d.interleave = 1048576; }, ""},
        {"no_body_yet", [](MovieSoundDesc& d, std::string&) { d.body.clear(); }, ""},
    };
    // Only the header's verdict is checked, not the samples: with an interleave of 1048576 the
    // short body never fills a block, and the format must be valid all the same.
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovieSoundDesc desc;
        desc.body = fixtures::adpcmUnits(64, "\x0C", 1);
        // May be empty here, unlike in the test of bad headers, because none of these cases
        // touches the string.
        std::string unused;
        c.mutate(desc, unused);
        const Demuxed got = demuxAll(movieWithSound(fixtures::movieSoundStream(desc), 5000));
        EXPECT_TRUE(got.format.valid);
        EXPECT_EQ(got.log, "");
    }
}

TEST(PssDemuxerStream, VideoPayloadsKeepTheirTimeStamps) {
    PssWriter w;
    // The four packets cover both stamps, a presentation stamp alone, an empty payload and, on the
    // next line, a payload with no stamp.
    w.packHeader().timedVideoPacket("abc", 90000, 87000).timedVideoPacket("de", 93003).videoPacket("");
    w.timedVideoPacket("f", -1).endCode();
    const Demuxed got = demuxAll(w.bytes());
    ASSERT_EQ(got.video.size(), 3u);  // the empty payload is never handed out
    EXPECT_EQ(std::string(got.video[0].bytes.begin(), got.video[0].bytes.end()), "abc");
    EXPECT_EQ(got.video[0].pts, 90000);
    EXPECT_EQ(got.video[0].dts, 87000);
    EXPECT_EQ(got.video[1].pts, 93003);
    EXPECT_EQ(got.video[1].dts, -1);
    EXPECT_EQ(got.video[2].pts, -1);
    EXPECT_EQ(got.firstSoundPts, -1);  // no private stream at all
    EXPECT_FALSE(got.format.valid);
    EXPECT_EQ(got.log, "");
}

// A whole movie given byte by byte or through the writer, with the video payloads that must
// survive the walk through it.
struct WalkCase {
    const char* name;
    std::string stream;
    std::vector<std::string> video;  // payloads handed out, in order
    // The text may stand anywhere in the log, but an empty string demands that nothing at all was
    // logged.
    const char* logged;              // a log line expected, or ""
};

std::string joined(const std::vector<PssVideoPayload>& v, std::size_t i) {
    return std::string(v[i].bytes.begin(), v[i].bytes.end());
}

TEST(PssDemuxerStream, WalkTable) {
    const std::string bigPayload(300, 'v');
    // The pack header takes 14 bytes, so the video packet starts at byte 14, the position its case
    // expects in the log. With 100 bytes cut off the end, 200 of the 300 payload bytes remain and
    // are still handed out.
    const std::string cut = PssWriter().packHeader().timedVideoPacket(bigPayload, 9000).bytes();
    const WalkCase cases[] = {
        {"garbage_between_packets",
         PssWriter()
             .raw("\x01\x02\x00\x00\x05zz")
             .timedVideoPacket("a", 1)
             .raw("\x00\x00")
             .timedVideoPacket("b", 2)
             .endCode()
             .bytes(),
         {"a", "b"},
         ""},
        {"mpeg1_pack_header", PssWriter().packHeader(false).timedVideoPacket("a", 1).endCode().bytes(), {"a"}, ""},
        {"other_streams_skipped",
         PssWriter()
             .packHeader()
             .raw(std::string("\0\0\1\xBB\0\x03xyz\0\0\1\xBE\0\x02\0\0", 17))
             .timedVideoPacket("a", 1)
             .endCode()
             .bytes(),
         {"a"},
         ""},
        {"end_code_ends", PssWriter().timedVideoPacket("a", 1).endCode().timedVideoPacket("b", 2).bytes(), {"a"}, ""},
        {"mpeg1_pes_skipped_not_misparsed",
         PssWriter()
             .mpeg1Packet(0xE0, "mpeg1")
             .mpeg1Packet(0xBD, std::string("\xFF\xA0\0\0SShd", 8))
             .timedVideoPacket("a", 1)
             .endCode()
             .bytes(),
         {"a"},
         "pss_demux: 2 packets without an MPEG-2 PES header skipped"},
        {"file_ends_inside_packet",
         cut.substr(0, cut.size() - 100),
         {bigPayload.substr(0, 200)},
         "ends inside a packet at byte 14"},
        {"file_ends_inside_pack_header",
         PssWriter().timedVideoPacket("a", 1).bytes() + std::string("\0\0\1\xBA\x44\0", 6),
         {"a"},
         "ends inside a packet at byte"},
        {"payload_start_beyond_packet",
         PssWriter().raw(std::string("\0\0\1\xE0\0\x04\x80\0\x20z", 10)).timedVideoPacket("a", 1).endCode().bytes(),
         {"a"},
         ""},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Demuxed got = demuxAll(c.stream);
        // Stops the case on a wrong count, since the loop below indexes the demuxer's payloads by
        // the expected number.
        ASSERT_EQ(got.video.size(), c.video.size());
        for (std::size_t i = 0; i < c.video.size(); ++i) EXPECT_EQ(joined(got.video, i), c.video[i]);
        if (*c.logged != '\0') {
            EXPECT_NE(got.log.find(c.logged), std::string::npos) << got.log;
        } else {
            EXPECT_EQ(got.log, "");
        }
    }
}

TEST(PssDemuxerStream, PayloadsWithoutThePrefixAreCountedOncePerMovie) {
    PssWriter w;
    // Five packets here and the two raw ones below make the 7 in the log, which must hold a single
    // line with the total rather than one line per packet.
    for (int i = 0; i < 5; ++i) w.soundPacket("not sound", 0, 0xA1).timedVideoPacket("a", 1);
    w.raw(std::string("\0\0\1\xBD\0\x04\x80\0\0\xFF", 10));      // a payload of one byte
    w.raw(std::string("\0\0\1\xBD\0\x05\x80\0\0\xFE\xA0", 11));  // the second byte alone right
    const Demuxed got = demuxAll(w.endCode().bytes());
    EXPECT_EQ(got.video.size(), 5u);
    EXPECT_EQ(got.log, "pss_demux: 0xBD payload without FF A0 prefix (7 packets)\n");
}

TEST(PssDemuxerStream, EndRepeatsAndAClosedDemuxerHasEnded) {
    TempDir dir;
    test::writeFile(dir / "m.pss", PssWriter().timedVideoPacket("a", 1).bytes());
    PssDemuxer d;
    PssVideoPayload video;
    std::vector<std::int16_t> sound;
    // Nothing has been opened yet, and the call must still answer End.
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::End);
    std::string error;
    ASSERT_TRUE(d.open(dir / "m.pss", error));
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::Video);
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::End);
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::End);
    // The last End has to leave the payload empty, so that a caller reusing the variable cannot
    // take the bytes of "a" for a new picture.
    EXPECT_TRUE(video.bytes.empty());
    // After the end code nothing more is read, though packets follow it.
    test::writeFile(dir / "e.pss", PssWriter().timedVideoPacket("a", 1).endCode().timedVideoPacket("b", 2).bytes());
    // The same demuxer is opened again after it reached its end, without a close between: open has
    // to clear the ended state, or the next call would give End instead of the packet.
    ASSERT_TRUE(d.open(dir / "e.pss", error));
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::Video);
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::End);
    EXPECT_EQ(d.nextPacket(video, sound), PssPacket::End);
    EXPECT_TRUE(video.bytes.empty());
}

TEST(PssDemuxerStream, OpenFailuresNameThePath) {
    TempDir dir;
    PssDemuxer d;
    std::string error;
    EXPECT_FALSE(d.open(dir / "missing.pss", error));
    EXPECT_EQ(error, "cannot stat " + (dir / "missing.pss").string());
    // A folder exists, so it gets past the check that stops a missing file and needs a message of
    // its own.
    EXPECT_FALSE(d.open(dir.path(), error));
    EXPECT_EQ(error, "cannot open " + dir.path().string() + ": is a folder");
}

// The file is read in 1 MiB pieces: packets that straddle a refill come out whole.
TEST(PssDemuxerStream, PacketsAcrossReadPieces) {
    MovieSoundDesc desc;
    desc.format = 1;
    desc.interleave = 2000;
    for (int i = 0; i < 1500000; ++i) desc.body += static_cast<char>(i * 7);
    // Keeps whole blocks only, two channels of 2000 bytes each, so that every byte of the body can
    // be played and the sample count below is exact.
    desc.body.resize(desc.body.size() / 4000 * 4000);
    const std::string stream = fixtures::movieSoundStream(desc);
    // A packet carries one byte more than a block, so the block boundary moves by a byte from
    // packet to packet. The stream alone is longer than 1 MiB, so at least one refill is certain.
    const Demuxed got = demuxAll(movieWithSound(stream, 4001));
    // One video packet per sound packet: 1500040 bytes in pieces of 4001 make 375.
    EXPECT_EQ(got.video.size(), (stream.size() + 4000) / 4001);
    EXPECT_EQ(got.sound.size(), desc.body.size() / 2);
    EXPECT_EQ(got.log, "");
}

}  // namespace
}  // namespace zimbrel::audio
