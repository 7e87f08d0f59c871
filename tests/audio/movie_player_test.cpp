// The movie player in a hidden window with the null audio device: the test pulls the
// device's mix by hand, so the movie clock moves exactly as far as it pulls.
#include "audio/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>

#include "audio/movie_test_support.h"
#include "fixtures/pss_writer.h"
#include "path_text.h"
#include "platform/gl_test_window.h"
#include "platform_test_seam.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

namespace seam = platform::seam;
using test::TempDir;

constexpr int kFrames = 10;                  // 25 a second: the pictures end at 0.4 s
constexpr int kLongFrames = 60;              // 2.4 s: the sound reaches the ring a piece at a time
constexpr std::size_t kSoundFrames = 24064;  // about 0.5 s at 48000 Hz, in whole blocks
// About 2.5 s: more than the sound ring's 2 s, so the ring fills and wraps round.
constexpr std::size_t kLongSoundFrames = 120064;
constexpr int kTickFrames = 800;  // one logic tick of sound at 60 ticks a second

// The movie's colour in RGB, and the same as ffmpeg's colour source takes it.
constexpr Color kMovieColour{48, 96, 192, 255};

class MoviePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (test::kOnWindows) return;
        window_ = std::make_unique<test::HiddenWindow>(64, 64);
        dir_ = std::make_unique<TempDir>();
        fixtures::Mpeg2StreamDesc desc;
        desc.frames = kFrames;
        desc.source = "color=c=0x3060C0";
        const std::string video = fixtures::ffmpegMpeg2Stream(*dir_ / "v.mpg", desc);
        sound_ = new std::vector<std::int16_t>();
        longSound_ = new std::vector<std::int16_t>();
        test::writeFile(*dir_ / "silent.pss", video);
        writeSoundMovie(video, "sound.pss", kSoundFrames, *sound_);
        writeSoundMovie(video, "long.pss", kLongSoundFrames, *longSound_);
        desc.frames = kLongFrames;
        const std::string longVideo = fixtures::ffmpegMpeg2Stream(*dir_ / "v_long.mpg", desc);
        std::vector<std::int16_t> same;
        writeSoundMovie(longVideo, "long_pictures.pss", kLongSoundFrames, same);
    }
    // The pictures with `frames` stereo frames of 16-bit sound spread among them; `heard`
    // gets the frames in the order they must be played.
    static void writeSoundMovie(const std::string& video, const char* name, std::size_t frames,
                                std::vector<std::int16_t>& heard) {
        fixtures::MovieSoundDesc sound;
        sound.format = 1;
        sound.interleave = 512;
        for (std::size_t i = 0; i < frames * 2; ++i) {
            const auto v = static_cast<std::int16_t>((i * 2654435761u) >> 17);
            sound.body += static_cast<char>(v & 0xFF);
            sound.body += static_cast<char>(v >> 8);
        }
        heard.assign(frames * 2, 0);
        // The body is blocks of 256 left samples then 256 right samples.
        const auto* body = reinterpret_cast<const std::int16_t*>(sound.body.data());
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t block = f / 256, k = f % 256;
            heard[2 * f] = body[block * 512 + k];
            heard[2 * f + 1] = body[block * 512 + 256 + k];
        }
        test::writeFile(*dir_ / name, fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 2000,
                                                               fixtures::pssFirstVideoPts(video)));
    }
    static void TearDownTestSuite() {
        dir_.reset();
        window_.reset();
        delete sound_;
        delete longSound_;
    }
    void SetUp() override {
        if (test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
        ASSERT_TRUE(window_->ready()) << "movie player tests need a display (run them through scripts/test)";
    }
    void TearDown() override {
        if (IsAudioDeviceReady()) CloseAudioDevice();
        seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    }
    static void nullDevice() {
        seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
        InitAudioDevice();
        SetMasterVolume(1.0f);
    }
    static std::filesystem::path movie(const char* name) { return *dir_ / name; }

    static std::unique_ptr<test::HiddenWindow> window_;
    static std::unique_ptr<TempDir> dir_;
    static std::vector<std::int16_t>* sound_;
    static std::vector<std::int16_t>* longSound_;
};
std::unique_ptr<test::HiddenWindow> MoviePlayerTest::window_;
std::unique_ptr<TempDir> MoviePlayerTest::dir_;
std::vector<std::int16_t>* MoviePlayerTest::sound_ = nullptr;
std::vector<std::int16_t>* MoviePlayerTest::longSound_ = nullptr;

