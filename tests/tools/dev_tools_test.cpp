#include "tools/dev_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "host/scripted_input.h"
#include "path_text.h"
#include "test_process.h"
#include "test_support.h"
#include "tools/dev_tools_state.h"
#include "tools/tool_pad.h"
#include "tools_test_support.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::fourCc;

std::vector<std::string> refusals;

const tools::DevToolsState& parsedState(std::vector<std::string> args) {
    tools::devToolsReset();
    args.insert(args.begin(), "zimbrel");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    refusals = tools::devToolsParseArgs(static_cast<int>(argv.size()), argv.data());
    return tools::devToolsState();
}

TEST(DevToolsOptions, ReadEachOptionWithItsValues) {
    using S = const tools::DevToolsState&;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        void (*check)(S);
    };
    // clang-format off
    const Case cases[] = {
        {"a four-character talk code", {"--talk", "C10A", "--talk-name", "T0101"},
         [](S s) { EXPECT_EQ(s.talkCode, "C10A"); EXPECT_EQ(s.talkName, "T0101"); }},
        {"an option in the last position is seen", {"--trace-pos", "30", "--talk-trace"},
         [](S s) { EXPECT_TRUE(s.talkTrace); EXPECT_EQ(s.traceInterval, 30); }},
        {"talk trace before another argument", {"--talk-trace", "--shot"},
         [](S s) { EXPECT_TRUE(s.talkTrace); EXPECT_TRUE(s.shotOption); }},
        {"trace flags in any base", {"--trace-flag", "0x3bc", "--trace-flag", "017", "--trace-flag", "25", "x"},
         [](S s) { EXPECT_EQ(s.traceFlags, (std::vector<uint32_t>{956, 15, 25})); }},
        {"press-every with all four values", {"--press-every", "0x40", "100", "200", "0", "x"},
         [](S s) {
             ASSERT_EQ(s.presses.size(), 1u);
             EXPECT_EQ(s.presses[0].mask, 0x40u);
             EXPECT_EQ(s.presses[0].end, 200);
             EXPECT_EQ(s.presses[0].period, 1);  // at least 1
         }},
        {"press-every with its four values last", {"--press-every", "64", "100", "200", "10"},
         [](S s) {
             ASSERT_EQ(s.presses.size(), 1u);
             EXPECT_EQ(s.presses[0].period, 10);
         }},
        {"goto and stick", {"--goto", "-150.5", "300", "40", "--stick-more", "0", "255", "5", "9", "x"},
         [](S s) {
             ASSERT_EQ(s.gotos.size(), 1u);
             EXPECT_FLOAT_EQ(s.gotos[0].x, -150.5f);
             EXPECT_EQ(s.gotos[0].startTick, 40);
             EXPECT_EQ(s.gotos[0].startedTick, -1);
             ASSERT_EQ(s.sticks.size(), 1u);
             EXPECT_EQ(s.sticks[0].y, 255);
             EXPECT_EQ(s.sticks[0].end, 9);
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parsedState(c.args));
        EXPECT_TRUE(refusals.empty()) << refusals.front();
    }
    tools::devToolsReset();
}

