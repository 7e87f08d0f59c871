/*
 * Finds ways over a cell grid of the current floor and turns them into stick input. A walk order
 * passes from autoplayWalkPath through a breadth-first search, which yields the next cell to head
 * for, to autoplayWalkTo, which watches progress and side-steps obstacles, and then to
 * autoplaySteer, which makes the world direction relative to the camera. The single grid object
 * holds the map, search tables, path cache and blocked edges. Searching and walking are tied
 * together by the first step it remembers: when walking gets stuck, that is the edge that may be
 * blocked for later searches.
 */
#include "tools/autoplay_nav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/chr/chr_runtime.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/items/items.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "tools/autoplay.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

NavGrid grid;

// The corner of cell 0 on floor 91; the other floors start at the world origin.
constexpr float kHubOriginX = -4600.0f;
constexpr float kHubOriginZ = -4000.0f;
// Calls in a row without progress before the player counts as stuck.
constexpr int32_t kStuckTicks = 20;
// The target must come more than this much nearer than the best distance so far to count as
// progress, so jitter on the spot does not.
constexpr float kProgressStep = 8.0f;

// Positions off the grid read as not walkable, which lets navCanStep look at neighbours past the
// border.
uint8_t classAt(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= grid.width || row >= grid.height) return kNavNone;
    return grid.walkClass[static_cast<size_t>(row * grid.width + column)];
}

bool cellOf(float x, float z, int32_t& cell) {
    // Rounding down rather than towards zero matters just outside the grid: -0.2 cells becomes -1
    // and is refused, where a plain cast would give column 0.
    const auto column = static_cast<int64_t>(std::floor((x - grid.originX) / kNavCell));
    const auto row = static_cast<int64_t>(std::floor((z - grid.originZ) / kNavCell));
    if (column < 0 || row < 0 || column >= grid.width || row >= grid.height) return false;
    cell = static_cast<int32_t>(row * grid.width + column);
    return true;
}

void cellCentre(int32_t cell, float& x, float& z) {
    x = grid.originX + kNavCell * static_cast<float>(cell % grid.width) + kNavCell / 2;
    z = grid.originZ + kNavCell * static_cast<float>(cell / grid.width) + kNavCell / 2;
}

// An edge is stored in one direction only but closes both, so both keys are looked up.
bool edgeBlocked(int32_t a, int32_t b) {
    return !grid.blocked.empty() &&
           (grid.blocked.count(navEdgeKey(a, b)) != 0 || grid.blocked.count(navEdgeKey(b, a)) != 0);
}

// The grid follows the current floor: rebuilt at every floor load (the same floor
// entered again too) and when the floor number changes. A new load lays the floor
// out anew, so the edges found blocked and the stuck pair of the old one are dropped.
void followCurrentFloor() {
    const uint32_t generation = game::gameFloorGeneration();
    const int32_t floor = game::gameRuntime().currentFloor;
    if (generation == grid.floorGeneration && floor == grid.floor) return;
    // When only the floor number changed, the blocked edges and stuck pair are kept and just the
    // map is rebuilt.
    if (generation != grid.floorGeneration) {
        grid.blocked.clear();
        grid.pathStart = grid.pathFirstStep = -1;
        grid.stuckStart = grid.stuckFirstStep = -1;
        grid.stuckRepeats = 0;
    }
    navBuild(game::currentDungeon(), floor, generation);
}

// The stuck rule: the same first edge found stuck three times over is blocked.
void noteStuck(float playerX, float playerZ) {
    // The first report of an edge stores it with a count of 1, the second makes 2, and the third
    // makes 3 and blocks it. A report for another edge in between starts the count again.
    if (grid.pathStart == grid.stuckStart && grid.pathFirstStep == grid.stuckFirstStep) {
        grid.stuckRepeats += 1;
        // A negative pair means no path is remembered, so there is no edge to block.
        if (grid.stuckRepeats > 2 && grid.pathStart >= 0 && grid.pathFirstStep >= 0 &&
            grid.pathStart != grid.pathFirstStep) {
            grid.blocked.insert(navEdgeKey(grid.pathStart, grid.pathFirstStep));
            navInvalidatePaths();
            autoplayLog("path: edge %d -> %d blocked (stuck at (%.0f %.0f))", grid.pathStart, grid.pathFirstStep,
                        playerX, playerZ);
            grid.stuckRepeats = 0;
            // Forgetting the pair keeps a stuck report that comes before the next search from
            // being charged to the edge just blocked.
            grid.pathStart = grid.pathFirstStep = -1;
        }
        return;
    }
    grid.stuckStart = grid.pathStart;
    grid.stuckFirstStep = grid.pathFirstStep;
    grid.stuckRepeats = 1;
}

