/*
 * Runs made-up command lines through the two functions that read them and compares what comes out.
 * parseMainOptions turns the arguments into a MainOptions and puts a message in its refused list
 * for a value it can't take; names it doesn't know pass without a word. checkCommandLine covers
 * that other half: unknown options, stray arguments and the request for help. The helpers parse
 * and checked build the argument array for one each, with a program name in front. The tests for
 * limits, files and developer actions go through parse, those for the help and for misspelt names
 * through checked.
 */
#include "host/main_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "path_text.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

// Calls the parser the way main would: a program name at index 0, then the arguments, then a null
// pointer that argc doesn't count. The vector is taken by value, so the insert doesn't touch the
// caller's row.
MainOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zimbrel");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so they are collected after the insert; an
    // insert later on could move the strings and leave the pointers dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return parseMainOptions(static_cast<int>(args.size()), argv.data());
}

// One row of the option table: the arguments without the program name, and a function that looks
// at the parsed result. Rows check only the fields they are about, so a new option needs a new row
// rather than changes to the old ones.
struct OptionCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> args;
    std::function<void(const MainOptions&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failing row would be printed as raw bytes, as the struct has no stream
// operator.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionTable : public testing::TestWithParam<OptionCase> {};

// Parses anew for each row, so no row sees options left by another.
TEST_P(OptionTable, ArgvToOptions) { GetParam().check(parse(GetParam().args)); }

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// One row per option of the table, plus the bad-input rows.
const OptionCase kCases[] = {
    {"no_arguments",
     {},
     [](const MainOptions& o) {
         EXPECT_FALSE(o.isShotRun());
         EXPECT_EQ(o.shotWidth, 1440);
         EXPECT_EQ(o.shotHeight, 1080);
         EXPECT_EQ(o.shotAlpha, 1.0f);
         // With no arguments these numbers start at -1 for "not given". Zero can't serve for that,
         // as 0 milliseconds, tick 0 and floor 0 are all values a user may pass.
         EXPECT_EQ(o.shotWindowMs, -1);
         EXPECT_EQ(o.windowTestTick, -1);
         EXPECT_EQ(o.seed, -1);
         EXPECT_EQ(o.startFloor, -1);
         EXPECT_EQ(o.focusSimulation.startTick, -1);
         EXPECT_TRUE(o.startScene.empty());
         EXPECT_FALSE(o.restoreStatePath.has_value());
     }},
    {"simulate_unfocus",
     {"--simulate-unfocus", "100", "0"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.focusSimulation.startTick, 100);
         // A length of 0 frames is raised to 1 instead of being refused, so a simulation that was
         // asked for lasts at least one frame.
         EXPECT_EQ(o.focusSimulation.frames, 1);
         EXPECT_FALSE(o.focusSimulation.minimise);
         EXPECT_TRUE(o.focusSimulation.active());
     }},
    {"simulate_minimize",
     {"--simulate-minimize", "5", "12"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.focusSimulation.startTick, 5);
         EXPECT_EQ(o.focusSimulation.frames, 12);
         EXPECT_TRUE(o.focusSimulation.minimise);
     }},
    {"window_test", {"--window-test", "30"}, [](const MainOptions& o) { EXPECT_EQ(o.windowTestTick, 30); }},
    {"shot_alpha", {"--shot-alpha", "0.25"}, [](const MainOptions& o) { EXPECT_EQ(o.shotAlpha, 0.25f); }},
    {"aspect_raised_to_16",
     {"--aspect", "8", "8"},
     [](const MainOptions& o) {
         // Sizes below 16 are raised to 16, here 8 by 8 to 16 by 16. Sizes that are too large are
         // refused instead, as the limits test below shows.
         EXPECT_EQ(o.shotWidth, 16);
         EXPECT_EQ(o.shotHeight, 16);
     }},
    {"aspect",
     {"--aspect", "720", "540"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.shotWidth, 720);
         EXPECT_EQ(o.shotHeight, 540);
     }},
    {"port_set_repeatable",
     {"--port-set", "fps=60", "--port-set", "bogus"},
     [](const MainOptions& o) {
         // The parser only gathers these settings in order and doesn't judge them: "bogus" has no
         // equals sign and still goes into the list, with nothing said here.
         EXPECT_EQ(o.portSets, (std::vector<std::string>{"fps=60", "bogus"}));
     }},
    {"present_per_tick", {"--present-per-tick", "4"}, [](const MainOptions& o) { EXPECT_EQ(o.presentPerTick, 4); }},
    {"logic_hash", {"--logic-hash", "h.txt"}, [](const MainOptions& o) { EXPECT_EQ(o.logicHashPath, "h.txt"); }},
    {"shot",
     {"--shot", "a.png", "40"},
     [](const MainOptions& o) {
         EXPECT_TRUE(o.isShotRun());
         EXPECT_EQ(o.shotPath, "a.png");
         EXPECT_EQ(o.shotTick, 40);
         EXPECT_FALSE(o.shotWindow);
     }},
    {"second_shot_wins",
     {"--shot", "a.png", "40", "--shot", "b.png", "7"},
     [](const MainOptions& o) {
         // For an option that holds a single value the last use counts, and it replaces the whole
         // pair: path and tick both come from the second --shot.
         EXPECT_EQ(o.shotPath, "b.png");
         EXPECT_EQ(o.shotTick, 7);
     }},
    // One output given again under its option is one file, not two that clash.
    {"second_shot_same_name",
     {"--shot", "a.png", "40", "--shot", "a.png", "7"},
     [](const MainOptions& o) {
         EXPECT_TRUE(o.refused.empty());
         EXPECT_EQ(o.shotPath, "a.png");
         EXPECT_EQ(o.shotTick, 7);
     }},
    // Named like a window-test picture, a picture of a run without the window test is its own.
    {"shot_also_like_window_test",
     {"--shot", "x.png", "40", "--shot-also", "x_borderless.png", "3"},
     [](const MainOptions& o) { EXPECT_TRUE(o.refused.empty()); }},
    {"distinct_outputs",
     {"--shot", "a.png", "40", "--shot-also", "b.png", "3", "--shot-also", "c.png", "4", "--logic-hash", "a.txt"},
     [](const MainOptions& o) {
         // a.png and a.txt differ in their extension alone, and that is enough to make them
         // separate outputs.
         EXPECT_TRUE(o.refused.empty());
         EXPECT_EQ(o.shotAlso.size(), 2u);
         EXPECT_EQ(o.logicHashPath, "a.txt");
     }},
    {"shot_window_ms",
     {"--shot-window-ms", "w.png", "1500"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.shotPath, "w.png");
         EXPECT_EQ(o.shotWindowMs, 1500);
         // The run is limited by time here, so the tick limit goes to the largest int32_t and
         // doesn't cut in before the 1500 milliseconds are over.
         EXPECT_EQ(o.shotTick, kIntMax);
         EXPECT_TRUE(o.shotWindow);
     }},
    {"shot_window",
     {"--shot-window", "w.png", "9"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.shotPath, "w.png");
         EXPECT_EQ(o.shotTick, 9);
         EXPECT_TRUE(o.shotWindow);
         // The reverse of the row above: with a limit in ticks the time limit keeps its -1.
         EXPECT_EQ(o.shotWindowMs, -1);
     }},
    {"press_start_at", {"--press-start-at", "12"}, [](const MainOptions& o) { EXPECT_EQ(o.pressStartTick, 12); }},
    {"stick",
     {"--stick", "255", "0", "10", "20"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.sticks.size(), 1u);
         EXPECT_EQ(o.sticks[0].x, 255);
         EXPECT_EQ(o.sticks[0].y, 0);
         EXPECT_EQ(o.sticks[0].from, 10);
         EXPECT_EQ(o.sticks[0].to, 20);
     }},
    {"walk_to_and_exit_share_a_list",
     {"--walk-to", "1.5", "-2", "3", "4", "--walk-exit", "5", "6"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.walks.size(), 2u);
         EXPECT_EQ(o.walks[0].x, 1.5f);
         // "-2" starts with a dash but stands where a value belongs, so it is read as a number and
         // not taken for an option.
         EXPECT_EQ(o.walks[0].z, -2.0f);
         EXPECT_FALSE(o.walks[0].toExit);
         EXPECT_EQ(o.walks[1].from, 5);
         EXPECT_EQ(o.walks[1].to, 6);
         // A walk to the exit has no target of its own, and its x stays 0. Since 0 is also a
         // proper coordinate, code that uses the list must go by toExit and not by the position.
         EXPECT_EQ(o.walks[1].x, 0.0f);
         EXPECT_TRUE(o.walks[1].toExit);
     }},
    {"shot_also",
     {"--shot-also", "x.png", "3", "--shot-also", "y.png", "4"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.shotAlso.size(), 2u);
         EXPECT_EQ(o.shotAlso[1].path, "y.png");
         EXPECT_EQ(o.shotAlso[1].tick, 4);
     }},
    {"mouse_look_one_tick",
     {"--mouse-look", "2.5", "-1", "30"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.mouseLooks.size(), 1u);
         EXPECT_EQ(o.mouseLooks[0].dx, 2.5f);
         EXPECT_EQ(o.mouseLooks[0].dy, -1.0f);
         EXPECT_EQ(o.mouseLooks[0].from, 30);
         // One tick is stored as a span whose end lies one past its start: 30 gives 30 to 31. For
         // tick 2147483647 that sum would overflow, which is undefined for signed numbers, so the
         // next row expects the end to stay at the largest value.
         EXPECT_EQ(o.mouseLooks[0].to, 31);
     }},
    {"mouse_look_at_last_tick_does_not_overflow",
     {"--mouse-look", "1", "1", "2147483647"},
     [](const MainOptions& o) { EXPECT_EQ(o.mouseLooks[0].to, kIntMax); }},
    {"mouse_look_span",
     {"--mouse-look-span", "1", "2", "3", "9"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.mouseLooks.size(), 1u);
         // The span form takes both ends as given, with nothing added to the second: 3 and 9 stay
         // 3 and 9.
         EXPECT_EQ(o.mouseLooks[0].from, 3);
         EXPECT_EQ(o.mouseLooks[0].to, 9);
     }},
    {"arrow_cursor", {"--arrow-cursor"}, [](const MainOptions& o) { EXPECT_TRUE(o.arrowCursor); }},
    {"input_device",
     {"--input-device", "gamepad", "3", "--input-device", "keyboard", "4"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.inputDevices.size(), 2u);
         EXPECT_TRUE(o.inputDevices[0].gamepad);
         EXPECT_EQ(o.inputDevices[0].tick, 3);
         // The word is turned into a flag, so "keyboard" is stored as gamepad being false. Entries
         // keep the order of the command line.
         EXPECT_FALSE(o.inputDevices[1].gamepad);
     }},
    {"hold_cross",
     {"--hold", "64", "10", "20"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.holds.size(), 1u);
         // The mask is given in decimal here: 64 is 0x40, a single bit.
         EXPECT_EQ(o.holds[0].buttons, 0x40u);
         EXPECT_EQ(o.holds[0].from, 10);
         EXPECT_EQ(o.holds[0].to, 20);
     }},
    {"press_octal_and_hex",
     {"--press", "010", "5", "--press", "0x800", "5"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.presses.size(), 2u);
         // The prefix sets the base as in C: 010 is octal and gives 8, and 0x800 is hexadecimal. A
         // leading zero typed for looks therefore changes the button. Both presses fall on tick 5
         // and stay two entries; they are not merged.
         EXPECT_EQ(o.presses[0].buttons, 8u);
         EXPECT_EQ(o.presses[0].tick, 5);
         EXPECT_EQ(o.presses[1].buttons, 0x800u);
     }},
    {"floor", {"--floor", "12"}, [](const MainOptions& o) { EXPECT_EQ(o.startFloor, 12); }},
    {"seed_hex", {"--seed", "0x12345678"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, 0x12345678); }},
    {"seed_negative", {"--seed", "-5"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, -5); }},
    {"seed_above_32_bits", {"--seed", "0x1ffffffff"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, 0x1ffffffffll); }},
    {"flags_in_order",
     {"--flag", "5", "--clear-flag", "5", "--flag", "0x10"},
     [](const MainOptions& o) {
         // Setting and clearing share one list because their order matters. A clear is stored as
         // the flag's number with the top bit set, so clearing 5 becomes 0x80000005. Flag numbers
         // end at 3999, which leaves that bit free to tell the two apart.
         EXPECT_EQ(o.flagEdits, (std::vector<FlagEdit>{5u, 0x80000005u, 16u}));
     }},
    {"ctl_flag_ored",
     {"--ctl-flag", "0x20", "--ctl-flag", "3"},
     [](const MainOptions& o) { EXPECT_EQ(o.ctlFlagBits, 0x23u); }},
    {"start_scene", {"--start-scene", "Title..."}, [](const MainOptions& o) { EXPECT_EQ(o.startScene, "Title..."); }},
    {"event", {"--event", "42"}, [](const MainOptions& o) { EXPECT_EQ(o.eventNumber, 42); }},
    {"run_end", {"--run-end", "90"}, [](const MainOptions& o) { EXPECT_EQ(o.runEndTick, 90); }},
    {"kill", {"--kill", "91"}, [](const MainOptions& o) { EXPECT_EQ(o.killTick, 91); }},
    {"save_at",
     {"--save-at", "2", "92", "--save-hold", "1500"},
     [](const MainOptions& o) {
         // The slot and tick come from --save-at and the hold time from --save-hold; neither
         // option overwrites what the other one set.
         EXPECT_EQ(o.saveSlot, 2);
         EXPECT_EQ(o.saveTick, 92);
         EXPECT_EQ(o.saveHoldMs, 1500);
     }},
    {"status",
     {"--status", "0x40", "7"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.statusMask, 0x40u);
         EXPECT_EQ(o.statusTick, 7);
     }},
    {"warp_to",
     {"--warp-to", "100.5", "0", "-300", "8"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.warpX, 100.5f);
         EXPECT_EQ(o.warpY, 0.0f);
         EXPECT_EQ(o.warpZ, -300.0f);
         EXPECT_EQ(o.warpTick, 8);
     }},
    {"keep_hp", {"--keep-hp"}, [](const MainOptions& o) { EXPECT_TRUE(o.keepHp); }},
    {"hp_max", {"--hp-max", "999"}, [](const MainOptions& o) { EXPECT_EQ(o.hpMax, 999); }},
    {"give_in_order",
     {"--give", "SD01", "--give", "WM22"},
     [](const MainOptions& o) {
         // The four characters are packed with the first in the lowest byte. For "SD01" these are
         // 0x53, 0x44, 0x30 and 0x31, which read as the number 0x31304453.
         EXPECT_EQ(o.gives, (std::vector<uint32_t>{0x31304453u, 0x32324d57u}));
     }},
    {"give_identified", {"--give-identified"}, [](const MainOptions& o) { EXPECT_TRUE(o.giveIdentified); }},
    {"menu_at",
     {"--menu-at", "9", "15"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.menuAtPage, 9);
         EXPECT_EQ(o.menuAtTick, 15);
     }},
    {"pointer_events",
     {"--mouse-at", "10", "20", "1", "--click-at", "30.5", "40", "2", "--rclick-at", "3", "--wheel-at", "-2", "4"},
     [](const MainOptions& o) {
         // Four different options feed this one list, so the order between moves, clicks and wheel
         // turns is kept; the kind says which fields carry a meaning.
         ASSERT_EQ(o.pointerEvents.size(), 4u);
         EXPECT_EQ(o.pointerEvents[0].kind, PointerEventKind::Move);
         EXPECT_EQ(o.pointerEvents[1].kind, PointerEventKind::LeftClick);
         EXPECT_EQ(o.pointerEvents[1].x, 30.5f);
         EXPECT_EQ(o.pointerEvents[2].kind, PointerEventKind::RightClick);
         // A right click takes a tick and no position, so x stays 0.
         EXPECT_EQ(o.pointerEvents[2].x, 0.0f);
         EXPECT_EQ(o.pointerEvents[2].tick, 3);
         EXPECT_EQ(o.pointerEvents[3].kind, PointerEventKind::Wheel);
         // A wheel event has no position either, and x carries the amount to turn instead: "-2" is
         // stored as -2.
         EXPECT_EQ(o.pointerEvents[3].x, -2.0f);
         EXPECT_EQ(o.pointerEvents[3].tick, 4);
     }},
    {"free_camera_in_shot_run",
     {"--free-camera", "--shot", "a.png", "1"},
     [](const MainOptions& o) { EXPECT_TRUE(o.freeCamera); }},
    {"free_camera_ignored_outside_shot_run",
     {"--free-camera"},
     [](const MainOptions& o) { EXPECT_FALSE(o.freeCamera); }},
    {"toolchain_check_not_an_option",
     {"--floor", "3", "--toolchain-check"},
     [](const MainOptions& o) { EXPECT_EQ(o.startFloor, 3); }},
    {"value_spelling_an_option_is_read_as_one",
     {"--logic-hash", "--keep-hp"},
     [](const MainOptions& o) {
         // The parser looks at every argument for a name it knows, also at one already used as a
         // value, so --keep-hp serves as the path and switches the option on as well.
         // checkCommandLine differs here, since it skips the values of options it knows.
         EXPECT_EQ(o.logicHashPath, "--keep-hp");
         EXPECT_TRUE(o.keepHp);
     }},
    {"unknown_arguments_ignored",
     {"--console", "--spawn", "x", "game.iso"},
     [](const MainOptions& o) {
         // None of these leaves a trace in the options or in the refused list. Naming an argument
         // nobody knows is the task of checkCommandLine.
         EXPECT_FALSE(o.isShotRun());
         EXPECT_TRUE(o.portSets.empty());
         EXPECT_TRUE(o.refused.empty());
     }},
};

