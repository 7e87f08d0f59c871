/*
 * Steers characters across a floor's cell grid. Waypoints are collected and linked per room first,
 * since the room routes read those lists. Each steering call then tries the straight line to the
 * target, the point stored by an earlier call, and a corridor step or a room route, before it
 * falls back to a new roaming target. The runner's next point, route goal and flags carry a
 * decision from call to call, while the waypoint search flags and the path stack are shared by all
 * characters and reset for each route.
 */
#include "game/ai/ai_nav.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr float kCell = 200.0f;
constexpr float kUnlinked = 999999.0f;
constexpr float kRayRadius = 45.0f;
constexpr float kDegrees = 180.0f / 3.1415927f;
constexpr int32_t kMaxGridSteps = 50;
constexpr float kCellCentreLimit = 2147483648.0f;  // 2^31: the corridor step's cell arithmetic is int32
// A route search visits at most this many nodes: unlinked graphs cannot make it run away.
constexpr int32_t kSearchVisits = 20000;

uint32_t* cellUnder(Dungeon& dungeon, const Vec3& p) {
    const float pos[3] = {p.x, p.y, p.z};
    int32_t cx = 0;
    int32_t cz = 0;
    return dungeon.cellAt(pos, cx, cz);
}

uint32_t* cellUnder(const Vec3& p) {
    Dungeon* dungeon = currentDungeon();
    return dungeon != nullptr ? cellUnder(*dungeon, p) : nullptr;
}

Vec3 flatDirection(const Vec3& from, const Vec3& to) {
    // Height is dropped before normalizing, so directions handed to the steering code are
    // horizontal.
    Vec3 d{to.x - from.x, 0.0f, to.z - from.z};
    alchemy::vec3Normalize(d);
    return d;
}

