#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "autoplay_support.h"
#include "data/asset_paths.h"
#include "game/floor/dungeon.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::tools::test {
namespace {

struct PathResult {
    float nextX, nextZ;
    int32_t length;
};

PathResult pathBetween(int32_t fromCol, int32_t fromRow, int32_t toCol, int32_t toRow, bool relaxed = false) {
    PathResult r{};
    const float fx = centre(fromCol), fz = centre(fromRow), tx = centre(toCol) + 30, tz = centre(toRow) - 30;
    if (relaxed) {
        navFindPathRelaxed(fx, fz, tx, tz, r.nextX, r.nextZ, r.length);
    } else {
        navFindPath(fx, fz, tx, tz, r.nextX, r.nextZ, r.length);
    }
    return r;
}

class AutoplayNav : public AutoplayTest {
protected:
    // A fresh bot whose player at the origin walks one tick toward (0, distance)
    // from the walking state given.
    AutoplayState& walkOnce(float distance, float best, int32_t noProgress, int32_t direction = 0,
                            int32_t sideStepTicks = 0) {
        TearDown();
        SetUp();
        addPlayer(0, 0);
        AutoplayState& s = autoplayState();
        s.walkTargetX = 0;
        s.walkTargetZ = distance;
        s.bestDistance = best;
        s.noProgress = noProgress;
        s.sideStepDirection = direction;
        s.sideStepTicks = sideStepTicks;
        setTick(50);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        autoplayWalkTo(0, distance);
        testing::internal::GetCapturedStderr();
        return s;
    }
};

TEST_F(AutoplayNav, PathLengthsAndFirstWaypoints) {
    setGrid({
        ".....",
        ".###.",
        ".#...",
        ".#.##",
        ".....",
    });
    const float tx = centre(0) + 30, tz = centre(0) - 30;  // the destination point inside cell (0, 0)
    struct Case {
        int32_t fromCol, fromRow, toCol, toRow;
        int32_t length;
        float nextX, nextZ;  // the waypoint
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 0, 0,  tx, tz},                               // the same cell: walk straight there
        {1, 0, 0, 0, 1,  tx, tz},                               // a neighbour: the destination itself
        {0, 2, 0, 0, 2,  centre(0), centre(1)},                 // up first
        {2, 2, 0, 0, 8,  centre(3), centre(2)},                 // two ways of 8 round the wall: column + 1 first
        {2, 3, 4, 2, 3,  centre(2), centre(2)},                 // up, then right
    };
    // clang-format on
    for (const Case& c : cases) {
        const PathResult r = pathBetween(c.fromCol, c.fromRow, c.toCol, c.toRow);
        SCOPED_TRACE(testing::Message() << c.fromCol << "," << c.fromRow << " -> " << c.toCol << "," << c.toRow);
        EXPECT_EQ(r.length, c.length);
        if (c.toCol == 0 && c.toRow == 0) {
            EXPECT_FLOAT_EQ(r.nextX, c.nextX);
            EXPECT_FLOAT_EQ(r.nextZ, c.nextZ);
        } else if (c.length > 1) {
            EXPECT_FLOAT_EQ(r.nextX, c.nextX);
            EXPECT_FLOAT_EQ(r.nextZ, c.nextZ);
        }
    }
}

TEST_F(AutoplayNav, OutsideTheGridOrWithoutOneIsUnreachableAndTheDestinationIsTheWaypoint) {
    setGrid({"...", "..."});
    float nx = 0, nz = 0;
    int32_t length = 99;
    navFindPath(100, 100, -50, 100, nx, nz, length);
    EXPECT_EQ(length, -1);
    EXPECT_FLOAT_EQ(nx, -50);
    navFindPath(100, 100, 100, 1000, nx, nz, length);
    EXPECT_EQ(length, -1);
    navFindPath(100, 100, 650, 100, nx, nz, length);  // just past the last column
    EXPECT_EQ(length, -1);
    navFindPath(100, 100, 100, 450, nx, nz, length);  // just past the last row
    EXPECT_EQ(length, -1);
    navGrid().width = 0;  // a floor without a grid is walked in straight lines
    navFindPath(100, 100, 300, 100, nx, nz, length);
    EXPECT_EQ(length, -1);
    EXPECT_FLOAT_EQ(nx, 300);
}