// The generator takes the test names from the rows, so a failure shows up as, say, "aspect" and
// not as a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, OptionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Every value is read whole: a value that is no whole or finite number, lies out
// of its range, is a code of the wrong length or no file of the kind the option
// needs, and an option without all its values, are refused with a message naming
// the option, and the option keeps its start value. Negative or absurd numbers
// would make a run that never ends or a picture no texture can hold.
TEST(MainOptionsLimits, BadValuesAreRefusedByName) {
    // Each command line has exactly one thing wrong with it and so leads to exactly one message.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Where a range starts at -2147483648, small numbers are raised to a minimum and only large
    // ones are refused. 4294967296 is 2 to the power of 32 and would turn into 0 if it were cut to
    // 32 bits before the range check. Control characters come back as \x0a or \x1b, so a message
    // stays on one line and can't steer a terminal. Text that is no number, such as "nan", is told
    // apart from a number too large for a float, such as 1e39.
    const Case cases[] = {
        {{"--shot-window-ms", "w.png", "-1"}, "--shot-window-ms: -1 is out of range (0 to 3600000)"},
        {{"--shot-window-ms", "w.png", "99999999999"}, "--shot-window-ms: 99999999999 is out of range (0 to 3600000)"},
        {{"--simulate-unfocus", "0", "2147483647"},
         "--simulate-unfocus: 2147483647 is out of range (-2147483648 to 100000)"},
        {{"--simulate-minimize", "-5", "10"}, "--simulate-minimize: -5 is out of range (0 to 2147483647)"},
        {{"--aspect", "16385", "100"}, "--aspect: 16385 is out of range (-2147483648 to 16384)"},
        {{"--aspect", "100", "99999\n"}, "--aspect: 99999\\x0a is not a whole number"},
        {{"--aspect", "100", "4294967296"}, "--aspect: 4294967296 is out of range (-2147483648 to 16384)"},
        {{"--present-per-tick", "100000"}, "--present-per-tick: 100000 is out of range (-2147483648 to 1000)"},
        {{"--start-scene", "Title\n\x1b."}, "--start-scene: Title\\x0a\\x1b. is not a code of 8 characters"},
        {{"--start-scene", "Title"}, "--start-scene: Title is not a code of 8 characters"},
        {{"--give", "SD012"}, "--give: SD012 is not a code of 4 characters"},
        {{"--floor", "abc"}, "--floor: abc is not a whole number"},
        {{"--window-test", " 12"}, "--window-test:  12 is not a whole number"},
        {{"--window-test", "12xyz"}, "--window-test: 12xyz is not a whole number"},
        {{"--floor", "99999999999999999999"}, "--floor: 99999999999999999999 is out of range (0 to 2147483647)"},
        {{"--kill", "-1"}, "--kill: -1 is out of range (0 to 2147483647)"},
        {{"--save-at", "3", "5"}, "--save-at: 3 is out of range (0 to 2)"},
        {{"--save-hold", "60001"}, "--save-hold: 60001 is out of range (0 to 60000)"},
        {{"--hp-max", "0"}, "--hp-max: 0 is out of range (1 to 2147483647)"},
        {{"--menu-at", "12", "5"}, "--menu-at: 12 is out of range (-1 to 11)"},
        {{"--stick", "256", "0", "1", "2"}, "--stick: 256 is out of range (0 to 255)"},
        {{"--press", "-1", "5"}, "--press: -1 is not a whole number"},
        {{"--flag", "4000"}, "--flag: 4000 is out of range (0 to 3999)"},
        {{"--seed", "0x"}, "--seed: 0x is not a whole number"},
        {{"--shot-alpha", "x"}, "--shot-alpha: x is not a number"},
        {{"--shot-alpha", "1.5"}, "--shot-alpha: 1.5 is out of range (0 to 1)"},
        {{"--warp-to", "nan", "0", "0", "5"}, "--warp-to: nan is not a number"},
        {{"--warp-to", "0", "-inf", "0", "5"}, "--warp-to: -inf is not a number"},
        {{"--warp-to", "0", "0", "1e39", "5"}, "--warp-to: 1e39 is not a finite number"},
        {{"--spawn-at", "E01A", "nan", "0", "0", "5"}, "--spawn-at: nan is not a number"},
        {{"--spawn-at", "E0/1", "0", "0", "0", "5"}, "--spawn-at: E0/1 is not a character tag"},
        {{"--spawn-at", "E01AB", "0", "0", "0", "5"}, "--spawn-at: E01AB is not a character tag"},
        {{"--act-at", "E01A", "MV\x1b", "5"}, "--act-at: MV\\x1b is not a name"},
        {{"--input-device", "Gamepad", "5"}, "--input-device: Gamepad is not keyboard or gamepad"},
        {{"--input-device", "", "5"}, "--input-device: an empty value is not keyboard or gamepad"},
        {{"--input-device", "key\x1b", "5"}, "--input-device: key\\x1b is not keyboard or gamepad"},
        {{"--shot", "shot.txt", "5"}, "--shot: shot.txt is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {{"--shot-window", "trail.png.", "5"},
         "--shot-window: trail.png. is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {{"--shot-window-ms", "w", "5"},
         "--shot-window-ms: w is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {{"--shot-movie", "shot.png:x", "1"},
         "--shot-movie: shot.png:x has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {{"--logic-hash", "hash?.txt"},
         "--logic-hash: hash?.txt has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {{"--setup-data"}, "--setup-data needs IMAGE"},
        {{"--shot-also", "a<b.png", "1"},
         "--shot-also: a<b.png has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {{"--equip-at", "4z"}, "--equip-at: 4z is not a whole number"},
        {{"--click-at", "1e40", "0", "5"}, "--click-at: 1e40 is not a finite number"},
        {{"--mouse-at", "1e30", "10", "7"}, "--mouse-at: 1e30 is out of range (-16384 to 16384)"},
        {{"--click-at", "10", "1e30", "5"}, "--click-at: 1e30 is out of range (-16384 to 16384)"},
        {{"--click-at", "10", "-16385", "5"}, "--click-at: -16385 is out of range (-16384 to 16384)"},
        {{"--wheel-at", "1e30", "6"}, "--wheel-at: 1e30 is out of range (-100 to 100)"},
        {{"--wheel-at", "-101", "6"}, "--wheel-at: -101 is out of range (-100 to 100)"},
        {{"--shot", "aux.png", "30"},
         "--shot: aux.png is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
        {{"--shot", "", "5"}, "--shot: an empty value is not a file name"},
        {{"--logic-hash", "no/such/h.txt"}, "--logic-hash: no/such/h.txt is not in an existing folder"},
        {{"--restore-state", "no/such/s.txt"}, "--restore-state: no/such/s.txt does not exist"},
        {{"--flag"}, "--flag needs N"},
        {{"--shot", "a.png"}, "--shot needs FILE TICK"},
        {{"--warp-to", "1", "2", "3"}, "--warp-to needs X Y Z TICK"},
    };
    // An untouched MainOptions gives the values to compare with, so the checks stay right when a
    // default changes.
    const MainOptions defaults;
    for (const Case& c : cases) {
        const MainOptions o = parse(c.args);
        // Comparing the whole list also catches a second, unwanted message for the same mistake.
        EXPECT_EQ(o.refused, std::vector<std::string>{c.message}) << c.message;
        // An option is taken whole or not at all. In "--shot-window-ms w.png -1" the path is fine
        // and the time is not, and still no path may be stored, as that would make it a shot run.
        EXPECT_FALSE(o.isShotRun()) << c.message;
        EXPECT_EQ(o.focusSimulation.startTick, defaults.focusSimulation.startTick);
        EXPECT_EQ(o.shotWidth, defaults.shotWidth);
        EXPECT_EQ(o.presentPerTick, defaults.presentPerTick);
        EXPECT_EQ(o.warpTick, defaults.warpTick);
        EXPECT_EQ(o.startScene, defaults.startScene);
        // The same holds for lists: an entry must not be added when one of its later values turns
        // out bad. For "--act-at E01A" with a bad action name the tag alone would have passed.
        EXPECT_TRUE(o.gives.empty() && o.flagEdits.empty() && o.devActions.empty()) << c.message;
        EXPECT_TRUE(o.pointerEvents.empty() && o.inputDevices.empty()) << c.message;
    }
    // The counterpart of the table above: values right on the edge of their ranges, which must all
    // be taken. They go through in one command line, so a single refusal shows up in the first
    // check below.
    const MainOptions edges = parse({"--shot-window-ms",
                                     "w.png",
                                     "0",
                                     "--simulate-unfocus",
                                     "0",
                                     "100000",
                                     "--aspect",
                                     "16384",
                                     "-3",
                                     "--present-per-tick",
                                     "1000",
                                     "--flag",
                                     "3999",
                                     "--warp-to",
                                     "-3.4e38",
                                     "0",
                                     "1e-50",
                                     "0",
                                     "--mouse-at",
                                     "-16384",
                                     "16384",
                                     "1",
                                     "--wheel-at",
                                     "-100",
                                     "2"});
    // The text after << is evaluated only when the check fails, so front() isn't called on an
    // empty list. The checks on errors and refused further down lean on this too.
    EXPECT_TRUE(edges.refused.empty()) << edges.refused.front();
    EXPECT_EQ(edges.shotWindowMs, 0);
    EXPECT_EQ(edges.focusSimulation.frames, 100000);
    EXPECT_EQ(edges.shotWidth, 16384);
    // The height was given as -3: it lies inside the accepted range and is then raised to 16.
    EXPECT_EQ(edges.shotHeight, 16);
    EXPECT_EQ(edges.presentPerTick, 1000);
    EXPECT_EQ(edges.flagEdits, std::vector<FlagEdit>{3999});
    // Just inside what a float can hold, which ends near 3.4028e38; the table above has 1e39
    // refused for going past it.
    EXPECT_EQ(edges.warpX, -3.4e38f);
    // 1e-50 is too small for a float and becomes 0. A value that vanishes this way is accepted,
    // unlike one that is too large.
    EXPECT_EQ(edges.warpZ, 0.0f);
    ASSERT_EQ(edges.pointerEvents.size(), 2u);
    EXPECT_EQ(edges.pointerEvents[0].y, 16384.0f);
    EXPECT_EQ(edges.pointerEvents[1].x, -100.0f);
}

// Does for checkCommandLine what parse does for the parser, but adds no null pointer at the end,
// so the check has to go by the count it is given.
CommandLineCheck checked(std::vector<std::string> args) {
    args.insert(args.begin(), "zimbrel");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return checkCommandLine(static_cast<int>(args.size()), argv.data());
}

// The option stands in the text as a whole name, not as the start of a longer one.
bool namesOption(const std::string& text, const std::string& option) {
    // A hit inside a longer name doesn't end the search. Looking for "--shot" may first meet
    // "--shot-window", where the next character is a dash, and a later place can still match.
    for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        // An option at the very end of the text has no character after it; a line break stands in
        // for it, so it counts as whole.
        const char next = at + option.size() < text.size() ? text[at + option.size()] : '\n';
        if (next == ' ' || next == ',' || next == '\n') return true;
    }
    return false;
}

// Every option the program reads, with its values: the developer options, the
// setup's, the test tools', the boss tools', the autoplay bot's and the
// characters'. None of them is an error, and the help names each.
TEST(CommandLine, EveryOptionOfEveryReaderIsKnownAndInTheHelp) {
    // Each inner list is one full command line and has to be valid as a whole. That is why the
    // line with --autoplay also has a --shot, without which it would be an error. --warp-player-to
    // and --boss-log appear twice to show the former with and without its optional last value. A
    // new option belongs in one of these lines, with its values.
    const std::vector<std::vector<std::string>> lines = {
        {"disc.ISO", "--console", "--setup-data", "image.iso"},
        {"--toolchain-check"},
        {"--simulate-unfocus",
         "1",
         "2",
         "--simulate-minimize",
         "1",
         "2",
         "--window-test",
         "3",
         "--shot-alpha",
         "0.5",
         "--aspect",
         "16",
         "16",
         "--present-per-tick",
         "2",
         "--logic-hash",
         "h.txt",
         "--shot",
         "a.png",
         "5",
         "--shot-window-ms",
         "a.png",
         "10",
         "--shot-window",
         "a.png",
         "5",
         "--shot-also",
         "b.png",
         "4",
         "--arrow-cursor",
         "--free-camera"},
        {"--press-start-at",
         "1",
         "--stick",
         "1",
         "2",
         "3",
         "4",
         "--walk-to",
         "-1",
         "-2",
         "3",
         "4",
         "--walk-exit",
         "1",
         "2",
         "--mouse-look",
         "-1",
         "1",
         "3",
         "--mouse-look-span",
         "1",
         "1",
         "1",
         "2",
         "--input-device",
         "gamepad",
         "3",
         "--hold",
         "64",
         "1",
         "2",
         "--press",
         "0x800",
         "5",
         "--menu-at",
         "-1",
         "4",
         "--mouse-at",
         "1",
         "2",
         "3",
         "--click-at",
         "1",
         "2",
         "3",
         "--rclick-at",
         "4",
         "--wheel-at",
         "-1",
         "5"},
        {"--floor",
         "101",
         "--seed",
         "-5",
         "--flag",
         "1",
         "--clear-flag",
         "2",
         "--ctl-flag",
         "3",
         "--start-scene",
         "Title...",
         "--event",
         "4",
         "--run-end",
         "5",
         "--kill",
         "6",
         "--save-at",
         "1",
         "7",
         "--save-hold",
         "10",
         "--status",
         "1",
         "7",
         "--warp-to",
         "-1",
         "-2",
         "-3",
         "8",
         "--keep-hp",
         "--hp-max",
         "9",
         "--give",
         "SD01",
         "--give-identified",
         "--restore-state",
         "s.txt",
         "--port-set",
         "fps=60"},
        {"--talk",
         "C10A",
         "--talk-name",
         "T1",
         "--talk-batch",
         "b.txt",
         "--talk-trace",
         "--trace-pos",
         "10",
         "--trace-flag",
         "25",
         "--press-every",
         "64",
         "1",
         "2",
         "3",
         "--goto",
         "-1",
         "-2",
         "3",
         "--stick-more",
         "1",
         "2",
         "3",
         "4"},
        {"--warp-player-to",
         "E05A",
         "12",
         "--warp-offset",
         "-50",
         "--boss-log",
         "1",
         "--boss-kill-at",
         "2",
         "--boss-hp-at",
         "3",
         "40",
         "--player-keep-hp",
         "--fire-j030-at",
         "4",
         "--boss-flag",
         "0x3bc",
         "--warp-player-to",
         "E05A",
         "--boss-log",
         "2"},
        {"--shot", "a.png", "5", "--autoplay", "1", "--autoplay-save-every", "2", "--autoplay-shots", "dir",
         "--autoplay-max-stall", "3", "--autoplay-phase", "1", "--autoplay-keep-hp-now", "--autoplay-story"},
        {"--spawn-at", "E01A", "-1", "-2", "-3", "4", "--act-at", "E01A", "MV01", "5", "--equip-at", "6", "--trail-log",
         "7"},
    };
    const std::string help = helpText();
    for (const std::vector<std::string>& line : lines) {
        // Only the form of the line is checked here; nothing is parsed into options, so a name
        // like s.txt needs no file behind it.
        const CommandLineCheck check = checked(line);
        EXPECT_TRUE(check.errors.empty()) << line.front() << ": " << check.errors.front();
        EXPECT_FALSE(check.help);
        for (const std::string& arg : line) {
            // Passes over values and file names. Negative numbers such as -1 have a single dash
            // and drop out here as well.
            if (!arg.starts_with("--")) continue;
            EXPECT_TRUE(namesOption(help, arg)) << arg;
        }
    }
}

TEST(CommandLine, UnknownOptionsAndStrayArgumentsAreErrors) {
    struct Case {
        std::vector<std::string> args;
        // The complete list in the order of the command line; an empty one means that the line is
        // accepted.
        std::vector<std::string> errors;
    };
    // A suggestion is made for names up to two letters off: --fluur has two wrong letters and
    // --floooor two too many, while --bogus is near nothing and gets none. The 101 after a
    // misspelt option isn't reported as a second error. After a bare "--" even --floor counts as a
    // stray argument. The optional value of --warp-player-to can't be negative, so -5 there is
    // taken for an option. A lone file name is fine, but the same name after --keep-hp is not.
    const Case cases[] = {
        {{"--flooor", "101"}, {"--flooor is not an option (did you mean --floor?)"}},
        {{"--shoot", "s.png", "30"}, {"--shoot is not an option (did you mean --shot?)"}},
        {{"--fluur", "101"}, {"--fluur is not an option (did you mean --floor?)"}},
        {{"--floooor", "101"}, {"--floooor is not an option (did you mean --floor?)"}},
        {{"--shot", "s.png", "30", "--bogus"}, {"--bogus is not an option"}},
        {{"-x", "--floor", "1", "--qq"}, {"-x is not an option", "--qq is not an option"}},
        {{"--floor", "101", "102"}, {"unexpected argument 102"}},
        {{"--keep-hp", "disc.iso"}, {"unexpected argument disc.iso"}},
        {{"--floor", "1", "--", "--floor"}, {"unexpected argument --floor"}},
        {{"--autoplay", "5"}, {"--autoplay plays only in a shot run (--shot FILE TICK)"}},
        {{"--shot-also", "a.png", "3", "--autoplay", "5"}, {"--autoplay plays only in a shot run (--shot FILE TICK)"}},
        {{"--flo\x1b[2J"}, {"--flo\\x1b[2J is not an option"}},
        // A file dropped on the program: no option, nothing to answer.
        {{"game.bin"}, {}},
        {{"disc.iso"}, {}},
        // Values are skipped, negative ones and those that spell an option too.
        {{"--warp-to", "-1", "-2", "-3", "4", "--talk-name", "--floor"}, {}},
        {{"--warp-player-to", "E05A", "-5"}, {"-5 is not an option"}},
        {{"--shot-window-ms", "w.png", "100", "--autoplay", "1"}, {}},
        // Missing values are for the option's reader to name.
        {{"--floor"}, {}},
        {{"--setup-data"}, {}},
    };
    for (const Case& c : cases) {
        const CommandLineCheck check = checked(c.args);
        EXPECT_EQ(check.errors, c.errors) << c.args.front();
        // A mistake on the line doesn't by itself ask for the help; that takes --help or -h.
        EXPECT_FALSE(check.help);
    }
}

TEST(CommandLine, HelpIsAskedAnywhereAndListsTheGroups) {
    EXPECT_TRUE(checked({"--help"}).help);
    EXPECT_TRUE(checked({"-h"}).help);
    // The request is seen behind another option and its value, and an unknown name on the same
    // line doesn't cancel it.
    EXPECT_TRUE(checked({"--floor", "1", "--help", "--bogus"}).help);
    EXPECT_FALSE(checked({"--talk-name", "--help"}).help) << "a value, not an option";
    const std::string help = helpText();
    // Searching backwards from position 0 can only match at the start, so this says that the help
    // begins with the usage text.
    EXPECT_EQ(help.rfind(usageText(), 0), 0u);
    // Some entries are only part of a heading, so the rest of its wording can change without
    // breaking the test.
    for (const char* group : {"Setup:", "Screenshot runs", "Scripted input",
                              "Game state:", "Traces:", "Talks:", "Characters:", "Boss fights:", "autoplay bot"})
        EXPECT_NE(help.find(group), std::string::npos) << group;
    // Square brackets mark a value that may be left out, in line with the two uses of this option
    // in the test above.
    EXPECT_NE(help.find("--warp-player-to TAG [T]"), std::string::npos);
    EXPECT_EQ(help.find("-h,"), std::string::npos);
    std::size_t start = 0;
    // Measures each line that ends in a line break. The step sets start just past the break found
    // last, so end - start is the length without the break itself.
    for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start = end + 1))
        EXPECT_LE(end - start, 110u) << help.substr(start, end - start);
}

