// AI waypoints and navigation on synthetic floors: which cells become
// waypoints, their links, the grid walk, corridor steps with their random
// choices, routes inside a room, roam targets and the spot near a target,
// with the number of draws each takes from the game random state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai_test_world.h"
#include "fixtures/collision_meshes.h"
#include "game/ai/ai_nav.h"
#include "game/chr/chr_joints.h"
#include "game/floor/collision.h"
#include "game/shell/game_random.h"

namespace zimbrel::test {
namespace {

using alchemy::Vec3;
using game::AiSeqRunner;
using game::AiWaypointList;

constexpr uint32_t kWaypoint = 0x20000;  // cell kind 2
constexpr uint32_t kWall = 0x10000;      // cell kind 1

class AiNav : public testing::Test, public AiWorld {
protected:
    AiNav() { installMain(AiProgram().end()); }
    game::DungeonRoom& room(int i) { return harness.dungeon.rooms[static_cast<size_t>(i)]; }
    uint32_t& cellOf(int r, int column, int row) {
        return room(r).cells[static_cast<size_t>(row * room(r).cellColumns() + column)];
    }
    const AiWaypointList& list(int r) { return game::aiWaypointLists()[static_cast<size_t>(r)]; }
    uint32_t& state() { return game::gameRandomState(); }
    // The spot near a target's first five draws from `lcg`: a base angle, then a distance for
    // each direction k = 0..3; the vectors of the four directions.
    static std::array<Vec3, 4> spotVectors(Lcg& lcg) {
        const auto fraction = [&lcg] { return static_cast<float>((uint64_t{lcg.next()} * 32769) >> 32) / 32768.0f; };
        const float base = 90.0f * fraction();
        std::array<Vec3, 4> v;
        for (size_t k = 0; k < v.size(); ++k) {
            const float distance = 400.0f + 200.0f * fraction();
            game::vec3RotatedY((static_cast<float>(k) * 90.0f + base) * 3.1415927f / 180.0f, {0.0f, 0.0f, distance},
                               v[k]);
        }
        return v;
    }
};

TEST_F(AiNav, WaypointsAreMarkedCellsInRowOrderUpToThirtyTwoPerRoom) {
    for (int k = 0; k < 40; ++k) cellOf(0, k % 16, k / 16) |= kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 32);
    const game::AiWaypoint& last = list(0).entries[31];
    EXPECT_EQ(last.position.x, 15 * 200.0f + 100.0f);
    EXPECT_EQ(last.position.z, 1 * 200.0f + 100.0f);
    EXPECT_EQ(last.position.y, 50.0f);
    // A room at block (2, 1) with a raised exit cell and a crossing end.
    game::DungeonRoom& second = harness.addRoom(6, 1, 1, 2, 1);
    second.cells[9] |= 0x100 | game::aicell::kExit;
    second.cells[10] |= game::aicell::kCrossingEnd;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(1).count, 2);
    EXPECT_EQ(list(1).entries[0].position, (Vec3{2 * 1600.0f + 200.0f + 100.0f, 350.0f, 1600.0f + 300.0f}));
    EXPECT_EQ(list(1).entries[1].position.y, 50.0f);
    // Rooms that are not placed get none.
    second.state = 0;
    game::aiBuildWaypoints();
    EXPECT_EQ(list(1).count, 0);
    // Forty from the second cell on: the 32nd opens the third row, and the list stops there.
    for (uint32_t& word : room(0).cells) word &= ~kWaypoint;
    for (int k = 1; k <= 40; ++k) cellOf(0, k % 16, k / 16) |= kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 32);
    EXPECT_EQ(list(0).entries[31].position, (Vec3{100.0f, 50.0f, 2 * 200.0f + 100.0f}));
}

TEST_F(AiNav, LinksTakeTheNearestInEachDirection) {
    // A row of three and one off to the side: from the first, the second hides the third.
    for (int column : {1, 2, 3}) cellOf(0, column, 1) |= kWaypoint;
    cellOf(0, 1, 4) |= kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 4);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{1, 3, -1, -1}));
    EXPECT_EQ(list(0).entries[1].links, (std::array<int32_t, 4>{0, 2, 3, -1}));
    EXPECT_EQ(list(0).entries[2].links, (std::array<int32_t, 4>{1, 3, -1, -1}));  // the first hides behind the second
    EXPECT_EQ(list(0).entries[3].links[0], 0);
    // A lone waypoint keeps no link.
    game::DungeonRoom& lone = harness.addRoom(6, 1, 1, 2, 1);
    lone.cells[9] |= kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(1).count, 1);
    EXPECT_EQ(list(1).entries[0].links, (std::array<int32_t, 4>{-1, -1, -1, -1}));
    // Out of range rooms do nothing.
    const game::AiWaypointLists before = game::aiWaypointLists();
    game::aiLinkWaypoints(-1);
    game::aiLinkWaypoints(16);
    EXPECT_EQ(game::aiWaypointLists()[0].entries[0].links, before[0].entries[0].links);
}

// Two crossing ends on one level link when the grid walk between them is clear,
// whatever the ray cast says, and not across a wall cell.
TEST_F(AiNav, CrossingEndsLinkOverAClearGridWalk) {
    cellOf(0, 1, 1) |= game::aicell::kCrossingEnd;
    cellOf(0, 5, 1) |= game::aicell::kCrossingEnd;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 2);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{1, -1, -1, -1}));
    cellOf(0, 3, 1) |= kWall;
    game::aiBuildWaypoints();
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{-1, -1, -1, -1}));

    // Across levels, a crossing end links to a raised crossing end over a level-crossing cell that
    // lies next to both; a raised waypoint on a level-crossing cell that is no crossing end does not.
    cellOf(0, 5, 1) = 0x1000;
    cellOf(0, 2, 1) = 0x1000 | game::aicell::kLevelCrossing;
    cellOf(0, 3, 1) = 0x1000 | 0x100 | game::aicell::kCrossingEnd;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 2);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{1, -1, -1, -1}));
    EXPECT_EQ(list(0).entries[1].links, (std::array<int32_t, 4>{0, -1, -1, -1}));
    cellOf(0, 3, 1) = 0x1000 | 0x100 | game::aicell::kLevelCrossing | kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 2);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{-1, -1, -1, -1}));
}