// A search's answer: the length, and for a path found its first step remembered
// with the start and its centre as the next waypoint (unless it is the target).
void finishPath(int32_t start, int32_t target, int32_t steps, int32_t first, float& nextX, float& nextZ,
                int32_t& length) {
    // With no path the outputs keep what navFindPath set beforehand: the target itself and a
    // length of -1.
    if (steps < 0) return;
    length = steps;
    grid.pathStart = start;
    grid.pathFirstStep = first;
    // When the first step is already the target cell, the exact target point is kept instead of
    // the cell's centre.
    if (first != target) cellCentre(first, nextX, nextZ);
}

}  // namespace

NavGrid& navGrid() { return grid; }

void navReset() {
    NavGrid fresh;
    // Keep the working tables' memory.
    fresh.parent.swap(grid.parent);
    fresh.stamp.swap(grid.stamp);
    fresh.queue.swap(grid.queue);
    // The counter must travel with the stamp table. If it started over, old marks could equal a
    // new search's number and cells would pass for visited.
    fresh.searchStamp = grid.searchStamp;
    grid = std::move(fresh);
}

void navInvalidatePaths() { grid.cache.fill(NavGrid::CachedPath{}); }

// The keys stay distinct only while cell numbers are below 2^20, or 1048576; the edge from 3 to 5
// gets 3 * 1048576 + 5 = 3145733.
uint64_t navEdgeKey(int32_t from, int32_t to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 20) + static_cast<uint32_t>(to);
}

bool navBuild(const game::Dungeon* constDungeon, int32_t floor, uint32_t floorGeneration) {
    // cellAt is not const; the grid only reads through it.
    auto* dungeon = const_cast<game::Dungeon*>(constDungeon);
    // Floor and generation are stored even when the build fails below, so followCurrentFloor does
    // not try again on every search.
    grid.floorGeneration = floorGeneration;
    grid.floor = floor;
    // A width of 0 marks the grid as unusable, which navFindPath tests. The real size is set only
    // after the cells are filled.
    grid.width = grid.height = 0;
    grid.walkClass.clear();
    grid.room.clear();
    navInvalidatePaths();
    if (dungeon == nullptr) return false;
    int32_t width = 0, height = 0;
    if (floor == 91) {
        if (dungeon->roomCount < 1) return false;
        grid.originX = kHubOriginX;
        grid.originZ = kHubOriginZ;
        // The hub is measured from its first room, at 8 cells a block.
        width = 8 * dungeon->rooms[0].widthBlocks;
        height = 8 * dungeon->rooms[0].heightBlocks;
    } else {
        grid.originX = grid.originZ = 0.0f;
        width = dungeon->gridWidth + 2;
        height = dungeon->gridHeight + 2;
    }
    // A size that is empty or above the limit leaves the grid unusable instead of allocating for
    // it.
    if (width < 1 || width > kNavMaxSide || height < 1 || height > kNavMaxSide) return false;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    grid.walkClass.assign(cells, kNavNone);
    grid.room.assign(cells, kNavNone);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Each cell is sampled at its centre, clear of the borders between cells.
            const float at[3] = {grid.originX + kNavCell * static_cast<float>(column) + kNavCell / 2, 0.0f,
                                 grid.originZ + kNavCell * static_cast<float>(row) + kNavCell / 2};
            int32_t cellX = 0, cellZ = 0;
            const uint32_t* word = dungeon->cellAt(at, cellX, cellZ);
            if (word == nullptr) continue;
            // Bits 12 to 15 of the word give the kind, bits 8 to 11 the class and the low bits the
            // room. 0x1203 is kind 1, class 1 because 0x200 is set, and room 3.
            const uint32_t kind = (*word >> 12) & 0xF;
            // Cells skipped here keep kNavNone and cannot be walked.
            if (kind == 0 || (kind == 2 && (*word & 0xFF) >= 15)) continue;
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
            grid.walkClass[i] = (*word & 0xF00) != 0 ? 1 : 0;
            if (kind == 1) grid.room[i] = static_cast<uint8_t>(*word & 0xF);
        }
    }
    grid.width = width;
    grid.height = height;
    return true;
}