// Values are read whole, and an option without all its values is refused: the
// host stops with a usage error instead of running without the order.
TEST(DevToolsOptions, BadValuesAndMissingValuesAreRefusedByName) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const std::string folder = (dir / "folder").string();
    const std::string pipe = (dir / "pipe").string();
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    ASSERT_TRUE(test::makeFifo(pipe));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--talk", "C10", "x"}, "--talk: C10 is not a code of 4 characters"},
        {{"--talk", "C10AB", "x"}, "--talk: C10AB is not a code of 4 characters"},
        {{"--talk-name", "T\n01", "x"}, "--talk-name: T\\x0a01 is not a name"},
        {{"--trace-pos", "-30", "x"}, "--trace-pos: -30 is out of range (0 to 2147483647)"},
        {{"--trace-flag", "0x", "x"}, "--trace-flag: 0x is not a whole number"},
        {{"--press-every", "64", "100", "200"}, "--press-every needs MASK FIRST END PERIOD"},
        {{"--goto", "nan", "300", "40"}, "--goto: nan is not a number"},
        {{"--goto", "1", "2"}, "--goto needs X Z TICK"},
        {{"--stick-more", "0", "256", "5", "9", "x"}, "--stick-more: 256 is out of range (0 to 255)"},
        {{"--trace-pos"}, "--trace-pos needs N"},
        {{"--talk-batch", (dir / "none.txt").string()},
         "--talk-batch: " + (dir / "none.txt").string() + " does not exist"},
        {{"--talk-batch", folder}, "--talk-batch: " + folder + " is not a regular file"},
        {{"--talk-batch", "/dev/zero"}, "--talk-batch: /dev/zero is not a regular file"},
        {{"--talk-batch", pipe}, "--talk-batch: " + pipe + " is not a regular file"},
    };
    for (const Case& c : cases) {
        const tools::DevToolsState& s = parsedState(c.args);
        EXPECT_EQ(refusals, std::vector<std::string>{c.message});
        EXPECT_TRUE(s.talkCode.empty() && s.talkName.empty() && s.traceFlags.empty() && s.gotos.empty() &&
                    s.sticks.empty() && s.presses.empty() && s.batchNames.empty() && !s.talkTrace)
            << c.message;
        EXPECT_EQ(s.traceInterval, 0) << c.message;
    }
    tools::devToolsReset();
}

// The file's name is UTF-8 as every argument is, on Windows too.
TEST(DevToolsOptions, ATalkBatchFileGivesItsNonEmptyTrimmedLines) {
    TempDir dir;
    for (const char* name : {"batch.txt", "b\xC3\xA4tch \xE6\x97\xA5\xE6\x9C\xAC.txt"}) {
        const std::filesystem::path file = dir.path() / pathFromUtf8(name);
        writeFile(file, "T0101\r\n\r\n  \nT0102   \nT 03\n");
        const tools::DevToolsState& s = parsedState({"--talk-batch", utf8Text(file), "x"});
        EXPECT_EQ(s.batchNames, (std::vector<std::string>{"T0101", "T0102", "T 03"})) << name;
        EXPECT_TRUE(s.talkTrace);
        tools::devToolsReset();
    }
}

// What the tools forced onto the pad, per tick.
struct Forced {
    int64_t tick;
    uint32_t buttons;
    int32_t x;
    int32_t y;
    int32_t frames;
};
std::vector<Forced> forced;
int64_t forcedTick = 0;

void recordPad() {
    forced.clear();
    tools::toolPadHooks().forceButtons = [](uint32_t mask, int32_t frames) {
        forced.push_back({forcedTick, mask, -1, -1, frames});
    };
    tools::toolPadHooks().forceStick = [](int32_t x, int32_t y, int32_t frames) {
        forced.push_back({forcedTick, 0, x, y, frames});
    };
}

TEST(DevToolsInput, PressEveryPressesOnItsPeriodWithinItsTicks) {
    parsedState({"--press-every", "64", "100", "200", "10", "x", "--stick-more", "1", "2", "150", "152", "--stick-more",
                 "3", "4", "151", "160", "x"});
    recordPad();
    for (forcedTick = 0; forcedTick < 300; ++forcedTick) tools::devInputTick(static_cast<uint64_t>(forcedTick));
    std::vector<int64_t> pressed;
    std::vector<std::string> sticks;
    for (const Forced& f : forced) {
        EXPECT_EQ(f.frames, 1) << "forced for one frame, tick " << f.tick;
        if (f.x < 0) {
            EXPECT_EQ(f.buttons, 64u);
            pressed.push_back(f.tick);
        } else if (f.tick <= 152) {
            sticks.push_back(std::to_string(f.tick) + ":" + std::to_string(f.x) + "," + std::to_string(f.y));
        }
    }
    EXPECT_EQ(pressed, (std::vector<int64_t>{100, 110, 120, 130, 140, 150, 160, 170, 180, 190}));
    // Both rules force on tick 151; the later one is forced last and holds.
    EXPECT_EQ(sticks, (std::vector<std::string>{"150:1,2", "151:1,2", "151:3,4", "152:3,4"}));
    tools::devToolsReset();
}

