#include "host/main_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zimbrel {
namespace {

MainOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zimbrel");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return parseMainOptions(static_cast<int>(args.size()), argv.data());
}

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const MainOptions&)> check;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionTable : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionTable, ArgvToOptions) { GetParam().check(parse(GetParam().args)); }

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// One row per option of the table, plus the bad-input rows.
const OptionCase kCases[] = {
    {"no_arguments", {}, [](const MainOptions& o) {
         EXPECT_FALSE(o.isShotRun());
         EXPECT_EQ(o.shotWidth, 1440);
         EXPECT_EQ(o.shotHeight, 1080);
         EXPECT_EQ(o.shotAlpha, 1.0f);
         EXPECT_EQ(o.shotWindowMs, -1);
         EXPECT_EQ(o.windowTestTick, -1);
         EXPECT_EQ(o.seed, -1);
         EXPECT_EQ(o.startFloor, -1);
         EXPECT_EQ(o.focusSimulation.startTick, -1);
         EXPECT_TRUE(o.startScene.empty());
         EXPECT_FALSE(o.restoreStatePath.has_value());
     }},
    {"simulate_unfocus", {"--simulate-unfocus", "100", "0"}, [](const MainOptions& o) {
         EXPECT_EQ(o.focusSimulation.startTick, 100);
         EXPECT_EQ(o.focusSimulation.frames, 1);
         EXPECT_FALSE(o.focusSimulation.minimise);
         EXPECT_TRUE(o.focusSimulation.active());
     }},
    {"simulate_minimize", {"--simulate-minimize", "5", "12"}, [](const MainOptions& o) {
         EXPECT_EQ(o.focusSimulation.startTick, 5);
         EXPECT_EQ(o.focusSimulation.frames, 12);
         EXPECT_TRUE(o.focusSimulation.minimise);
     }},
    {"window_test", {"--window-test", "30"}, [](const MainOptions& o) { EXPECT_EQ(o.windowTestTick, 30); }},
    {"shot_alpha", {"--shot-alpha", "0.25"}, [](const MainOptions& o) { EXPECT_EQ(o.shotAlpha, 0.25f); }},
    {"aspect_raised_to_16", {"--aspect", "8", "8"}, [](const MainOptions& o) {
         EXPECT_EQ(o.shotWidth, 16);
         EXPECT_EQ(o.shotHeight, 16);
     }},
    {"aspect", {"--aspect", "720", "540"}, [](const MainOptions& o) {
         EXPECT_EQ(o.shotWidth, 720);
         EXPECT_EQ(o.shotHeight, 540);
     }},
    {"port_set_repeatable", {"--port-set", "fps=60", "--port-set", "bogus"}, [](const MainOptions& o) {
         EXPECT_EQ(o.portSets, (std::vector<std::string>{"fps=60", "bogus"}));
     }},
    {"present_per_tick", {"--present-per-tick", "4"}, [](const MainOptions& o) { EXPECT_EQ(o.presentPerTick, 4); }},
    {"logic_hash", {"--logic-hash", "h.txt"}, [](const MainOptions& o) { EXPECT_EQ(o.logicHashPath, "h.txt"); }},
    {"shot", {"--shot", "a.png", "40"}, [](const MainOptions& o) {
         EXPECT_TRUE(o.isShotRun());
         EXPECT_EQ(o.shotPath, "a.png");
         EXPECT_EQ(o.shotTick, 40);
         EXPECT_FALSE(o.shotWindow);
     }},
    {"second_shot_wins", {"--shot", "a.png", "40", "--shot", "b.png", "7"}, [](const MainOptions& o) {
         EXPECT_EQ(o.shotPath, "b.png");
         EXPECT_EQ(o.shotTick, 7);
     }},
    {"shot_window_ms", {"--shot-window-ms", "w.png", "1500"}, [](const MainOptions& o) {
         EXPECT_EQ(o.shotPath, "w.png");
         EXPECT_EQ(o.shotWindowMs, 1500);
         EXPECT_EQ(o.shotTick, kIntMax);
         EXPECT_TRUE(o.shotWindow);
     }},
    {"shot_window", {"--shot-window", "w.png", "9"}, [](const MainOptions& o) {
         EXPECT_EQ(o.shotPath, "w.png");
         EXPECT_EQ(o.shotTick, 9);
         EXPECT_TRUE(o.shotWindow);
         EXPECT_EQ(o.shotWindowMs, -1);
     }},
    {"press_start_at", {"--press-start-at", "12"}, [](const MainOptions& o) { EXPECT_EQ(o.pressStartTick, 12); }},
    {"stick", {"--stick", "255", "-3", "10", "20"}, [](const MainOptions& o) {
         ASSERT_EQ(o.sticks.size(), 1u);
         EXPECT_EQ(o.sticks[0].x, 255);
         EXPECT_EQ(o.sticks[0].y, -3);
         EXPECT_EQ(o.sticks[0].from, 10);
         EXPECT_EQ(o.sticks[0].to, 20);
     }},
    {"walk_to_and_exit_share_a_list", {"--walk-to", "1.5", "-2", "3", "4", "--walk-exit", "5", "6"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.walks.size(), 2u);
         EXPECT_EQ(o.walks[0].x, 1.5f);
         EXPECT_EQ(o.walks[0].z, -2.0f);
         EXPECT_FALSE(o.walks[0].toExit);
         EXPECT_EQ(o.walks[1].from, 5);
         EXPECT_EQ(o.walks[1].to, 6);
         EXPECT_EQ(o.walks[1].x, 0.0f);
         EXPECT_TRUE(o.walks[1].toExit);
     }},
    {"shot_also", {"--shot-also", "x.png", "3", "--shot-also", "y.png", "4"}, [](const MainOptions& o) {
         ASSERT_EQ(o.shotAlso.size(), 2u);
         EXPECT_EQ(o.shotAlso[1].path, "y.png");
         EXPECT_EQ(o.shotAlso[1].tick, 4);
     }},
    {"mouse_look_one_tick", {"--mouse-look", "2.5", "-1", "30"}, [](const MainOptions& o) {
         ASSERT_EQ(o.mouseLooks.size(), 1u);
         EXPECT_EQ(o.mouseLooks[0].dx, 2.5f);
         EXPECT_EQ(o.mouseLooks[0].dy, -1.0f);
         EXPECT_EQ(o.mouseLooks[0].from, 30);
         EXPECT_EQ(o.mouseLooks[0].to, 31);
     }},
    {"mouse_look_at_last_tick_does_not_overflow", {"--mouse-look", "1", "1", "2147483647"},
     [](const MainOptions& o) { EXPECT_EQ(o.mouseLooks[0].to, kIntMax); }},
    {"mouse_look_span", {"--mouse-look-span", "1", "2", "3", "9"}, [](const MainOptions& o) {
         ASSERT_EQ(o.mouseLooks.size(), 1u);
         EXPECT_EQ(o.mouseLooks[0].from, 3);
         EXPECT_EQ(o.mouseLooks[0].to, 9);
     }},
    {"arrow_cursor", {"--arrow-cursor"}, [](const MainOptions& o) { EXPECT_TRUE(o.arrowCursor); }},
    {"input_device", {"--input-device", "gamepad", "3", "--input-device", "Gamepad", "4"}, [](const MainOptions& o) {
         ASSERT_EQ(o.inputDevices.size(), 2u);
         EXPECT_TRUE(o.inputDevices[0].gamepad);
         EXPECT_EQ(o.inputDevices[0].tick, 3);
         EXPECT_FALSE(o.inputDevices[1].gamepad);
     }},
    {"hold_cross", {"--hold", "64", "10", "20"}, [](const MainOptions& o) {
         ASSERT_EQ(o.holds.size(), 1u);
         EXPECT_EQ(o.holds[0].buttons, 0x40u);
         EXPECT_EQ(o.holds[0].from, 10);
         EXPECT_EQ(o.holds[0].to, 20);
     }},
    {"press_octal_and_hex", {"--press", "010", "5", "--press", "0x800", "5"}, [](const MainOptions& o) {
         ASSERT_EQ(o.presses.size(), 2u);
         EXPECT_EQ(o.presses[0].buttons, 8u);
         EXPECT_EQ(o.presses[0].tick, 5);
         EXPECT_EQ(o.presses[1].buttons, 0x800u);
     }},
    {"floor", {"--floor", "12"}, [](const MainOptions& o) { EXPECT_EQ(o.startFloor, 12); }},
    {"seed_hex", {"--seed", "0x12345678"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, 0x12345678); }},
    {"seed_negative", {"--seed", "-5"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, -5); }},
    {"seed_above_32_bits", {"--seed", "0x1ffffffff"}, [](const MainOptions& o) { EXPECT_EQ(o.seed, 0x1ffffffffll); }},
    {"flags_in_order", {"--flag", "5", "--clear-flag", "5", "--flag", "0x10"}, [](const MainOptions& o) {
         EXPECT_EQ(o.flagEdits, (std::vector<FlagEdit>{5u, 0x80000005u, 16u}));
     }},
    {"ctl_flag_ored", {"--ctl-flag", "0x20", "--ctl-flag", "3"}, [](const MainOptions& o) {
         EXPECT_EQ(o.ctlFlagBits, 0x23u);
     }},
    {"start_scene", {"--start-scene", "Title..."}, [](const MainOptions& o) { EXPECT_EQ(o.startScene, "Title..."); }},
    {"start_scene_wrong_length", {"--start-scene", "Title", "--start-scene", "Title...."}, [](const MainOptions& o) {
         EXPECT_TRUE(o.startScene.empty());
     }},
    {"event", {"--event", "42"}, [](const MainOptions& o) { EXPECT_EQ(o.eventNumber, 42); }},
    {"run_end", {"--run-end", "90"}, [](const MainOptions& o) { EXPECT_EQ(o.runEndTick, 90); }},
    {"kill", {"--kill", "91"}, [](const MainOptions& o) { EXPECT_EQ(o.killTick, 91); }},
    {"status", {"--status", "0x40", "7"}, [](const MainOptions& o) {
         EXPECT_EQ(o.statusMask, 0x40u);
         EXPECT_EQ(o.statusTick, 7);
     }},
    {"warp_to", {"--warp-to", "100.5", "0", "-300", "8"}, [](const MainOptions& o) {
         EXPECT_EQ(o.warpX, 100.5f);
         EXPECT_EQ(o.warpY, 0.0f);
         EXPECT_EQ(o.warpZ, -300.0f);
         EXPECT_EQ(o.warpTick, 8);
     }},
    {"keep_hp", {"--keep-hp"}, [](const MainOptions& o) { EXPECT_TRUE(o.keepHp); }},
    {"hp_max", {"--hp-max", "999"}, [](const MainOptions& o) { EXPECT_EQ(o.hpMax, 999); }},
    {"give_four_characters_only", {"--give", "SD01", "--give", "SD012", "--give", "WM2"}, [](const MainOptions& o) {
         EXPECT_EQ(o.gives, (std::vector<uint32_t>{0x31304453u}));
     }},
    {"give_identified", {"--give-identified"}, [](const MainOptions& o) { EXPECT_TRUE(o.giveIdentified); }},
    {"restore_state", {"--restore-state", "s.txt"}, [](const MainOptions& o) {
         EXPECT_EQ(o.restoreStatePath, std::optional<std::string>("s.txt"));
     }},
    {"menu_at", {"--menu-at", "9", "15"}, [](const MainOptions& o) {
         EXPECT_EQ(o.menuAtPage, 9);
         EXPECT_EQ(o.menuAtTick, 15);
     }},
    {"pointer_events", {"--mouse-at", "10", "20", "1", "--click-at", "30.5", "40", "2", "--rclick-at", "3",
                        "--wheel-at", "-2", "4"},
     [](const MainOptions& o) {
         ASSERT_EQ(o.pointerEvents.size(), 4u);
         EXPECT_EQ(o.pointerEvents[0].kind, PointerEventKind::Move);
         EXPECT_EQ(o.pointerEvents[1].kind, PointerEventKind::LeftClick);
         EXPECT_EQ(o.pointerEvents[1].x, 30.5f);
         EXPECT_EQ(o.pointerEvents[2].kind, PointerEventKind::RightClick);
         EXPECT_EQ(o.pointerEvents[2].x, 0.0f);
         EXPECT_EQ(o.pointerEvents[2].tick, 3);
         EXPECT_EQ(o.pointerEvents[3].kind, PointerEventKind::Wheel);
         EXPECT_EQ(o.pointerEvents[3].x, -2.0f);
         EXPECT_EQ(o.pointerEvents[3].tick, 4);
     }},
    {"free_camera_in_shot_run", {"--free-camera", "--shot", "a.png", "1"}, [](const MainOptions& o) {
         EXPECT_TRUE(o.freeCamera);
     }},
    {"free_camera_ignored_outside_shot_run", {"--free-camera"}, [](const MainOptions& o) {
         EXPECT_FALSE(o.freeCamera);
     }},
    {"toolchain_check_not_an_option", {"--floor", "3", "--toolchain-check"}, [](const MainOptions& o) {
         EXPECT_EQ(o.startFloor, 3);
     }},
    // Bad input: an option without its values, non-numbers, wrong lengths.
    {"flag_as_last_argument", {"--flag"}, [](const MainOptions& o) { EXPECT_TRUE(o.flagEdits.empty()); }},
    {"shot_missing_tick", {"--shot", "a.png"}, [](const MainOptions& o) { EXPECT_FALSE(o.isShotRun()); }},
    {"warp_missing_one_value", {"--warp-to", "1", "2", "3"}, [](const MainOptions& o) {
         EXPECT_EQ(o.warpTick, -1);
         EXPECT_EQ(o.warpX, 0.0f);
     }},
    {"non_numbers_read_as_far_as_they_go", {"--floor", "abc", "--window-test", " 12xyz", "--shot-alpha", "x"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.startFloor, 0);
         EXPECT_EQ(o.windowTestTick, 12);
         EXPECT_EQ(o.shotAlpha, 0.0f);
     }},
    {"huge_numbers_saturate", {"--floor", "99999999999999999999", "--kill", "-99999999999"},
     [](const MainOptions& o) {
         EXPECT_EQ(o.startFloor, kIntMax);
         EXPECT_EQ(o.killTick, std::numeric_limits<int32_t>::min());
     }},
    {"value_spelling_an_option_is_read_as_one", {"--logic-hash", "--keep-hp"}, [](const MainOptions& o) {
         EXPECT_EQ(o.logicHashPath, "--keep-hp");
         EXPECT_TRUE(o.keepHp);
     }},
    {"unknown_arguments_ignored", {"--console", "--spawn-at", "x", "game.iso"}, [](const MainOptions& o) {
         EXPECT_FALSE(o.isShotRun());
         EXPECT_TRUE(o.portSets.empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, OptionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Negative or absurd numbers would make a run that never ends or a picture no
// texture can hold: they are refused with a message naming the option, and the
// option keeps its start value.
TEST(MainOptionsLimits, OutOfRangeValuesAreRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--shot-window-ms", "w.png", "-1"}, "--shot-window-ms: -1 is out of range (0 to 3600000)"},
        {{"--shot-window-ms", "w.png", "99999999999"}, "--shot-window-ms: 99999999999 is out of range (0 to 3600000)"},
        {{"--simulate-unfocus", "0", "2147483647"},
         "--simulate-unfocus: 2147483647 is out of range (-2147483648 to 100000)"},
        {{"--simulate-minimize", "-5", "10"}, "--simulate-minimize: -5 is out of range (0 to 2147483647)"},
        {{"--aspect", "16385", "100"}, "--aspect: 16385 is out of range (-2147483648 to 16384)"},
        {{"--aspect", "100", "99999\n"}, "--aspect: 99999\\x0a is out of range (-2147483648 to 16384)"},
        {{"--aspect", "100", "4294967296"}, "--aspect: 4294967296 is out of range (-2147483648 to 16384)"},
        {{"--present-per-tick", "100000"}, "--present-per-tick: 100000 is out of range (-2147483648 to 1000)"},
        {{"--start-scene", "Title\n\x1b."}, "--start-scene: Title\\x0a\\x1b. is not a scene id"},
    };
    const MainOptions defaults;
    for (const Case& c : cases) {
        const MainOptions o = parse(c.args);
        EXPECT_EQ(o.refused, std::vector<std::string>{c.message}) << c.message;
        EXPECT_FALSE(o.isShotRun()) << c.message;
        EXPECT_EQ(o.focusSimulation.startTick, defaults.focusSimulation.startTick);
        EXPECT_EQ(o.shotWidth, defaults.shotWidth);
        EXPECT_EQ(o.presentPerTick, defaults.presentPerTick);
    }
    const MainOptions edges = parse({"--shot-window-ms", "w.png", "0", "--simulate-unfocus", "0", "100000", "--aspect",
                                     "16384", "-3", "--present-per-tick", "1000"});
    EXPECT_TRUE(edges.refused.empty());
    EXPECT_EQ(edges.shotWindowMs, 0);
    EXPECT_EQ(edges.focusSimulation.frames, 100000);
    EXPECT_EQ(edges.shotWidth, 16384);
    EXPECT_EQ(edges.shotHeight, 16);
    EXPECT_EQ(edges.presentPerTick, 1000);
}

TEST(MainOptionsLimits, ListsStopAtTheirLimitsInOrder) {
    std::vector<std::string> args;
    for (int i = 0; i < 70; ++i) args.insert(args.end(), {"--press", "1", std::to_string(i)});
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--walk-to", "0", "0", std::to_string(i), "1"});
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--walk-exit", std::to_string(100 + i), "1"});
    for (int i = 0; i < 20; ++i) args.insert(args.end(), {"--hold", "1", "0", "1"});
    for (int i = 0; i < 600; ++i) args.insert(args.end(), {"--rclick-at", std::to_string(i)});
    MainOptions o = parse(args);
    ASSERT_EQ(o.presses.size(), 64u);
    EXPECT_EQ(o.presses.back().tick, 63);
    ASSERT_EQ(o.walks.size(), 32u);
    EXPECT_EQ(o.walks[19].from, 19);
    EXPECT_EQ(o.walks[31].from, 111);
    EXPECT_TRUE(o.walks[31].toExit);
    EXPECT_EQ(o.holds.size(), 16u);
    EXPECT_EQ(o.pointerEvents.size(), 512u);
}

}  // namespace
}  // namespace zimbrel

