// Scripted input of shot runs: the pad orders of each tick, the menu page swap,
// the menu pointer, the walk steering with its stall detour, and the way to a
// floor's exit over its cells.
#include "host/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/floor/dungeon_harness.h"
#include "game/menus/menu_host.h"
#include "game/menus/option_page.h"
#include "game/menus/ranking_page.h"
#include "game/shell/frame_state.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "host/controls_config.h"
#include "host/dev_tick_actions.h"
#include "input_script.h"

namespace zimbrel {
namespace {

class ScriptedInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(in.ready());
        game::gameSessionReset();
        setControlsConfig(defaultControlsConfig());
        padResetInputState();
        scriptedInputReset();
        in.frame();
    }
    void TearDown() override {
        padResetInputState();
        scriptedInputReset();
        game::gameSessionReset();
    }

    // The orders after tick n, then the record the next tick reads.
    PadRecord after(MainOptions& options, uint64_t n) {
        game::FrameState::instance().tickCounter = n;
        scriptedInputAfterTick(options);
        return padBuildRecord();
    }

    test::InputScript in;
};

TEST_F(ScriptedInput, PadOrdersActAtTheirTicksAndTheLastOfATickWins) {
    MainOptions o;
    o.pressStartTick = 5;
    o.presses = {{kPadCircle, 6}, {kPadSquare, 6}};
    o.holds = {{kPadL1, 10, 14}, {kPadR1, 12, 16}};
    o.sticks = {{0, 255, 20, 22}};
    o.inputDevices = {{true, 30}, {false, 31}};
    struct Case {
        uint64_t tick;
        int32_t buttons;
        int32_t leftY;
    };
    // clang-format off
    const Case cases[] = {
        {4, 0, 128}, {5, int32_t(kPadStart), 128}, {6, int32_t(kPadSquare), 128}, {7, 0, 128},
        {10, int32_t(kPadL1), 128}, {12, int32_t(kPadR1), 128}, {13, int32_t(kPadR1), 128},
        {14, int32_t(kPadR1), 128}, {16, 0, 128}, {20, 0, 255}, {21, 0, 255}, {22, 0, 128},
    };
    // clang-format on
    for (const Case& c : cases) {
        const PadRecord record = after(o, c.tick);
        EXPECT_EQ(record.buttons, c.buttons) << c.tick;
        EXPECT_EQ(record.leftY, c.leftY) << c.tick;
    }
    after(o, 30);
    EXPECT_TRUE(padGamepadUsedLast());
    after(o, 31);
    EXPECT_FALSE(padGamepadUsedLast());
}

TEST_F(ScriptedInput, MenuAtReplacesAnOpenPageOnly) {
    MainOptions o;
    o.menuAtTick = 3;
    o.menuAtPage = game::ui::kPageRanking;
    const game::ui::MenuHost& host = game::ui::menuHost();
    after(o, 3);
    EXPECT_EQ(host.open, 0) << "no page open: nothing to replace";
    game::ui::menuHostOpen(game::ui::kPageOptions);
    after(o, 2);
    EXPECT_NE(dynamic_cast<game::ui::OptionPage*>(host.page.get()), nullptr);
    after(o, 3);
    EXPECT_NE(host.open, 0);
    EXPECT_NE(dynamic_cast<game::ui::RankingPage*>(host.page.get()), nullptr);
}

// Clicks of one tick land within one frame: each counts.
// A mouse-look order turns the camera in each tick of its range, and only while the
// game scene runs.
TEST_F(ScriptedInput, MouseLookActsInItsRangeWhileTheGameSceneRuns) {
    static bool sceneActive = false;
    static int looks = 0;
    static float yawSum = 0;
    looks = 0;
    yawSum = 0;
    CursorServices& services = cursorServices();
    const CursorServices saved = services;
    services.gameSceneActive = [] { return sceneActive; };
    services.gameCameraMouseLook = [](float yaw, float) {
        ++looks;
        yawSum += yaw;
    };
    MainOptions o;
    o.mouseLooks = {{40, 0, 3, 5}};
    sceneActive = false;
    after(o, 3);
    EXPECT_EQ(looks, 0) << "no game scene";
    sceneActive = true;
    for (uint64_t n : {2, 3, 4, 5, 6}) after(o, n);
    services = saved;
    EXPECT_EQ(looks, 2) << "ticks 3 and 4";
    EXPECT_FLOAT_EQ(yawSum, 2 * mouseLookScale(40, 0).yaw);
}