// Tool walking steers by the same camera axes as the host's walk orders.
TEST(DevToolsInput, WalkingSteersLikeTheHostsWalkOrders) {
    struct Case {
        float yaw;  // of the camera's back axis
        float dx, dz;
    };
    const Case cases[] = {{0.0f, 0.0f, -500.0f},
                          {0.0f, 300.0f, 0.0f},
                          {1.1f, -200.0f, 90.0f},
                          {2.5f, 40.0f, 700.0f},
                          {-0.7f, -10.0f, -10.0f}};
    for (const Case& c : cases) {
        const float backX = std::sin(c.yaw), backZ = std::cos(c.yaw);
        const float rightX = std::cos(c.yaw), rightZ = -std::sin(c.yaw);
        WalkSteer steer;
        const WalkStep host =
            walkSteerStep(steer, c.dx, c.dz, {0.0f, 0.0f, 0.0f}, WalkCameraAxes{backX, backZ, rightX, rightZ});
        const tools::StickPosition ours = tools::devWalkStick(c.dx, c.dz, backX, backZ, rightX, rightZ);
        EXPECT_EQ(ours.x, host.stickX) << c.yaw;
        EXPECT_EQ(ours.y, host.stickY) << c.yaw;
    }
    // Straight ahead of a camera looking along -z: the stick is pushed fully forward (up).
    const tools::StickPosition ahead = tools::devWalkStick(0.0f, -500.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(ahead.x, 128);
    EXPECT_EQ(ahead.y, 1);
}

TEST_F(ToolsFloor, GotoTargetsAreReachedTimedOutOrDroppedInOrder) {
    parsedState({"--goto", "30", "0", "5", "--goto", "5000", "0", "0", "--goto", "0", "900", "0", "x"});
    recordPad();
    LogCapture log;
    for (forcedTick = 1; forcedTick <= 4; ++forcedTick) tools::devInputTick(static_cast<uint64_t>(forcedTick));
    EXPECT_TRUE(forced.empty());  // the first target's start tick is ahead: everything waits
    forcedTick = 5;
    tools::devInputTick(5);  // within 40 units: reached, and the next one is worked on at once
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].x, 255);  // straight to the right of the camera
    EXPECT_EQ(forced[0].y, 128);
    tools::devInputTick(305);  // 300 ticks of work are allowed
    tools::devInputTick(306);
    game::gameRuntime().currentFloor = 106;
    tools::devInputTick(307);
    tools::devInputTick(308);      // a dropped target counts as reached: nothing more
    EXPECT_EQ(forced.size(), 3u);  // ticks 5, 305, 306 (the third target) steer; 307 drops it
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"trace goto (30 0) reached at t=5 pos=(0 0)",
                                                     "trace goto (5000 0) TIMEOUT at t=306 pos=(0 0)",
                                                     "trace goto dropped (floor changed)"}));
}

// A target is reached below 40 units; at 40 the player is still steered toward it.
TEST_F(ToolsFloor, AGotoTargetIsReachedBelow40Units) {
    for (const char* x : {"39.9", "40"}) {
        parsedState({"--goto", x, "0", "0", "x"});
        recordPad();
        LogCapture log;
        forcedTick = 1;
        tools::devInputTick(1);
        const bool reached = std::string(x) == "39.9";
        EXPECT_EQ(log.lines(), reached ? std::vector<std::string>{"trace goto (40 0) reached at t=1 pos=(0 0)"}
                                       : std::vector<std::string>{})
            << x;
        EXPECT_EQ(forced.size(), reached ? 0u : 1u) << x;
    }
    // Still at 40 units after 300 ticks of work: it timed out.
    LogCapture log;
    tools::devInputTick(302);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"trace goto (40 0) TIMEOUT at t=302 pos=(0 0)"});
}