namespace zimbrel {
namespace {

TEST(MainOptionsDevActions, OrdersInCommandLineOrderAndBadValuesIgnoredWithAMessage) {
    const MainOptions o = parse(
        {"--spawn-at", "e01",        "1.5",        "0", "-2",          "7", "--act-at",    "E01A",     "MV01_01A",
         "3",          "--spawn-at", "C12A",       "x", "0",           "0", "4",           "--act-at", "E0/1",
         "WAIT",       "5",          "--equip-at", "9", "--trail-log", "2", "--trail-log", "3",        "--equip-at",
         "4z",         "--spawn-at", "C00A",       "1", "2",           "3"});
    ASSERT_EQ(o.devActions.spawns.size(), 1u);
    EXPECT_EQ(o.devActions.spawns[0].tag, "e01");
    EXPECT_FLOAT_EQ(o.devActions.spawns[0].x, 1.5f);
    EXPECT_FLOAT_EQ(o.devActions.spawns[0].z, -2.0f);
    EXPECT_EQ(o.devActions.spawns[0].tick, 7);
    ASSERT_EQ(o.devActions.acts.size(), 1u);
    EXPECT_EQ(o.devActions.acts[0].action, "MV01_01A");
    EXPECT_EQ(o.devActions.acts[0].tick, 3);
    EXPECT_EQ(o.devActions.equipTick, 9);
    EXPECT_EQ(o.devActions.trailLogPeriod, 3);
    EXPECT_TRUE(o.refused.empty());
    EXPECT_EQ(o.ignored, (std::vector<std::string>{"--spawn-at: x is not a number, option ignored",
                                                   "--act-at: E0/1 is not a tag, option ignored",
                                                   "--equip-at: 4z is not a number, option ignored"}));
}

}  // namespace
}  // namespace zimbrel