float flatDistance(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool rayHits(const Vec3& from, const Vec3& v) { return collisionRayCast(from, v, kRayRadius, nullptr); }

bool exitCorridorCell(uint32_t word) {
    return aicell::cellClass(word) == aicell::kClassCorridor && (word & aicell::kExit) != 0;
}

bool roomIndexValid(int32_t room) { return room >= 0 && room < kAiRooms; }

AiWaypointList& listOf(int32_t room) { return aiWaypointLists()[static_cast<size_t>(room)]; }

// Whether waypoint i may link to j, with the special (level-crossing) case marked.
bool linkable(const AiWaypoint& a, const AiWaypoint& b, const Vec3& d, bool& special) {
    const uint32_t ci = aiWaypointCell(a);
    const uint32_t cj = aiWaypointCell(b);
    special = false;
    if (aicell::cellLevel(ci) != aicell::cellLevel(cj)) {
        // Waypoints on different levels link only if both are crossing ends, the grid walk between
        // them is clear, and the cells one step (200 units) inward from either end are both
        // level-crossing cells.
        if ((ci & cj & aicell::kCrossingEnd) == 0 || aiGridLineBlocked(a.position, d)) return false;
        Vec3 step = d;
        alchemy::vec3Normalize(step);
        step *= kCell;
        const uint32_t* nearA = cellUnder(a.position + step);
        const uint32_t* nearB = cellUnder(b.position - step);
        if (nearA == nullptr || nearB == nullptr) return false;
        special = (*nearA & *nearB & aicell::kLevelCrossing) != 0;
        return special;
    }
    if ((ci & cj & aicell::kCrossingEnd) != 0) return !aiGridLineBlocked(a.position, d);
    const bool exitA = exitCorridorCell(ci);
    const bool exitB = exitCorridorCell(cj);
    // An exit corridor cell pairs only with an exit cell that is not a corridor, at most one cell
    // away. This joins the two sides of an exit and keeps corridor cells from linking to each
    // other or deep into the room.
    if (exitA || exitB) {
        const uint32_t other = exitA ? cj : ci;
        if (exitA && exitB) return false;
        if (aicell::cellClass(other) == aicell::kClassCorridor || (other & aicell::kExit) == 0) return false;
        return !rayHits(a.position, d) && alchemy::vec3Length(d) <= kCell;
    }
    return !rayHits(a.position, d);
}

// The direction a corridor step takes: +x, -x, +z or -z.
enum Dir : uint8_t { PX, NX, PZ, NZ };

Vec3 dirVector(Dir d) {
    switch (d) {
        case PX: return {1.0f, 0.0f, 0.0f};
        case NX: return {-1.0f, 0.0f, 0.0f};
        case PZ: return {0.0f, 0.0f, 1.0f};
        default: return {0.0f, 0.0f, -1.0f};
    }
}

// A sector's choice at a junction: b = 0 gives `first`; b = 1 gives `second` when c = 0, `third` when c = 1.
struct Choice {
    Dir first;
    Dir second;
    Dir third;
};

// Junction shapes 10..14 by sector N, E, S, W.
// clang-format off
constexpr Choice kJunctions[5][4] = {
    /* 10 */ {{NX, PX, PX}, {NZ, PX, PX}, {PX, NZ, NX}, {NZ, NX, NX}},
    /* 11 */ {{NX, PZ, PX}, {PZ, PX, PX}, {NX, PX, PX}, {PZ, NX, NX}},
    /* 12 */ {{PZ, NX, NX}, {NZ, PZ, PZ}, {NZ, NX, NX}, {PZ, NX, NZ}},
    /* 13 */ {{PZ, PX, PX}, {NZ, PX, PZ}, {NZ, PX, PX}, {NZ, PZ, PZ}},
    /* 14 */ {{PX, NZ, NX}, {PZ, NX, NZ}, {NX, PZ, PX}, {NZ, PX, PZ}},
};
// Corner shapes 6..9 by sector N, E, S, W.
constexpr Dir kCorners[4][4] = {
    /* 6 */ {PZ, PZ, NX, NX},
    /* 7 */ {NX, NZ, NZ, NX},
    /* 8 */ {PX, PX, NZ, NZ},
    /* 9 */ {PZ, PX, PX, PZ},
};
// clang-format on

int sectorOf(float a) {
    // Angles come from atan2(x, z) in degrees, so 0 faces +z and 90 faces +x. Upper bounds are
    // inclusive: 45 is still sector 0, and both 180 and -180 fall in sector 2.
    if (a > -45.0f && a <= 45.0f) return 0;
    if (a > 45.0f && a <= 135.0f) return 1;
    if (a > 135.0f || a <= -135.0f) return 2;
    return 3;
}

Dir corridorDirection(uint32_t word, float a) {
    if (aicell::cellClass(word) != aicell::kClassCorridor) return NZ;
    const uint32_t shape = aicell::corridorShape(word);
    switch (shape) {
        case 0:
        case 2:
        case 3: return a > -90.0f && a <= 90.0f ? PZ : NZ;
        case 1:
        case 4:
        // Both 180 and -180 mean facing -z, so they must give the same answer, +x. An angle of
        // exactly 0 gives -x.
        case 5: return (a > 0.0f && a <= 180.0f) || a == -180.0f ? PX : NX;
        default: break;
    }
    if (shape <= 9) return kCorners[shape - 6][sectorOf(a)];
    if (shape > 14) return NZ;
    // b is bit 0 of the state before the draw and c bit 1 of that state minus one.
    uint32_t& state = gameRandomState();
    // The choice reads the state from before the draw, yet the draw must still happen so that the
    // shared sequence advances. A state of 4 gives first, 5 gives second (4 >> 1 is even) and 7
    // gives third (6 >> 1 is odd).
    const uint32_t before = state;
    randomNext(state);
    const Choice& choice = kJunctions[shape - 10][sectorOf(a)];
    if ((before & 1u) == 0) return choice.first;
    return (((before - 1u) >> 1) & 1u) == 0 ? choice.second : choice.third;
}

// The waypoint of `room` nearest to `point` whose grid line from the point is clear; -1 none.
int32_t nearestReachable(AiWaypointList& list, const Vec3& point) {
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < list.count; ++i) {
        const Vec3 d = list.entries[static_cast<size_t>(i)].position - point;
        const float distance = alchemy::vec3Length(d);
        // Strictly nearer replaces: the first wins ties. The line test only runs for a nearer one.
        if (distance < bestDistance && !aiGridLineBlocked(point, d)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void setRoutePoint(AiSeqRunner& r, const Vec3& from, const Vec3& point, const Vec3& goal, Vec3& out) {
    out = flatDirection(from, point);
    r.nextPoint = point;
    r.routeGoal = goal;
    // Clearing kCorridorStep makes the next aiSteer call recheck this point with grid lines
    // instead of judging it by distance alone.
    r.flags = (r.flags & ~AiSeqRunner::kCorridorStep) | AiSeqRunner::kNextPointSet;
}

// One instance is passed by reference through the whole recursion, so the visit limit covers the
// entire search and not a single branch.
struct Search {
    int32_t room;
    int32_t target;
    int32_t visits;
};

int32_t searchFrom(Search& s, int32_t node) {
    AiWaypointList& list = listOf(s.room);
    AiPathStack& stack = aiPathStack();
    AiWaypoint& here = list.entries[static_cast<size_t>(node)];
    for (const int32_t link : here.links) {
        // The target is tested before the flag check below, because aiRouteInRoom has already
        // marked it kOnChain and it would otherwise be skipped.
        if (link == s.target) {
            here.searchFlags |= AiWaypoint::kOnChain;
            return node;
        }
        if (link < 0 || link >= list.count || stack.length >= AiPathStack::kMaxEntries) continue;
        AiWaypoint& next = list.entries[static_cast<size_t>(link)];
        if ((next.searchFlags & (AiWaypoint::kVisited | AiWaypoint::kOnChain)) != 0) continue;
        // Visited marks are removed on backtracking, so a node can be entered again along another
        // path and the work can grow quickly; this limit bounds it. Returning before the push
        // leaves the stack balanced.
        if (++s.visits > kSearchVisits) return -1;
        stack.entries[static_cast<size_t>(stack.length++)] = link;
        next.searchFlags |= AiWaypoint::kVisited;
        const int32_t found = searchFrom(s, link);
        // Success returns without popping, so the stack keeps the path down to the node that links
        // to the target. A dead end falls through and undoes both the mark and the push.
        if (found >= 0 && (list.entries[static_cast<size_t>(found)].searchFlags & AiWaypoint::kOnChain) != 0)
            return found;
        next.searchFlags &= ~AiWaypoint::kVisited;
        --stack.length;
    }
    return -1;
}

}  // namespace

AiWaypointLists& aiWaypointLists() { return aiState().waypoints; }
AiPathStack& aiPathStack() { return aiState().path; }

uint32_t aiWaypointCell(const AiWaypoint& waypoint) {
    const Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr || waypoint.room < 0 || waypoint.room >= dungeon->roomCount) return 0;
    const std::vector<uint32_t>& cells = dungeon->rooms[static_cast<size_t>(waypoint.room)].cells;
    return waypoint.cellIndex >= 0 && static_cast<size_t>(waypoint.cellIndex) < cells.size()
               ? cells[static_cast<size_t>(waypoint.cellIndex)]
               : 0;
}

void aiClearWaypoints() {
    // Only the counts are reset. Old entries stay in the arrays, which is why aiBuildWaypoints
    // assigns a fresh AiWaypoint to a slot before filling it.
    for (AiWaypointList& list : aiWaypointLists()) list.count = 0;
    aiPathStack().length = 0;
}

void aiBuildWaypoints() {
    aiClearWaypoints();
    Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr) return;
    // The two special floors shift their grid: the cell of (100, 100, 100) gives the shift.
    float ox = 0.0f;
    float oz = 0.0f;
    const float probe[3] = {100.0f, 100.0f, 100.0f};
    int32_t column = 0;
    int32_t row = 0;
    if (dungeon->cellAt(probe, column, row) != nullptr) {
        // If the probe lands in column 3, the grid is shifted by three cells and ox becomes -600;
        // column 0 means no shift.
        ox = -static_cast<float>(column * 200);
        oz = -static_cast<float>(row * 200);
    }
    const int32_t rooms = std::min(dungeon->roomCount, kAiRooms);
    for (int32_t i = 0; i < rooms; ++i) {
        const DungeonRoom& room = dungeon->rooms[static_cast<size_t>(i)];
        if (!room.placed()) continue;
        AiWaypointList& list = listOf(i);
        const int32_t columns = room.cellColumns();
        // The scan runs row by row and stops at 32 waypoints, so in a crowded room the cells of
        // the last rows are the ones left out.
        for (int32_t z = 0; z < room.cellRows() && list.count < AiWaypointList::kMaxWaypoints; ++z) {
            for (int32_t x = 0; x < columns && list.count < AiWaypointList::kMaxWaypoints; ++x) {
                const int64_t index = int64_t{z} * columns + x;
                if (index >= static_cast<int64_t>(room.cells.size())) continue;
                const uint32_t word = room.cells[static_cast<size_t>(index)];
                // A cell becomes a waypoint if its kind is 2 or if it is an exit or a crossing
                // end.
                if (aicell::cellKind(word) != 2 && (word & (aicell::kExit | aicell::kCrossingEnd)) == 0) continue;
                AiWaypoint& w = list.entries[static_cast<size_t>(list.count++)];
                w = AiWaypoint{};
                w.room = i;
                w.cellIndex = static_cast<int32_t>(index);
                // Adding 100 puts the waypoint in the middle of its 200-unit cell: x = 3 lies 700
                // units from the room's shifted origin. Raised cells stand 300 units higher.
                w.position = {room.column * kBlockUnits + static_cast<float>(x) * kCell + ox + 100.0f,
                              aicell::cellLevel(word) != 0 ? 350.0f : 50.0f,
                              room.row * kBlockUnits + oz + 100.0f + static_cast<float>(z) * kCell};
            }
        }
    }
    for (int32_t i = 0; i < rooms; ++i) {
        if (dungeon->rooms[static_cast<size_t>(i)].placed()) aiLinkWaypoints(i);
    }
}

