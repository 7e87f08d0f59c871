// Scripted input of shot runs: pad presses, holds and the stick at given ticks,
// mouse look, the last-used device, a menu page swap, the menu pointer, and the
// player walked to a point or to the floor's exit. Walking steers the left stick
// from the player toward the target as the game camera sees it, and gets round
// obstacles with a stall detector; the way to the exit is planned over the
// floor's 200-unit cells with a breadth-first search.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "alchemy/vec3.h"

namespace zimbrel {

namespace game {
class Dungeon;
}

// The walk steering's memory across ticks.
struct WalkSteer {
    float lastTargetX = 0;
    float lastTargetZ = 0;
    float best = 1e30f;
    int32_t stall = 0;
    int32_t side = 0;
    int32_t detour = 0;
    int32_t sideStep = 0;
};

// The horizontal camera axes walking steers by: back from the look-at point
// toward the eye, and right (x and z of the orientation's third and first rows).
struct WalkCameraAxes {
    float backX = 0, backZ = 1;
    float rightX = 1, rightZ = 0;
};

// One tick of walking toward a target: the stick to force, Cross to press, or
// neither (the player stands, or the stall side-step waits).
struct WalkStep {
    bool stick = false;
    int32_t stickX = 128;
    int32_t stickY = 128;
    bool cross = false;
};
WalkStep walkSteerStep(WalkSteer& steer, float targetX, float targetZ, const alchemy::Vec3& player,
                       const WalkCameraAxes& camera);

// The cell classes walking to the exit plans over: -1 no way (outside, no
// cell, empty word, blocked piece), 0 floor, 1 raised.
int32_t walkExitCellClass(game::Dungeon& floor, int32_t column, int32_t row);
// The classes of every cell of the floor's grid, row by row, in one pass over
// the rooms (empty when the grid's size is out of range); the plan reads these.
std::vector<int8_t> walkExitClassGrid(game::Dungeon& floor);
// The next waypoint toward the floor's exit from the player's position (x, z in,
// the waypoint out); false when none can be computed. Prints the floor's cell map
// to standard error at its first use on each floor.
bool walkExitNextWaypoint(float& x, float& z);
// The same plan on a given floor from a given position (tests, benchmarks).
bool walkExitWaypointOn(game::Dungeon& floor, float& x, float& z);
// Forgets the floor whose map was printed, and the walk steering (tests).
void scriptedInputReset();

}  // namespace zimbrel
