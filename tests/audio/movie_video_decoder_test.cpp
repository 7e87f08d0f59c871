#include "audio/movie_video_decoder.h"

#include <gtest/gtest.h>

#include "audio/movie_test_support.h"
#include "fixtures/pss_writer.h"
#include "path_text.h"
#include "test_support.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace zimbrel::audio {
namespace {

using fixtures::MovieSoundDesc;
using fixtures::Mpeg2StreamDesc;
using test::TempDir;

struct Decoded {
    std::vector<MovieFrame> frames;
    std::vector<std::int16_t> sound;
    double frameDuration = 0.0;
};

Decoded decodeAll(const std::filesystem::path& file) {
    MovieVideoDecoder decoder;
    std::string error;
    EXPECT_TRUE(decoder.open(file, error)) << error;
    Decoded r;
    MovieFrame frame;
    while (decoder.nextFrame(frame)) r.frames.push_back(std::move(frame));
    r.sound = decoder.pendingSound();
    r.frameDuration = decoder.frameDuration();
    return r;
}

// Whole blocks of 16-bit stereo PCM at 48000 Hz in the movie's sound layout, 48128
// frames (just over a second).
constexpr std::size_t kPcmFrames = 48128;
std::string pcmSecond() {
    MovieSoundDesc desc;
    desc.format = 1;
    desc.interleave = 512;
    for (std::size_t i = 0; i < kPcmFrames * 4; ++i) desc.body += static_cast<char>(i * 13 + (i >> 9));
    return fixtures::movieSoundStream(desc);
}

std::vector<double> timesOf(const Decoded& d) {
    std::vector<double> t;
    for (const MovieFrame& f : d.frames) t.push_back(f.time);
    return t;
}

void expectTimes(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "picture " << i;
}

// Every picture, the ones the decoder holds back until the end included, equals
// ffmpeg's own RGBA conversion of the same stream; the sound travels alongside.
TEST(MovieVideoDecoder, PicturesEqualFfmpegRgbaAndSoundIsCollected) {
    TempDir dir;
    Mpeg2StreamDesc desc;
    desc.width = 96;
    desc.height = 64;
    desc.frames = 14;
    const std::string video = fixtures::ffmpegMpeg2Stream(dir / "v.mpg", desc);
    ASSERT_TRUE(fixtures::runFfmpeg("-i '" + (dir / "v.mpg").string() +
                                    "' -fps_mode passthrough -sws_flags bilinear -f rawvideo -pix_fmt rgba '" +
                                    (dir / "ref.rgba").string() + "'"));
    const std::string reference = test::readFile(dir / "ref.rgba");
    const std::string sound = pcmSecond();
    test::writeFile(dir / "m.pss", fixtures::pssInjectSound(video, sound, 2000, fixtures::pssFirstVideoPts(video)));

    const Decoded got = decodeAll(dir / "m.pss");
    const std::size_t pictureBytes = 96 * 64 * 4;
    ASSERT_EQ(got.frames.size(), 14u);
    ASSERT_EQ(reference.size(), 14 * pictureBytes);
    for (std::size_t i = 0; i < got.frames.size(); ++i) {
        const MovieFrame& f = got.frames[i];
        ASSERT_EQ(f.width, 96);
        ASSERT_EQ(f.height, 64);
        EXPECT_EQ(std::memcmp(f.pixels.data(), reference.data() + i * pictureBytes, pictureBytes), 0)
            << "picture " << i;
    }
    EXPECT_EQ(got.frameDuration, 0.04);
    // The sound's first time stamp is the first picture's: the pictures start at 0.
    std::vector<double> expected;
    for (int i = 0; i < 14; ++i) expected.push_back(i * 0.04);
    expectTimes(timesOf(got), expected);
    EXPECT_EQ(got.sound.size(), kPcmFrames * 2);
}

// A stream whose pictures grow, in width alone, then in height alone: every picture
// has its part's size and equals ffmpeg's conversion of that part. (At a change
// libavcodec may let go of the picture it held back: a part can lose its last.)
TEST(MovieVideoDecoder, PicturesTakeTheSizeOfTheirPartOfTheStream) {
    TempDir dir;
    const int sizes[3][2] = {{48, 32}, {64, 32}, {64, 48}};
    std::vector<Mpeg2StreamDesc> parts(3);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].width = sizes[p][0];
        parts[p].height = sizes[p][1];
        parts[p].frames = 4;
        parts[p].extraArgs = "-bf 0";
    }
    test::writeFile(dir / "joined.pss", fixtures::pssJoinedMovie(dir.path(), parts));
    std::vector<std::string> references;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::string part = (dir / ("part" + std::to_string(p) + ".m2v")).string();
        const std::string ref = (dir / "ref.rgba").string();
        ASSERT_TRUE(
            fixtures::runFfmpeg("-i '" + part + "' -sws_flags bilinear -f rawvideo -pix_fmt rgba '" + ref + "'"));
        references.push_back(test::readFile(ref));
    }

    const Decoded got = decodeAll(dir / "joined.pss");
    std::size_t part = 0, k = 0;
    std::vector<int> perPart(parts.size());
    for (const MovieFrame& f : got.frames) {
        while (part < parts.size() && (f.width != sizes[part][0] || f.height != sizes[part][1])) {
            ++part;
            k = 0;
        }
        ASSERT_LT(part, parts.size()) << "a picture of " << f.width << " x " << f.height << " out of order";
        const std::size_t bytes = static_cast<std::size_t>(f.width * f.height * 4);
        ASSERT_EQ(f.pixels.size(), bytes);
        ASSERT_LE((k + 1) * bytes, references[part].size());
        EXPECT_EQ(std::memcmp(f.pixels.data(), references[part].data() + k * bytes, bytes), 0)
            << "part " << part << ", picture " << k;
        ++k;
        ++perPart[part];
    }
    EXPECT_GE(perPart[0], 3);
    EXPECT_GE(perPart[1], 3);
    EXPECT_EQ(perPart[2], 4);
}