void aiLinkWaypoints(int32_t room) {
    if (!roomIndexValid(room)) return;
    AiWaypointList& list = listOf(room);
    const int32_t n = list.count;
    for (int32_t i = 0; i < n; ++i) {
        AiWaypoint& wi = list.entries[static_cast<size_t>(i)];
        std::array<float, AiWaypointList::kMaxWaypoints> dist{};
        std::array<float, AiWaypointList::kMaxWaypoints> angle{};
        int32_t special = -1;
        for (int32_t j = 0; j < n; ++j) {
            dist[j] = kUnlinked;
            // NaN equals nothing, so waypoints that cannot be linked never match in the same-angle
            // test below. Their distance of kUnlinked keeps them out of the nearest search.
            angle[j] = std::numeric_limits<float>::quiet_NaN();
            if (j == i) continue;
            const AiWaypoint& wj = list.entries[static_cast<size_t>(j)];
            const Vec3 d = wj.position - wi.position;
            bool crossing = false;
            if (!linkable(wi, wj, d, crossing)) continue;
            dist[j] = alchemy::vec3Length(d);
            angle[j] = alchemy::portableAtan2(d.x, d.z);
            if (crossing) special = j;  // the last such waypoint wins
        }
        wi.links = {-1, -1, -1, -1};
        int32_t taken = 0;
        // With a level-crossing neighbour, ordinary links may take only three slots and the fourth
        // is held for it. If it is picked by distance first, the reservation is lifted and all
        // four slots open up.
        int32_t allowed = special >= 0 ? 3 : 4;
        for (int32_t round = 0; round < n; ++round) {
            int32_t best = -1;
            for (int32_t j = 0; j < n; ++j) {
                if (dist[j] < kUnlinked && (best < 0 || dist[j] < dist[best])) best = j;
            }
            if (best < 0) break;
            if (best == special) {
                allowed = 4;
                special = -1;
            }
            wi.links[static_cast<size_t>(taken++)] = best;
            dist[best] = kUnlinked;
            if (taken >= allowed) break;
            // No two links point the same way.
            for (int32_t j = 0; j < n; ++j) {
                // The nearer waypoint was picked first, so those behind it on exactly the same
                // bearing drop out and are reached through it.
                if (angle[j] == angle[best]) dist[j] = kUnlinked;
            }
        }
        // The crossing neighbour gets its slot even if it was too far to be picked or was dropped
        // for sharing a bearing, so the connection between levels is not lost to nearer waypoints.
        if (special >= 0 && taken < 4) wi.links[static_cast<size_t>(taken)] = special;
    }
}

