// How the autoplay bot moves the player: a grid of 200-unit cells built from
// the current floor's Dungeon, a breadth-first path search with rules for
// passing between rooms and between walk classes, the edges found blocked,
// walking with progress and stuck detection, and a wanted world direction
// turned into a left-stick position. Also the bot's character searches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/chr/chr.h"

namespace zimbrel::game {
class Dungeon;
struct Placement;
}  // namespace zimbrel::game

namespace zimbrel::tools {

inline constexpr uint8_t kNavNone = 255;  // no walk class, no room
inline constexpr int32_t kNavMaxSide = 1024;
inline constexpr float kNavCell = 200.0f;

struct NavGrid {
    uint32_t floorGeneration = 0;  // the floor load it was built for
    int32_t floor = -1;
    int32_t width = 0;  // 0: no grid
    int32_t height = 0;
    std::vector<uint8_t> walkClass;  // 0 or 1, kNavNone not walkable; row by row
    std::vector<uint8_t> room;       // kNavNone: no room
    float originX = 0.0f;
    float originZ = 0.0f;
    int32_t relax = 0;  // 0, 1 or 2; 0 except during a relaxed search

    // Search results kept between calls.
    int32_t pathStart = -1;
    int32_t pathFirstStep = -1;
    int32_t stuckStart = -1;
    int32_t stuckFirstStep = -1;
    int32_t stuckRepeats = 0;
    std::unordered_set<uint64_t> blocked;  // from cell x 2^20 + to cell

    // The answers of the last searches: the same start and target cells at the same
    // relaxation over the same grid and blocked edges give the same path, and the
    // player stays many ticks in one cell.
    struct CachedPath {
        int32_t start = -1;
        int32_t target = -1;
        int32_t relax = -1;
        size_t blockedCount = 0;
        int32_t length = -1;
        int32_t firstStep = -1;
    };
    std::array<CachedPath, 8> cache{};
    uint32_t cacheNext = 0;

    // The search's working tables, kept to spare allocations: a cell's parent
    // is valid while its stamp equals the search's.
    std::vector<int32_t> parent;
    std::vector<uint32_t> stamp;
    std::vector<int32_t> queue;
    uint32_t searchStamp = 0;
};

NavGrid& navGrid();
// Forgets the grid, the blocked edges and the last paths (a floor change, tests).
void navReset();

// Forgets the remembered search answers (after the grid's cells were changed in place).
void navInvalidatePaths();
// Builds the grid from the Dungeon of a floor load; false (width 0) when there is none to build.
bool navBuild(const game::Dungeon* dungeon, int32_t floor, uint32_t floorGeneration);
// Whether one step from cell a to its neighbour b is allowed at the grid's relaxation.
bool navCanStep(int32_t a, int32_t b);
// Breadth-first search over the current floor's grid at the grid's relaxation.
// next is the next waypoint (the destination by default), length the steps (-1
// unreachable, 0 the same cell).
void navFindPath(float fromX, float fromZ, float toX, float toZ, float& nextX, float& nextZ, int32_t& length);
// navFindPath at relaxation 0, then 1 and 2 while nothing is found.
void navFindPathRelaxed(float fromX, float fromZ, float toX, float toZ, float& nextX, float& nextZ, int32_t& length);
uint64_t navEdgeKey(int32_t from, int32_t to);

// Walking: resets the walking values (best distance, no-progress, side-step, pause).
void autoplayResetWalk();
// Relaxed search from the player to (x, z), then a step toward the next waypoint or straight at (x, z).
void autoplayWalkPath(float x, float z);
// One tick of walking toward a point, with the stuck rule.
void autoplayWalkTo(float x, float z);
// Pushes the left stick toward a world direction for one frame; false without a camera or direction.
bool autoplaySteer(float dx, float dz, float strength);
// The stick bytes for a direction given the camera's right and view axes on the ground (x, z).
void autoplayStickFor(float dx, float dz, float strength, float rightX, float rightZ, float viewX, float viewZ,
                      int32_t& stickX, int32_t& stickY);

// The first live, not removed character of the kind (any kind when negative) whose tag begins with the prefix.
game::Chr* autoplayFindChr(const char* prefix, int32_t kind);
// The first live, not removed item entity (kind 3) holding an item of the code.
game::Chr* autoplayFindItemEntity(uint32_t code);
// The character is ignored as a target until a later tick.
bool autoplayIsIgnored(const game::Chr& chr);
// The floor's exit: its last point-trigger placement, or null.
const game::Placement* autoplayExitPlacement(const game::Dungeon& dungeon);
// The distance between two characters on the ground plane (x and z).
float autoplayDistance(const game::Chr& a, const game::Chr& b);
// How straight the player faces the target: (player forward . direction to it) / distance.
float autoplayFacing(const game::Chr& player, const game::Chr& target, float distance);
// Steers the player toward the target.
void autoplaySteerAt(const game::Chr& player, const game::Chr& target, float strength);
// The tag as text, stopping at the first zero byte.
std::string autoplayTagText(uint32_t tag);
bool autoplayTagStartsWith(uint32_t tag, const char* prefix);

}  // namespace zimbrel::tools
