// Runs of the built program through the menus on the synthetic installation:
// the mouse reaching the ranking page, a new game from the title through the name
// entry, and presses and clicks faster than the frames on the name entry.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/program_run/program_run_support.h"
#include "raylib.h"

namespace zimbrel {
namespace {

using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
using program_run::RunResult;

// The brightest channel of any pixel of a picture, 0 for a black (or missing) one.
int brightest(const std::string& path) {
    Image image = LoadImage(path.c_str());
    if (image.data == nullptr) return 0;
    Color* colours = LoadImageColors(image);
    int top = 0;
    for (int i = 0; i < image.width * image.height; ++i)
        top = std::max(
            {top, static_cast<int>(colours[i].r), static_cast<int>(colours[i].g), static_cast<int>(colours[i].b)});
    UnloadImageColors(colours);
    UnloadImage(image);
    return top;
}

// The colour of one pixel of a picture; black for a missing picture or a pixel outside it.
Color pixelAt(const std::string& path, int x, int y) {
    Image image = LoadImage(path.c_str());
    Color colour{0, 0, 0, 255};
    if (image.data != nullptr && x >= 0 && y >= 0 && x < image.width && y < image.height)
        colour = GetImageColor(image, x, y);
    UnloadImage(image);
    return colour;
}

// The option scene opened on its own goes on to the file select; the option
// menu is put in its place at tick 40, a click on its first entry opens the
// ranking, and a click on the ranking's view arrow switches its view (cursor
// sound 6, which the option menu never plays for a click on the entry it
// already highlights). Screen positions are the menus' 512 x 448.
TEST(ProgramRunMenus, TheMouseReachesTheRankingFromTheOptionMenu) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run({"--start-scene",
                              "Option..",
                              "--menu-at",
                              "-1",
                              "40",
                              "--mouse-at",
                              "100",
                              "88",
                              "85",
                              "--click-at",
                              "100",
                              "88",
                              "90",
                              "--mouse-at",
                              "480",
                              "100",
                              "135",
                              "--click-at",
                              "480",
                              "100",
                              "140",
                              "--shot",
                              "menus.png",
                              "160",
                              "--aspect",
                              "64",
                              "56"},
                             {}, {}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "texture: failed to load"), 0) << run.output;
    EXPECT_EQ(countOf(run.output, "[sound-stub] se 8 vol "), 1) << run.output;
    const std::size_t confirmed = run.output.find("[sound-stub] se 8 vol ");
    const std::size_t viewSwitched = run.output.find("[sound-stub] se 6 vol ");
    ASSERT_NE(viewSwitched, std::string::npos) << run.output;
    EXPECT_LT(confirmed, viewSwitched);
    EXPECT_GT(brightest((game / "menus.png").string()), 0x10) << "the menu's background shows";
    // The final picture shows the scripted pointer as a red cross. The 4:3 picture of
    // 64 x 56 is 64 x 48 from y 4: the pointer at (480, 100) of the menu screen lands on
    // (480.5 x 64 / 512, 48 x 100.5 / 448 + 4) = (60.06, 14.77), drawn at (60, 14). The
    // cross's lines reach 16 pixels out.
    for (const auto& [x, y] : {std::pair{44, 14}, std::pair{52, 14}, std::pair{60, 4}, std::pair{60, 24}}) {
        const Color c = pixelAt((game / "menus.png").string(), x, y);
        EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{230, 41, 55})) << x << ", " << y;
    }
}