// The first picture shows on the first update; the sound plays on its own stream,
// sample for sample; the pictures follow the sound actually pulled; the movie ends
// when the sound (longer than the pictures) has played out.
TEST_F(MoviePlayerTest, PicturesFollowTheSoundAndTheMovieEndsWithIt) {
    // The short sound; a sound longer than the ring, all decoded at once; the same sound
    // spread over 2.4 s of pictures, so that the ring fills and wraps in uneven pieces.
    const std::tuple<const char*, const std::vector<std::int16_t>*, int> movies[] = {
        {"sound.pss", sound_, kFrames},
        {"long.pss", longSound_, kFrames},
        {"long_pictures.pss", longSound_, kLongFrames}};
    for (const auto& [name, sound, pictures] : movies) {
        SCOPED_TRACE(name);
        nullDevice();
        MoviePlayer player;
        std::string error;
        ASSERT_TRUE(player.open(movie(name), error)) << error;
        ASSERT_TRUE(player.audioActive());
        EXPECT_EQ(player.sampleRate(), 48000u);
        EXPECT_FALSE(player.hasPicture());
        EXPECT_EQ(player.clock(), 0.0) << "before the first update";
        player.update();
        ASSERT_TRUE(player.hasPicture());
        EXPECT_EQ(player.currentPicture().time, 0.0);
        EXPECT_NE(player.texture().id, 0u);
        EXPECT_EQ(player.texture().width, 64);

        std::vector<std::int16_t> played;
        std::size_t pulled = 0;
        int ticks = 0;
        const std::size_t frames = sound->size() / 2;
        while (!player.finished() && ticks < 400) {
            std::vector<std::int16_t> out(kTickFrames * 2);
            const double before = GetTime();
            ASSERT_TRUE(seam::pullNullAudio(out.data(), kTickFrames));
            played.insert(played.end(), out.begin(), out.end());
            pulled += kTickFrames;
            // The clock is the sound played (the device may have taken a frame or two
            // ahead), plus no more than the wall time since that callback.
            const double clock = player.clock();
            const double elapsed = GetTime() - before;
            EXPECT_GE(clock, static_cast<double>(std::min(pulled, frames)) / 48000.0) << ticks;
            EXPECT_LE(clock, static_cast<double>(pulled + 4) / 48000.0 + elapsed) << ticks;
            player.update();
            ++ticks;
            // The picture shown is the one due at the sound's position.
            const double heard = static_cast<double>(pulled) / 48000.0;
            if (heard < pictures * 0.04) {
                EXPECT_NEAR(player.currentPicture().time, std::floor(heard / 0.04) * 0.04, 0.04 + 1e-9);
            }
        }
        EXPECT_TRUE(player.finished());
        // The tick that played the last of the sound is the one that ends the movie.
        EXPECT_EQ(ticks, static_cast<int>((frames + kTickFrames - 1) / kTickFrames));
        EXPECT_NEAR(player.currentPicture().time, (pictures - 1) * 0.04, 1e-9);
        ASSERT_GE(played.size(), sound->size());
        EXPECT_TRUE(std::equal(sound->begin(), sound->end(), played.begin()));
        for (std::size_t i = sound->size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
        player.close();
        CloseAudioDevice();
    }
}

// The movie's clock read just before and just after an update brackets the clock the
// update went by, and GetTime read around the first update brackets the start: the
// checks below compare the player with the clock it reads, so no load on the machine
// can make them pass or fail.
struct ClockedUpdate {
    double before = 0.0;
    double after = 0.0;
};

ClockedUpdate clockedUpdate(MoviePlayer& player) {
    ClockedUpdate u;
    u.before = player.clock();
    player.update();
    u.after = player.clock();
    return u;
}

// The movie ends at the first update whose clock has reached `end`, never before.
void expectEndsAt(const MoviePlayer& player, const ClockedUpdate& u, double end) {
    if (player.finished()) {
        EXPECT_GE(u.after, end) << "ended before " << end << " s";
    } else {
        EXPECT_LT(u.before, end) << "still playing at " << u.before << " s";
    }
}

TEST_F(MoviePlayerTest, SilentMovieEndsOneFrameAfterItsLastPictureOnTheWallClock) {
    MoviePlayer player;  // no audio device: the wall clock
    std::string error;
    ASSERT_TRUE(player.open(movie("sound.pss"), error)) << error;
    EXPECT_FALSE(player.audioActive());
    const double startBefore = GetTime();
    player.update();
    const double startAfter = GetTime();
    constexpr double kEnd = kFrames * 0.04;  // the last picture, at 0.36 s, shows for one frame
    // Every 2 ms at least: 5000 updates outlast the movie many times over.
    for (int n = 0; n < 5000 && !player.finished(); ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double wallBefore = GetTime();
        const ClockedUpdate u = clockedUpdate(player);
        const double wallAfter = GetTime();
        // The clock is the wall time since the first update.
        EXPECT_GE(u.before, wallBefore - startAfter);
        EXPECT_LE(u.after, wallAfter - startBefore);
        // The picture shown is the one due at the clock.
        const double shown = player.currentPicture().time;
        const double due = std::floor((u.before - 1e-5) / 0.04) * 0.04;
        EXPECT_GE(shown, std::min(due, (kFrames - 1) * 0.04) - 1e-9);
        EXPECT_LE(shown, u.after + 1e-5);
        expectEndsAt(player, u, kEnd);
    }
    EXPECT_TRUE(player.finished());
    EXPECT_NEAR(player.currentPicture().time, 0.36, 1e-9);
}

// A tick long enough for the clock to pass every picture decoded so far empties the
// queue while pictures are still to come: the movie goes on to show its last picture.
TEST_F(MoviePlayerTest, ASilentMovieThatFallsBehindStillShowsItsLastPicture) {
    fixtures::Mpeg2StreamDesc desc;
    desc.frames = 48;  // 0.8 s
    desc.rate = "60";
    desc.source = "color=c=0x3060C0";
    fixtures::ffmpegMpeg2Stream(*dir_ / "behind.pss", desc);
    MoviePlayer player;  // no audio device: the wall clock
    std::string error;
    ASSERT_TRUE(player.open(*dir_ / "behind.pss", error)) << error;
    player.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (int n = 0; n < 1000 && !player.finished(); ++n) {
        player.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(player.finished());
    EXPECT_NEAR(player.currentPicture().time, 47.0 / 60.0, 1e-9);
}

// A sound header asking a rate no audio layer takes does not size the sound ring: the
// movie plays silently on the wall clock and the line names the rate and the movie.
TEST_F(MoviePlayerTest, ASoundRateBeyondAnyDeviceIsNotFollowed) {
    const std::string video = test::readFile(movie("silent.pss"));
    fixtures::MovieSoundDesc sound;
    sound.format = 1;
    sound.interleave = 512;
    sound.sampleRate = 4000000000u;
    sound.body = std::string(4096, '\0');
    test::writeFile(movie("fast.pss"), fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 2000,
                                                                fixtures::pssFirstVideoPts(video)));
    nullDevice();
    MoviePlayer player;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(player.open(movie("fast.pss"), error)) << error;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(player.audioActive());
    EXPECT_EQ(player.sampleRate(), 48000u);
    EXPECT_EQ(log, "movie_player: sound rate 4000000000 Hz of " + utf8Text(movie("fast.pss")) +
                       " unsupported, playing silently\n");
}

TEST_F(MoviePlayerTest, StopBeforeTheFirstUpdateShowsNothing) {
    MoviePlayer idle;
    idle.stop();
    EXPECT_FALSE(idle.finished()) << "a player that opened nothing has nothing to finish";
    nullDevice();
    MoviePlayer player;
    std::string error;
    ASSERT_TRUE(player.open(movie("sound.pss"), error));
    // Until the first update the stream plays silence.
    std::vector<std::int16_t> out(kTickFrames * 2, 1);
    ASSERT_TRUE(seam::pullNullAudio(out.data(), kTickFrames));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
    player.stop();
    EXPECT_TRUE(player.finished());
    player.update();
    EXPECT_FALSE(player.hasPicture());
    EXPECT_EQ(player.texture().id, 0u);
    RenderTexture2D target = LoadRenderTexture(40, 30);
    BeginTextureMode(target);
    ClearBackground(Color{10, 200, 30, 255});
    player.draw(40, 30);
    EndTextureMode();
    {
        test::Readback back(target);
        EXPECT_TRUE(test::colorNear(back.at(20, 15), Color{10, 200, 30, 255}));
    }
    UnloadRenderTexture(target);
}

TEST_F(MoviePlayerTest, VolumeIsClampedToWholePercent) {
    const std::pair<int, float> cases[] = {{150, 1.0f}, {-5, 0.0f}, {40, 0.4f}, {100, 1.0f}, {0, 0.0f}};
    MoviePlayer player;
    for (const auto& [percent, volume] : cases) {
        player.setVolume(percent);
        EXPECT_FLOAT_EQ(player.volume(), volume) << percent;
    }
    // A playing stream takes it at once: half volume halves what is heard.
    nullDevice();
    std::string error;
    ASSERT_TRUE(player.open(movie("sound.pss"), error));
    player.setVolume(50);
    player.update();
    std::vector<std::int16_t> out(kTickFrames * 2);
    ASSERT_TRUE(seam::pullNullAudio(out.data(), kTickFrames));
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], (*sound_)[i] / 2.0, 1.0) << i;
}