bool aiGridLineBlocked(const Vec3& from, const Vec3& v) {
    Dungeon* dungeon = currentDungeon();
    const uint32_t* s = dungeon != nullptr ? cellUnder(*dungeon, from) : nullptr;
    const float len = alchemy::vec3Length(v);
    Vec3 dir = v;
    alchemy::vec3Normalize(dir);
    int32_t n = 0;
    Vec3 last = v;
    if (len >= kCell) {
        // Lengths beyond the 50-step walk are blocked without looking (and never overflow the count).
        if (!(len < kCell * kMaxGridSteps)) return true;
        // The walk samples n whole cells and then the remainder: a length of 500 gives n = 2 and a
        // last step of 100, so the cells at 200, 400 and 500 are tested. Below 200 only the end
        // point is. The starting cell is not tested for blocking.
        n = static_cast<int32_t>(len) / 200;
        last = dir * (len - static_cast<float>(n) * kCell);
    }
    Vec3 p = from;
    const uint32_t* previous = s;
    // Counts the steps that enter, follow or leave level-crossing cells. Zero means the walk has
    // not met a crossing yet.
    int32_t k = 0;
    const uint32_t startLevel = s != nullptr ? aicell::cellLevel(*s) : 0;
    for (;;) {
        p = p + (n > 0 ? dir * kCell : last);
        if (dungeon == nullptr) return true;
        const uint32_t* c = cellUnder(*dungeon, p);
        if (c == nullptr || *c == 0 || aicell::blocksWalk(*c)) return true;
        constexpr uint32_t kCrossingCells = aicell::kLevelCrossing | aicell::kCrossingEnd;
        // A crossing can be entered or left only through another crossing cell or a crossing end;
        // stepping onto it from the side blocks the line.
        if (previous != nullptr && (*previous & aicell::kLevelCrossing) != 0) {
            if ((*c & kCrossingCells) == 0) return true;
            ++k;
        } else if ((*c & aicell::kLevelCrossing) != 0) {
            if (previous == nullptr || (*previous & kCrossingCells) == 0) return true;
            ++k;
        } else if (aicell::cellLevel(*c) == startLevel ? k > 0 : k == 0) {
            // Away from crossings, the level must fit the walk so far: the starting level before
            // any crossing, a different one after it. Starting on level 0, a level 1 cell passes
            // only once k is above 0.
            return true;
        }
        if (n == 0) return false;
        --n;
        previous = c;
    }
}