// Both arguments must be neighbouring cells inside the grid, as nothing here checks them. At relax
// 0 all rules hold, 1 drops the rule on class changes, and 2 also lets a step lead directly from
// one room into another.
bool navCanStep(int32_t a, int32_t b) {
    const uint8_t classA = grid.walkClass[static_cast<size_t>(a)];
    const uint8_t classB = grid.walkClass[static_cast<size_t>(b)];
    if (classA == kNavNone || classB == kNavNone) return false;
    const uint8_t roomA = grid.room[static_cast<size_t>(a)];
    const uint8_t roomB = grid.room[static_cast<size_t>(b)];
    if (grid.relax <= 1 && roomA != kNavNone && roomB != kNavNone && roomA != roomB) return false;
    if (classA == classB || grid.relax >= 1) return true;
    // A class change only at the end of a straight class-0 passage one cell wide.
    const int32_t p = classA == 0 ? a : b;
    const int32_t q = classA == 0 ? b : a;
    const int32_t px = p % grid.width, pz = p / grid.width;
    const int32_t dx = q % grid.width - px, dz = q / grid.width - pz;
    // For p at (5, 5) and q at (6, 5), the cell behind, (4, 5), must be class 0, while (5, 6) and
    // (5, 4) beside the passage must not be. Cells off the grid count as not class 0.
    if (classAt(px - dx, pz - dz) != 0) return false;
    return classAt(px + dz, pz + dx) != 0 && classAt(px - dz, pz - dx) != 0;
}

// A length of -1 means no path, 0 means both points share a cell, and otherwise it is the number
// of steps. The next point starts out as the target, so a caller always gets somewhere to head
// for.
void navFindPath(float fromX, float fromZ, float toX, float toZ, float& nextX, float& nextZ, int32_t& length) {
    nextX = toX;
    nextZ = toZ;
    length = -1;
    followCurrentFloor();
    if (grid.width == 0) return;
    int32_t start = 0, target = 0;
    if (!cellOf(fromX, fromZ, start) || !cellOf(toX, toZ, target)) return;
    if (start == target) {
        length = 0;
        return;
    }
    // An entry counts only for the same relax level and number of blocked edges. Failed searches
    // are kept too, so an unreachable target is not searched for on every tick. A hit still goes
    // through finishPath, since the stuck rule needs the remembered step.
    for (const NavGrid::CachedPath& c : grid.cache) {
        if (c.start != start || c.target != target || c.relax != grid.relax || c.blockedCount != grid.blocked.size())
            continue;
        finishPath(start, target, c.length, c.firstStep, nextX, nextZ, length);
        return;
    }
    const size_t cells = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
    // The tables only grow. Old parents can stay, as a parent is read only for cells stamped by
    // the current search.
    if (grid.parent.size() < cells) {
        grid.parent.resize(cells);
        grid.stamp.assign(cells, 0);
    }
    // Raising the number makes all old marks invalid without clearing the table. When it wraps to
    // 0, the table is cleared once and the count restarts at 1, because 0 means never visited.
    if (++grid.searchStamp == 0) {
        std::fill(grid.stamp.begin(), grid.stamp.end(), 0u);
        grid.searchStamp = 1;
    }
    const uint32_t now = grid.searchStamp;
    grid.queue.clear();
    grid.parent[static_cast<size_t>(start)] = start;
    grid.stamp[static_cast<size_t>(start)] = now;
    grid.queue.push_back(start);
    static constexpr int32_t kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Cells leave the queue in order of distance, so the target's first stamp belongs to a
    // shortest path and the search can stop there.
    for (size_t head = 0; head < grid.queue.size() && grid.stamp[static_cast<size_t>(target)] != now; ++head) {
        const int32_t c = grid.queue[head];
        const int32_t cx = c % grid.width, cz = c / grid.width;
        for (const auto& step : kSteps) {
            const int32_t nx = cx + step[0], nz = cz + step[1];
            if (nx < 0 || nz < 0 || nx >= grid.width || nz >= grid.height) continue;
            const int32_t n = nz * grid.width + nx;
            if (grid.stamp[static_cast<size_t>(n)] == now || edgeBlocked(c, n)) continue;
            // The target may be entered even if its own cell is not walkable or the step rules
            // forbid it, so something standing on such a cell can still be reached. A blocked edge
            // still holds.
            if (n != target && !navCanStep(c, n)) continue;
            grid.stamp[static_cast<size_t>(n)] = now;
            grid.parent[static_cast<size_t>(n)] = c;
            grid.queue.push_back(n);
        }
    }
    int32_t steps = -1;
    int32_t first = -1;
    if (grid.stamp[static_cast<size_t>(target)] == now) {
        steps = 0;
        // Follows the parents back from the target, so the last cell stored in first is the one
        // next to the start. For 10, 11, 12 it ends as 11 with 2 steps.
        for (int32_t c = target; c != start; c = grid.parent[static_cast<size_t>(c)]) {
            first = c;
            steps += 1;
        }
    }
    grid.cache[grid.cacheNext] = {start, target, grid.relax, grid.blocked.size(), steps, first};
    // The slots are used in a ring, so the oldest entry is overwritten.
    grid.cacheNext = (grid.cacheNext + 1) % grid.cache.size();
    finishPath(start, target, steps, first, nextX, nextZ, length);
}