TEST_F(AutoplayNav, TheTargetCellNeedsNoStepTestButThePathDoes) {
    setGrid({".#.", "###"});
    EXPECT_EQ(pathBetween(0, 0, 1, 0).length, 1);   // a wall cell as the target is still reached
    EXPECT_EQ(pathBetween(0, 0, 2, 0).length, -1);  // but never walked through
}

TEST_F(AutoplayNav, RoomsArePassedOnlyWhenRelaxedTwice) {
    setGrid({"....", "...."}, {"0011", "00--"});
    // Straight across from room 0 to room 1 is refused at relaxations 0 and 1; the corridor cells join both.
    EXPECT_EQ(pathBetween(1, 0, 2, 0).length, 1);  // a neighbour target needs no step test
    EXPECT_EQ(pathBetween(0, 0, 3, 0).length, 5);  // down through the corridor cells (no room)
    setGrid({"....", "####"}, {"0011", "----"});
    EXPECT_EQ(pathBetween(0, 0, 3, 0).length, -1);
    const PathResult relaxed = pathBetween(0, 0, 3, 0, true);
    EXPECT_EQ(relaxed.length, 3);
    EXPECT_EQ(navGrid().relax, 0);
}

TEST_F(AutoplayNav, StepsBetweenClassesAtTheEndOfANarrowStraightPassage) {
    // Row 1: a one-cell-wide class-0 passage running into class 1.
    setGrid({
        "#####",
        "...^^",
        "#####",
        "..^^^",
        "..^^^",
    });
    const auto cell = [](int32_t col, int32_t row) { return row * 5 + col; };
    struct Case {
        int32_t from, to, relax;
        bool allowed;
    };
    // clang-format off
    const Case cases[] = {
        {cell(2, 1), cell(3, 1), 0, true},    // straight narrow passage: its end steps up
        {cell(3, 1), cell(2, 1), 0, true},    // and back down
        {cell(1, 3), cell(2, 3), 0, false},   // a wide class-0 area: refused
        {cell(1, 3), cell(2, 3), 1, true},    // relaxed once: any class change
        {cell(0, 1), cell(0, 0), 2, false},   // never onto a cell without a class
        {cell(3, 1), cell(4, 1), 0, true},    // same class
    };
    // clang-format on
    for (const Case& c : cases) {
        navGrid().relax = c.relax;
        EXPECT_EQ(navCanStep(c.from, c.to), c.allowed) << c.from << " -> " << c.to << " at " << c.relax;
    }
    navGrid().relax = 0;
    EXPECT_EQ(pathBetween(0, 3, 4, 4).length, -1);
    EXPECT_EQ(pathBetween(0, 3, 4, 4, true).length, 5);
}

TEST_F(AutoplayNav, BlockedEdgesAreAvoidedInBothDirections) {
    setGrid({"...", "..."});
    EXPECT_EQ(pathBetween(0, 0, 2, 0).length, 2);
    navGrid().blocked.insert(navEdgeKey(1, 0));  // from cell 1 back to cell 0 blocks 0 -> 1 too
    const PathResult r = pathBetween(0, 0, 2, 0);
    EXPECT_EQ(r.length, 4);
    EXPECT_FLOAT_EQ(r.nextX, centre(0));
    EXPECT_FLOAT_EQ(r.nextZ, centre(1));
}