bool AiSeqRunner::lineBlocked(const Vec3& from, const Vec3& v) {
    const float len = alchemy::vec3Length(v);
    bool result = false;
    // Distance picks the test: beyond 2000 units the line counts as blocked, above 1000 the grid
    // is walked on each call, and nearer than that a ray is cast and its answer kept. The two
    // longer ranges zero the countdown, so their result is never reused as a ray answer.
    if (len > 2000.0f) {
        flags &= ~kLineVisible;
        losCountdown = 0;
        return true;
    }
    if (len > 1000.0f) {
        losCountdown = 0;
        result = aiGridLineBlocked(from, v);
    } else {
        // A ray-cast answer is reused for 16 ticks, whichever segment asks.
        if (losCountdown != 0) return (flags & kLineVisible) == 0;
        losCountdown = 16;
        result = rayHits(from, v);
    }
    flags = result ? (flags & ~kLineVisible) : (flags | kLineVisible);
    return result;
}

bool aiSteer(Chr& chr, Vec3& out) {
    AiSeqRunner& r = chr.ai;
    // A copy, because the fallback at the end overwrites r.targetPoint.
    const Vec3 t = r.targetPoint;
    Dungeon* dungeon = currentDungeon();
    if (t.y <= AiSeqRunner::kNoTarget || chr.cell == nullptr || dungeon == nullptr) return false;
    const uint32_t* targetCell = cellUnder(*dungeon, t);
    if (targetCell == nullptr) return false;
    // Both ends are raised by 50 units so the line tests do not run at the height of the positions
    // themselves.
    const Vec3 from = chr.frame.position + Vec3{0.0f, 50.0f, 0.0f};
    const Vec3 to = t + Vec3{0.0f, 50.0f, 0.0f};
    // A roaming character skips the direct line and keeps to its route until it is within 60
    // horizontal units of the target, which ends the roaming.
    if ((r.flags & AiSeqRunner::kRoaming) == 0) {
        if (!r.lineBlocked(from, to - from)) {
            out = flatDirection(from, t);
            r.clearNextPoint();
            return true;
        }
    } else if (flatDistance(chr.frame.position, t) < 60.0f) {
        r.flags &= ~AiSeqRunner::kRoaming;
    }
    const float toNext = flatDistance(from, r.nextPoint);
    if ((r.flags & AiSeqRunner::kNextPointSet) != 0 && toNext >= 60.0f) {
        if ((r.flags & AiSeqRunner::kCorridorStep) != 0) {
            // A corridor step is given up within 100 units, half a cell, so the next one is chosen
            // before the character reaches the centre: at 150 it keeps going, at 90 it picks
            // again.
            if (toNext > 100.0f) {
                out = flatDirection(from, r.nextPoint);
                return true;
            }
        } else {
            // A stored route outlives small moves of the target: it holds while its goal is under
            // 2000 units from the target with a clear grid line between them. Roaming skips this
            // check, but the next point must still be reachable from here.
            const bool serves =
                (r.flags & AiSeqRunner::kRoaming) != 0 ||
                (alchemy::vec3Length(r.routeGoal - to) < 2000.0f && !aiGridLineBlocked(to, r.routeGoal - to));
            if (serves && alchemy::vec3Length(r.nextPoint - from) < 2000.0f &&
                !aiGridLineBlocked(from, r.nextPoint - from)) {
                out = flatDirection(from, r.nextPoint);
                return true;
            }
        }
    }
    const uint32_t word = *chr.cell;
    // Everything that is not a room cell is handled as a corridor, so the waypoint code below can
    // rely on a room number in the cell word.
    if (aicell::cellClass(word) != aicell::kClassRoom) return aiCorridorStep(chr, from, word, out);
    r.clearNextPoint();
    const int32_t room = static_cast<int32_t>(aicell::cellRoom(word));
    if (aicell::cellClass(*targetCell) == aicell::kClassRoom &&
        static_cast<int32_t>(aicell::cellRoom(*targetCell)) == room) {
        if (aiRouteInRoom(from, to, chr, word, out)) return true;
    } else {
        const AiWaypointList& list = listOf(room);
        int32_t exit = -1;
        float best = std::numeric_limits<float>::infinity();
        for (int32_t i = 0; i < list.count; ++i) {
            const AiWaypoint& w = list.entries[static_cast<size_t>(i)];
            // Candidates are the waypoints on exit corridor cells, and the one nearest to the
            // target in a straight line wins, however long the way beyond it may be.
            if (!exitCorridorCell(aiWaypointCell(w))) continue;
            const float d = alchemy::vec3Length(w.position - to);
            if (d < best) {
                best = d;
                exit = i;
            }
        }
        if (exit >= 0 && aiRouteInRoom(from, list.entries[static_cast<size_t>(exit)].position, chr, word, out))
            return true;
    }
    // The new target is written straight into the runner, but this call still returns false; a
    // direction toward it comes from a later call.
    if (aiPickRoamTarget(chr, r.targetPoint)) r.clearNextPoint();
    return false;
}