// Sound that ends long before the pictures: the clock goes on from the sound's end on
// the wall clock, whether the sound body is complete or claims more than the file has.
TEST_F(MoviePlayerTest, SoundShorterThanThePicturesDoesNotStopTheMovie) {
    fixtures::Mpeg2StreamDesc desc;
    desc.frames = 56;  // more than the 48 pictures the player queues
    desc.rate = "60";
    const std::string video = fixtures::ffmpegMpeg2Stream(*dir_ / "v60.mpg", desc);
    // A sound header without a body ends its sound at 0 s: the wall clock takes over at once.
    const std::tuple<const char*, std::int64_t, std::size_t> cases[] = {
        {"complete_body", -1, 19 * 1024}, {"body_claims_more", 1 << 20, 19 * 1024}, {"no_body", -1, 0}};
    for (const auto& [name, claimed, bytes] : cases) {
        SCOPED_TRACE(name);
        fixtures::MovieSoundDesc sound;
        sound.format = 1;
        sound.interleave = 512;
        sound.body = std::string(bytes, '\x10');  // 19 KiB: 4864 frames, about 0.1 s
        sound.bodySize = claimed;
        // All the sound comes first: none is left to find among the later pictures.
        test::writeFile(*dir_ / "short.pss", fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 60000,
                                                                      fixtures::pssFirstVideoPts(video)));
        nullDevice();
        MoviePlayer player;
        std::string error;
        ASSERT_TRUE(player.open(*dir_ / "short.pss", error));
        ASSERT_TRUE(player.audioActive());
        player.update();
        // Every 5 ms at least: 2000 updates are ten seconds, many times the movie.
        for (int n = 0; n < 2000 && !player.finished(); ++n) {
            std::vector<std::int16_t> out(kTickFrames * 2);
            seam::pullNullAudio(out.data(), kTickFrames);
            expectEndsAt(player, clockedUpdate(player), 56.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(player.finished()) << "the clock stopped at " << player.clock() << " s";
        EXPECT_NEAR(player.currentPicture().time, 55.0 / 60.0, 1e-9);
        CloseAudioDevice();
    }
}

// Each picture is drawn from a texture of its own size, when the stream's pictures
// grow in width alone and then in height alone.
TEST_F(MoviePlayerTest, ThePictureTextureFollowsAChangeOfPictureSize) {
    const std::vector<std::pair<int, int>> sizes = {{48, 32}, {64, 32}, {64, 48}};
    std::vector<fixtures::Mpeg2StreamDesc> parts(sizes.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].width = sizes[p].first;
        parts[p].height = sizes[p].second;
        parts[p].frames = 4;
        parts[p].extraArgs = "-bf 0";
    }
    test::writeFile(movie("joined.pss"), fixtures::pssJoinedMovie(dir_->path(), parts));
    MoviePlayer player;
    std::string error;
    ASSERT_TRUE(player.open(movie("joined.pss"), error)) << error;
    std::vector<std::pair<int, int>> seen;
    for (int n = 0; n < 400 && !player.finished(); ++n) {
        player.update();
        const std::pair<int, int> shown{player.currentPicture().width, player.currentPicture().height};
        ASSERT_EQ(player.texture().width, shown.first);
        ASSERT_EQ(player.texture().height, shown.second);
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(seen, sizes);
}

struct BoxCase {
    const char* name;
    int width, height;
    Rectangle box;  // where the picture must be
};

// The picture fills the largest centred 4:3 box; the rest stays black.
TEST_F(MoviePlayerTest, PictureFillsTheCentred43Box) {
    const BoxCase cases[] = {
        {"wide", 320, 180, {40, 0, 240, 180}},
        {"tall", 120, 200, {0, 55, 120, 90}},
        {"exact", 160, 120, {0, 0, 160, 120}},
    };
    MoviePlayer player;
    std::string error;
    ASSERT_TRUE(player.open(movie("silent.pss"), error));
    player.update();
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTexture2D target = LoadRenderTexture(c.width, c.height);
        BeginTextureMode(target);
        ClearBackground(BLACK);
        player.draw(c.width, c.height);
        EndTextureMode();
        {
            test::Readback back(target);
            const int x0 = static_cast<int>(c.box.x), y0 = static_cast<int>(c.box.y);
            const int x1 = x0 + static_cast<int>(c.box.width) - 1, y1 = y0 + static_cast<int>(c.box.height) - 1;
            for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}}) {
                EXPECT_TRUE(test::colorNear(back.at(x, y), kMovieColour, 3)) << x << "," << y;
            }
            if (x0 > 0) {
                EXPECT_TRUE(test::colorNear(back.at(x0 - 1, y0), BLACK, 0));
            }
            if (x1 < c.width - 1) {
                EXPECT_TRUE(test::colorNear(back.at(x1 + 1, y1), BLACK, 0));
            }
            if (y0 > 0) {
                EXPECT_TRUE(test::colorNear(back.at(x0, y0 - 1), BLACK, 0));
            }
            if (y1 < c.height - 1) {
                EXPECT_TRUE(test::colorNear(back.at(x1, y1 + 1), BLACK, 0));
            }
            // ZIMBREL_MOVIE_SHOTS names a folder that keeps the shots for a person to look at.
            if (const char* shots = std::getenv("ZIMBREL_MOVIE_SHOTS")) {
                ExportImage(back.image(), (std::string(shots) + "/movie_" + c.name + ".png").c_str());
            }
        }
        UnloadRenderTexture(target);
    }
}