TEST_F(AutoplayNav, TheGridIsBuiltFromTheFloorsCellWords) {
    data::AssetRoot assets{""};
    uint32_t random = 0;
    auto dungeon = std::make_unique<game::Dungeon>(assets, &random);
    dungeon->floor = 105;
    dungeon->roomCount = 1;
    game::DungeonRoom& room = dungeon->rooms[0];
    room.state = game::kRoomPlaced;
    room.widthBlocks = room.heightBlocks = 1;
    room.slotIndex = 0;
    room.cells.assign(64, 0);
    room.cells[0] = 0x1003;  // room cell of room 3
    room.cells[1] = 0x1103;  // raised: class 1
    room.cells[2] = 0x2004;  // a connector piece: class 0, no room
    room.cells[3] = 0x200F;  // piece 15 and above: not walkable
    room.cells[4] = 0x0000;  // void
    dungeon->gridWidth = dungeon->gridHeight = 8;
    game::gameRuntime().currentFloor = 105;
    game::setCurrentDungeon(dungeon.get());
    float nx = 0, nz = 0;
    int32_t length = 0;
    navFindPath(centre(0), centre(0), centre(1), centre(0), nx, nz, length);
    const NavGrid& g = navGrid();
    ASSERT_EQ(g.width, 10);
    ASSERT_EQ(g.height, 10);
    EXPECT_EQ(g.walkClass[0], 0);
    EXPECT_EQ(g.room[0], 3);
    EXPECT_EQ(g.walkClass[1], 1);
    EXPECT_EQ(g.walkClass[2], 0);
    EXPECT_EQ(g.room[2], kNavNone);
    EXPECT_EQ(g.walkClass[3], kNavNone);
    EXPECT_EQ(g.walkClass[4], kNavNone);
    EXPECT_EQ(length, 1);

    // The same floor loaded again into a Dungeon at the same address: within one
    // load the grid stands; the next load gets a grid of its own and forgets the
    // edges blocked on the old layout.
    navGrid().blocked.insert(navEdgeKey(0, 1));
    room.cells[1] = 0x1003;  // no longer raised
    navFindPath(centre(0), centre(0), centre(1), centre(0), nx, nz, length);
    EXPECT_EQ(g.walkClass[1], 1);
    game::gameRuntime().floorGeneration += 1;
    navFindPath(centre(0), centre(0), centre(1), centre(0), nx, nz, length);
    EXPECT_EQ(g.walkClass[1], 0);
    EXPECT_TRUE(g.blocked.empty());
    EXPECT_EQ(length, 1);

    dungeon->gridWidth = 1023;  // plus the border of two: wider than 1024 cells
    game::gameRuntime().currentFloor = 106;
    navFindPath(centre(0), centre(0), centre(2), centre(0), nx, nz, length);
    EXPECT_EQ(navGrid().width, 0);
    EXPECT_EQ(length, -1);
    game::setCurrentDungeon(nullptr);
}

TEST_F(AutoplayNav, StickFollowsTheCameraAxes) {
    struct Case {
        float dx, dz, strength;
        int32_t x, y;
    };
    // clang-format off
    const Case cases[] = {
        {1, 0, 1, 255, 128},      // along the right axis
        {0, 1, 1, 128, 255},      // toward the eye: stick down
        {0, -5, 1, 128, 1},
        {3, 3, 1, 255, 255},      // diagonal: scaled to the square's corner
        {-1, 0, 0.4f, 77, 128},   // 128 - 50.8 rounds to 77
        {1, 0, 0.35f, 172, 128},  // 128 + 44.45
    };
    // clang-format on
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        autoplayStickFor(c.dx, c.dz, c.strength, 1, 0, 0, 1, x, y);
        EXPECT_EQ(x, c.x) << c.dx << "," << c.dz;
        EXPECT_EQ(y, c.y) << c.dx << "," << c.dz;
    }
    EXPECT_FALSE(autoplaySteer(1, 0, 1));  // without a camera nothing is pushed
    addPlayer(0, 0);
    EXPECT_FALSE(autoplaySteer(0.0001f, 0, 1));
    EXPECT_TRUE(autoplaySteer(0, -2, 1));
    EXPECT_EQ(padLog().stickY, 1);
    // Tilted axes count by their x and z parts, each made unit length first:
    // right (0.6, 0.8) and view (-0.8, 0.6) give 0.6 and -0.8 for +x, over 0.8.
    game::GameCamera& camera = *game::chrGameRuntime()->camera;
    camera.axisX = {0.48f, 0.6f, 0.64f};
    camera.axisZ = {-0.64f, 0.6f, 0.48f};
    EXPECT_TRUE(autoplaySteer(1, 0, 1));
    EXPECT_EQ(padLog().stickX, 223);  // 128 + 127 x 0.75
    EXPECT_EQ(padLog().stickY, 1);
}