bool aiCorridorStep(Chr& chr, const Vec3& from, uint32_t cellWord, Vec3& out) {
    AiSeqRunner& r = chr.ai;
    const float a = alchemy::portableAtan2(chr.frame.forward.x, chr.frame.forward.z) * kDegrees;
    const Vec3 d = dirVector(corridorDirection(cellWord, a)) * kCell;
    // A position no int32 holds (a character far off the floor) lies on no cell centre: it stays.
    const auto centre = [](float v) {
        if (!(std::fabs(v) < kCellCentreLimit)) return v;
        // Integer division snaps to the cell centre: from x = 530 facing +x, 730 / 200 gives 3,
        // and 3 * 200 + 100 is 700.
        return static_cast<float>(static_cast<int32_t>(std::trunc(v)) / 200 * 200 + 100);
    };
    const bool raised = chr.cell != nullptr && aicell::cellLevel(*chr.cell) != 0;
    r.nextPoint = {centre(from.x + d.x), raised ? 350.0f : 50.0f, centre(from.z + d.z)};
    r.flags |= AiSeqRunner::kCorridorStep | AiSeqRunner::kNextPointSet;
    out = flatDirection(from, r.nextPoint);
    return true;
}

bool aiRouteInRoom(const Vec3& from, const Vec3& to, Chr& chr, uint32_t cellWord, Vec3& out) {
    if (aicell::cellClass(cellWord) != aicell::kClassRoom) return false;
    // The room field is four bits wide, so it stays within the 16 lists and listOf needs no check.
    const int32_t room = static_cast<int32_t>(aicell::cellRoom(cellWord));
    AiWaypointList& list = listOf(room);
    for (int32_t i = 0; i < list.count; ++i)
        list.entries[static_cast<size_t>(i)].searchFlags &= ~(AiWaypoint::kVisited | AiWaypoint::kOnChain);
    const int32_t start = nearestReachable(list, from);
    if (start < 0) return false;
    const int32_t goal = nearestReachable(list, to);
    if (goal < 0) return false;
    AiSeqRunner& r = chr.ai;
    if (start == goal) {
        // When both ends share a nearest waypoint no search is needed: the character heads for the
        // goal itself if the grid line is clear, otherwise for that waypoint.
        const Vec3 point = aiGridLineBlocked(from, to - from) ? list.entries[static_cast<size_t>(start)].position : to;
        setRoutePoint(r, from, point, point, out);
        return true;
    }
    list.entries[static_cast<size_t>(start)].searchFlags |= AiWaypoint::kOnChain;
    list.entries[static_cast<size_t>(goal)].searchFlags |= AiWaypoint::kOnChain;
    AiPathStack& stack = aiPathStack();
    stack.length = 0;
    // The search runs backward, from goal to start, so the stack begins at the goal and the node
    // that links to the start is the next one to walk to.
    stack.entries[static_cast<size_t>(stack.length++)] = goal;
    if (aiWaypointSearch(room, goal, start) == -1) return false;
    if (stack.length < AiPathStack::kMaxEntries) stack.entries[static_cast<size_t>(stack.length++)] = start;
    // Scanning from the goal end takes the first node with a direct link to the start, which cuts
    // out any detour the depth-first search made after it.
    for (int32_t k = 0; k < stack.length; ++k) {
        const int32_t node = stack.entries[static_cast<size_t>(k)];
        if (node == start) continue;
        const std::array<int32_t, 4>& links = list.entries[static_cast<size_t>(node)].links;
        if (std::find(links.begin(), links.end(), start) == links.end()) continue;
        stack.length = k + 1;
        setRoutePoint(r, from, list.entries[static_cast<size_t>(node)].position,
                      list.entries[static_cast<size_t>(goal)].position, out);
        return true;
    }
    return false;
}

