// The ending played to its end on the synthetic installation, as a player meets
// it: the run's end asks the no-save question (system message 59) over the
// ending, with no one on a floor, and each of its answers leads on. The ending
// scene is entered straight, with no player, as the game scene's leave leaves
// the session; flag 25 makes it take both movies' way (the movie files are not
// in the installation, so each ends at once). Shot runs step one tick a frame,
// so the pad presses below land on the same ticks in every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/le_bytes.h"
#include "fixtures/save_file_writer.h"
#include "host/program_run/program_run_support.h"
#include "raylib.h"

namespace zimbrel {
namespace {

using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
using program_run::RunResult;

constexpr const char* kCross = "0x40";
constexpr const char* kDown = "0x4000";
constexpr const char* kLeft = "0x8000";

std::vector<std::string> endingRun(std::vector<std::string> more) {
    std::vector<std::string> args = {"--start-scene", "Ending..", "--flag", "25"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Scripted pad presses: each button mask at its tick.
struct Press {
    const char* buttons;
    int tick;
};
std::vector<std::string> pressing(std::vector<std::string> args, std::initializer_list<Press> presses) {
    for (const Press& press : presses) args.insert(args.end(), {"--press", press.buttons, std::to_string(press.tick)});
    return args;
}

bool slotFlag(const test::Bytes& file, int slot, uint32_t flag) {
    const std::size_t word = test::saveSlotStart(slot) + test::save_slot::kFlags + 4 * (flag / 32);
    return ((test::getU32(file, word) >> (flag % 32)) & 1u) != 0;
}

// Answer 3 (the message's first choice) goes on to the hub with the new run's
// status (HP 100, where the character table gives the player 300). A --save-at
// tick that passed before the game scene began saves at the scene's first tick.
TEST(ProgramRunEnding, AnswerThreeGoesOnToTheHubWithTheNewRunsStatus) {
    GameFolder game(Install::Synthetic);
    RunResult run =
        game.run(pressing(endingRun({"--save-at", "1", "20", "--shot", "hub.png", "150", "--aspect", "64", "56"}),
                          {{kCross, 60}}),
                 {}, {"ZIMBREL_TRACE_PLAYER=1"}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "game: floor 91 characters:"), 1) << run.output;
    const std::size_t onFloor = run.output.find("game: floor 91 characters:");
    const std::size_t firstTrace = run.output.find("trace t", onFloor);
    ASSERT_NE(firstTrace, std::string::npos) << run.output;
    EXPECT_EQ(run.output.compare(run.output.find(" hp ", firstTrace), 8, " hp 100 "), 0) << run.output;

    const std::size_t asked = run.output.find("--save-at: tick ");
    ASSERT_NE(asked, std::string::npos) << "a tick before the game scene is never dropped\n" << run.output;
    EXPECT_NE(run.output.find(" (asked for 20): reading the save file\n", asked), std::string::npos) << run.output;
    EXPECT_EQ(countOf(run.output, "--save-at: saving slot 1\n"), 1) << run.output;
    const test::Bytes file = test::readWholeFile(game / "save/BASLUS-48305_DATA");
    ASSERT_EQ(file.size(), test::kSaveFileBytes);
    EXPECT_TRUE(slotFlag(file, 1, 30)) << "the ending's flags go on into the new run";
}

// The save answer opens the file page: the slot saved there keeps the flags the
// ending set, and loading it from the file select starts on the hub.
TEST(ProgramRunEnding, TheSaveAnswerKeepsTheEndingsFlagsAndLoadsOnTheHub) {
    GameFolder game(Install::Synthetic);
    // Down to the save answer and take it; on the file page Cross on the first
    // slot, then Left to "yes" and Cross.
    RunResult run = game.run(pressing(endingRun({"--shot", "saved.png", "260", "--aspect", "64", "56"}),
                                      {{kDown, 60}, {kCross, 70}, {kCross, 130}, {kLeft, 160}, {kCross, 170}}),
                             {}, {}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const test::Bytes file = test::readWholeFile(game / "save/BASLUS-48305_DATA");
    ASSERT_EQ(file.size(), test::kSaveFileBytes) << run.output;
    for (uint32_t flag : {30u, 673u, 952u}) EXPECT_TRUE(slotFlag(file, 0, flag)) << flag;

    // The file select: Cross opens the slot's menu, Cross takes "load", Left and
    // Cross say yes, and Cross goes on from the loaded message.
    run = game.run(pressing({"--start-scene", "GameLoad", "--press-every", kCross, "230", "400", "40", "--shot",
                             "loaded.png", "460", "--aspect", "64", "56"},
                            {{kCross, 100}, {kCross, 140}, {kLeft, 175}, {kCross, 185}}),
                   {}, {}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "game: floor 91 characters:"), 1) << run.output;
}

// The colours of a shot, as 0xRRGGBB.
std::vector<uint32_t> shotColours(const std::string& path) {
    std::vector<uint32_t> colours;
    Image image = LoadImage(path.c_str());
    if (image.data == nullptr) return colours;
    Color* pixels = LoadImageColors(image);
    for (int i = 0; i < image.width * image.height; ++i)
        colours.push_back(static_cast<uint32_t>(pixels[i].r) << 16 | static_cast<uint32_t>(pixels[i].g) << 8 |
                          pixels[i].b);
    UnloadImageColors(pixels);
    UnloadImage(image);
    return colours;
}

// The way to the title (answer 5, then yes to the title question) fades out and
// closes the message before the title begins: nothing of the message's window
// is left over the title.
TEST(ProgramRunEnding, TheWayToTheTitleClosesTheMessageFirst) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run(
        pressing(endingRun({"--shot-also", "asked.png", "95", "--shot", "title.png", "200", "--aspect", "512", "448"}),
                 {{kDown, 60}, {kDown, 65}, {kCross, 70}, {kLeft, 100}, {kCross, 110}}),
        {}, {}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "[sound-stub] bgm play 0 "), 1) << "the title's music\n" << run.output;
    const std::vector<uint32_t> asked = shotColours((game / "asked.png").string());
    const std::vector<uint32_t> title = shotColours((game / "title.png").string());
    ASSERT_FALSE(asked.empty());
    ASSERT_EQ(title.size(), asked.size());
    // The message window's fill at the centre of the picture.
    const uint32_t fill = asked[asked.size() / 2 + 512 / 2];
    EXPECT_NE(fill, 0u);
    EXPECT_EQ(std::count(title.begin(), title.end(), fill), 0) << std::hex << fill;
}

}  // namespace
}  // namespace zimbrel
