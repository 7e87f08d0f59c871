/*
 * Checks how a movie index turns into a file path, how a music step turns into a volume, and how a
 * playing movie answers the pad, the pointer and a stop. MovieDisc points the shared session and
 * sound folder settings at a temporary folder; the fixture adds a hidden window and a real stream,
 * both made once for the suite. A movie goes through movieStart, then movieUpdate while that
 * returns true, then movieStop, which clears the active player. The pad source, the pointer and
 * the session are shared by the whole process, so a value set in one test stays until something
 * replaces it.
 */
#include "game/app/scene_movie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/movie_player.h"
#include "audio/sound_folders.h"
#include "fixtures/pss_writer.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_start.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "pad_state.h"
#include "platform/gl_test_window.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

namespace fs = std::filesystem;

// The disc folder of a test: its movies, and a sound folder whose base
// archive counts as Japanese-voiced when the dub archive is wanted.
class MovieDisc {
public:
    // Movies and sounds get the same root, because moviePath chooses between MOVIE_EN and
    // MOVIE_EN_DUB by the state of the sound folders.
    MovieDisc() {
        gameSessionReset();
        sceneMovieState().discFolder = dir.path();
        audio::soundSetDiscFolder(dir.path());
    }
    // The sound settings outlive this object, so they are cleared here. The body runs before `dir`
    // is destroyed, so the settings let go of the folder first.
    ~MovieDisc() {
        gameSessionReset();
        audio::soundSetDiscFolder(std::nullopt);
        audio::soundSetJapaneseVoicedDigest(std::nullopt);
    }
    void put(const std::string& folder, const std::string& name, const std::string& bytes) {
        zimbrel::test::writeFile(dir / (folder + "/" + name), bytes);
    }
    // Brings together what the tests use to make the dub count as active: both archives, English
    // voices, and a digest that matches the base archive. A failed ASSERT leaves only this
    // function, not the test that called it.
    void activateDub() {
        std::vector<uint8_t> base(audio::kArchiveIdentityBytes, 0x5A);
        put("SOUND_EN", "ZMBSOUND.SFS", std::string(base.begin(), base.end()));
        put("SOUND_EN_DUB", "ZMBSOUND.SFS", "dub");
        audio::soundSetEnglishVoices(true);
        // The digest is taken from the very bytes written as the base archive; changing one
        // without the other breaks the match.
        audio::soundSetJapaneseVoicedDigest(audio::soundArchiveDigest(base));
        ASSERT_TRUE(audio::soundDubActive());
    }

    zimbrel::test::TempDir dir;
};

TEST(SceneMovie, IndexNamesItsFileAndOutOfRangeNamesNone) {
    // clang-format off
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "OPENING.PSS"}, {1, "PLAYABLE.PSS"}, {2, "E01.PSS"}, {9, "E06.PSS"}, {14, "E82.PSS"},
        {22, "E15.PSS"}, {23, "OPENING.PSS"}, {24, "PLAYABLE.PSS"}, {25, "EV18.PSS"}, {26, "EV15B.PSS"},
        {28, "EV19B.PSS"}, {29, ""}, {-1, ""},
    };
    // clang-format on
    for (const auto& [index, name] : cases) EXPECT_EQ(movieFileName(index), name) << index;
    MovieDisc disc;
    // Indices 23 and 24 repeat the names of 0 and 1, so different indices may share one path.
    EXPECT_EQ(moviePath(23), moviePath(0));
    EXPECT_EQ(moviePath(0), disc.dir.path() / "MOVIE_EN" / "OPENING.PSS");
}

TEST(SceneMovie, VolumeOfAMusicStep) {
    // A step is worth ten percent and the result is held to 0 to 100: step 6 gives 60, 12 gives
    // 100 and -1 gives 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0}, {6, 60}, {9, 90}, {10, 100}, {12, 100}, {-1, 0}};
    for (const auto& [step, percent] : cases) EXPECT_EQ(movieVolumePercent(step), percent) << step;
}

TEST(SceneMovie, DubbedVoicesPreferTheDubbedCopyWhenItExists) {
    MovieDisc disc;
    disc.activateDub();
    // An active dub is not enough: without a dubbed copy of this movie the path stays in MOVIE_EN.
    EXPECT_EQ(moviePath(25), disc.dir.path() / "MOVIE_EN" / "EV18.PSS");
    disc.put("MOVIE_EN_DUB", "EV18.PSS", "x");
    EXPECT_EQ(moviePath(25), disc.dir.path() / "MOVIE_EN_DUB" / "EV18.PSS");
    // The choice is made for each file. EV15B has no dubbed copy, so it falls back even though
    // EV18 now has one.
    EXPECT_EQ(moviePath(26), disc.dir.path() / "MOVIE_EN" / "EV15B.PSS");
}

TEST(SceneMovie, AFileThatCannotOpenIsLoggedAndLeavesNoMovie) {
    MovieDisc disc;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(movieStart(2, MovieSkip::Start, 60));
    // Index 40 has no file name, so the path tried is the MOVIE_EN folder with a trailing
    // separator, as the log check below expects.
    EXPECT_FALSE(movieStart(40, MovieSkip::Start, 60));
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string prefix = "movie: cannot open " + (disc.dir.path() / "MOVIE_EN" / "E01.PSS").string() + ": ";
    EXPECT_NE(log.find(prefix), std::string::npos) << log;
    EXPECT_EQ(log.find(prefix + "\n"), std::string::npos) << "the player's error text follows: " << log;
    EXPECT_NE(log.find("movie: cannot open " + (disc.dir.path() / "MOVIE_EN" / "").string() + ": "), std::string::npos)
        << log;
    EXPECT_EQ(movieActivePlayer(), nullptr);
    // With no movie, an update reports false and a stop is still allowed, so a caller need not
    // remember that the start failed.
    EXPECT_FALSE(movieUpdate());
    movieStop();
}