// The walk steers by the camera's forward and right directions on the ground, each made
// of length 1, toward the target from where the player stands.
TEST_F(ToolsFloor, AGotoSteersByTheCamerasGroundAxesFromThePlayer) {
    parsedState({"--goto", "400", "-100", "0", "x"});
    recordPad();
    player->frame.position = {100.0f, 0.0f, 200.0f};
    alchemy::Mat4& m = game::gameRuntime().camera->matrix;
    m = alchemy::kMat4Identity;  // right: +x
    m[9] = 0.6f;                 // forward (toward the eye): pitched, +z on the ground
    m[10] = 0.8f;
    tools::devInputTick(1);
    // (300, -300) from the player: fully right and fully up, away from the eye.
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].x, 255);
    EXPECT_EQ(forced[0].y, 1);
    // While the mouse orbit camera draws, its yaw gives the directions: at a quarter turn
    // forward is +x and right -z, so the target lies fully right and fully down.
    game::FreeCameraState& orbit = game::freeCameraState();
    orbit.active = 1;
    orbit.yaw = 1.5707964f;
    tools::devInputTick(2);
    orbit = game::FreeCameraState{};
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_EQ(forced[1].x, 255);
    EXPECT_EQ(forced[1].y, 255);
}

// Without a player, without the game camera or outside the game scene nothing is walked,
// and the target waits.
TEST_F(ToolsFloor, AGotoWaitsWithoutThePlayerTheCameraOrTheGameScene) {
    game::GameRuntime& rt = game::gameRuntime();
    std::unique_ptr<game::GameCamera> camera = std::move(rt.camera);
    for (const char* missing : {"camera", "player", "scene"}) {
        const tools::DevToolsState& s = parsedState({"--goto", "30", "0", "0", "x"});
        recordPad();
        LogCapture log;
        const std::string what = missing;
        if (what != "camera") rt.camera = std::move(camera);
        if (what == "player") game::characterList().player = nullptr;
        if (what == "scene") rt.sceneActive = 0;
        tools::devInputTick(1);
        EXPECT_TRUE(forced.empty()) << missing;
        EXPECT_TRUE(log.lines().empty()) << missing;
        EXPECT_EQ(s.gotos[0].startedTick, -1) << missing;
        EXPECT_FALSE(s.gotos[0].reached) << missing;
        game::characterList().player = player;
        rt.sceneActive = 1;
        if (rt.camera) camera = std::move(rt.camera);
    }
    rt.camera = std::move(camera);
}

// In a shot run the input rules count the tick after the frame state's counter; the
// trace lines count the counter itself.
TEST_F(ToolsFloor, InputCountsTheTickAfterTheCounterAndTracesTheCounter) {
    parsedState({"--press-every", "64", "101", "200", "50", "--trace-pos", "100", "x"});
    tools::devToolsState().shotRun = true;
    harness.dungeon.gridWidth = 0;  // no map
    recordPad();
    LogCapture log;
    for (forcedTick = 99; forcedTick <= 100; ++forcedTick) {
        game::FrameState::instance().tickCounter = static_cast<uint64_t>(forcedTick);
        tools::devToolsTick();
    }
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].tick, 100);
    std::vector<std::string> traced;
    for (const std::string& line : log.lines()) {
        if (line.rfind("trace t=", 0) == 0) traced.push_back(line.substr(0, line.find(' ', 8)));
    }
    EXPECT_EQ(traced, std::vector<std::string>{"trace t=100"});
}