// A file that ends inside a packet plays what it has, then ends with a log line; a
// missing one fails to open with the reason.
TEST_F(MoviePlayerTest, BrokenAndMissingFiles) {
    const std::string whole = test::readFile(movie("sound.pss"));
    test::writeFile(*dir_ / "cut.pss", whole.substr(0, whole.size() * 2 / 3));
    MoviePlayer player;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(player.open(*dir_ / "cut.pss", error));
    player.update();
    const double start = GetTime();
    while (!player.finished() && GetTime() - start < 5.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        player.update();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.hasPicture());
    EXPECT_NE(log.find("pss_demux: " + (*dir_ / "cut.pss").string() + " ends inside a packet at byte"),
              std::string::npos)
        << log;

    MoviePlayer missing;
    EXPECT_FALSE(missing.open(*dir_ / "none.pss", error));
    EXPECT_EQ(error, "cannot stat " + (*dir_ / "none.pss").string());
    missing.update();
    EXPECT_FALSE(missing.finished());
    EXPECT_FALSE(missing.hasPicture());

    // A file with no picture in it (empty, or sound only) is no movie: open fails.
    test::writeFile(*dir_ / "empty.pss", "");
    MoviePlayer empty;
    EXPECT_FALSE(empty.open(*dir_ / "empty.pss", error));
    EXPECT_EQ(error, "no picture in " + (*dir_ / "empty.pss").string());
    EXPECT_FALSE(empty.hasPicture());
}

}  // namespace
}  // namespace zimbrel::audio