TEST(ScriptedPointerFrame, EventsOfTheTickMoveClickAndScroll) {
    MainOptions o;
    o.pointerEvents = {{PointerEventKind::Move, 100, 50, 2},      {PointerEventKind::LeftClick, 100, 50, 4},
                       {PointerEventKind::LeftClick, 120, 60, 5}, {PointerEventKind::RightClick, 0, 0, 5},
                       {PointerEventKind::Wheel, 1, 0, 6},        {PointerEventKind::Wheel, -3, 0, 6},
                       {PointerEventKind::LeftClick, 120, 60, 7}, {PointerEventKind::LeftClick, 120, 60, 7},
                       {PointerEventKind::RightClick, 0, 0, 7},   {PointerEventKind::RightClick, 0, 0, 7}};
    ScriptedPointer pointer;
    const PointerFrame none = scriptedPointerFrame(pointer, o, 1);
    EXPECT_FALSE(none.inside);
    EXPECT_EQ(none.x, 0);
    EXPECT_FALSE(none.moved);
    EXPECT_EQ(none.clicks + none.backs, 0);
    const PointerFrame moved = scriptedPointerFrame(pointer, o, 2);
    EXPECT_TRUE(moved.inside && moved.moved);
    EXPECT_EQ(moved.clicks, 0);
    EXPECT_EQ(moved.x, 100);
    EXPECT_EQ(moved.y, 50);
    const PointerFrame still = scriptedPointerFrame(pointer, o, 3);
    EXPECT_TRUE(still.inside);
    EXPECT_FALSE(still.moved);
    EXPECT_EQ(still.x, 100);
    const PointerFrame clickInPlace = scriptedPointerFrame(pointer, o, 4);
    EXPECT_EQ(clickInPlace.clicks, 1);
    EXPECT_FALSE(clickInPlace.moved) << "a click where the pointer is does not move it";
    const PointerFrame clickElsewhere = scriptedPointerFrame(pointer, o, 5);
    EXPECT_TRUE(clickElsewhere.moved);
    EXPECT_EQ(clickElsewhere.clicks, 1);
    EXPECT_EQ(clickElsewhere.backs, 1);
    EXPECT_EQ(clickElsewhere.x, 120);
    EXPECT_EQ(scriptedPointerFrame(pointer, o, 6).wheel, -2);
    const PointerFrame doubleClick = scriptedPointerFrame(pointer, o, 7);
    EXPECT_EQ(doubleClick.clicks, 2);
    EXPECT_EQ(doubleClick.backs, 2);
}

// The camera looks along +z from behind the player: back is -z, right is +x.
const WalkCameraAxes kCamera{0, -1, 1, 0};

TEST(WalkSteer, TheStickPointsAtTheTargetAsTheCameraSeesItAndStopsClose) {
    WalkSteer steer;
    const alchemy::Vec3 player{0, 0, 0};
    WalkStep ahead = walkSteerStep(steer, 0, 500, player, kCamera);
    EXPECT_TRUE(ahead.stick);
    EXPECT_EQ(ahead.stickX, 128);
    EXPECT_EQ(ahead.stickY, 1) << "away from the camera is stick up";
    WalkStep diagonal = walkSteerStep(steer, 300, -300, player, kCamera);
    EXPECT_EQ(diagonal.stickX, 255);
    EXPECT_EQ(diagonal.stickY, 255);
    // A camera that looks down has a shorter horizontal back axis: it counts as its direction.
    WalkStep pitched = walkSteerStep(steer, 300, -300, player, WalkCameraAxes{0, -0.5f, 1, 0});
    EXPECT_EQ(pitched.stickX, 255);
    EXPECT_EQ(pitched.stickY, 255);
    WalkStep close = walkSteerStep(steer, 11, 0, player, kCamera);
    EXPECT_FALSE(close.stick || close.cross);
}

// Twenty ticks without getting closer: 24 ticks without stick (Cross on the 4th),
// then 16 ticks at a right angle; the next stall turns to the other side.
TEST(WalkSteer, AStalledWalkSideStepsThenDetoursOnAlternatingSides) {
    WalkSteer steer;
    const alchemy::Vec3 stuck{0, 0, 0};
    std::string trace;
    for (int t = 0; t < 2 * (1 + 20 + 24 + 16); ++t) {
        const WalkStep s = walkSteerStep(steer, 0, 500, stuck, kCamera);
        trace += s.cross ? 'X' : !s.stick ? '-' : s.stickX == 255 ? 'R' : s.stickX == 1 ? 'L' : 'F';
    }
    const std::string first = std::string(21, 'F') + "---X" + std::string(20, '-') + std::string(16, 'L');
    const std::string second = std::string(21, 'F') + "---X" + std::string(20, '-') + std::string(16, 'R');
    EXPECT_EQ(trace.substr(0, first.size()), first);
    // After the detour the best distance starts anew: one tick sets it, twenty stall.
    EXPECT_EQ(trace.substr(first.size()), second);
}

// A new target, even one moved along a single axis, starts the stall count anew.
TEST(WalkSteer, ANewTargetStartsTheStallCountAnew) {
    WalkSteer steer;
    const alchemy::Vec3 stuck{0, 0, 0};
    for (int t = 0; t < 15; ++t) walkSteerStep(steer, 0, 500, stuck, kCamera);
    std::string trace;
    for (int t = 0; t < 22; ++t) trace += walkSteerStep(steer, 0, 600, stuck, kCamera).stick ? 'F' : '-';
    EXPECT_EQ(trace, std::string(21, 'F') + "-");
}