// A grey picture (Y 200, U and V 128) of each size and chroma layout lands as exactly its
// rows: every pixel grey, nothing written past the last row. One converter takes them all
// in turn, as one movie's pictures may change size.
TEST(MovieVideoDecoder, PicturesOfAnyWidthFillExactlyTheirRows) {
    struct Case {
        AVPixelFormat format;
        int width;
        int height;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, 4, 2},  {AV_PIX_FMT_YUV420P, 1, 4},    {AV_PIX_FMT_YUV420P, 12, 2},
        {AV_PIX_FMT_YUV420P, 47, 4}, {AV_PIX_FMT_YUV420P, 64, 2},   {AV_PIX_FMT_YUV420P, 640, 2},
        {AV_PIX_FMT_YUV420P, 12, 3}, {AV_PIX_FMT_YUV422P, 8, 2},    {AV_PIX_FMT_YUV422P, 47, 4},
        {AV_PIX_FMT_YUV444P, 12, 2}, {AV_PIX_FMT_YUV420P, 1920, 2},
    };
    constexpr std::size_t kGuard = 512;
    MoviePictureConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", format " +
                     std::to_string(c.format));
        AVFrame* frame = av_frame_alloc();
        frame->width = c.width;
        frame->height = c.height;
        frame->format = c.format;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        const int chromaRows = c.format == AV_PIX_FMT_YUV420P ? (c.height + 1) / 2 : c.height;
        for (int plane = 0; plane < 3; ++plane) {
            std::memset(frame->data[plane], plane == 0 ? 200 : 128,
                        static_cast<std::size_t>(frame->linesize[plane]) * (plane == 0 ? c.height : chromaRows));
        }
        const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height * 4;
        std::vector<std::uint8_t> out(bytes + kGuard, 0xAB);
        EXPECT_TRUE(converter.toRgba(*frame, out.data()));
        av_frame_free(&frame);
        // Limited-range Y 200 is (200 - 16) * 255 / 219 = 214 in full range.
        int wrong = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const int expected = i % 4 == 3 ? 255 : 214;
            if (std::abs(out[i] - expected) > 3) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        std::size_t past = 0;
        for (std::size_t i = bytes; i < out.size(); ++i) past += out[i] != 0xAB;
        EXPECT_EQ(past, 0u) << "bytes written past the picture";
    }
}

TEST(MovieVideoDecoder, TimeOriginIsTheSoundsFirstStampElseTheFirstPicture) {
    TempDir dir;
    Mpeg2StreamDesc desc;
    desc.frames = 4;
    desc.rate = "30000/1001";
    const std::string video = fixtures::ffmpegMpeg2Stream(dir / "v.mpg", desc);
    const std::int64_t first = fixtures::pssFirstVideoPts(video);
    ASSERT_GT(first, 9000);
    const double d = 1001.0 / 30000.0;

    test::writeFile(dir / "early.pss", fixtures::pssInjectSound(video, pcmSecond(), 4000, first - 9000));
    const Decoded early = decodeAll(dir / "early.pss");
    EXPECT_NEAR(early.frameDuration, d, 1e-12);
    expectTimes(timesOf(early), {0.1, 0.1 + d, 0.1 + 2 * d, 0.1 + 3 * d});

    // A first sound stamp of 0 is a stamp: the pictures keep their distance from it.
    test::writeFile(dir / "sound_at_zero.pss", fixtures::pssInjectSound(video, pcmSecond(), 4000, 0));
    const double at = static_cast<double>(first) / 90000.0;
    expectTimes(timesOf(decodeAll(dir / "sound_at_zero.pss")), {at, at + d, at + 2 * d, at + 3 * d});

    test::writeFile(dir / "silent.pss", video);
    expectTimes(timesOf(decodeAll(dir / "silent.pss")), {0.0, d, 2 * d, 3 * d});
}