// Files to read must be regular files that exist; files to write must not be
// anything else, and their folder must exist.
TEST(MainOptionsLimits, FilesAreOfTheKindTheOptionNeeds) {
    test::TempDir dir;
    // The state file has to exist before parsing, as --restore-state reads it. The hash file is an
    // output: h.txt doesn't exist yet and is accepted because its folder does.
    test::writeFile(dir / "s.txt", "hp full\n");
    const std::string folder = dir.path().string();
    MainOptions o = parse({"--restore-state", folder + "/s.txt", "--logic-hash", folder + "/h.txt"});
    EXPECT_TRUE(o.refused.empty());
    EXPECT_EQ(o.restoreStatePath, std::optional<std::filesystem::path>(folder + "/s.txt"));
    EXPECT_EQ(o.logicHashPath, folder + "/h.txt");
    // Names are UTF-8 as every argument is, on Windows too.
    const std::filesystem::path state = dir.path() / pathFromUtf8("st\xC3\xA4te \xE6\x97\xA5\xE6\x9C\xAC.txt");
    // A hex escape runs on for as long as hex digits follow. It ends correctly here because s, the
    // space and the dot are none; a letter from a to f in that place would be swallowed.
    const std::filesystem::path hash = dir.path() / pathFromUtf8("h\xC3\xA4sh \xE6\x97\xA5\xE6\x9C\xAC.txt");
    test::writeFile(state, "hp full\n");
    // The paths are turned back into UTF-8 text for the command line, and the results must equal
    // the original paths, so the names survive the way there and back.
    o = parse({"--restore-state", utf8Text(state), "--logic-hash", utf8Text(hash)});
    EXPECT_TRUE(o.refused.empty()) << o.refused.front();
    EXPECT_EQ(o.restoreStatePath, std::optional<std::filesystem::path>(state));
    EXPECT_EQ(o.logicHashPath, hash);
    // A device as the shot: POSIX's /dev/full. Windows keeps its devices out of the file
    // system, so there the name is refused for not being a picture's.
    o = parse({"--restore-state", folder, "--logic-hash", folder, "--shot", "/dev/full", "1"});
    // The folder exists but is no file, so both the option that reads and the one that writes
    // refuse it. Three bad options on one line give three messages, expected in the order the
    // options were given.
    std::vector<std::string> refused{"--restore-state: " + folder + " is not a regular file",
                                     "--logic-hash: " + folder + " is not a regular file"};
    refused.push_back(test::kOnWindows
                          ? "--shot: /dev/full is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"
                          : "--shot: /dev/full is not a regular file");
    EXPECT_EQ(o.refused, refused);
    // A refused file leaves its option unset, so later code can't pick up a path that was turned
    // down.
    EXPECT_FALSE(o.restoreStatePath.has_value());
    EXPECT_TRUE(o.logicHashPath.empty());
}

