// Runs the built program in a folder of its own with faked installed data and
// checks its files, log lines and exit codes. Window runs use the display that
// scripts/test provides (Xvfb when there is none).
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fixtures/chr_files.h"
#include "fixtures/evt_writer.h"
#include "fixtures/font_page_writer.h"
#include "fixtures/map_writers.h"
#include "fixtures/png_writer.h"
#include "fixtures/prm_writer.h"
#include "fixtures/pss_writer.h"
#include "fixtures/render_quad.h"
#include "fixtures/sound_archive_writer.h"
#include "fixtures/synthetic_install.h"
#include "game/ui2d/texture_bank.h"
#include "host/port_settings.h"
#include "host/program_run/program_run_support.h"
#include "host/window_placement.h"
#include "raylib.h"
#include "test_support.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_STATIC

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
using program_run::RunResult;
using program_run::syntheticInstall;
using program_run::writeOneRoomFloor;
using test::TempDir;

struct PngInfo {
    int width = 0;
    int height = 0;
    int colourType = -1;  // 2 RGB, 6 RGBA
    int bitDepth = 0;
    std::vector<uint8_t> pixels;  // decoded as RGBA
};

PngInfo readPng(const fs::path& path) {
    PngInfo info;
    std::string bytes = test::readFile(path);
    if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return info;
    info.bitDepth = static_cast<uint8_t>(bytes[24]);
    info.colourType = static_cast<uint8_t>(bytes[25]);
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &info.width, &info.height, &channels, 4);
    if (data) {
        info.pixels.assign(data, data + static_cast<std::size_t>(info.width) * info.height * 4);
        stbi_image_free(data);
    }
    return info;
}

TEST(ProgramRun, ShotRunWritesAnRgbPngOfTheShotSize) {
    GameFolder game;
    RunResult run = game.run(
        {"--shot", "shot.png", "5", "--logic-hash", "hash.txt", "--port-set", "fps=60", "--port-set", "bogus"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(game / "hash.txt"));
    EXPECT_EQ(countOf(run.output, "--port-set: ignored "), 1) << run.output;
    EXPECT_NE(run.output.find("--port-set: ignored bogus"), std::string::npos);
    PngInfo png = readPng(game / "shot.png");
    EXPECT_EQ(png.width, 1440);
    EXPECT_EQ(png.height, 1080);
    EXPECT_EQ(png.colourType, 2);
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_FALSE(png.pixels.empty());
    // A shot run never writes the settings file.
    EXPECT_FALSE(fs::exists(game / "zimbrel_port.ini"));
}

TEST(ProgramRun, TwoShotRunsWriteIdenticalPictures) {
    GameFolder game;
    std::vector<std::string> args = {"--shot", "a.png", "3", "--aspect", "320", "240", "--seed", "7"};
    ASSERT_EQ(game.run(args).exitCode, 0);
    args[1] = "b.png";
    ASSERT_EQ(game.run(args).exitCode, 0);
    PngInfo png = readPng(game / "a.png");
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 240);
    EXPECT_EQ(test::readFile(game / "a.png"), test::readFile(game / "b.png"));
}

TEST(ProgramRun, ShotAlsoAndWindowTestWriteTheirFilesAndLines) {
    GameFolder game;
    RunResult run = game.run(
        {"--shot", "run.v2.png", "21", "--shot-also", "early.png", "3", "--window-test", "0", "--aspect", "64", "48"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readPng(game / "early.png").colourType, 2);
    for (const char* name : {"run.v2_borderless.png", "run.v2_960x540.png", "run.v2_1440x1080.png"}) {
        PngInfo png = readPng(game / name);
        EXPECT_EQ(png.colourType, 6) << name;
        EXPECT_GT(png.width, 0) << name;
    }
    PngInfo small = readPng(game / "run.v2_960x540.png");
    EXPECT_EQ(small.width, 960);
    EXPECT_EQ(small.height, 540);
    EXPECT_EQ(readPng(game / "run.v2_1440x1080.png").width, 1440);
    EXPECT_EQ(countOf(run.output, "window-test: "), 5) << run.output;
    for (const char* step :
         {"window-test: start: window ", "window-test: borderless: window ", "window-test: windowed again: window ",
          "window-test: resized 960x540: window ", "window-test: resized 1440x1080: window "}) {
        EXPECT_NE(run.output.find(step), std::string::npos) << step;
    }
    EXPECT_NE(run.output.find(", topmost "), std::string::npos);
}

// The size the program gives its window at start with default settings, worked out
// from the monitor that a new window opens on here.
std::string startWindowSize() {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 48, "monitor probe");
    EXPECT_TRUE(IsWindowReady());
    const int monitor = GetCurrentMonitor();
    const int width = GetMonitorWidth(monitor), height = GetMonitorHeight(monitor);
    CloseWindow();
    if (width <= 0 || height <= 0) return "1440x1080";  // no monitor to fit: the window keeps its first size
    const PortSettingsRecord defaults;
    const WindowPlacement placement =
        windowPlacementOnMonitor(width, height, 0, 0, defaults.windowAspect, defaults.maxAspect);
    return std::to_string(placement.width) + "x" + std::to_string(placement.height);
}