// A class change at relaxation 0 needs a class-0 cell behind the class-0 side
// and no class-0 cell beside it on either hand, across or along the grid.
TEST_F(AutoplayNav, AClassChangeNeedsANarrowPassageInEveryDirection) {
    struct Row {
        std::vector<std::string> grid;
        int32_t fromCol, fromRow, toCol, toRow;
        bool allowed;
        const char* what;
    };
    // clang-format off
    const Row rows[] = {
        {{"#.#", "#.#", "#^#"}, 1, 1, 1, 2, true,  "down a narrow passage"},
        {{"#^#", "#.#", "#.#"}, 1, 1, 1, 0, true,  "up a narrow passage"},
        {{"#.#", "#..", "#^#"}, 1, 1, 1, 2, false, "class 0 on the right"},
        {{"#.#", "..#", "#^#"}, 1, 1, 1, 2, false, "class 0 on the left"},
        {{"#.#", "..^", "###"}, 1, 1, 2, 1, false, "class 0 above"},
        {{"###", "..^", "#.#"}, 1, 1, 2, 1, false, "class 0 below"},
        {{"###", "#.^", "###"}, 1, 1, 2, 1, false, "nothing behind"},
        {{".^"},                0, 0, 1, 0, false, "behind lies outside the grid"},
    };
    // clang-format on
    for (const Row& r : rows) {
        setGrid(r.grid);
        const int32_t width = navGrid().width;
        EXPECT_EQ(navCanStep(r.fromRow * width + r.fromCol, r.toRow * width + r.toCol), r.allowed) << r.what;
    }
}