// No save file: Start on the title leads to the name entry. Cross, pressed
// every 20 ticks, types five characters (the cursor then waits on END), ends
// the entry, takes the first question's highlighted answer and says yes to the
// second; the new game then enters floor 95, whose opening event leads on to floor 91.
TEST(ProgramRunMenus, ANewGameFromTheTitleGoesThroughTheNameEntry) {
    GameFolder game(Install::Synthetic);
    std::vector<std::string> args = {"--start-scene", "Title...", "--shot", "game.png",     "540",
                                     "--aspect",      "64",       "56",     "--logic-hash", "hash.txt"};
    for (int tick = 40; tick <= 460; tick += 20) args.insert(args.end(), {"--press", "0x40", std::to_string(tick)});
    RunResult run = game.run(args, {}, {}, 180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(countOf(run.output, "[sound-stub] se 1 vol "), 5) << run.output;
    EXPECT_EQ(countOf(run.output, "game: floor 95 characters:"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "game: floor 95: "), 0) << "no floor file is missing" << run.output;
    const std::size_t nameMusic = run.output.find("[sound-stub] bgm play 24 ");
    EXPECT_EQ(countOf(run.output, "[sound-stub] bgm play 24 "), 1)
        << "the name entry's music, with its help line" << run.output;
    EXPECT_LT(nameMusic, run.output.find("game: floor 95")) << run.output;
    // Floor 95 starts the opening event; its script is not in the install, so it ends at once and the
    // player's post-event routine fades to black and sends the game on to the hub, floor 91.
    const std::size_t eventEnd = run.output.find("event: end");
    ASSERT_NE(eventEnd, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game: floor 91 characters:", eventEnd), std::string::npos) << run.output;
    const std::string hash = test::readFile(game / "hash.txt");
    EXPECT_GE(countOf(hash, "\n"), 530) << "one line per tick";
}

// The pixels in which two pictures of the same size differ; -1 when one is missing
// or the sizes differ.
int differingPixels(const std::string& pathA, const std::string& pathB) {
    Image a = LoadImage(pathA.c_str());
    Image b = LoadImage(pathB.c_str());
    int differing = -1;
    if (a.data != nullptr && b.data != nullptr && a.width == b.width && a.height == b.height) {
        Color* pa = LoadImageColors(a);
        Color* pb = LoadImageColors(b);
        differing = 0;
        for (int i = 0; i < a.width * a.height; ++i)
            differing += (pa[i].r != pb[i].r || pa[i].g != pb[i].g || pa[i].b != pb[i].b) ? 1 : 0;
        UnloadImageColors(pa);
        UnloadImageColors(pb);
    }
    UnloadImage(a);
    UnloadImage(b);
    return differing;
}

// The sound requests of a run, in order.
std::vector<std::string> soundLines(const std::string& output) {
    std::vector<std::string> lines;
    const std::string marker = "[sound-stub] ";
    for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

// Presses and clicks that come faster than the frames reach the name entry each in
// its order, to the same picture and the same sounds as the same presses sent one
// per pad record: Left taps pressed and released back to back between two polls,
// in frames of their own and all within one frame (a slow machine), where each
// press waits for a tick without Left; a Right behind a waiting Left, which the
// page, taking one direction per tick, sees in a tick of its own; opposite
// directions within one frame, of which the page would take only one in a tick, as
// the same taps ten ticks apart; two clicks on a glyph (Q, cell 16) within one
// frame, which type it twice.
TEST(ProgramRunMenus, PressesAndClicksWithinOneFrameEachCountInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> sent;
        std::vector<std::string> onePerRecord;
        const char* sound;  // the cursor's or the typing's
        int sounds;
    };
    const Case cases[] = {
        {"four Left taps, a frame each",
         {"--key-tap", "LEFT", "60", "--key-tap", "LEFT", "70", "--key-tap", "LEFT", "80", "--key-tap", "LEFT", "90"},
         {"--press", "0x8000", "60", "--press", "0x8000", "70", "--press", "0x8000", "80", "--press", "0x8000", "90"},
         "[sound-stub] se 6 vol ",
         4},
        {"four Left taps within one frame",
         {"--key-tap", "LEFT", "60", "--key-tap", "LEFT", "60", "--key-tap", "LEFT", "60", "--key-tap", "LEFT", "60"},
         {"--press", "0x8000", "60", "--press", "0x8000", "62", "--press", "0x8000", "64", "--press", "0x8000", "66"},
         "[sound-stub] se 6 vol ",
         4},
        {"Left, then Left and Right within one frame",
         {"--key-tap", "LEFT", "60", "--key-tap", "LEFT", "61", "--key-tap", "RIGHT", "61"},
         {"--press", "0x8000", "60", "--press", "0x8000", "62", "--press", "0x2000", "63"},
         "[sound-stub] se 6 vol ",
         3},
        {"Left and Right within one frame",
         {"--key-tap", "LEFT", "60", "--key-tap", "RIGHT", "60"},
         {"--key-tap", "LEFT", "60", "--key-tap", "RIGHT", "70"},
         "[sound-stub] se 6 vol ",
         2},
        {"Up and Down within one frame",
         {"--key-tap", "UP", "60", "--key-tap", "DOWN", "60"},
         {"--key-tap", "UP", "60", "--key-tap", "DOWN", "70"},
         "[sound-stub] se 6 vol ",
         2},
        {"two clicks on a glyph within one frame",
         {"--click-at", "60", "185", "60", "--click-at", "60", "185", "60"},
         {"--click-at", "60", "185", "60", "--click-at", "60", "185", "62"},
         "[sound-stub] se 1 vol ",
         2},
    };
    GameFolder game(Install::Synthetic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> sent = {"--start-scene", "NameEntr", "--shot", "sent.png",
                                         "110",           "--aspect", "512",    "448"};
        std::vector<std::string> onePerRecord = sent;
        onePerRecord[3] = "one-per-record.png";
        sent.insert(sent.end(), c.sent.begin(), c.sent.end());
        onePerRecord.insert(onePerRecord.end(), c.onePerRecord.begin(), c.onePerRecord.end());
        RunResult a = game.run(sent);
        ASSERT_EQ(a.exitCode, 0) << a.output;
        EXPECT_EQ(countOf(a.output, c.sound), c.sounds) << "once a press\n" << a.output;
        RunResult b = game.run(onePerRecord);
        ASSERT_EQ(b.exitCode, 0) << b.output;
        EXPECT_EQ(soundLines(a.output), soundLines(b.output));
        EXPECT_EQ(differingPixels((game / "sent.png").string(), (game / "one-per-record.png").string()), 0);
    }
    EXPECT_EQ(countOf(game.run({"--key-tap", "LEFTT", "5"}).output, "usage error: --key-tap: LEFTT is not a key name"),
              1);
}

}  // namespace
}  // namespace zimbrel