// A floor of one 8 x 8 room drawn as text: '#' no cell, '.' floor, '^' raised,
// 'D' a blocked piece, 'S' the exit (on the cell below it).
class WalkExit : public testing::Test {
protected:
    void floorFrom(const std::vector<std::string>& rows) {
        game::DungeonRoom& room = h.addRoom(1, 1, 1);
        h.dungeon.gridWidth = 6;
        h.dungeon.gridHeight = 6;
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
                uint32_t word = ch == '#' ? 0 : ch == '^' ? 0x1100 : ch == 'D' ? 0x200f : 0x1000;
                room.cells[static_cast<size_t>(r * 8 + c)] = word;
                if (ch == 'S') {
                    game::Placement exit;
                    exit.kind = game::PlacementKind::Trigger;
                    exit.position = {c * 200.0f + 100, 0, r * 200.0f + 100};
                    h.dungeon.placements.push_back(exit);
                }
            }
        }
    }
    // The cells the plan goes through from a cell to the exit.
    std::string route(int c, int r) {
        std::string cells;
        float x = c * 200.0f + 100, z = r * 200.0f + 100;
        for (int step = 0; step < 64; ++step) {
            if (!walkExitWaypointOn(h.dungeon, x, z)) return cells + "none";
            cells += "(" + std::to_string(int(x) / 200) + "," + std::to_string(int(z) / 200) + ")";
            if (x == h.dungeon.placements.back().position[0] && z == h.dungeon.placements.back().position[2])
                return cells;
        }
        return cells + "...";
    }
    void SetUp() override {
        game::gameSessionReset();
        scriptedInputReset();
    }
    void TearDown() override {
        scriptedInputReset();
        game::gameSessionReset();
    }
    test::DungeonHarness h;
};

TEST_F(WalkExit, ARaisedAreaIsEnteredOnlyThroughANotch) {
    floorFrom({"########",  //
               "#......#",  //
               "###.####",  //
               "#^^^^^^#",  //
               "#^^^^^^#",  //
               "#^S^^^^#",  //
               "########",  //
               "########"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(route(1, 1), "(2,1)(3,1)(3,2)(3,3)(3,4)(3,5)(2,5)");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("walk-exit map 8x8 (. floor ^ upper"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  1  P..... \n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  5  ^S^^^^ \n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("walk-exit map", 1), std::string::npos) << "the map is printed once per floor";
    // The same floor loaded again, its Dungeon where the last one lay: printed again.
    game::gameRuntime().floorGeneration += 1;
    testing::internal::CaptureStderr();
    route(1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("walk-exit map 8x8", 0), 0u);
    EXPECT_EQ(walkExitCellClass(h.dungeon, 3, 3), 1);
    EXPECT_EQ(walkExitCellClass(h.dungeon, 3, 2), 0);
    EXPECT_EQ(walkExitCellClass(h.dungeon, 0, 0), -1);
    EXPECT_EQ(walkExitCellClass(h.dungeon, 8, 0), -1);
}

TEST_F(WalkExit, AStepWithFloorBesideItIsNoNotchAndTheExitIsThenHeadedForStraight) {
    floorFrom({"########",  //
               "#......#",  //
               "#......#",  //
               "#^^^^^^#",  //
               "#^^D^^^#",  //
               "#^S^^^^#",  //
               "########",  //
               "########"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(route(1, 1), "(2,5)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(walkExitCellClass(h.dungeon, 3, 4), -1);
}

// The plan's one-pass grid of classes agrees with the class of each cell, also
// where rooms overlap (the first room's cell counts) and outside every room.
TEST_F(WalkExit, TheClassGridAgreesWithEachCellsClass) {
    h.addRoom(1, 1, 1, 0, 0, 0x1000);
    game::DungeonRoom& raised = h.addRoom(2, 2, 1, 0, 0, 0x1100);  // overlaps the first
    raised.cells[2 * 16 + 10] = 0x200f;                            // a blocked piece in its right half
    h.addRoom(3, 1, 1, 1, 1, 0x1000);
    h.dungeon.gridWidth = 22;
    h.dungeon.gridHeight = 14;
    const std::vector<int8_t> grid = walkExitClassGrid(h.dungeon);
    ASSERT_EQ(grid.size(), 24u * 16u);
    int raisedCells = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 24; ++c) {
            EXPECT_EQ(grid[static_cast<size_t>(r * 24 + c)], walkExitCellClass(h.dungeon, c, r)) << c << "," << r;
            raisedCells += grid[static_cast<size_t>(r * 24 + c)] == 1;
        }
    }
    EXPECT_EQ(raisedCells, 64 - 1);  // the second room's right half, less the blocked piece
}

TEST_F(WalkExit, WithoutAnExitThereIsNoWaypoint) {
    floorFrom({"########", "#......#", "########", "########", "########", "########", "########", "########"});
    float x = 300, z = 300;
    EXPECT_FALSE(walkExitWaypointOn(h.dungeon, x, z));
}

}  // namespace
}  // namespace zimbrel