// The hub's grid is 8 cells per block of room 0; other floors' grids are their
// map grid plus a border of one, up to 1024 cells a side.
TEST_F(AutoplayNav, GridSizesOfTheHubAndOfOtherFloors) {
    struct Row {
        int32_t floor, widthBlocks, heightBlocks, gridWidth, gridHeight;
        int32_t width, height;
    };
    // clang-format off
    const Row rows[] = {
        {91, 2, 3, 5, 5, 16, 24},
        {105, 2, 3, 1022, 5, 1024, 7},
        {105, 2, 3, 5, 1022, 7, 1024},
        {105, 2, 3, 5, 1023, 0, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        data::AssetRoot assets{""};
        uint32_t random = 0;
        auto dungeon = std::make_unique<game::Dungeon>(assets, &random);
        dungeon->floor = r.floor;
        dungeon->roomCount = 1;
        game::DungeonRoom& room = dungeon->rooms[0];
        room.state = game::kRoomPlaced;
        room.widthBlocks = r.widthBlocks;
        room.heightBlocks = r.heightBlocks;
        room.cells.assign(static_cast<size_t>(64 * r.widthBlocks * r.heightBlocks), 0);
        dungeon->gridWidth = r.gridWidth;
        dungeon->gridHeight = r.gridHeight;
        game::gameRuntime().currentFloor = r.floor;
        game::gameRuntime().floorGeneration += 1;
        game::setCurrentDungeon(dungeon.get());
        float nx = 0, nz = 0;
        int32_t length = 0;
        navFindPath(0, 0, 0, 0, nx, nz, length);
        EXPECT_EQ(navGrid().width, r.width) << r.floor << " " << r.gridWidth << " x " << r.gridHeight;
        EXPECT_EQ(navGrid().height, r.height) << r.floor << " " << r.gridWidth << " x " << r.gridHeight;
        game::setCurrentDungeon(nullptr);
    }
}

TEST_F(AutoplayNav, AStuckWalkPausesSwingsSideStepsAndBlocksTheEdgeOnTheThirdTime) {
    setGrid({".....", "....."});
    addPlayer(centre(0), centre(0));  // the player never moves
    std::vector<int64_t> squareTicks;
    testing::internal::CaptureStderr();
    for (uint64_t tick = 1; tick <= 400; ++tick) {
        setTick(tick);
        padLog().clearTick();
        autoplayWalkPath(centre(4), centre(0));
        if (padLog().lastButtons == kBotSquare) squareTicks.push_back(static_cast<int64_t>(tick));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // First tick: progress; 20 ticks without: stuck at tick 21, pause 24 ticks with the swing on the fourth.
    ASSERT_GE(squareTicks.size(), 3u);
    EXPECT_EQ(squareTicks[0], 25);
    // Then 16 side-step ticks, one tick of progress and 20 without: the next stuck 61 ticks later.
    EXPECT_EQ(squareTicks[1] - squareTicks[0], 61);
    EXPECT_NE(log.find("path: edge 0 -> 1 blocked (stuck at (100 100))"), std::string::npos) << log;
    EXPECT_EQ(navGrid().blocked.count(navEdgeKey(0, 1)), 1u);
}

TEST_F(AutoplayNav, CharacterSearchesSkipRemovedOnesAndMatchKindAndPrefix) {
    addPlayer(0, 0);
    game::Chr& removed = addChr(game::Chr::Npc, "C19A", 0, 0);
    removed.flags |= game::Chr::kFlagRemoved;
    game::Chr& enemy = addChr(game::Chr::Enemy, "C19B", 0, 0);
    game::Chr& npc = addChr(game::Chr::Npc, "C19C", 0, 0);
    EXPECT_EQ(autoplayFindChr("C19", game::Chr::Npc), &npc);
    EXPECT_EQ(autoplayFindChr("C19", -1), &enemy);
    EXPECT_EQ(autoplayFindChr("C2", -1), nullptr);
    autoplayState().ignored[enemy.id] = 10;
    setTick(9);
    EXPECT_TRUE(autoplayIsIgnored(enemy));
    setTick(10);
    EXPECT_FALSE(autoplayIsIgnored(enemy));
}

// Each stuck event flips the side-step direction; a side-step turns the way
// to the target by 90 degrees: to (-dz, dx) in direction 1, (dz, -dx) in 0.
TEST_F(AutoplayNav, SideStepsTurnByTheirDirectionWhichEachStuckFlips) {
    struct Row {
        int32_t direction, sideStepTicks, noProgress;
        int32_t directionAfter, stickX;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, 19, 1, 128}, {1, 0, 19, 0, 128},  // stuck: steered straight on this tick
        {1, 5, 0, 1, 1},    {0, 5, 0, 0, 255},   // side-stepping from the way to +z
    };
    // clang-format on
    for (const Row& r : rows) {
        const AutoplayState& s = walkOnce(100, 100, r.noProgress, r.direction, r.sideStepTicks);
        const std::string what =
            "direction " + std::to_string(r.direction) + " side-step " + std::to_string(r.sideStepTicks);
        EXPECT_EQ(s.sideStepDirection, r.directionAfter) << what;
        EXPECT_EQ(padLog().stickX, r.stickX) << what;
    }
}

// Walking: arrived within 12; getting closer means beating the best distance
// by more than 8; the 20th tick without that starts a pause and a side-step.
TEST_F(AutoplayNav, WalkArrivalProgressAndStuckCount) {
    struct Row {
        float distance;
        float best;
        int32_t noProgress;
        bool steers;
        float bestAfter;
        int32_t noProgressAfter, pauseAfter, sideStepAfter;
    };
    // clang-format off
    const Row rows[] = {
        {11.5f, 100, 0, false, 100, 0, 0, 0},
        {12.5f, 100, 0, true,  12.5f, 0, 0, 0},
        {91.5f, 100, 5, true,  91.5f, 0, 0, 0},
        {92.5f, 100, 5, true,  100, 6, 0, 0},
        {95,    100, 18, true, 100, 19, 0, 0},
        {95,    100, 19, true, 100, 0, 24, 16},
    };
    // clang-format on
    for (const Row& r : rows) {
        const AutoplayState& s = walkOnce(r.distance, r.best, r.noProgress);
        const std::string what =
            "distance " + std::to_string(r.distance) + " no progress " + std::to_string(r.noProgress);
        EXPECT_EQ(padLog().stickY != -1, r.steers) << what;
        EXPECT_FLOAT_EQ(s.bestDistance, r.bestAfter) << what;
        EXPECT_EQ(s.noProgress, r.noProgressAfter) << what;
        EXPECT_EQ(s.pauseTicks, r.pauseAfter) << what;
        EXPECT_EQ(s.sideStepTicks, r.sideStepAfter) << what;
    }
}

}  // namespace
}  // namespace zimbrel::tools::test