// Tries the strict rules first and loosens them only when no path is found, so a proper way wins
// over a shorter one that breaks the rules.
void navFindPathRelaxed(float fromX, float fromZ, float toX, float toZ, float& nextX, float& nextZ, int32_t& length) {
    for (int32_t relax = 0; relax <= 2; ++relax) {
        grid.relax = relax;
        navFindPath(fromX, fromZ, toX, toZ, nextX, nextZ, length);
        if (length != -1) break;
    }
    // Put back to strict, since navFindPath and navCanStep read the level from the shared grid.
    grid.relax = 0;
}

void autoplayResetWalk() {
    AutoplayState& s = autoplayState();
    s.bestDistance = kNoDistance;
    s.noProgress = 0;
    s.sideStepTicks = 0;
    s.pauseTicks = 0;
}

void autoplayWalkPath(float x, float z) {
    const game::Chr* player = game::characterList().player;
    if (player == nullptr) return;
    float nextX = x, nextZ = z;
    int32_t length = -1;
    navFindPathRelaxed(player->frame.position.x, player->frame.position.z, x, z, nextX, nextZ, length);
    // In the same cell, or with no path at all, the player heads straight for the point.
    if (length > 0) {
        autoplayWalkTo(nextX, nextZ);
    } else {
        autoplayWalkTo(x, z);
    }
}

void autoplayWalkTo(float x, float z) {
    const game::Chr* player = game::characterList().player;
    if (player == nullptr) return;
    AutoplayState& s = autoplayState();
    const float px = player->frame.position.x, pz = player->frame.position.z;
    float dx = x - px, dz = z - pz;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Close enough: no stick is set, and the progress counters stay as they are.
    if (distance < 12.0f) return;
    // A new target starts its progress afresh, as a best distance to the old one says nothing
    // about it. A pause or side step already running goes on.
    if (std::fabs(x - s.walkTargetX) > 1.0f || std::fabs(z - s.walkTargetZ) > 1.0f) {
        s.walkTargetX = x;
        s.walkTargetZ = z;
        s.bestDistance = kNoDistance;
        s.noProgress = 0;
    }
    if (s.pauseTicks > 0) {
        // A swing in the middle of the pause clears whatever stands in the way.
        if (s.pauseTicks == 21) toolPress(kBotSquare);
        s.pauseTicks -= 1;
        return;
    }
    if (s.sideStepTicks > 0) {
        s.sideStepTicks -= 1;
        // The detour may lead away from the target, so the best distance is dropped and the first
        // normal call afterwards sets a new one.
        s.bestDistance = kNoDistance;
        // Turns the heading by a quarter: (100, 0) becomes (0, 100) for direction 1 and (0, -100)
        // otherwise.
        const float turnedX = s.sideStepDirection == 1 ? -dz : dz;
        const float turnedZ = s.sideStepDirection == 1 ? dx : -dx;
        dx = turnedX;
        dz = turnedZ;
    } else if (distance < s.bestDistance - kProgressStep) {
        s.bestDistance = distance;
        s.noProgress = 0;
    } else if (++s.noProgress >= kStuckTicks) {
        // The side changes each time, so if one way round fails the next detour takes the other.
        // The pause runs first and the 16 side-step ticks follow it.
        s.sideStepDirection = 1 - s.sideStepDirection;
        s.noProgress = 0;
        s.pauseTicks = 24;
        s.sideStepTicks = 16;
        noteStuck(px, pz);
    }
    autoplaySteer(dx, dz, 1.0f);
}

void autoplayStickFor(float dx, float dz, float strength, float rightX, float rightZ, float viewX, float viewZ,
                      int32_t& stickX, int32_t& stickY) {
    const float length = std::sqrt(dx * dx + dz * dz);
    const float nx = dx / length, nz = dz / length;
    float a = rightX * nx + rightZ * nz;
    float b = viewX * nx + viewZ * nz;
    const float m = std::max(std::fabs(a), std::fabs(b));
    if (m > 0.0f) {
        a /= m;
        b /= m;
    }
    const auto byte = [](float v) { return static_cast<int32_t>(std::clamp<long>(std::lround(v), 0, 255)); };
    stickX = byte(128.0f + 127.0f * strength * a);
    stickY = byte(128.0f + 127.0f * strength * b);
}