int32_t aiWaypointSearch(int32_t room, int32_t node, int32_t target) {
    // The target is not checked here: it must be a real index, since -1 would match an unused
    // link.
    if (!roomIndexValid(room) || node < 0 || node >= listOf(room).count) return -1;
    Search s{room, target, 0};
    return searchFrom(s, node);
}

bool aiPickRoamTarget(Chr& chr, Vec3& point) {
    Dungeon* dungeon = currentDungeon();
    if (chr.cell == nullptr || dungeon == nullptr || dungeon->roomCount <= 0) return false;
    const int32_t count = std::min(dungeon->roomCount, kAiRooms);
    if ((chr.ai.flags & AiSeqRunner::kFarRoam) == 0) {
        bool anyActive = false;
        for (int32_t i = 0; i < count; ++i) anyActive = anyActive || dungeon->rooms[static_cast<size_t>(i)].placed();
        // Without this the cyclic walk below would never end, as only placed rooms lower m.
        if (!anyActive) return false;
        // m in 0..count; walking from room 0 cyclically, each active room either is the
        // one (m = 0) or lowers m by one.
        uint32_t m = static_cast<uint32_t>(
            (uint64_t{static_cast<uint32_t>(dungeon->roomCount) + 1} * randomNext(gameRandomState())) >> 32);
        // With rooms 0, 2 and 3 placed out of four and m = 3, the three rooms lower m to 0 and the
        // walk wraps round to pick room 0.
        for (int32_t i = 0;; i = (i + 1) % count) {
            if (!dungeon->rooms[static_cast<size_t>(i)].placed()) continue;
            if (m == 0) {
                aiRandomRoomWaypoint(i, point);
                return true;
            }
            --m;
        }
    }
    const Chr* player = characterList().player;
    if (player == nullptr) return false;
    int32_t farthest = -1;
    float best = -1.0f;
    for (int32_t i = 0; i < count; ++i) {
        const AiWaypointList& list = listOf(i);
        if (!dungeon->rooms[static_cast<size_t>(i)].placed() || list.count == 0) continue;
        // The first waypoint stands in for its room, so this picks the room that is roughly
        // farthest from the player.
        const float d = alchemy::vec3Length(list.entries[0].position - player->frame.position);
        if (d > best) {
            best = d;
            farthest = i;
        }
    }
    if (farthest < 0) return false;
    aiRandomRoomWaypoint(farthest, point);
    return true;
}