// Gives every list more entries than it holds. The first ones are kept and the rest are dropped.
TEST(MainOptionsLimits, ListsStopAtTheirLimitsInOrder) {
    std::vector<std::string> args;
    // The counter doubles as the tick, so the last entry kept shows where the list stopped: 70
    // presses go in and the one with tick 63 is the last.
    for (int i = 0; i < 70; ++i) args.insert(args.end(), {"--press", "1", std::to_string(i)});
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--walk-to", "0", "0", std::to_string(i), "1"});
    // These start at 100 so that they can be told from the walks to a point, which share their
    // list and start at 0 to 19.
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--walk-exit", std::to_string(100 + i), "1"});
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--hold", "1", "0", "1"});
    for (int i = 0; i < 600; ++i) args.insert(args.end(), {"--rclick-at", std::to_string(i)});
    // Each picture gets a file name of its own, so the entries can't be taken for one output given
    // again.
    for (int i = 0; i < 260; ++i)
        args.insert(args.end(), {"--shot-also", std::to_string(i) + ".png", std::to_string(i)});
    MainOptions o = parse(args);
    // Going past a limit isn't reported as a refusal, so a long script loses its tail without a
    // message.
    EXPECT_TRUE(o.refused.empty());
    ASSERT_EQ(o.shotAlso.size(), 256u);
    EXPECT_EQ(o.shotAlso.back().tick, 255);
    ASSERT_EQ(o.presses.size(), 64u);
    EXPECT_EQ(o.presses.back().tick, 63);
    ASSERT_EQ(o.walks.size(), 32u);
    EXPECT_EQ(o.walks[19].from, 19);
    // The 20 walks to a point fill places 0 to 19, which leaves 12 of the 32 for exits. Place 31
    // is therefore the twelfth exit, and 100 + 11 gives 111.
    EXPECT_EQ(o.walks[31].from, 111);
    EXPECT_TRUE(o.walks[31].toExit);
    EXPECT_EQ(o.holds.size(), 16u);
    EXPECT_EQ(o.pointerEvents.size(), 512u);
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

TEST(MainOptionsDevActions, OrdersInCommandLineOrder) {
    // This is one running command line whose options break across the source lines. Spawns and
    // other orders are mixed on purpose, to show that each kind is gathered on its own.
    const MainOptions o = parse({"--spawn-at", "e01", "1.5",         "0",    "-2",          "7", "--act-at", "E01A",
                                 "MV01_01A",   "3",   "--spawn-at",  "C00A", "1",           "2", "3",        "4",
                                 "--equip-at", "9",   "--trail-log", "2",    "--trail-log", "3"});
    ASSERT_EQ(o.devActions.spawns.size(), 2u);
    // The tag is kept as it was typed: lower case stays, and three characters are enough.
    EXPECT_EQ(o.devActions.spawns[0].tag, "e01");
    EXPECT_FLOAT_EQ(o.devActions.spawns[0].x, 1.5f);
    EXPECT_FLOAT_EQ(o.devActions.spawns[0].z, -2.0f);
    EXPECT_EQ(o.devActions.spawns[0].tick, 7);
    EXPECT_EQ(o.devActions.spawns[1].tag, "C00A");
    // Spawns and acts go into separate lists, so only the order within one kind is kept. What
    // happens first in a run has to come from the ticks.
    ASSERT_EQ(o.devActions.acts.size(), 1u);
    EXPECT_EQ(o.devActions.acts[0].action, "MV01_01A");
    EXPECT_EQ(o.devActions.acts[0].tick, 3);
    EXPECT_EQ(o.devActions.equipTick, 9);
    // A single value and not a list, so the second --trail-log replaces the first and the period
    // is 3.
    EXPECT_EQ(o.devActions.trailLogPeriod, 3);
    EXPECT_TRUE(o.refused.empty());
}

}  // namespace
}  // namespace zimbrel