TEST_F(ToolsFloor, TraceLinesOnMultiplesOfTheIntervalWithNearbyCharacters) {
    parsedState({"--trace-pos", "10", "--trace-flag", "25", "--trace-flag", "26", "x"});
    harness.dungeon.gridWidth = 0;  // no map
    game::GameFlags::instance().set(25);
    player->frame.position = {100.0f, 0.0f, 100.0f};
    player->status.maxHp = 20;
    player->status.hp = 15;
    Chr* near = add("E05A", Chr::Enemy);
    near->frame.position = {800.0f, 0.0f, -600.0f};
    near->status.hp = near->status.maxHp = 9;
    add("E06A", Chr::Enemy)->frame.position = {1000.0f, 0.0f, 100.0f};  // 900 away in x
    Chr* npc = add("C10A", Chr::Npc);
    npc->frame.position = {100.0f, 0.0f, 400.0f};
    npc->frame.forward = {0.0f, 0.0f, -1.0f};
    // At the edges of the ranges, 800 and 8000 units away in z: still traced.
    Chr* edge = add("E07A", Chr::Enemy);
    edge->frame.position = {100.0f, 0.0f, 900.0f};
    edge->status.hp = edge->status.maxHp = 3;
    Chr* far = add("C11A", Chr::Npc);
    far->frame.position = {100.0f, 0.0f, -7900.0f};
    far->frame.forward = {0.6f, 0.0f, 0.8f};
    Chr* side = add("E08A", Chr::Enemy);  // and 800 and 8000 away in x
    side->frame.position = {900.0f, 0.0f, 100.0f};
    side->status.hp = side->status.maxHp = 2;
    add("C12A", Chr::Npc)->frame.position = {8100.0f, 0.0f, 100.0f};
    // One unit beyond the NPCs' range: not traced.
    add("C14A", Chr::Npc)->frame.position = {8101.0f, 0.0f, 100.0f};
    Chr* close = add("C13A", Chr::Npc);  // where the player stands: it faces nobody
    close->frame.position = {100.0f, 0.0f, 100.0f};

    game::FrameState::instance().tickCounter = 21;
    LogCapture quiet;
    tools::devTraceTick();
    EXPECT_TRUE(quiet.lines().empty());
    game::FrameState::instance().tickCounter = 20;
    LogCapture log;
    tools::devTraceTick();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "trace t=20 floor=105 pos=(100 0 100) fwd=(0.00 1.00) hp=15/20 vt=0/0 talk=0 active=0 cat=-1 spk= "
                  "f25=1 f26=0",
                  "trace   enemy E05A pos=(800 0 -600) hp=9/9",
                  "trace   npc C10A pos=(100 0 400) fwd=(0.00 -1.00) dist=300 npcFacesPlayer=1.00",
                  "trace   enemy E07A pos=(100 0 900) hp=3/3",
                  "trace   npc C11A pos=(100 0 -7900) fwd=(0.60 0.80) dist=8000 npcFacesPlayer=0.80",
                  "trace   enemy E08A pos=(900 0 100) hp=2/2",
                  "trace   npc C12A pos=(8100 0 100) fwd=(0.00 1.00) dist=8000 npcFacesPlayer=0.00",
                  "trace   npc C13A pos=(100 0 100) fwd=(0.00 1.00) dist=0 npcFacesPlayer=0.00"}));
}

TEST_F(ToolsFloor, ATraceIntervalOfOneTracesEveryTick) {
    parsedState({"--trace-pos", "1", "x"});
    harness.dungeon.gridWidth = 0;  // no map
    game::FrameState::instance().tickCounter = 7;
    LogCapture log;
    tools::devTraceTick();
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("trace t=7 ", 0), 0u) << lines[0];
}

TEST_F(ToolsFloor, TheMapIsDumpedOncePerFloor) {
    parsedState({"--trace-pos", "10", "x"});
    harness.addRoom(1, 1, 1);                // cells 0..7, room slot 0
    harness.addRoom(2, 1, 1, 1, 0, 0x2000);  // connector cells at x 8..15
    harness.dungeon.gridWidth = 16;
    harness.dungeon.gridHeight = 8;
    harness.dungeon.exitCellX = 2;
    harness.dungeon.exitCellZ = 0;
    harness.dungeon.playerStart.valid = 1;
    harness.dungeon.playerStart.position = {250.0f, 0.0f, 10.0f};
    const float at[3] = {500.0f, 0.0f, 700.0f};
    harness.dungeon.recordPlacement(game::PlacementKind::RoomModel, fourCc("R001"), at, 0.0f, 0);
    harness.dungeon.recordPlacement(game::PlacementKind::Trigger, fourCc("PT13"), at, 0.0f, 0);
    LogCapture log;
    tools::devMapDumpTick();
    tools::devMapDumpTick();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "trace place kind=6 tag=PT13 pos=(500 0 700) room=0");
    EXPECT_EQ(lines[1], "trace map cells x 0..15 z 0..7 (cell = 200 units)");
    EXPECT_EQ(lines[2], "trace map    0 0PS00000cccccccc");
    EXPECT_EQ(lines[3], "trace map    1 00000000cccccccc");

    LogCapture again;
    reloadFloor();  // the same floor entered again: another load, its map dumped again
    tools::devMapDumpTick();
    tools::devMapDumpTick();
    EXPECT_EQ(again.lines(), lines);
}