// Stamps that jitter by less than a frame give a steady rate; a jump is taken at once.
TEST(MovieVideoDecoder, JitterIsSmoothedAndJumpsAreTaken) {
    TempDir dir;
    Mpeg2StreamDesc desc;
    desc.frames = 8;
    // Pictures of several packets each, no B-pictures: every picture carries its own stamp.
    desc.width = 320;
    desc.height = 240;
    desc.extraArgs = "-bf 0 -q:v 1";
    const std::string video = fixtures::ffmpegMpeg2Stream(dir / "v.mpg", desc);
    const std::int64_t first = fixtures::pssFirstVideoPts(video);
    test::writeFile(dir / "v.pss", fixtures::pssRestampVideo(video, [first](std::int64_t pts) {
                        const std::int64_t n = (pts - first) / 3600;  // picture number at 25 a second
                        return pts + (n % 2 == 1 ? 1080 : 0) + (n >= 5 ? 90000 : 0);
                    }));
    // Frame 5 comes one second late (plus its jitter of 0.012 s); 6 and 7 are within a frame.
    expectTimes(timesOf(decodeAll(dir / "v.pss")), {0.0, 0.04, 0.08, 0.12, 0.16, 1.212, 1.252, 1.292});
}

TEST(MovieVideoDecoder, PicturesWithoutStampsFollowOneFrameApart) {
    TempDir dir;
    Mpeg2StreamDesc desc;
    desc.frames = 5;
    const std::string video = fixtures::ffmpegMpeg2Stream(dir / "v.mpg", desc);
    // The same video payloads, every time stamp removed.
    test::writeFile(dir / "v.pss", video);
    PssDemuxer demuxer;
    std::string error;
    ASSERT_TRUE(demuxer.open(dir / "v.pss", error));
    fixtures::PssWriter w;
    PssVideoPayload payload;
    std::vector<std::int16_t> sound;
    while (demuxer.nextPacket(payload, sound) != PssPacket::End) {
        if (!payload.bytes.empty()) w.timedVideoPacket(std::string(payload.bytes.begin(), payload.bytes.end()), -1);
    }
    test::writeFile(dir / "bare.pss", w.endCode().bytes());
    const Decoded got = decodeAll(dir / "bare.pss");
    expectTimes(timesOf(got), {0.0, 0.04, 0.08, 0.12, 0.16});
    for (const MovieFrame& f : got.frames) EXPECT_EQ(f.pts, -1);
}

TEST(MovieVideoDecoder, OpenPassesTheDemuxersTextAndGarbageGivesNoPictures) {
    TempDir dir;
    MovieVideoDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.open(dir / "none.pss", error));
    EXPECT_EQ(error, "cannot stat " + (dir / "none.pss").string());
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>(i * 31 + 7);
    test::writeFile(dir / "junk.pss",
                    fixtures::PssWriter().packHeader().timedVideoPacket(junk, 9000).endCode().bytes());
    EXPECT_TRUE(decodeAll(dir / "junk.pss").frames.empty());
}

