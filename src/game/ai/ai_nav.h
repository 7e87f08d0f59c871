// How an AI character finds its way: waypoints are cells of each room's grid
// (marked cells, exits and level-crossing ends), collected when a floor starts
// and linked to their nearest reachable neighbours. Each tick a character with
// a target faces it when the line is clear; otherwise it follows the next cell
// of a corridor, a route over its room's waypoints, or the room's exit nearest
// to the target, and when nothing works it picks a new place to roam to.
//
// Every random draw comes from the one game random state (gameRandomState).
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// Cell word fields the navigation reads (a room grid's u32 per 200 x 200 cell).
namespace aicell {
constexpr uint32_t kClassRoom = 1;      // bits 12-15
constexpr uint32_t kClassCorridor = 2;  // bits 12-15
constexpr uint32_t kExit = 0x2000000;
constexpr uint32_t kLevelCrossing = 0x4000000;
constexpr uint32_t kCrossingEnd = 0x8000000;
constexpr uint32_t cellClass(uint32_t word) { return (word >> 12) & 0xF; }
constexpr uint32_t cellKind(uint32_t word) { return (word >> 16) & 0xF; }
constexpr uint32_t cellLevel(uint32_t word) { return (word >> 8) & 0xF; }
constexpr uint32_t cellRoom(uint32_t word) { return word & 0xF; }
constexpr uint32_t corridorShape(uint32_t word) { return word & 0xFF; }
// Kinds 1, 3 and 4 block the grid walk.
constexpr bool blocksWalk(uint32_t word) {
    const uint32_t kind = cellKind(word);
    return kind == 1 || kind == 3 || kind == 4;
}
}  // namespace aicell

struct AiWaypoint {
    static constexpr uint32_t kVisited = 1u << 0;
    static constexpr uint32_t kOnChain = 1u << 1;

    uint32_t searchFlags = 0;
    // The cell the waypoint stands on: its room and index in the room's cell
    // words (read through the current floor, so the floor may change the word).
    int32_t room = 0;
    int32_t cellIndex = 0;
    alchemy::Vec3 position;
    std::array<int32_t, 4> links{-1, -1, -1, -1};
};

struct AiWaypointList {
    static constexpr int kMaxWaypoints = 32;
    std::array<AiWaypoint, kMaxWaypoints> entries{};
    int32_t count = 0;
};

struct AiPathStack {
    static constexpr int kMaxEntries = 64;
    std::array<int32_t, kMaxEntries> entries{};
    int32_t length = 0;
};

constexpr int kAiRooms = 16;
using AiWaypointLists = std::array<AiWaypointList, kAiRooms>;

AiWaypointLists& aiWaypointLists();
AiPathStack& aiPathStack();
// The cell word a waypoint stands on (0 when the floor no longer has it).
uint32_t aiWaypointCell(const AiWaypoint& waypoint);

void aiClearWaypoints();
// Rebuilds every room's list for the current floor.
void aiBuildWaypoints();
// (Re)links one room's waypoints; a room outside 0..15 does nothing.
void aiLinkWaypoints(int32_t room);

// Over the cell grid: whether the segment from `from` along `v` is blocked.
bool aiGridLineBlocked(const alchemy::Vec3& from, const alchemy::Vec3& v);
// On true, `out` is the horizontal unit direction to turn toward.
bool aiSteer(Chr& chr, alchemy::Vec3& out);
bool aiCorridorStep(Chr& chr, const alchemy::Vec3& from, uint32_t cellWord, alchemy::Vec3& out);
bool aiRouteInRoom(const alchemy::Vec3& from, const alchemy::Vec3& to, Chr& chr, uint32_t cellWord, alchemy::Vec3& out);
// Depth first from `node` toward `target` over one room's links; the node that links to the target, or -1.
int32_t aiWaypointSearch(int32_t room, int32_t node, int32_t target);
bool aiPickRoamTarget(Chr& chr, alchemy::Vec3& point);
void aiRandomRoomWaypoint(int32_t room, alchemy::Vec3& point);
// A free spot 400 to 600 units around the runner's target character.
bool aiRandomSpotNearTarget(Chr& chr, alchemy::Vec3& point);

}  // namespace zimbrel::game