// The map needs the trace on and a grid; a row line stops growing at 400 characters.
TEST_F(ToolsFloor, TheMapNeedsTheTraceAndAGridAndItsRowLinesStopAt400Characters) {
    harness.dungeon.gridWidth = 500;
    harness.dungeon.gridHeight = 1;
    parsedState({"x"});
    LogCapture off;
    tools::devMapDumpTick();
    EXPECT_TRUE(off.lines().empty());
    parsedState({"--trace-pos", "10", "x"});
    LogCapture log;
    tools::devMapDumpTick();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "trace map cells x 0..499 z 0..0 (cell = 200 units)");
    EXPECT_EQ(lines[1].size(), 400u);
    for (const auto& [width, height] : {std::pair{0, 1}, std::pair{500, 0}}) {
        harness.dungeon.gridWidth = width;
        harness.dungeon.gridHeight = height;
        reloadFloor();
        LogCapture none;
        tools::devMapDumpTick();
        EXPECT_TRUE(none.lines().empty()) << width << " x " << height;
    }
    // Outside the game scene nothing; a trace of every tick dumps it too.
    harness.dungeon.gridWidth = 1;
    harness.dungeon.gridHeight = 1;
    parsedState({"--trace-pos", "1", "x"});
    game::gameRuntime().sceneActive = 0;
    LogCapture outside;
    tools::devMapDumpTick();
    EXPECT_TRUE(outside.lines().empty());
    game::gameRuntime().sceneActive = 1;
    LogCapture every;
    tools::devMapDumpTick();
    EXPECT_EQ(every.lines().size(), 2u);
}

TEST_F(ToolsFloor, TalkPlacementPutsThePlayerBeforeTheNpcAfter30Ticks) {
    parsedState({"--talk", "C10A", "x"});
    LogCapture missing;
    for (int i = 0; i < 40; ++i) tools::devTalkPlacementTick();
    EXPECT_EQ(missing.lines(), std::vector<std::string>{"talk dev: no NPC C10A on this floor"});

    Chr* npc = add("C10A", Chr::Npc);
    npc->frame.position = {0.0f, 20.0f, 0.0f};
    npc->frame.forward = {1.0f, 0.0f, 0.0f};
    LogCapture log;
    tools::devTalkPlacementTick();
    tools::devTalkPlacementTick();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"talk dev: player placed in front of C10A"});
    EXPECT_FLOAT_EQ(player->frame.position.x, 150.0f);
    EXPECT_FLOAT_EQ(player->frame.position.y, 20.0f);
    EXPECT_FLOAT_EQ(player->frame.forward.x, -1.0f);
    EXPECT_FLOAT_EQ(player->frame.right.z, 1.0f);
}

TEST_F(ToolsFloor, ArgumentsCannotForgeToolLines) {
    parsedState({"--talk", "A\nBC", "x"});
    EXPECT_EQ(refusals, std::vector<std::string>{"--talk: A\\x0aBC is not a code of 4 characters"});
    tools::devToolsState().talkCode = "A\nBC";  // one that got past the options still logs escaped
    LogCapture log;
    for (int i = 0; i < 30; ++i) tools::devTalkPlacementTick();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"talk dev: no NPC A\\x0aBC on this floor"});
}

}  // namespace
}  // namespace zimbrel::test