void aiRandomRoomWaypoint(int32_t room, Vec3& point) {
    // Drawn before the checks, so the random state advances even when the room has no waypoint and
    // the point is set to zero.
    const uint32_t x = randomNext(gameRandomState());
    if (!roomIndexValid(room) || listOf(room).count == 0) {
        point = {};
        return;
    }
    const AiWaypointList& list = listOf(room);
    // Scales a 32-bit draw to 0..count - 1 without a modulo: with 8 waypoints, 0x80000000 gives
    // index 4.
    const auto index = static_cast<size_t>((uint64_t{static_cast<uint32_t>(list.count)} * x) >> 32);
    point = list.entries[index].position;
}

bool aiRandomSpotNearTarget(Chr& chr, Vec3& point) {
    const Chr* target = chr.ai.targetChr();
    if (target == nullptr) return false;
    const auto fraction = [] {
        // The scaled draw runs from 0 to 32768, so the fraction can reach exactly 1.
        return static_cast<float>((uint64_t{randomNext(gameRandomState())} * 32769) >> 32) / 32768.0f;
    };
    // One random offset turns all four directions together, which keeps them 90 degrees apart;
    // each gets its own distance.
    const float base = 90.0f * fraction();
    std::array<Vec3, 4> free{};
    uint32_t count = 0;
    for (int k = 0; k < 4; ++k) {
        const float distance = 400.0f + 200.0f * fraction();
        Vec3 v;
        vec3RotatedY((static_cast<float>(k) * 90.0f + base) / kDegrees, {0.0f, 0.0f, distance}, v);
        // The ray starts at the target but uses the radius of the character that will stand there,
        // so a gap too narrow for it is rejected.
        if (!collisionRayCast(target->frame.position, v, chr.body.radius, nullptr)) free[count++] = v;
    }
    if (count == 0) return false;
    // This last draw happens only when a spot is free, so a call takes five or six draws from the
    // shared state.
    const auto pick = static_cast<size_t>((uint64_t{count} * randomNext(gameRandomState())) >> 32);
    point = target->frame.position + free[pick];
    return true;
}

}  // namespace zimbrel::game