bool autoplaySteer(float dx, float dz, float strength) {
    const game::ChrGameRuntime* runtime = game::chrGameRuntime();
    // Without a camera or a usable direction the stick is left alone and the caller gets false.
    if (runtime == nullptr || runtime->camera == nullptr || std::sqrt(dx * dx + dz * dz) < 0.001f) return false;
    // The player walks along the game camera's right and back axes, also while the
    // mouse orbit camera draws, so the stick is taken along those.
    const game::GameCamera& camera = *runtime->camera;
    float rightX = camera.axisX.x, rightZ = camera.axisX.z;
    float viewX = camera.axisZ.x, viewZ = camera.axisZ.z;
    // Only the ground part of each axis is used. A tilted camera shortens it, so it is brought
    // back to length 1 to keep the two axes comparable.
    const float rightLength = std::sqrt(rightX * rightX + rightZ * rightZ);
    if (rightLength > 0.0f) {
        rightX /= rightLength;
        rightZ /= rightLength;
    }
    const float viewLength = std::sqrt(viewX * viewX + viewZ * viewZ);
    if (viewLength > 0.0f) {
        viewX /= viewLength;
        viewZ /= viewLength;
    }
    int32_t x = 0, y = 0;
    autoplayStickFor(dx, dz, strength, rightX, rightZ, viewX, viewZ, x, y);
    toolStick(x, y);
    return true;
}

// There is no early exit from the loop, so with several triggers the last one in the list is
// taken.
const game::Placement* autoplayExitPlacement(const game::Dungeon& dungeon) {
    const game::Placement* found = nullptr;
    for (const game::Placement& p : dungeon.placements)
        if (p.kind == game::PlacementKind::Trigger) found = &p;
    return found;
}

float autoplayDistance(const game::Chr& a, const game::Chr& b) {
    const float dx = b.frame.position.x - a.frame.position.x, dz = b.frame.position.z - a.frame.position.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The cosine of the angle to the target when the forward vector has length 1 on the ground. The
// caller passes the distance and must keep it above zero.
float autoplayFacing(const game::Chr& player, const game::Chr& target, float distance) {
    const float dx = target.frame.position.x - player.frame.position.x;
    const float dz = target.frame.position.z - player.frame.position.z;
    return (player.frame.forward.x * dx + player.frame.forward.z * dz) / distance;
}

void autoplaySteerAt(const game::Chr& player, const game::Chr& target, float strength) {
    autoplaySteer(target.frame.position.x - player.frame.position.x, target.frame.position.z - player.frame.position.z,
                  strength);
}

// Reads the lowest byte first and stops at a zero byte, so tags shorter than four characters come
// out without padding.
std::string autoplayTagText(uint32_t tag) {
    std::string text;
    for (int k = 0; k < 4; ++k) {
        const char c = static_cast<char>((tag >> (8 * k)) & 0xFF);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

bool autoplayTagStartsWith(uint32_t tag, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // A tag holds four bytes, so a longer prefix cannot match, and the shift below stays within 32
    // bits.
    if (n > 4) return false;
    for (size_t k = 0; k < n; ++k) {
        if (static_cast<char>((tag >> (8 * k)) & 0xFF) != prefix[k]) return false;
    }
    return true;
}

game::Chr* autoplayFindChr(const char* prefix, int32_t kind) {
    for (game::Chr* chr : game::characterList().live) {
        if (chr == nullptr || chr->removed()) continue;
        // A negative kind accepts characters of every kind.
        if (kind >= 0 && chr->kind != static_cast<uint32_t>(kind)) continue;
        if (autoplayTagStartsWith(chr->tag, prefix)) return chr;
    }
    return nullptr;
}

game::Chr* autoplayFindItemEntity(uint32_t code) {
    for (game::Chr* chr : game::characterList().live) {
        if (chr == nullptr || chr->removed() || chr->kind != game::Chr::Item) continue;
        // Items on the floor are recognised by the code of the linked item, not by the character's
        // tag.
        if (chr->itemLink != nullptr && chr->itemLink->code == code) return chr;
    }
    return nullptr;
}

bool autoplayIsIgnored(const game::Chr& chr) {
    const AutoplayState& s = autoplayState();
    const auto it = s.ignored.find(chr.id);
    // The stored value is the tick at which ignoring ends: with 500, the character is ignored at
    // tick 499 and no longer at 500, even if the entry stays in the map.
    return it != s.ignored.end() && it->second > autoplayNow();
}

}  // namespace zimbrel::tools