TEST_F(AiNav, ExitCorridorWaypointsLinkOnlyToNearbyRoomExits) {
    cellOf(0, 1, 1) = 0x2000 | game::aicell::kExit;  // an exit corridor cell
    cellOf(0, 2, 1) |= game::aicell::kExit;          // a room exit 200 away
    cellOf(0, 4, 1) |= game::aicell::kExit;          // a room exit 600 away
    cellOf(0, 1, 3) = 0x2000 | game::aicell::kExit;  // another exit corridor cell
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 4);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{1, -1, -1, -1}));
    EXPECT_EQ(list(0).entries[2].links, (std::array<int32_t, 4>{1, -1, -1, -1}));  // the corridor exits are too far
    // A plain waypoint next to an exit corridor cell is no room exit: no link.
    cellOf(0, 2, 1) = 0x1000 | kWaypoint;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 4);
    EXPECT_EQ(list(0).entries[0].links, (std::array<int32_t, 4>{-1, -1, -1, -1}));
}

// A raised crossing end takes the three nearest links on its own level and keeps its link
// down the crossing for the fourth place. Across levels the cells next to both ends, toward
// each other, must be level crossings: a ground end whose next cell is another crossing end
// does not link to the raised end beyond, though the grid walk to it is clear. Plain
// waypoints link over a clear ray at any distance, across a wall cell too; crossing ends
// (one on a room's first cell too) follow the grid walk.
TEST_F(AiNav, ALinkDownACrossingTakesTheFourthPlaceAndNeedsCrossingCellsAtBothEnds) {
    constexpr uint32_t kRaised = 0x100;
    constexpr uint32_t kEnd = game::aicell::kCrossingEnd;
    constexpr uint32_t kCrossing = game::aicell::kLevelCrossing;
    // Room 0: ground end (5, 1), crossing (5, 2), raised end (5, 3) with raised waypoints
    // 200 to its -x, +x and +z and one diagonally at (6, 4).
    cellOf(0, 5, 1) |= kEnd;
    cellOf(0, 5, 2) |= kCrossing;
    cellOf(0, 5, 3) |= kRaised | kEnd;
    for (const auto& [column, row] : {std::pair{4, 3}, {6, 3}, {5, 4}, {6, 4}})
        cellOf(0, column, row) |= kRaised | kWaypoint;
    // Room 1: ground ends (1, 1) and (1, 2), crossing (1, 3), raised end (1, 4).
    harness.addRoom(6, 1, 1, 2, 0);
    cellOf(1, 1, 1) |= kEnd;
    cellOf(1, 1, 2) |= kEnd;
    cellOf(1, 1, 3) |= kCrossing;
    cellOf(1, 1, 4) |= kRaised | kEnd;
    // Room 2: plain waypoints (1, 1) and (5, 1), a wall cell between them.
    harness.addRoom(7, 1, 1, 3, 0);
    cellOf(2, 1, 1) |= kWaypoint;
    cellOf(2, 3, 1) |= kWall;
    cellOf(2, 5, 1) |= kWaypoint;
    // Room 3: crossing ends on its first cell and on (4, 0), a wall cell between them.
    harness.addRoom(8, 1, 1, 4, 0);
    cellOf(3, 0, 0) |= kEnd;
    cellOf(3, 2, 0) |= kWall;
    cellOf(3, 4, 0) |= kEnd;
    game::aiBuildWaypoints();
    // clang-format off
    struct Case { const char* what; int room; int waypoint; std::array<int32_t, 4> links; };
    const Case cases[] = {
        {"raised end: three nearest, then down the crossing", 0, 2, {1, 3, 4, 0}},
        {"ground end before another end",                     1, 0, {1, -1, -1, -1}},
        {"plain waypoints across a wall cell",                2, 0, {1, -1, -1, -1}},
        {"crossing ends across a wall cell",                  3, 0, {-1, -1, -1, -1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_GT(list(c.room).count, c.waypoint) << c.what;
        EXPECT_EQ(list(c.room).entries[static_cast<size_t>(c.waypoint)].links, c.links) << c.what;
    }
}

// The grid's origin is the cell that holds the point (100, 100, 100): on floor 99, whose cell
// lookup is shifted, that cell's waypoint stands at (100, 100) and every other moves with it;
// without a cell there (no room placed at the origin) nothing moves.
TEST_F(AiNav, WaypointsMoveWithTheCellThatHoldsThePoint100) {
    cellOf(0, 6, 9) |= kWaypoint;
    harness.addRoom(6, 1, 1, 2, 1).cells[9] |= kWaypoint;  // its cell (1, 1)
    harness.dungeon.floor = 99;                            // (100, 100, 100) lies in cell (6, 9)
    game::aiBuildWaypoints();
    ASSERT_EQ(list(0).count, 1);
    ASSERT_EQ(list(1).count, 1);
    EXPECT_EQ(list(0).entries[0].position, (Vec3{100.0f, 50.0f, 100.0f}));
    EXPECT_EQ(list(1).entries[0].position,
              (Vec3{2 * 1600.0f + 200.0f - 1200.0f + 100.0f, 50.0f, 1600.0f + 200.0f - 1800.0f + 100.0f}));
    harness.dungeon.floor = 105;
    room(0).state = 0;
    game::aiBuildWaypoints();
    ASSERT_EQ(list(1).count, 1);
    EXPECT_EQ(list(1).entries[0].position, (Vec3{2 * 1600.0f + 300.0f, 50.0f, 1600.0f + 300.0f}));
}

TEST_F(AiNav, TheGridWalkStepsTwoHundredUnitsAndStopsAtWallsEdgesAndLevels) {
    cellOf(0, 5, 1) |= kWall;
    cellOf(0, 8, 8) |= 0x100;  // a raised cell
    const Vec3 from{300.0f, 50.0f, 300.0f};
    // clang-format off
    const struct { const char* name; Vec3 v; bool blocked; } cases[] = {
        {"exactly 200",           {200.0f, 0.0f, 0.0f},    false},
        {"short",                 {0.0f, 0.0f, 150.0f},    false},
        {"into the wall",         {800.0f, 0.0f, 0.0f},    true},
        {"off the grid",          {-800.0f, 0.0f, 0.0f},   true},
        {"50 steps",              {10000.0f, 0.0f, 0.0f},  true},
        {"onto a raised cell",    {1400.0f, 0.0f, 1400.0f}, true},
        {"across the room",       {0.0f, 0.0f, 2800.0f},   false},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(game::aiGridLineBlocked(from, c.v), c.blocked) << c.name;
    // A short line takes its own length once: 150 toward the wall from the cell before it stays clear.
    EXPECT_FALSE(game::aiGridLineBlocked({700.0f, 50.0f, 300.0f}, {150.0f, 0.0f, 0.0f}));
    // From a plain cell onto a level-crossing cell is blocked; from a crossing end it is not.
    cellOf(0, 2, 1) |= game::aicell::kLevelCrossing;
    EXPECT_TRUE(game::aiGridLineBlocked(from, {200.0f, 0.0f, 0.0f}));
    cellOf(0, 1, 1) |= game::aicell::kCrossingEnd;
    EXPECT_FALSE(game::aiGridLineBlocked(from, {200.0f, 0.0f, 0.0f}));
    cellOf(0, 1, 1) &= ~game::aicell::kCrossingEnd;
    cellOf(0, 2, 1) &= ~game::aicell::kLevelCrossing;
    // From a level-crossing cell onto one that is neither a crossing nor a crossing end is
    // blocked, also when that cell lies on another level.
    cellOf(0, 1, 1) |= game::aicell::kLevelCrossing;
    cellOf(0, 2, 1) |= 0x100;
    EXPECT_TRUE(game::aiGridLineBlocked(from, {200.0f, 0.0f, 0.0f}));
    cellOf(0, 2, 1) &= ~0x100u;
    // Starting on a crossing, over a crossing end and back onto a cell of the start's level: blocked.
    cellOf(0, 2, 1) |= game::aicell::kCrossingEnd;
    EXPECT_TRUE(game::aiGridLineBlocked(from, {400.0f, 0.0f, 0.0f}));
    cellOf(0, 2, 1) &= ~game::aicell::kCrossingEnd;
    cellOf(0, 1, 1) &= ~game::aicell::kLevelCrossing;
    // The runner's line test: up to 1000 a ray cast (no mesh here: clear, though the grid has the
    // wall), up to 2000 the grid walk, beyond that blocked without a test.
    AiSeqRunner& runner = enemy->ai;
    // clang-format off
    const struct { const char* name; Vec3 v; bool blocked; } segments[] = {
        {"1000 over the wall", {1000.0f, 0.0f, 0.0f}, false},
        {"1001 over the wall", {1001.0f, 0.0f, 0.0f}, true},
        {"2000 across",        {0.0f, 0.0f, 2000.0f}, false},
        {"2001 across",        {0.0f, 0.0f, 2001.0f}, true},
    };
    // clang-format on
    for (const auto& c : segments) {
        runner.losCountdown = 0;
        EXPECT_EQ(runner.lineBlocked(from, c.v), c.blocked) << c.name;
    }
    // A grid-walk answer is not kept for the ray cast: the next short segment casts afresh.
    runner.losCountdown = 0;
    EXPECT_TRUE(runner.lineBlocked(from, {1001.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(runner.lineBlocked(from, {1000.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(runner.lineBlocked(from, {0.0f, 0.0f, 2001.0f}));
    EXPECT_FALSE(runner.lineBlocked(from, {1000.0f, 0.0f, 0.0f})) << "after a segment beyond 2000";
    // Within the countdown the last answer is given again, a blocked one too.
    runner.losCountdown = 5;
    runner.flags &= ~AiSeqRunner::kLineVisible;
    EXPECT_TRUE(runner.lineBlocked(from, {100.0f, 0.0f, 0.0f}));
    // From no cell the start counts as level 0: onto the ground floor is clear.
    EXPECT_FALSE(game::aiGridLineBlocked({300.0f, 50.0f, -210.0f}, {0.0f, 0.0f, 250.0f}));
    // A cell word of 0 blocks.
    cellOf(0, 1, 4) = 0;
    EXPECT_TRUE(game::aiGridLineBlocked(from, {0.0f, 0.0f, 800.0f}));
    game::setCurrentDungeon(nullptr);
    EXPECT_TRUE(game::aiGridLineBlocked(from, {0.0f, 0.0f, 100.0f}));
}

TEST_F(AiNav, ACorridorStepGoesToTheNextCellCentreByShapeAndFacing) {
    struct Case {
        uint32_t shape;
        Vec3 forward;
        Vec3 step;  // expected direction of the step
        bool draws;
    };
    // clang-format off
    const Case cases[] = {
        {7,  {1.0f, 0.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, false},  // a corner facing +x turns to -z
        {0,  {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 1.0f},  false},
        {0,  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, false},
        {1,  {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, false},
        {6,  {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}, false},
        {9,  {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  false},
        {15, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f}, false},  // no such shape
        {6,  {1.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 1.0f},  false},  // east of a corner that opens north and west
        {7,  {0.7313537f, 0.0f, 0.6819984f}, {0.0f, 0.0f, -1.0f}, false},  // 47 degrees is east
        {7,  {0.6819984f, 0.0f, 0.7313537f}, {-1.0f, 0.0f, 0.0f}, false},  // 43 degrees is north
        {6,  {-0.7313537f, 0.0f, 0.6819984f}, {-1.0f, 0.0f, 0.0f}, false},  // -47 degrees is west
        {6,  {-0.6819984f, 0.0f, 0.7313537f}, {0.0f, 0.0f, 1.0f}, false},  // -43 degrees is north
        {8,  {0.7313537f, 0.0f, -0.6819984f}, {1.0f, 0.0f, 0.0f}, false},  // 133 degrees is east
        {8,  {0.6819984f, 0.0f, -0.7313537f}, {0.0f, 0.0f, -1.0f}, false},  // 137 degrees is south
        {7,  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, false},  // 180 degrees is south
        {7,  {-0.6819984f, 0.0f, -0.7313537f}, {0.0f, 0.0f, -1.0f}, false},  // -137 degrees is south
        {7,  {-0.7313537f, 0.0f, -0.6819984f}, {-1.0f, 0.0f, 0.0f}, false},  // -133 degrees is west
        {1,  {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f},  false},  // 180 degrees goes +x
    };
    // clang-format on
    for (const Case& c : cases) {
        for (uint32_t& word : room(0).cells) word = 0x2000 | c.shape;
        place(*enemy, {500.0f, 0.0f, 500.0f});
        enemy->frame.face(c.forward);
        enemy->ai.flags = 0;
        const uint32_t before = state();
        Vec3 out;
        ASSERT_TRUE(game::aiCorridorStep(*enemy, enemy->frame.position + Vec3{0, 50, 0}, *enemy->cell, out));
        EXPECT_EQ(state() != before, c.draws) << c.shape;
        const Vec3 expected{500.0f + c.step.x * 200.0f, 50.0f, 500.0f + c.step.z * 200.0f};
        EXPECT_EQ(enemy->ai.nextPoint, expected) << c.shape;
        EXPECT_NEAR(out.x, c.step.x, 1e-6f) << c.shape;
        EXPECT_NEAR(out.z, c.step.z, 1e-6f) << c.shape;
        EXPECT_EQ(enemy->ai.flags & (AiSeqRunner::kCorridorStep | AiSeqRunner::kNextPointSet),
                  AiSeqRunner::kCorridorStep | AiSeqRunner::kNextPointSet);
    }
    // On a raised corridor the next point stands at 350.
    for (uint32_t& word : room(0).cells) word = 0x2000 | 0x100;
    place(*enemy, {500.0f, 0.0f, 500.0f});
    enemy->frame.face({0.0f, 0.0f, 1.0f});
    Vec3 out;
    ASSERT_TRUE(game::aiCorridorStep(*enemy, enemy->frame.position + Vec3{0, 50, 0}, *enemy->cell, out));
    EXPECT_EQ(enemy->ai.nextPoint, (Vec3{500.0f, 350.0f, 700.0f}));
}

// A corridor step asked from a position no int32 holds (a character far off the floor
// whose cell is still the corridor's) leaves that coordinate as it is: it lies on no
// cell centre. The other coordinate still goes to its next cell's centre.
TEST_F(AiNav, ACorridorStepFromFarOffTheFloorKeepsTheFarCoordinate) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec3 from;
        Vec3 expected;
    };
    const Case cases[] = {
        {{1e12f, 50.0f, 500.0f}, {1e12f, 50.0f, 700.0f}},
        {{-3e9f, 50.0f, 500.0f}, {-3e9f, 50.0f, 700.0f}},
        {{500.0f, 50.0f, -inf}, {500.0f, 50.0f, -inf}},
        {{2147483520.0f, 50.0f, 500.0f}, {2147483500.0f, 50.0f, 700.0f}},  // the largest float below 2^31
    };
    for (uint32_t& word : room(0).cells) word = 0x2000;  // straights along z
    for (const Case& c : cases) {
        place(*enemy, {500.0f, 0.0f, 500.0f});
        enemy->frame.face({0.0f, 0.0f, 1.0f});
        Vec3 out;
        ASSERT_TRUE(game::aiCorridorStep(*enemy, c.from, *enemy->cell, out));
        EXPECT_EQ(enemy->ai.nextPoint, c.expected) << c.from.x << " " << c.from.z;
    }
    Vec3 out;
    ASSERT_TRUE(game::aiCorridorStep(*enemy, {std::nanf(""), 50.0f, 500.0f}, *enemy->cell, out));
    EXPECT_TRUE(std::isnan(enemy->ai.nextPoint.x));
    EXPECT_EQ(enemy->ai.nextPoint.z, 700.0f);
}

// After a run that asked for no steering, the corridor enemies face along their
// corridor: "E16" with the flag clear turns its back to the target, "E19" in mode 0
// faces it. Shapes 1, 4 and 5 run along x, 0, 2 and 3 along z; any other shape,
// another kind of cell or tag, the flag set on "E16" or another mode on "E19" leave
// the facing as it was.
TEST_F(AiNav, AfterTheRunCorridorEnemiesFaceAlongTheirCorridor) {
    addPlayer({300.0f, 0.0f, 300.0f});
    installMain(AiProgram().target(0).end());
    const Vec3 before{0.6f, 0.0f, 0.8f};
    constexpr uint32_t kMode1 = 1u << 1;
    // clang-format off
    struct Case { const char* what; const char* tag; uint32_t flags; uint32_t cell; float at; Vec3 facing; };
    const Case cases[] = {
        {"E16 away along x",        "E16A", 0,           0x2001, 500.0f, {1.0f, 0.0f, 0.0f}},
        {"E16 away, shape 5",       "E16A", 0,           0x2005, 500.0f, {1.0f, 0.0f, 0.0f}},
        {"E16 away, target beyond", "E16A", 0,           0x2001, 100.0f, {-1.0f, 0.0f, 0.0f}},
        {"E16 level with it in x",  "E16A", 0,           0x2001, 300.0f, {-1.0f, 0.0f, 0.0f}},
        {"E16 level with it in z",  "E16A", 0,           0x2000, 300.0f, {0.0f, 0.0f, -1.0f}},
        {"E16 away along z",        "E16A", 0,           0x2000, 500.0f, {0.0f, 0.0f, 1.0f}},
        {"E16 away, shape 3",       "E16A", 0,           0x2003, 500.0f, {0.0f, 0.0f, 1.0f}},
        {"E16 with its flag",       "E16A", AiSeqRunner::kFlag, 0x2001, 500.0f, before},
        {"E16, shape 6",            "E16A", 0,           0x2006, 500.0f, before},
        {"E16, not a corridor",     "E16A", 0,           0x1001, 500.0f, before},
        {"E19 toward along x",      "E19B", 0,           0x2004, 500.0f, {-1.0f, 0.0f, 0.0f}},
        {"E19 toward along z",      "E19B", AiSeqRunner::kFlag, 0x2002, 500.0f, {0.0f, 0.0f, -1.0f}},
        {"E19 in mode 1",           "E19B", kMode1,      0x2004, 500.0f, before},
        {"E17",                     "E17A", 0,           0x2001, 500.0f, before},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (uint32_t& word : room(0).cells) word = c.cell;
        place(*enemy, {c.at, 0.0f, c.at});
        enemy->tag = game::tagFromText(c.tag);
        enemy->ai.flags = c.flags;
        enemy->frame.face(before);
        EXPECT_EQ(tick(), 1) << c.what;
        EXPECT_NEAR(enemy->frame.forward.x, c.facing.x, 1e-6f) << c.what;
        EXPECT_NEAR(enemy->frame.forward.z, c.facing.z, 1e-6f) << c.what;
        EXPECT_EQ(enemy->frame.forward.y, 0.0f) << c.what << ": level";
    }
}

TEST_F(AiNav, AJunctionDrawsOnceAndReadsTwoBitsOfTheStateBeforeIt) {
    for (uint32_t& word : room(0).cells) word = 0x2000 | 14;
    place(*enemy, {500.0f, 0.0f, 500.0f});
    enemy->frame.face({0.0f, 0.0f, 1.0f});  // sector N: b=0 +x; b=1: c=0 -z, c=1 -x
    // clang-format off
    const struct { uint32_t state; Vec3 step; } cases[] = {
        {0x10, {1.0f, 0.0f, 0.0f}}, {0x11, {0.0f, 0.0f, -1.0f}}, {0x13, {-1.0f, 0.0f, 0.0f}},
    };
    // clang-format on
    for (const auto& c : cases) {
        state() = c.state;
        Vec3 out;
        game::aiCorridorStep(*enemy, {500.0f, 50.0f, 500.0f}, *enemy->cell, out);
        Lcg lcg{c.state};
        lcg.next();
        EXPECT_EQ(state(), lcg.x);
        EXPECT_EQ(enemy->ai.nextPoint, (Vec3{500.0f + c.step.x * 200.0f, 50.0f, 500.0f + c.step.z * 200.0f}))
            << std::hex << c.state;
    }
}

// Every shape facing along each axis (a = 0, 90, 180, -90) and on the sectors' bounds, read
// with the states of the test above: b = 0; b = 1, c = 0; b = 1, c = 1. Junctions (10 to 14)
// draw once, other shapes never.
TEST_F(AiNav, EveryShapeStepsByItsSectorAndAJunctionByTwoBits) {
    const Vec3 px{1.0f, 0.0f, 0.0f}, nx{-1.0f, 0.0f, 0.0f}, pz{0.0f, 0.0f, 1.0f}, nz{0.0f, 0.0f, -1.0f};
    const Vec3 &n = pz, &e = px, &s = nz, &w = nx;
    constexpr float k45 = 0.70710678f;
    struct Case {
        uint32_t shape;
        Vec3 facing;
        Vec3 step[3];
    };
    // clang-format off
    const Case cases[] = {
        {2, n, {pz, pz, pz}}, {3, s, {nz, nz, nz}}, {4, n, {nx, nx, nx}}, {5, s, {px, px, px}}, {5, w, {nx, nx, nx}},
        {8, n, {px, px, px}}, {8, w, {nz, nz, nz}}, {9, n, {pz, pz, pz}}, {9, e, {px, px, px}}, {9, s, {px, px, px}},
        {10, n, {nx, px, px}}, {10, e, {nz, px, px}}, {10, s, {px, nz, nx}}, {10, w, {nz, nx, nx}},
        {11, n, {nx, pz, px}}, {11, e, {pz, px, px}}, {11, s, {nx, px, px}}, {11, w, {pz, nx, nx}},
        {12, n, {pz, nx, nx}}, {12, e, {nz, pz, pz}}, {12, s, {nz, nx, nx}}, {12, w, {pz, nx, nz}},
        {13, n, {pz, px, px}}, {13, e, {nz, px, pz}}, {13, s, {nz, px, px}}, {13, w, {nz, pz, pz}},
        {14, e, {pz, nx, nz}}, {14, s, {nx, pz, px}}, {14, w, {nz, px, pz}},
        // On the boundaries: a = 45 is north, -45 west, 135 east, -135 south; the straights
        // take a = 90 to +z, -90 and 95 to -z, a = -180 (facing -z with x = -0)
        // and 0.5 to +x.
        {8, {k45, 0.0f, k45}, {px, px, px}},   {6, {-k45, 0.0f, k45}, {nx, nx, nx}},
        {8, {k45, 0.0f, -k45}, {px, px, px}},  {9, {-k45, 0.0f, -k45}, {px, px, px}},
        {0, e, {pz, pz, pz}}, {2, w, {nz, nz, nz}}, {3, {0.9961947f, 0.0f, -0.0871557f}, {nz, nz, nz}},
        {1, {-0.0f, 0.0f, -1.0f}, {px, px, px}}, {1, {0.0087265f, 0.0f, 0.9999619f}, {px, px, px}},
    };
    // clang-format on
    const uint32_t states[3] = {0x10, 0x11, 0x13};
    for (const Case& c : cases) {
        for (uint32_t& word : room(0).cells) word = 0x2000 | c.shape;
        place(*enemy, {500.0f, 0.0f, 500.0f});
        enemy->frame.face(c.facing);
        for (int k = 0; k < 3; ++k) {
            state() = states[k];
            Vec3 out;
            ASSERT_TRUE(game::aiCorridorStep(*enemy, {500.0f, 50.0f, 500.0f}, *enemy->cell, out));
            EXPECT_EQ(state() != states[k], c.shape >= 10) << c.shape;
            const Vec3 expected{500.0f + c.step[k].x * 200.0f, 50.0f, 500.0f + c.step[k].z * 200.0f};
            EXPECT_EQ(enemy->ai.nextPoint, expected)
                << "shape " << c.shape << " facing " << c.facing.x << " " << c.facing.z << " state " << states[k];
        }
    }
}

// The next point is the centre of the cell 200 ahead, from anywhere in the character's cell.
TEST_F(AiNav, ACorridorStepFromOffCentreGoesToTheCentreOfTheCellAhead) {
    struct Case {
        uint32_t shape;
        Vec3 facing;
        Vec3 from;
        Vec3 next;
    };
    // clang-format off
    const Case cases[] = {
        {1, {1.0f, 0.0f, 0.0f},  {590.0f, 50.0f, 500.0f}, {700.0f, 50.0f, 500.0f}},
        {1, {-1.0f, 0.0f, 0.0f}, {410.0f, 50.0f, 500.0f}, {300.0f, 50.0f, 500.0f}},
        {0, {0.0f, 0.0f, 1.0f},  {500.0f, 50.0f, 590.0f}, {500.0f, 50.0f, 700.0f}},
        {0, {0.0f, 0.0f, -1.0f}, {590.0f, 50.0f, 410.0f}, {500.0f, 50.0f, 300.0f}},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (uint32_t& word : room(0).cells) word = 0x2000 | c.shape;
        place(*enemy, {500.0f, 0.0f, 500.0f});
        enemy->frame.face(c.facing);
        Vec3 out;
        ASSERT_TRUE(game::aiCorridorStep(*enemy, c.from, *enemy->cell, out));
        EXPECT_EQ(enemy->ai.nextPoint, c.next) << c.from.x << " " << c.from.z;
    }
}

TEST_F(AiNav, ARouteGoesToTheWaypointNextToTheStartOnTheFoundChain) {
    // Four waypoints linked as a chain 0-1-2-3 by hand.
    game::AiWaypointList& l = game::aiWaypointLists()[0];
    l.count = 4;
    const Vec3 points[4] = {{300, 50, 300}, {300, 50, 1100}, {1100, 50, 1100}, {1100, 50, 300}};
    const std::array<int32_t, 4> links[4] = {{1, -1, -1, -1}, {0, 2, -1, -1}, {1, 3, -1, -1}, {2, -1, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        l.entries[static_cast<size_t>(i)] = game::AiWaypoint{};
        l.entries[static_cast<size_t>(i)].position = points[i];
        l.entries[static_cast<size_t>(i)].links = links[i];
    }
    Vec3 out;
    const uint32_t roomCell = 0x1000;
    ASSERT_TRUE(game::aiRouteInRoom({350, 50, 300}, {1150, 50, 300}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, points[1]);
    EXPECT_EQ(enemy->ai.routeGoal, points[3]);
    EXPECT_EQ(game::aiPathStack().length, 3);
    EXPECT_NEAR(out.z, 1.0f, 1e-2f);
    // A target no waypoint reaches (off the floor): no route.
    EXPECT_FALSE(game::aiRouteInRoom({350, 50, 300}, {-5000, 50, 300}, *enemy, roomCell, out));
    // Start and goal the same waypoint: straight to the target when the grid line is clear,
    // also near the room's far side.
    ASSERT_TRUE(game::aiRouteInRoom({300, 50, 350}, {300, 50, 500}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, (Vec3{300, 50, 500}));
    ASSERT_TRUE(game::aiRouteInRoom({1100, 50, 1150}, {1100, 50, 1300}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, (Vec3{1100, 50, 1300}));
    // Halfway between waypoints 0 and 1 the first is the start (ties go to the first); it is also
    // the goal, so straight on to the target.
    ASSERT_TRUE(game::aiRouteInRoom({300, 50, 700}, {300, 50, 350}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, (Vec3{300, 50, 350}));
    // An unlinked goal gives no route.
    l.entries[3].links = {-1, -1, -1, -1};
    l.entries[2].links = {1, -1, -1, -1};
    EXPECT_FALSE(game::aiRouteInRoom({350, 50, 300}, {1150, 50, 300}, *enemy, roomCell, out));
    EXPECT_FALSE(game::aiRouteInRoom({350, 50, 300}, {1150, 50, 300}, *enemy, 0x2000, out));
    // The search takes no room outside 0..15 and no node outside the list (whatever the
    // slot past its end still holds).
    l.entries[4] = game::AiWaypoint{};
    l.entries[4].links = {1, -1, -1, -1};
    for (const auto& [r, node] : {std::pair{16, 0}, {-1, 0}, {0, -1}, {0, 4}})
        EXPECT_EQ(game::aiWaypointSearch(r, node, 1), -1) << r << " " << node;

    // The same chain numbered 1-0-2-3: the waypoint next to the start, found two
    // links deep, is the first of the list.
    const Vec3 renumbered[4] = {points[1], points[0], points[2], points[3]};
    const std::array<int32_t, 4> chain[4] = {{1, 2, -1, -1}, {0, -1, -1, -1}, {0, 3, -1, -1}, {2, -1, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        l.entries[static_cast<size_t>(i)].position = renumbered[i];
        l.entries[static_cast<size_t>(i)].links = chain[i];
    }
    ASSERT_TRUE(game::aiRouteInRoom({350, 50, 300}, {1150, 50, 300}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, points[1]);
    EXPECT_EQ(enemy->ai.routeGoal, points[3]);

    // Two linked waypoints with the goal first in the list: the goal itself is the
    // next point, the stack cut behind it.
    l.count = 2;
    l.entries[0].position = points[3];
    l.entries[0].links = {1, -1, -1, -1};
    l.entries[1].position = points[0];
    l.entries[1].links = {0, -1, -1, -1};
    ASSERT_TRUE(game::aiRouteInRoom({350, 50, 300}, {1150, 50, 300}, *enemy, roomCell, out));
    EXPECT_EQ(enemy->ai.nextPoint, points[3]);
    EXPECT_EQ(game::aiPathStack().length, 1);
}

TEST_F(AiNav, SteeringFacesAClearTargetAndFollowsACorridorOtherwise) {
    enemy->ai.targetPoint = {900.0f, 0.0f, 300.0f};
    enemy->ai.nextPoint = {1.0f, 2.0f, 3.0f};
    enemy->ai.flags |= AiSeqRunner::kNextPointSet;
    Vec3 out;
    ASSERT_TRUE(game::aiSteer(*enemy, out));
    EXPECT_EQ(out, (Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(enemy->ai.nextPoint.x, AiSeqRunner::kClearedX);
    EXPECT_EQ(enemy->ai.flags & AiSeqRunner::kNextPointSet, 0u);
    // No target, or a target off the grid: no steering.
    enemy->ai.targetPoint = {900.0f, -1000.0f, 300.0f};
    EXPECT_FALSE(game::aiSteer(*enemy, out));
    enemy->ai.targetPoint = {-900.0f, 0.0f, 300.0f};
    EXPECT_FALSE(game::aiSteer(*enemy, out));
    // A character on no cell does not steer, even toward a clear target.
    place(*enemy, {-300.0f, 0.0f, 300.0f});
    enemy->ai.targetPoint = {600.0f, 0.0f, 300.0f};
    EXPECT_FALSE(game::aiSteer(*enemy, out));
    // A clear target seen from the room's far side.
    place(*enemy, {1300.0f, 0.0f, 1300.0f});
    enemy->ai.targetPoint = {1900.0f, 0.0f, 1300.0f};
    ASSERT_TRUE(game::aiSteer(*enemy, out));
    EXPECT_EQ(out, (Vec3{1.0f, 0.0f, 0.0f}));
    // Far beyond a wall, in a corridor: the corridor step.
    for (uint32_t& word : room(0).cells) word = 0x2000;
    place(*enemy, {300.0f, 0.0f, 300.0f});
    enemy->frame.face({0.0f, 0.0f, 1.0f});
    enemy->ai.targetPoint = {300.0f, 0.0f, 2900.0f};
    ASSERT_TRUE(game::aiSteer(*enemy, out));
    EXPECT_EQ(enemy->ai.nextPoint, (Vec3{300.0f, 50.0f, 500.0f}));
    EXPECT_NE(enemy->ai.flags & AiSeqRunner::kCorridorStep, 0u);
}

// A route point is kept while the route's goal lies within 2000 of the target
// (unless roaming) and the point within 2000 of the character (both measured
// 50 above the ground) and at least 60 away on the ground; a corridor step's
// point only while more than 100 away. Roaming ends within 60 of the target.
TEST_F(AiNav, SteeringKeepsARoutePointOnlyWithin2000Units) {
    constexpr uint32_t kSet = AiSeqRunner::kNextPointSet;
    constexpr uint32_t kRoam = AiSeqRunner::kRoaming | kSet;
    constexpr uint32_t kStep = AiSeqRunner::kCorridorStep | kSet;
    // A wall near, but off, the line to the points changes nothing.
    cellOf(0, 3, 2) |= kWall;
    // clang-format off
    struct Case { const char* what; uint32_t flags; Vec3 target; Vec3 goal; Vec3 next; bool kept; };
    const Case cases[] = {
        {"goal 1999 from the target", kSet,  {300, 0, 3000},  {300, 50, 1001},    {800, 50, 300},    true},
        {"goal 2000 from the target", kSet,  {300, 0, 3000},  {300, 50, 1000},    {800, 50, 300},    false},
        {"goal 1999.95 along x",      kSet,  {2400, 0, 3000}, {400.05f, 50, 3000}, {800, 50, 300},   true},
        {"raised goal 1977.3 flat",   kSet,  {300, 0, 3000},  {300, 350, 1022.7f}, {800, 50, 300},   true},
        {"raised goal 1977.4 flat",   kSet,  {300, 0, 3000},  {300, 350, 1022.6f}, {800, 50, 300},   false},
        {"roaming, point 1999 away",  kRoam, {300, 0, 3000},  {0, 0, 0},          {2299, 50, 300},   true},
        {"roaming, point 2000 away",  kRoam, {300, 0, 3000},  {0, 0, 0},          {2300, 50, 300},   false},
        {"raised point 1977.3 flat",  kRoam, {300, 0, 3000},  {0, 0, 0},          {2277.3f, 350, 300}, true},
        {"raised point 1977.4 flat",  kRoam, {300, 0, 3000},  {0, 0, 0},          {2277.4f, 350, 300}, false},
        {"point 60 away",             kRoam, {300, 0, 3000},  {0, 0, 0},          {360, 50, 300},    true},
        {"point 59.9 away",           kRoam, {300, 0, 3000},  {0, 0, 0},          {359.9f, 50, 300}, false},
        {"no point set",              AiSeqRunner::kRoaming, {300, 0, 3000}, {0, 0, 0}, {800, 50, 300}, false},
        {"corridor point 100.5 away", kStep, {300, 0, 3000},  {0, 0, 0},          {400.5f, 50, 300}, true},
        {"corridor point 100 away",   kStep, {300, 0, 3000},  {0, 0, 0},          {400, 50, 300},    false},
    };
    // clang-format on
    for (const Case& c : cases) {
        AiSeqRunner& r = enemy->ai;
        r.targetPoint = c.target;
        r.routeGoal = c.goal;
        r.nextPoint = c.next;
        r.flags = (r.flags & ~(AiSeqRunner::kRoaming | kStep)) | c.flags;
        Vec3 out;
        EXPECT_EQ(game::aiSteer(*enemy, out), c.kept) << c.what;
        EXPECT_EQ(r.nextPoint.x, c.kept ? c.next.x : AiSeqRunner::kClearedX) << c.what;
        if (c.kept) {
            EXPECT_EQ(out, (Vec3{1.0f, 0.0f, 0.0f})) << c.what;
        }
    }
    for (const auto& [x, roaming] : {std::pair{359.0f, false}, {360.0f, true}}) {
        enemy->ai.targetPoint = {x, 0.0f, 300.0f};
        enemy->ai.flags |= AiSeqRunner::kRoaming;
        Vec3 out;
        game::aiSteer(*enemy, out);
        EXPECT_EQ((enemy->ai.flags & AiSeqRunner::kRoaming) != 0, roaming) << x;
    }
}

// Toward a target outside the character's room the route goes to the room's
// exit corridor waypoint nearest to the target (the first on ties); inside the
// room, to the waypoint nearest to the target.
TEST_F(AiNav, SteeringTowardAnotherRoomTakesTheExitNearestTheTarget) {
    constexpr uint32_t kExitCorridor = 0x2000 | 0x2000000;
    struct Point {
        Vec3 position;
        int column, row;
        bool exit;
    };
    // Exits 0 and 1 lie 2000 from the target, exit 3 farther; the plain waypoint 2 lies
    // nearest to it; waypoint 4 is the start, linked to all. Slot 5, past the list's
    // end, still holds an exit next to the target.
    const Point points[6] = {{{3100, 50, 1100}, 15, 5, true},   {{1100, 50, 3100}, 5, 15, true},
                             {{2900, 50, 2900}, 14, 14, false}, {{300, 50, 3100}, 1, 15, true},
                             {{500, 50, 300}, 2, 1, false},     {{3100, 50, 2900}, 15, 14, true}};
    game::AiWaypointList& l = game::aiWaypointLists()[0];
    l.count = 5;
    for (int i = 0; i < 6; ++i) {
        game::AiWaypoint& w = l.entries[static_cast<size_t>(i)];
        w = game::AiWaypoint{};
        w.position = points[i].position;
        w.cellIndex = points[i].row * 16 + points[i].column;
        w.links = i == 4 ? std::array<int32_t, 4>{0, 1, 2, 3} : std::array<int32_t, 4>{4, -1, -1, -1};
        if (points[i].exit) cellOf(0, points[i].column, points[i].row) = kExitCorridor;
    }
    // clang-format off
    struct Case { const char* what; uint32_t targetCell; Vec3 goal; };
    const Case cases[] = {
        {"target on a corridor cell",   0x2000, points[0].position},
        {"target in another room",      0x1001, points[0].position},
        {"target in the same room",     0x1000, points[2].position},
    };
    // clang-format on
    for (const Case& c : cases) {
        cellOf(0, 15, 15) = c.targetCell;
        AiSeqRunner& r = enemy->ai;
        r.targetPoint = {3100, 0, 3100};
        r.clearNextPoint();
        r.flags &= ~(AiSeqRunner::kRoaming | AiSeqRunner::kCorridorStep);
        Vec3 out;
        ASSERT_TRUE(game::aiSteer(*enemy, out)) << c.what;
        EXPECT_EQ(r.routeGoal, c.goal) << c.what;
        EXPECT_EQ(r.nextPoint, c.goal) << c.what;
        EXPECT_NE(r.flags & AiSeqRunner::kNextPointSet, 0u) << c.what;
    }
}

TEST_F(AiNav, RoamTargetsCountActiveRoomsWithOneDrawAndPickAWaypointWithAnother) {
    // A floor of one room roams in it.
    room(0).cells[0] |= kWaypoint;
    game::aiBuildWaypoints();
    Vec3 only;
    ASSERT_TRUE(game::aiPickRoamTarget(*enemy, only));
    EXPECT_EQ(only, list(0).entries[0].position);
    harness.addRoom(6, 1, 1, 2, 0);
    harness.addRoom(7, 1, 1, 3, 0).state = 0;  // not placed
    harness.addRoom(8, 1, 1, 4, 0);
    for (int r : {0, 1, 3}) room(r).cells[0] |= kWaypoint;
    room(3).cells[1] |= kWaypoint;
    game::aiBuildWaypoints();
    for (uint32_t seed : {1u, 0x40000000u, 0x80000000u, 0xC0000000u, 12345u}) {
        state() = seed;
        Lcg lcg{seed};
        // m in 0..4 over the 3 active rooms 0, 1 and 3, counted from room 0 cyclically.
        const uint32_t m = lcg.below(5);
        const int expectedRoom = std::array<int, 3>{0, 1, 3}[m % 3];
        const uint32_t pick = lcg.below(static_cast<uint32_t>(list(expectedRoom).count));
        Vec3 point;
        ASSERT_TRUE(game::aiPickRoamTarget(*enemy, point));
        EXPECT_EQ(state(), lcg.x);
        EXPECT_EQ(point, list(expectedRoom).entries[pick].position) << seed;
    }
    // A room without waypoints gives the origin, still with one draw.
    const uint32_t before = state();
    Vec3 point{1.0f, 1.0f, 1.0f};
    game::aiRandomRoomWaypoint(2, point);
    EXPECT_EQ(point, Vec3{});
    EXPECT_NE(state(), before);
    // The far roam needs a player.
    enemy->ai.flags |= AiSeqRunner::kFarRoam;
    EXPECT_FALSE(game::aiPickRoamTarget(*enemy, point));
    enemy->ai.flags &= ~AiSeqRunner::kFarRoam;
    // The far roam takes the room whose first waypoint is farthest from the player.
    addPlayer({100.0f, 0.0f, 100.0f});
    enemy->ai.flags |= AiSeqRunner::kFarRoam;
    ASSERT_TRUE(game::aiPickRoamTarget(*enemy, point));
    EXPECT_GE(point.x, 4 * 1600.0f);
    // Room 0 may be the farthest too; a placed room without waypoints (room 2 now) is passed over.
    room(2).state = room(1).state;
    game::characterList().player->frame.position = {4 * 1600.0f + 100.0f, 0.0f, 100.0f};
    ASSERT_TRUE(game::aiPickRoamTarget(*enemy, point));
    EXPECT_LT(point.x, 1600.0f);
    EXPECT_EQ(point, list(0).entries[0].position);
    // Rooms 0 and 3 equally far from a player at room 1's first waypoint: the first counted wins.
    game::characterList().player->frame.position = {2 * 1600.0f + 100.0f, 0.0f, 100.0f};
    ASSERT_TRUE(game::aiPickRoamTarget(*enemy, point));
    EXPECT_EQ(point, list(0).entries[0].position);
    enemy->ai.flags &= ~AiSeqRunner::kFarRoam;
    // With no room placed there is nowhere to roam.
    for (int r = 0; r < harness.dungeon.roomCount; ++r) room(r).state = 0;
    EXPECT_FALSE(game::aiPickRoamTarget(*enemy, point));
    enemy->ai.flags |= AiSeqRunner::kFarRoam;
    EXPECT_FALSE(game::aiPickRoamTarget(*enemy, point)) << "far roam";
    enemy->ai.flags &= ~AiSeqRunner::kFarRoam;
    // A room emptied by a rebuild gives the origin too, whatever its list held before.
    game::aiBuildWaypoints();
    game::aiRandomRoomWaypoint(3, point);
    EXPECT_EQ(point, Vec3{});
    // Without a floor there is no roam target.
    game::setCurrentDungeon(nullptr);
    EXPECT_FALSE(game::aiPickRoamTarget(*enemy, point));
}

TEST_F(AiNav, TheSpotNearTheTargetTakesSixDrawsWhenEveryDirectionIsFree) {
    Vec3 point;
    EXPECT_FALSE(game::aiRandomSpotNearTarget(*enemy, point));
    game::Chr* player = addPlayer({1600.0f, 0.0f, 1600.0f});
    enemy->ai.setTargetChr(player);
    state() = 777;
    Lcg lcg{777};
    const std::array<Vec3, 4> vectors = spotVectors(lcg);
    const uint32_t k = lcg.below(4);
    ASSERT_TRUE(game::aiRandomSpotNearTarget(*enemy, point));
    EXPECT_EQ(state(), lcg.x);
    EXPECT_NEAR(point.x, 1600.0f + vectors[k].x, 0.01f);
    EXPECT_NEAR(point.z, 1600.0f + vectors[k].z, 0.01f);
}

// Walls 150 from the target block the directions whose ray (of the character's radius)
// reaches them; the sixth draw picks among the free ones, in the order k = 0..3. The first
// draw turns direction 0 by about 48 degrees, so each lies well inside its quarter.
TEST_F(AiNav, TheSpotNearTheTargetIsPickedAmongTheFreeDirections) {
    game::Chr* player = addPlayer({1600.0f, 0.0f, 1600.0f});
    enemy->ai.setTargetChr(player);
    enemy->body.radius = 30.0f;
    const auto join = [](std::initializer_list<std::vector<ClsTriangleDesc>> walls) {
        std::vector<ClsTriangleDesc> all;
        for (const auto& w : walls) all.insert(all.end(), w.begin(), w.end());
        return all;
    };
    const auto plusX = wallAtX(1750.0f, 1000.0f, 2200.0f, -100.0f, 200.0f, false);
    const auto minusX = wallAtX(1450.0f, 1000.0f, 2200.0f, -100.0f, 200.0f, true);
    const auto plusZ = wallAtZ(1750.0f, 1000.0f, 2200.0f, -100.0f, 200.0f, false);
    const auto minusZ = wallAtZ(1450.0f, 1000.0f, 2200.0f, -100.0f, 200.0f, true);
    struct Case {
        const char* what;
        std::vector<ClsTriangleDesc> walls;
        std::vector<uint32_t> free;
    };
    const Case cases[] = {
        {"a wall at +x", plusX, {2, 3}},
        {"walls at +x and +z", join({plusX, plusZ}), {2}},
        {"walls all round", join({plusX, plusZ, minusX, minusZ}), {}},
    };
    for (const Case& c : cases) {
        auto mesh = std::make_shared<game::CollisionMesh>();
        game::collisionBuildSet(*mesh, clsFromTriangles(c.walls));
        auto set = std::make_shared<game::CollisionSet>();
        set->instances.push_back({mesh, {}});
        game::collisionSetActive(set);
        state() = 777;
        Lcg lcg{777};
        const std::array<Vec3, 4> vectors = spotVectors(lcg);
        Vec3 point{1.0f, 1.0f, 1.0f};
        if (c.free.empty()) {
            EXPECT_FALSE(game::aiRandomSpotNearTarget(*enemy, point)) << c.what;
            EXPECT_EQ(state(), lcg.x) << c.what;
            continue;
        }
        const uint32_t k = c.free[lcg.below(static_cast<uint32_t>(c.free.size()))];
        ASSERT_TRUE(game::aiRandomSpotNearTarget(*enemy, point)) << c.what;
        EXPECT_EQ(state(), lcg.x) << c.what;
        EXPECT_NEAR(point.x, 1600.0f + vectors[k].x, 0.01f) << c.what;
        EXPECT_EQ(point.y, 0.0f) << c.what;
        EXPECT_NEAR(point.z, 1600.0f + vectors[k].z, 0.01f) << c.what;
    }
    game::collisionSetActive(nullptr);
}

}  // namespace
}  // namespace zimbrel::test