// A playing movie from the ffmpeg tool: who may skip it, and the pad refresh
// that stands in for the common tick.
class SceneMoviePlayTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // On Windows the statics stay empty; SetUp skips each test before it uses them.
        if (zimbrel::test::kOnWindows) return;
        window_ = std::make_unique<zimbrel::test::HiddenWindow>(64, 64);
        dir_ = std::make_unique<zimbrel::test::TempDir>();
        fixtures::Mpeg2StreamDesc desc;
        // Far more frames than the one or two updates a test makes, which leaves the end of the
        // stream out of the skip checks.
        desc.frames = 150;
        movie_ = fixtures::ffmpegMpeg2Stream(*dir_ / "v.mpg", desc);
    }
    // Releases the window while main is still running instead of leaving it to static destruction.
    static void TearDownTestSuite() {
        dir_.reset();
        window_.reset();
    }
    void SetUp() override {
        if (zimbrel::test::kOnWindows) GTEST_SKIP() << "the ffmpeg tool, the peer, is a Linux program";
        ASSERT_TRUE(window_->ready()) << "scene movie tests need a display (run them through scripts/test)";
        disc_ = std::make_unique<MovieDisc>();
        // E01.PSS is the name of index 2, the movie these tests start.
        disc_->put("MOVIE_EN", "E01.PSS", movie_);
    }
    void TearDown() override { disc_.reset(); }
    // The pad record the next refresh reads.
    void padNext(uint32_t buttons) {
        // The buttons are captured by value because the source is called after this function
        // returns. It gives the same record at each refresh until it is replaced.
        FrameState::instance().padSource = [buttons] { return PadRecord{static_cast<int32_t>(buttons)}; };
    }

    static std::unique_ptr<zimbrel::test::HiddenWindow> window_;
    static std::unique_ptr<zimbrel::test::TempDir> dir_;
    static std::string movie_;
    std::unique_ptr<MovieDisc> disc_;
};

std::unique_ptr<zimbrel::test::HiddenWindow> SceneMoviePlayTest::window_;
std::unique_ptr<zimbrel::test::TempDir> SceneMoviePlayTest::dir_;
std::string SceneMoviePlayTest::movie_;

TEST_F(SceneMoviePlayTest, SkipModesDecideWhichPressOrClickStopsTheMovie) {
    struct Case {
        MovieSkip skip;
        uint32_t buttons;
        bool click;
        // The expected outcome; movieUpdate returns its opposite, true meaning that the movie goes
        // on.
        bool stops;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {MovieSkip::Start,        kPadStart, false, true},
        {MovieSkip::Start,        kPadCross, false, false},
        {MovieSkip::StartOrCross, kPadCross, false, true},
        {MovieSkip::Start,        0,         true,  true},
        {MovieSkip::None,         kPadStart, true,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ui::menuPointerInput(true, 10, 10, false, true, false, 0);  // made before the start: never skips
        ASSERT_TRUE(movieStart(2, c.skip, 70));
        EXPECT_EQ(movieActivePlayer()->volume(), 0.7f);
        // An update without buttons shows that the click made before the start is ignored, and
        // lets the next record count as a fresh press.
        padNext(0);
        EXPECT_TRUE(movieUpdate());
        padNext(c.buttons);
        if (c.click) ui::menuPointerInput(true, 10, 10, false, true, false, 0);
        EXPECT_EQ(movieUpdate(), !c.stops) << static_cast<int>(c.skip) << " " << c.buttons << " " << c.click;
        EXPECT_NE(movieActivePlayer(), nullptr) << "a finished movie stays until the scene stops it";
        movieStop();
        EXPECT_EQ(movieActivePlayer(), nullptr);
        // MovieSkip::None may leave the click unused, so it is dropped before the next case.
        ui::menuPointerClearClick();
    }
}

TEST_F(SceneMoviePlayTest, UpdateRefreshesThePadButNotTheCommonTick) {
    ASSERT_TRUE(movieStart(2, MovieSkip::None, 100));
    padNext(kPadCircle);
    const uint64_t ticks = FrameState::instance().tickCounter;
    EXPECT_TRUE(movieUpdate());
    // The pad is read even in a mode where no press can skip.
    EXPECT_EQ(padState().pressed, kPadCircle);
    EXPECT_EQ(FrameState::instance().tickCounter, ticks);
    movieStop();
}

// A run started on the event movie has no boot scene to apply the options: the
// movie still plays at the default music volume (step 6), not silent.
TEST_F(SceneMoviePlayTest, AnEventMovieStartedFirstPlaysAtTheDefaultMusicVolume) {
    sceneRegisterAll();
    eventMovieIndex() = 2;
    // The step must still be 0 here, or the 0.6 below could come from an option that was already
    // set.
    ASSERT_EQ(GameConfig::instance().bgmStep, 0);
    sceneStartFirst("EvMovie.");
    // The scene may need some ticks to open its movie; the limit of 20 turns a movie that never
    // starts into a failure instead of a hang.
    for (int i = 0; i < 20 && movieActivePlayer() == nullptr; ++i) SceneManager::instance().tick();
    ASSERT_NE(movieActivePlayer(), nullptr);
    EXPECT_FLOAT_EQ(movieActivePlayer()->volume(), 0.6f);
    movieStop();
}

}  // namespace
}  // namespace zimbrel::game