// FFmpeg's parser reads up to 64 bytes past the data it is given when a frame ends
// there; a payload that fills its buffer exactly must still be followed by zeros.
// The second movie is the fuzzer's find, minimised (374 bytes).
constexpr char kFuzzedOverRead[] =
    "\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x01\x89\xC3\xF8\x00\x00\x01\xE0\x00\xCB\x81\x80\x00\x0E"
    "\x13\x18\x1D\x22\x27\x2C\x31\x36\x3B\x40\x45\x4A\x4F\x54\x59\x5E\x63\x68\x6D\x72\x77\x7C\x81\x86"
    "\x8B\x90\x95\x9A\x9F\xA4\xA9\xAE\xB3\xB8\xBD\xC2\xC7\xCC\xD1\xD6\xDB\xE0\xE5\xEA\xEF\xF4\xF9\x03"
    "\x08\x1C\x21\x26\x2B\x30\x35\x3A\x85\x8A\x8F\x94\x99\x9E\xA3\xA8\xAD\xB2\xB7\xBC\xC1\xC6\xCB\xD0"
    "\xD5\xDA\xDF\xE4\xE9\xEE\xF3\xF8\x00\x00\x00\x00\x00\x00\x00\x00\x2A\x2F\x34\x39\x3E\x43\x48\x4D"
    "\x52\x57\x5C\x61\x66\x6B\x70\x75\x7A\x7F\x84\x89\x8E\x93\x98\x9D\xA2\xA7\xAC\xB1\xB6\xBB\xC0\xC5"
    "\xCA\xCF\xD4\xD9\xDE\xE3\xE8\xED\xF2\xF7\x01\x06\x0B\x00\x00\x01\x81\x86\x01\xC8\x15\x1A\x1F\x24"
    "\x29\x2E\x33\x38\x3D\x42\x47\x4C\x51\x56\x5B\x60\x65\x6A\x6F\x74\x79\x7E\x83\x88\x8D\x92\x97\x9C"
    "\xA1\xA6\xAB\xB0\xB5\xBA\xBF\xC4\xC9\xCE\xD3\xD8\xDD\xE2\xE7\xEC\xF1\xF6\xFB\x05\x0A\x0F\x14\x19"
    "\x1E\x23\x28\xC3\xFA\xFF\xFF\x00\x00\x01\xE0\x00\xCB\x81\x80\x00\x1C\x21\x26\x2B\x30\x35\x3A\x3F"
    "\x44\x49\x4E\x53\xAD\xB2\xB7\xBC\xC1\xC6\xCB\xD0\xD5\xDA\xDF\xE4\xE9\xEE\xF3\xF8\x02\x07\x0C\x11"
    "\x16\x1B\x20\x25\x2A\x2F\x34\x39\xF6\xFB\x05\x0A\x0F\x14\x19\x1E\x23\xDF\xE4\xE9\xEE\xF3\xF8\x02"
    "\x07\xB6\xBB\xC0\xC5\xCA\xCF\xD4\xD9\xDE\xE3\xE8\xED\xF2\xF7\x01\x06\x0B\x10\x15\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xA0\x00\x00\xF6\xFB\x05\x0A\x0F\x7F\x00\x00\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xA0\x00\x00"
    "\xF6\xFB\x05\x0A\x0F\x14\x19\x1E\x23\x28\x2D\x32\x37\x3C\x41\x46\x4B\x50\x55\x5A\x5F\x64\x00\x00"
    "\x7F\x42\x5B\xAC\xE8\x00\x2C\x31\x36\x3B\x00\x00\x01\xB9";

TEST(MovieVideoDecoder, AFrameEndingAtAPayloadsLastByteReadsNothingBeyondIt) {
    const std::string slice("\0\0\1\1\xAA", 5);
    const std::string sequenceEnd("\0\0\1\xB7", 4);
    const std::string movies[] = {
        fixtures::PssWriter()
            .packHeader()
            .videoPacket(slice)
            .packHeader()
            .videoPacket(std::string(200, '\x55') + sequenceEnd)
            .endCode()
            .bytes(),
        std::string(kFuzzedOverRead, sizeof kFuzzedOverRead - 1),
    };
    TempDir dir;
    for (const std::string& movie : movies) {
        test::writeFile(dir / "end.pss", movie);
        EXPECT_TRUE(decodeAll(dir / "end.pss").frames.empty());
    }
}

// A movie file cannot make the decoder hold pictures beyond MPEG-2's high level, nor
// sound without bound while it looks for the next picture.
TEST(MovieVideoDecoder, OversizedPicturesAndRunawaySoundAreRefused) {
    TempDir dir;
    Mpeg2StreamDesc desc;
    desc.width = 1936;
    desc.height = 32;
    desc.frames = 2;
    test::writeFile(dir / "wide.pss", fixtures::ffmpegMpeg2Stream(dir / "wide.mpg", desc));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodeAll(dir / "wide.pss").frames.empty());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "movie_player: pictures of 1936 x 32 in " + utf8Text(dir / "wide.pss") + " are too large, skipped\n");

    MovieSoundDesc sound;
    sound.channels = 1;
    sound.interleave = 16 * 64;
    sound.body = fixtures::adpcmUnits(64 * 5000, "\x0C", 1);  // 17.9 million samples in stereo
    test::writeFile(dir / "sound.pss", fixtures::pssInjectSound("", fixtures::movieSoundStream(sound), 60000, 0));
    testing::internal::CaptureStderr();
    const Decoded got = decodeAll(dir / "sound.pss");
    log = testing::internal::GetCapturedStderr();
    EXPECT_LE(got.sound.size(), std::size_t{16} << 20);
    EXPECT_GT(got.sound.size(), std::size_t{15} << 20);
    EXPECT_EQ(log, "movie_player: the sound of " + utf8Text(dir / "sound.pss") +
                       " runs too far ahead of the pictures; the excess is dropped\n");
}

}  // namespace
}  // namespace zimbrel::audio