TEST(ProgramRun, ShotWindowEndsWithAWindowScreenshot) {
    GameFolder game;
    RunResult run = game.run({"--shot-window", "win.png", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    PngInfo png = readPng(game / "win.png");
    EXPECT_EQ(png.colourType, 6);
    EXPECT_GT(png.width, 0);
    // A shot-window run is sized on the monitor that a new window opens on, whatever
    // display the test runs under (1632 x 918 on a 1920 x 1080 monitor).
    const std::string size = startWindowSize();
    EXPECT_NE(run.output.find("shot-window: " + size + " render "), std::string::npos) << size << "\n" << run.output;
    EXPECT_NE(run.output.find(" render " + std::to_string(png.width) + "x" + std::to_string(png.height)),
              std::string::npos)
        << run.output;
}

// An event movie that still plays when the run ends: the window shows only
// the movie, and the program stops it before the audio device and the window
// close, so it ends cleanly.
TEST(ProgramRun, AMoviePlayingAtExitIsDrawnAndStoppedCleanly) {
    GameFolder game;
    fixtures::Mpeg2StreamDesc desc;
    desc.frames = 250;
    desc.source = "color=c=0x3060C0";
    test::writeFile(game / "disc/MOVIE_EN/OPENING.PSS", fixtures::ffmpegMpeg2Stream(game / "movie.mpg", desc));
    // The shot waits for the movie's first picture on the window, however slow the machine.
    RunResult run = game.run({"--start-scene", "EvMovie.", "--shot-movie", "movie.png", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "movie: cannot open"), 0) << run.output;
    PngInfo png = readPng(game / "movie.png");
    ASSERT_GT(png.width, 0);
    const std::size_t centre = (static_cast<std::size_t>(png.height / 2) * png.width + png.width / 2) * 4;
    EXPECT_NEAR(png.pixels[centre], 0x30, 12);
    EXPECT_NEAR(png.pixels[centre + 1], 0x60, 12);
    EXPECT_NEAR(png.pixels[centre + 2], 0xC0, 12);

    // A movie that ends before the pictures asked for ends the run as failed, instead of
    // leaving it waiting for good (a movie of one second here).
    desc.frames = 25;
    test::writeFile(game / "disc/MOVIE_EN/OPENING.PSS", fixtures::ffmpegMpeg2Stream(game / "short.mpg", desc));
    run = game.run({"--start-scene", "EvMovie.", "--shot-movie", "short.png", "1000"}, {}, {}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("shot: the movie ended after "), std::string::npos) << run.output;

    // Nor does a run in which no movie comes wait for it for good (the title's attract
    // movie cannot open).
    test::writeFile(game / "disc/MOVIE_EN/OPENING.PSS", "");
    run = game.run({"--start-scene", "Title...", "--shot-movie", "none.png", "1"}, {}, {}, 120);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(countOf(run.output, "shot: no movie played in the first 600 ticks\n"), 1) << run.output;
}

// A shot run exists to leave its picture: one that cannot never reports success.
TEST(ProgramRun, ShotRunsThatLeaveNoPictureFail) {
    GameFolder game;
    RunResult run = game.run({"--start-scene", "Bogus...", "--shot", "never.png", "100"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(countOf(run.output, "scene manager: unknown scene 'Bogus...'"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "shot: the run ended before its screenshot was taken (scene manager stopped)"), 1)
        << run.output;
    EXPECT_FALSE(fs::exists(game / "never.png"));

    // A link to a file in a folder that is not there passes the options (nothing
    // stands at the name, its folder exists) and fails only when the picture is written
    // where it leads.
    const std::string unwritable = "linked.png";
    fs::create_symlink("missing/linked.png", game / unwritable);
    run = game.run({"--shot", unwritable, "2", "--shot-also", "b.png", "1", "--aspect", "16", "16"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(countOf(run.output, "shot: cannot write " + unwritable + ": " + std::generic_category().message(ENOENT)),
              1)
        << run.output;
    EXPECT_TRUE(fs::exists(game / "b.png"));

    run = game.run({"--shot", "a.png", "2", "--shot-also", unwritable, "1", "--aspect", "16", "16"});
    EXPECT_EQ(run.exitCode, 1) << "an extra picture that cannot be written fails the run too";
    EXPECT_TRUE(fs::exists(game / "a.png"));

    // A name longer than the file system takes is refused before the run.
    const std::string tooLong = std::string(300, 'a') + ".png";
    run = game.run({"--shot", "c.png", "2", "--shot-also", tooLong, "1", "--aspect", "16", "16"});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(countOf(run.output,
                      "has a name longer than 247 bytes: it is written as its name + .partial first, "
                      "which must fit the 255 bytes a file name may have\n"),
              1)
        << run.output;
    EXPECT_FALSE(fs::exists(game / "c.png"));
}

// Backing out of a name entry started on its own reaches the previous scene, the id
// of eight zero bytes: the program ends with its error, the id logged escaped.
TEST(ProgramRun, BackingOutOfANameEntryOnItsOwnEndsWithTheUnknownScenesError) {
    GameFolder game;
    const RunResult run = game.run(
        {"--start-scene", "NameEntr", "--press", "0x20", "40", "--shot", "back.png", "200", "--aspect", "16", "16"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string zeros = "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00";
    EXPECT_EQ(countOf(run.output, "scene manager: unknown scene '" + zeros + "'\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "error: Zimbrel - unknown scene: The game asked for the scene '" + zeros + "'"), 1)
        << run.output;
    const std::string log = test::readFile(game / "zimbrel.log");
    for (const std::string& text : {run.output, log}) EXPECT_EQ(text.find('\0'), std::string::npos);
}

// Values that would make a run never end, or a picture no texture can hold, stop
// the program before its window opens.
TEST(ProgramRun, RefusedOptionsAndAMissingSetupImageAreUsageErrors) {
    GameFolder game;
    const std::vector<std::vector<std::string>> runs = {
        {"--shot-window-ms", "w.png", "-1"},
        {"--shot", "s.png", "5", "--simulate-unfocus", "0", "2147483647"},
        {"--shot", "s.png", "5", "--aspect", "100000", "100"},
        {"--setup-data"},
    };
    const std::string messages[] = {
        "usage error: --shot-window-ms: -1 is out of range",
        "usage error: --simulate-unfocus: 2147483647 is out of range",
        "usage error: --aspect: 100000 is out of range",
        "usage error: --setup-data needs IMAGE",
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunResult run = game.run(runs[i]);
        EXPECT_EQ(run.exitCode, 2) << messages[i];
        EXPECT_EQ(countOf(run.output, messages[i]), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "usage: zimbrel [image.iso]\n"), 1) << run.output;
    }
    EXPECT_FALSE(fs::exists(game / "w.png"));
    EXPECT_FALSE(fs::exists(game / "s.png"));
}

// A line feed in an argument cannot write a line of its own into the log, and an
// escape sequence never reaches the terminal.
TEST(ProgramRun, ArgumentsCannotForgeLogLines) {
    GameFolder game;
    const RunResult run =
        game.run({"--shot", "a.png", "1", "--aspect", "16", "16", "--port-set", "x\n[   0.001] crash: forged\x1b[2J"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = test::readFile(game / "zimbrel.log");
    for (const std::string& text : {run.output, log}) {
        EXPECT_EQ(text.find("\n[   0.001] crash: forged"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    }
    EXPECT_NE(log.find(", args: --shot a.png 1 --aspect 16 16 --port-set x\\x0a[   0.001] crash: forged\\x1b[2J\r\n"),
              std::string::npos)
        << log;
}

// The front end's timelines as a player sees them, in common ticks: a plain
// start checks the save file in 4 ticks, shows the credits for 265, runs 17
// in the attract scene (15 of waiting, then the empty opening movie of the
// fake installation plays in no time; a movie that cannot open takes as long,
// as the failure runs the common tick twice), and the title starts its music
// in its 60th tick.
// The file select starts its music in its 31st tick.
TEST(ProgramRun, FrontEndTimelinesReachTheirMusicAtTheirTicks) {
    struct Case {
        std::vector<std::string> start;
        int64_t musicTick;
        std::string music;
    };
    const std::vector<Case> cases = {
        {{}, 4 + 265 + 17 + 60, "[sound-stub] bgm play 0 vol 0 loop|0x20000"},
        {{"--start-scene", "Title..."}, 60, "[sound-stub] bgm play 0 vol 0 loop|0x20000"},
        {{"--start-scene", "GameLoad"}, 31, "[sound-stub] bgm play 24 vol 4"},
    };
    GameFolder game;
    for (const Case& c : cases) {
        for (int64_t tick : {c.musicTick - 1, c.musicTick}) {
            std::vector<std::string> args = c.start;
            for (const char* a : {"--shot", "s.png", "", "--aspect", "16", "16"}) args.emplace_back(a);
            args[c.start.size() + 2] = std::to_string(tick);
            RunResult run = game.run(args);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_EQ(countOf(run.output, c.music), tick == c.musicTick ? 1 : 0) << tick << "\n" << run.output;
        }
    }
}

// --floor enters that floor in the game scene (here one the install lacks, which
// ends the run); a given --start-scene wins and --floor is then not applied.
TEST(ProgramRun, FloorStartsTheGameSceneUnlessAStartSceneIsGiven) {
    GameFolder game;
    RunResult floor = game.run({"--floor", "3", "--shot", "f.png", "1", "--aspect", "16", "16"});
    EXPECT_EQ(floor.exitCode, 1);
    EXPECT_EQ(countOf(floor.output, "game: floor 3: missing DATA/MAP/FLOOR/F003.FDT\n"), 1) << floor.output;
    RunResult title =
        game.run({"--start-scene", "Title...", "--floor", "3", "--shot", "t.png", "1", "--aspect", "16", "16"});
    EXPECT_EQ(title.exitCode, 0);
    EXPECT_EQ(countOf(title.output, "game: floor"), 0) << title.output;
    EXPECT_EQ(countOf(title.output, "unknown scene"), 0) << title.output;
}

// A model of one unlit red plane 5 above its origin, far wider than a room,
// in both windings.
test::Bytes redPlaneIgb() {
    test::IgbBuilder b;
    std::vector<int> geometries;
    for (const bool flipped : {false, true}) {
        const float lo = -20000.0f;
        const float hi = 20000.0f;
        test::IgbVertexDesc v;
        v.positions = flipped ? std::vector<float>{lo, 5, lo, lo, 5, hi, hi, 5, lo, hi, 5, hi}
                              : std::vector<float>{lo, 5, lo, hi, 5, lo, lo, 5, hi, hi, 5, hi};
        for (int i = 0; i < 4; ++i) {
            v.normals.insert(v.normals.end(), {0.0f, 1.0f, 0.0f});
            v.colors.insert(v.colors.end(), {128, 0, 0, 128});
        }
        geometries.push_back(
            test::igbGeometry(b, flipped ? "plane_b" : "plane_a",
                              {test::unlitAttribute(b), test::igbGeometryAttr(b, test::igbVertexArray(b, v))}));
    }
    test::igbSceneInfo(b, test::igbNode(b, "igGroup", "root", geometries));
    return b.bytes();
}

// A door from the floor table stands with its model: the red plane of the
// door's model shows in the shot (the floor itself has no model and stays
// black); without the model file the door is there and nothing is drawn.
TEST(ProgramRun, AFloorObjectIsDrawnWithItsModel) {
    for (const bool withModel : {true, false}) {
        SCOPED_TRACE(withModel);
        GameFolder game;
        writeOneRoomFloor(game, {{test::fourCC("O10N"), 1}});
        if (withModel) test::writeAssetFile(game / "assets", "DATA/MAP/M07/MG07_00.IGB", redPlaneIgb());
        // The seed fixes where the floor's layout puts the door.
        RunResult run = game.run({"--floor", "105", "--seed", "7", "--shot", "f.png", "20", "--aspect", "64", "48"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "game: floor 105 characters:2 E01A O10N\n"), 1) << run.output;
        PngInfo png = readPng(game / "f.png");
        ASSERT_EQ(png.width, 64);
        int red = 0;
        for (size_t i = 0; i + 3 < png.pixels.size(); i += 4)
            red += png.pixels[i] > 100 && png.pixels[i + 1] < 60 && png.pixels[i + 2] < 60 ? 1 : 0;
        if (withModel) {
            EXPECT_GT(red, 100);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

// The in-game interface's art (texture slots 35..43) as plain white pictures.
void writeUiArt(const GameFolder& game) {
    for (int slot = 35; slot <= 43; ++slot) {
        const fs::path path = game / "assets" / game::TextureBank::instance().path(slot);
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(test::writeSolidPng(path, 128, 128, 255, 255, 255)) << slot;
    }
}

// The pixels of x0..x1, y0..y1 (exclusive) whose red differs between two shots of one width.
int changedPixels(const PngInfo& a, const PngInfo& b, int x0, int y0, int x1, int y1) {
    int changed = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
        }
    }
    return changed;
}

// The status HUD stands in the upper left corner of a floor: with its art in
// the install (plain white pictures) the corner differs from a run without it
// (once the floor's fade-in, which hides the HUD, is over). An item in the bag
// brings the quick-item panel in at the lower right.
TEST(ProgramRun, TheStatusHudAndTheQuickItemPanelShowOnAFloor) {
    struct Shot {
        bool art;
        bool item;
    };
    std::vector<PngInfo> shots;
    for (const Shot shot : {Shot{false, false}, Shot{true, false}, Shot{true, true}}) {
        GameFolder game;
        writeOneRoomFloor(game);
        if (shot.art) writeUiArt(game);
        std::vector<std::string> args = {"--floor", "105", "--seed",   "7",   "--shot",
                                         "hud.png", "90",  "--aspect", "512", "448"};
        if (shot.item) args.insert(args.end(), {"--give-identified", "--give", "SD01"});
        RunResult run = game.run(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "--give: item refused"), 0) << run.output;
        shots.push_back(readPng(game / "hud.png"));
        ASSERT_EQ(shots.back().width, 512);
    }
    EXPECT_GT(changedPixels(shots[0], shots[1], 0, 0, 134, 168), 1000);  // the HUD
    // The panel slides in over the lower right corner, where the mini-map's frame lies.
    EXPECT_GT(changedPixels(shots[1], shots[2], 384, 352, 512, 448), 1000);
}

// The menu button (Triangle, after the floor's fade-in) opens the item menu
// over the synthetic floor, whose player stands in its wait action: the list
// panel covers what the run without the press shows there, and the log tells
// of the one opening.
TEST(ProgramRun, TheMenuButtonOpensTheItemMenuOverTheFloor) {
    std::vector<PngInfo> shots;
    for (const bool pressed : {false, true}) {
        GameFolder game(Install::Synthetic);
        writeUiArt(game);
        // Two items in the bag: the list shows their rows with the sword's and the coat's marks.
        std::vector<std::string> args = {"--floor",           "101",    "--seed",   "7",      "--shot",
                                         "menu.png",          "120",    "--aspect", "512",    "448",
                                         "--give-identified", "--give", "SD01",     "--give", "CT01"};
        if (pressed) args.insert(args.end(), {"--press", "0x10", "90"});
        RunResult run = game.run(args, {}, {}, 180);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "item menu: open bag\n"), pressed ? 1 : 0) << run.output;
        EXPECT_EQ(countOf(run.output, "--give: item refused"), 0) << run.output;
        shots.push_back(readPng(game / "menu.png"));
        ASSERT_EQ(shots.back().width, 512);
    }
    EXPECT_GT(changedPixels(shots[0], shots[1], 258, 96, 484, 303), 20000) << "of the list panel's 46782 pixels";
}

TEST(ProgramRun, AFloorOfTheInstallIsEnteredWithItsCharactersAndMusic) {
    GameFolder game;
    writeOneRoomFloor(game);
    RunResult run = game.run({"--floor", "105", "--shot", "f.png", "20", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"game: missing DATA/MAP/M07/M07_TEX.IGB\n", "game: missing DATA/MAP/M07/MR07_01.IGB\n",
                             "game: floor 105 characters:2 E01A O00A\n", "[sound-stub] bgm play 10 "})
        EXPECT_EQ(countOf(run.output, line), 1) << line << "\n" << run.output;
    EXPECT_EQ(countOf(run.output, "game: PRMCHAR"), 0) << run.output;
}

TEST(ProgramRun, AFloorWithoutItsCollisionOrRoomFileStaysBlack) {
    struct Case {
        const char* removed;
        const char* message;
    };
    for (const Case& c : {Case{"DATA/MAP/M07/MR07_01.CLS", "game: floor collision: "},
                          Case{"DATA/MAP/ROOM/MR07_01.RDT", "game: floor 105: "}}) {
        GameFolder game;
        writeOneRoomFloor(game);
        ASSERT_TRUE(fs::remove(game / (std::string("assets/") + c.removed))) << c.removed;
        RunResult run = game.run({"--floor", "105", "--shot", "f.png", "20", "--aspect", "64", "48"});
        // The floor cannot be played: the run ends naming the file instead of staying black.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(countOf(run.output, c.message), 1) << c.removed << "\n" << run.output;
        EXPECT_EQ(countOf(run.output, " characters:"), 0) << run.output;
        EXPECT_EQ(countOf(run.output, "[sound-stub] bgm play"), 0) << run.output;
        EXPECT_EQ(countOf(run.output, std::string("game data damaged: The game cannot go on: floor 105: ")), 1)
            << run.output;
        EXPECT_FALSE(fs::exists(game / "f.png"));
    }
}

// A plain windowed run (paced by real time) that the unknown scene ends at its
// first tick, with its error, never silently; it writes the settings file with its
// defaults.
TEST(ProgramRun, WindowedRunEndsWhenTheSceneManagerStops) {
    GameFolder game;
    RunResult run = game.run({"--start-scene", "Nowhere."});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(countOf(run.output, "scene manager: unknown scene 'Nowhere.'\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output,
                      "error: Zimbrel - unknown scene: The game asked for the scene 'Nowhere.', which it "
                      "does not have, and cannot go on. Details are in zimbrel.log.\n"),
              1)
        << run.output;
    EXPECT_TRUE(fs::exists(game / "zimbrel_port.ini"));
}

TEST(ProgramRun, WithoutADisplayExitsOneWithTheWindowMessage) {
    GameFolder game;
    RunResult run = game.run({"--shot", "x.png", "1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string message =
        "error: Zimbrel: Could not open the game window: there is no display to show it on (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set). Start zimbrel from your desktop session. Details are in zimbrel.log.";
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    ASSERT_TRUE(fs::exists(game / "zimbrel.log"));
    EXPECT_NE(test::readFile(game / "zimbrel.log").find(message), std::string::npos);
}

// The line comes after 2 s of frames, however long the start took: the run is
// ended once the line is out, not at a time of the clock.
TEST(ProgramRun, PerformanceLinesWhenAsked) {
#ifdef _WIN32
    GTEST_SKIP() << "the run is ended by a signal";
#else
    GameFolder game;
    const fs::path output = game / "run-output.txt";
    auto lineOut = [&output] {
        const std::string text = test::readFile(output);
        const std::size_t at = text.find("perf: ");
        return at != std::string::npos && text.find('\n', at) != std::string::npos;
    };
    const program_run::SignalledRun run =
        program_run::runAndSignal(game, {}, {"ZIMBREL_DEBUG_PERF=1"}, SIGTERM, lineOut);
    ASSERT_TRUE(run.reached) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t at = run.output.find("perf: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find(" fps) "), std::string::npos) << line;
    EXPECT_NE(line.find(" ticks | frame "), std::string::npos) << line;
    EXPECT_NE(line.find(" ms, worst "), std::string::npos) << line;
#endif
}

TEST(ProgramRun, ToolchainCheckOnlyAsFirstArgument) {
    GameFolder game;
    RunResult run = game.run({"--toolchain-check"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("toolchain ok\n"), std::string::npos) << run.output;
    // Nothing else ran: no setup, no settings file.
    EXPECT_FALSE(fs::exists(game / "zimbrel_port.ini"));
}

// Focus simulation in shot runs: captured on the game scene from the first
// frame, three unfocused frames from tick 1 (no tick runs meanwhile), fifteen
// focused frames without a click, then a click inside the window that lets
// the cursor be captured again.
TEST(ProgramRun, SimulatedFocusLossLogsItsLines) {
    GameFolder game;
    writeOneRoomFloor(game);
    RunResult run =
        game.run({"--floor", "105", "--simulate-unfocus", "1", "3", "--shot", "f.png", "20", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* lines[] = {
        "focus: cursor captured (tick 0, ",
        "focus: lost (tick 1): cursor released, mouse look stopped, input blocked, muted, paused\n",
        "focus: regained (tick 1): cursor stays free until a click inside the window or a game key\n",
        "focus: simulated left click inside the window (tick 16)\n",
        "focus: capture allowed again after a click (tick 16)\n",
        "cursor: captured (tick 16, scene 'Game....', ",
        "focus: cursor captured (tick 16, ",
    };
    std::size_t previous = 0;
    for (const char* line : lines) {
        std::size_t at = run.output.find(line, previous);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
        previous = at;
    }
    EXPECT_TRUE(fs::exists(game / "f.png"));
    // The first frame's capture comes before any scene is entered, whose id is eight
    // zero bytes: written escaped, so that the log stays text.
    const std::string log = test::readFile(game / "zimbrel.log");
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_EQ(countOf(log, "(tick 0, scene '\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00', "), 2) << log;
}

TEST(ProgramRun, SimulatedMinimiseSaysMinimised) {
    GameFolder game;
    RunResult run = game.run({"--simulate-minimize", "0", "1", "--shot", "m.png", "2", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output,
                      "focus: lost (tick 0): cursor already free, mouse look stopped, input blocked, "
                      "muted, paused, minimised\n"),
              1)
        << run.output;
}

// Test runs leave no settings files behind; a plain run writes both.
TEST(ProgramRun, ShotRunsWriteNeitherSettingsFile) {
    GameFolder game;
    RunResult shot = game.run({"--shot", "s.png", "2", "--aspect", "16", "16"});
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    EXPECT_FALSE(fs::exists(game / "zimbrel_port.ini"));
    EXPECT_FALSE(fs::exists(game / "controls.ini"));
    RunResult plain = game.run({"--start-scene", "Nowhere."});
    EXPECT_TRUE(fs::exists(game / "zimbrel_port.ini"));
    ASSERT_TRUE(fs::exists(game / "controls.ini"));
    EXPECT_NE(plain.output.find("controls: wrote defaults to "), std::string::npos) << plain.output;
    EXPECT_EQ(test::readFile(game / "controls.ini").rfind("; controls.ini - Zimbrel native port", 0), 0u);
}

// Bad settings files are reported line by line and the run goes on.
TEST(ProgramRun, BadSettingsFilesAreLoggedNotFatal) {
    GameFolder game;
    test::writeFile(game / "zimbrel_port.ini", std::string("fps = 90\r\n\x01\x02"
                                                           "binary\x7f\r\nhud = classic"));
    test::writeFile(game / "controls.ini", "[keyboard]\r\ncross = SPACE, Banana\r\n");
    RunResult run = game.run({"--shot", "b.png", "2", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("zimbrel_port.ini: ignored 'fps = 90'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("zimbrel_port.ini: ignored line '\\x01\\x02binary\\x7f'"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("controls: controls.ini:2: unknown input 'Banana'"), std::string::npos) << run.output;
}

// A plain start on the synthetic installation reaches the title reading every
// picture and text it asks for. Start pressed at ticks 40 and 70 cuts both
// credit logos short, so the title's music (at tick 346 without a press) has
// started by the shot at tick 300; the title's background shows a quarter in each picture's
// colour, and the hash file has one line per tick. The title's full-screen
// pictures cost software GL some seconds, hence the longer time limit.
TEST(ProgramRun, ThePlainStartOnTheSyntheticInstallReachesTheTitle) {
    GameFolder game(Install::Synthetic);
    const int ticks = 300;
    RunResult run =
        game.run({"--press-start-at", "40", "--press", "0x800", "70", "--shot", "title.png", std::to_string(ticks),
                  "--aspect", "320", "240", "--seed", "5", "--logic-hash", "hash.txt"},
                 {}, {}, 180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* absent : {"texture: failed to load", "strings: cannot read", "effects: ", "chr model "})
        EXPECT_EQ(countOf(run.output, absent), 0) << absent << "\n" << run.output;
    EXPECT_EQ(countOf(run.output, "[sound-stub] bgm play 0 vol 0 loop|0x20000"), 1) << run.output;
    const std::string hash = test::readFile(game / "hash.txt");
    // One line per logic tick, from tick 1 to the shot's; the opening movie that
    // cannot play runs two common ticks in one.
    EXPECT_EQ(countOf(hash, "\n"), ticks - 1);
    EXPECT_EQ(hash.rfind("1 ", 0), 0u) << hash.substr(0, 200);
    EXPECT_NE(hash.find("\n" + std::to_string(ticks) + " "), std::string::npos);
    EXPECT_EQ(countOf(hash, " rng=00000005 ev=-1 chr=0\n"), ticks - 1) << "the title draws no random numbers";
    PngInfo png = readPng(game / "title.png");
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 240);
    auto near = [&](int x, int y, std::array<int, 3> rgb) {
        const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4];
        for (int k = 0; k < 3; ++k)
            if (std::abs(p[k] - rgb[static_cast<size_t>(k)]) > 12) return false;
        return true;
    };
    EXPECT_TRUE(near(5, 5, {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(314, 5, {0x20, 0x80, 0x40}));
    EXPECT_TRUE(near(5, 234, {0x80, 0x40, 0x20}));
    EXPECT_TRUE(near(314, 234, {0x80, 0x20, 0x80}));
}

// The same run twice plays the same game: identical hash files and pictures; a
// run with another seed differs from its first line.
TEST(ProgramRun, RunsWithOneSeedHashAlikeAndOtherSeedsDiffer) {
    GameFolder game(Install::Synthetic);
    auto runWith = [&](const std::string& name, const std::string& seed) {
        RunResult run = game.run({"--start-scene", "Title...", "--shot", name + ".png", "90", "--aspect", "64", "48",
                                  "--seed", seed, "--logic-hash", name + ".txt"},
                                 {}, {}, 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return test::readFile(game / (name + ".txt"));
    };
    const std::string a = runWith("a", "11"), b = runWith("b", "11"), c = runWith("c", "12");
    EXPECT_EQ(countOf(a, "\n"), 90);
    EXPECT_EQ(a, b);
    EXPECT_EQ(test::readFile(game / "a.png"), test::readFile(game / "b.png"));
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a.substr(0, a.find('\n')), c.substr(0, c.find('\n')));
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

// The developer actions on the synthetic floor: spawns until the character list
// is full (the player and the floor's enemy are already in it), an action
// started on the first enemy, and the trail log at its period.
TEST(ProgramRun, DeveloperActionsSpawnActAndLogOnTheSyntheticFloor) {
    GameFolder game(Install::Synthetic);
    std::vector<std::string> args = {"--floor", "101",      "--shot", "d.png",  "8", "--aspect",    "16",
                                     "16",      "--act-at", "E01A",   "NOSUCH", "3", "--trail-log", "4"};
    for (int i = 0; i < 31; ++i) args.insert(args.end(), {"--spawn-at", "E01A", "0", "0", "0", "2"});
    RunResult run = game.run(args, {}, {}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "--spawn-at: E01A spawned"), 30) << run.output;
    EXPECT_EQ(countOf(run.output, "--spawn-at: E01A refused"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "chr: spawn dropped E01A (character list full, 0x20)"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "--act-at: E01A NOSUCH not found"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "trail-log t=4 trails=0"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "trail-log t=8 trails=0"), 1) << run.output;
}

// --event on a floor of the install plays the script to its end cue; a number
// without a script logs the path it tried.
TEST(ProgramRun, EventOptionPlaysAScriptOnAFloorAndLogsAMissingOne) {
    GameFolder game;
    writeOneRoomFloor(game);
    test::EvtDesc desc;
    desc.entryWord = 10;
    desc.ops = {test::evtFrame(0), test::evtBlock({{190, {705}}, {999, {}}}), test::evtFrame(5),
                test::evtBlock({{200, {}}}), test::evtEnd()};
    test::writeAssetFile(game / "assets", "DATA/EVENT_EN/E07.EVT", test::writeEvt(desc));
    // A fixed seed: one taken from the clock can put the room's exit under the player's
    // start, and the exit's prompt then holds the game, and the event with it, until answered.
    RunResult run =
        game.run({"--floor", "105", "--seed", "1", "--event", "7", "--shot", "e.png", "40", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "event: start E07.EVT\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "event: end\n"), 1) << run.output;

    RunResult missing =
        game.run({"--floor", "105", "--seed", "1", "--event", "8", "--shot", "m.png", "10", "--aspect", "16", "16"});
    ASSERT_EQ(missing.exitCode, 0) << missing.output;
    EXPECT_EQ(countOf(missing.output, "event: cannot read DATA/EVENT_EN/E08.EVT: No such file or directory\n"), 1)
        << missing.output;
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

// Share of pixels in a rectangle of the picture that are not black.
double litShare(const PngInfo& png, int x0, int y0, int x1, int y1) {
    int lit = 0;
    int all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * static_cast<size_t>(png.width) + x) * 4];
            lit += (p[0] | p[1] | p[2]) > 8 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(lit) / all;
}

// The synthetic floor played twice with one seed: identical hash files and
// pictures, and the picture shows the floor once the fade from black is over;
// another seed builds another game.
TEST(ProgramRun, TheSyntheticFloorPlaysAlikeAndShowsItsRoom) {
    GameFolder game(Install::Synthetic);
    auto runWith = [&](const std::string& name, const std::string& seed) {
        RunResult run = game.run({"--floor", "101", "--seed", seed, "--logic-hash", name + ".txt", "--shot",
                                  name + ".png", "30", "--aspect", "320", "240"},
                                 {}, {}, 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "game: floor 101 characters:1 E01A\n"), 1) << run.output;
        return test::readFile(game / (name + ".txt"));
    };
    const std::string a = runWith("a", "21"), b = runWith("b", "21"), c = runWith("c", "22");
    EXPECT_EQ(countOf(a, "\n"), 30);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(test::readFile(game / "a.png"), test::readFile(game / "b.png"));
    const PngInfo png = readPng(game / "a.png");
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 240);
    // The floor fills the lower half of the view; the far side fades into the black fog.
    EXPECT_GT(litShare(png, 0, 180, 320, 240), 0.9);
}

// A wide window keeps the vertical field of view and shows more at the sides:
// the floor reaches both edges of the widened viewport.
TEST(ProgramRun, AWideWindowShowsTheViewAcrossTheWholeViewport) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run({"--floor", "101", "--shot", "w.png", "30", "--aspect", "3440", "1440"}, {}, {}, 180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PngInfo png = readPng(game / "w.png");
    ASSERT_EQ(png.width, 3440);
    ASSERT_EQ(png.height, 1440);
    const game::DisplayRect viewport = portDisplayLayout(3440, 1440).viewport;
    ASSERT_GT(viewport.w, 1440 * 4 / 3);
    const int y0 = viewport.y + viewport.h * 7 / 8, y1 = viewport.y + viewport.h - 2;
    EXPECT_GT(litShare(png, viewport.x + 2, y0, viewport.x + 40, y1), 0.9);
    EXPECT_GT(litShare(png, viewport.x + viewport.w - 40, y0, viewport.x + viewport.w - 2, y1), 0.9);
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

// The player on the synthetic floor over scripted ticks: the stick walks it
// (its walk action, its position moving) and a press of the normal attack
// button starts the attack, as the per-tick trace lines show.
TEST(ProgramRun, TheStickWalksThePlayerAndAPressAttacks) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run({"--floor", "101", "--stick", "128", "0", "20", "40", "--press", "0x40", "50", "--shot",
                              "p.png", "60", "--aspect", "16", "16"},
                             {}, {"ZIMBREL_TRACE_PLAYER=1"}, 180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto traceAt = [&run](int tick) {
        const std::string head = "trace t" + std::to_string(tick) + " ";
        const std::size_t at = run.output.find(head);
        return at == std::string::npos ? std::string() : run.output.substr(at, run.output.find('\n', at) - at);
    };
    const auto positionAt = [&run](int tick) {
        const std::size_t at = run.output.find("trace t" + std::to_string(tick) + " ");
        const std::size_t pos = run.output.find("trace pos ", at);
        return pos == std::string::npos ? std::string() : run.output.substr(pos, run.output.find('\n', pos) - pos);
    };
    EXPECT_NE(traceAt(35).find(" act MV01_H1 "), std::string::npos) << traceAt(35);
    EXPECT_NE(positionAt(25), positionAt(40)) << "the player walked";
    EXPECT_EQ(positionAt(45), positionAt(48)) << "and stood once the stick was let go";
    EXPECT_NE(traceAt(48).find(" act WT01_H1 "), std::string::npos) << traceAt(48);
    EXPECT_NE(traceAt(55).find(" act AT12_H1 "), std::string::npos) << traceAt(55);
}

// A shot run forces the mouse orbit camera on when it is given --free-camera or a mouse
// look, and off otherwise (whatever controls.ini says: its default, auto, would be on).
// An attack shows which: only with the orbit camera does the attack start log its aim.
TEST(ProgramRun, AShotRunHasTheOrbitCameraOnlyWithFreeCameraOrAMouseLook) {
    struct Row {
        std::vector<std::string> args;
        bool orbit;
    };
    const Row rows[] = {
        {{}, false},
        {{"--free-camera"}, true},
        {{"--mouse-look", "0", "0", "5"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.empty() ? "neither" : row.args[0]);
        GameFolder game(Install::Synthetic);
        std::vector<std::string> args = {"--floor", "101", "--press",  "0x40", "20", "--shot",
                                         "a.png",   "30",  "--aspect", "16",   "16"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult run = game.run(args, {}, {"ZIMBREL_AIM_LOG=1"}, 60);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "aim: attack start "), row.orbit ? 1 : 0) << run.output;
    }
}

// The voice setting picks the sound archive the game opens at start: Japanese voices
// come from SOUND_JP where it is installed beside the English disc's archive, English
// ones from SOUND_EN. The sound system opens the audio output too: with no audio
// device (as on a test machine) it says it runs silent.
TEST(ProgramRun, TheVoiceSettingPicksTheSoundArchiveAndTheOutputIsOpened) {
    for (const char* voice : {"japanese", "english"}) {
        SCOPED_TRACE(voice);
        GameFolder game(Install::Synthetic);
        test::writeFile(game / "disc/SOUND_JP/ZMBSOUND.SFS", fixtures::soundArchiveSample('J'));
        const RunResult run = game.run({"--port-set", std::string("voice=") + voice, "--floor", "101", "--shot",
                                        "v.png", "3", "--aspect", "16", "16"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const bool japanese = voice[0] == 'j';
        const fs::path archive = game / (japanese ? "disc/SOUND_JP/ZMBSOUND.SFS" : "disc/SOUND_EN/ZMBSOUND.SFS");
        EXPECT_EQ(countOf(run.output, "[audio] sound archive " + archive.string()), 1) << run.output;
        if (japanese && run.output.find("AUDIO: Failed to initialize playback device") != std::string::npos)
            EXPECT_EQ(countOf(run.output, "[audio] audio device not ready; running silent\n"), 1) << run.output;
    }
}

// Walking to the exit on the synthetic floor: the plan prints the floor's cell
// map once, the stick steers the player from the first room through the
// corridor into the exit's cell over real ticks, and the exit then asks its
// question (its message sound), which pauses the walk. The seed fixes the
// layout, so the exit is reached before the shot. Software GL draws the
// 3D view slowly, hence the long time limit.
TEST(ProgramRun, WalkExitReachesTheExitOfTheSyntheticFloor) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run(
        {"--floor", "101", "--seed", "3", "--walk-exit", "0", "400", "--shot", "x.png", "260", "--aspect", "64", "48"},
        {}, {}, 300);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "walk-exit map "), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "walk t=30 target ("), 1) << run.output;
    const std::size_t reached = run.output.find("walk-exit: reached the exit's cell at tick ");
    ASSERT_NE(reached, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[sound-stub] se 4 ", reached), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zimbrel
