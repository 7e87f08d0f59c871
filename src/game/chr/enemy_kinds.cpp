/*
 * Keeps a table of live counts per character tag and uses it to refill the floor's enemies. Spawns
 * and despawns move a kind's live count, its highest count follows, and a capture step copies the
 * highest into the limit. From then on the respawn tick looks for an 'E' kind below its limit and
 * spawns one character of it at a point away from the player. The functions share one tracker, so
 * the capture has to run before a kind can come back.
 */
#include "game/chr/enemy_kinds.h"

#include <algorithm>

#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

EnemyKindTracker& tracker() { return enemyKindTracker(); }

bool isEnemyTag(uint32_t tag) { return (tag & 0xFF) == 'E'; }

constexpr int32_t kRespawnPeriod = 900;

// The room of the player's cell (type 1 cells), or -1; also -1 for the kinds
// that may come back in the player's own room.
int32_t avoidedRoom(const Chr& player, uint32_t tag) {
    // The tag's first character is its low byte, so "E16A" gives '1' here and '6' on the next
    // line.
    const char second = static_cast<char>((tag >> 8) & 0xFF);
    const char third = static_cast<char>((tag >> 16) & 0xFF);
    if (second == '1' && (third == '6' || third == '9')) return -1;
    if (player.cell == nullptr || (*player.cell & cell::kType) != cell::kFloor) return -1;
    return static_cast<int32_t>(*player.cell & cell::kRoomIndex);  // not the level bits of a raised cell
}

void placeAt(Chr& chr, const float point[3]) {
    chr.frame.position = {point[0], point[1], point[2]};
    // Setting both positions leaves no distance between the previous and the current one after the
    // jump.
    chr.previousPosition = chr.frame.position;
}

// One qualifying slot: true when a character came back.
bool respawnSlot(Dungeon* dungeon, int32_t floor, const Chr& player, uint32_t tag) {
    CharacterList& list = characterList();
    if (floor == 91) {
        Chr* chr = list.spawn(tag, true);
        if (chr == nullptr) return false;
        const float far[3] = {-3800.0f, 0.0f, -350.0f};
        const float near[3] = {3300.0f, 0.0f, -1500.0f};
        // Picks the point on the other side from the player: at x 0 it is -3800, at x -2000 it is
        // 3300.
        placeAt(*chr, player.frame.position.x >= -600.0f ? far : near);
        return true;
    }
    if (dungeon == nullptr) return false;
    float point[3] = {0, 0, 0};
    // The cell is picked before the spawn, so a failed pick leaves no character without a place.
    if (!dungeon->pickSpawnCell(point, avoidedRoom(player, tag), cell::kFloor)) return false;
    Chr* chr = list.spawn(tag, true);
    if (chr == nullptr) return false;
    placeAt(*chr, point);
    return true;
}

}  // namespace

void enemyKindsReset() {
    for (EnemyKindSlot& slot : tracker().slots) slot = EnemyKindSlot{};
}

void enemyKindsKeepOnly(uint32_t tag) {
    for (EnemyKindSlot& slot : tracker().slots) {
        // The kept kind's counts and limit stay as they are.
        if (slot.tag != 0 && slot.tag != tag) slot = EnemyKindSlot{};
    }
}

void enemyKindsOnSpawn(uint32_t tag) {
    auto& slots = tracker().slots;
    for (EnemyKindSlot& slot : slots) {
        if (slot.tag == tag) {
            slot.live += 1;
            slot.highest = std::max(slot.highest, slot.live);
            return;
        }
    }
    // A slot whose kind has all died is taken over, keeping its highest and limit.
    for (EnemyKindSlot& slot : slots) {
        if (slot.live == 0) {
            slot.tag = tag;
            slot.live = 1;
            slot.highest = std::max(slot.highest, 1u);
            return;
        }
    }
}

void enemyKindsOnDespawn(uint32_t tag) {
    for (EnemyKindSlot& slot : tracker().slots) {
        if (slot.tag == tag) {
            slot.live -= 1;
            return;
        }
    }
}

void enemyKindsCaptureLimits() {
    // A limit comes from the highest count, not the live one: a kind that reached 3 and now has 1
    // gets 3.
    for (EnemyKindSlot& slot : tracker().slots) slot.limit = slot.highest;
}

uint32_t enemyKindsLiveCount() {
    uint32_t count = 0;
    for (const EnemyKindSlot& slot : tracker().slots) {
        if (isEnemyTag(slot.tag)) count += slot.live;
    }
    return count;
}

void enemyRespawnTick(Dungeon* dungeon, int32_t floor) {
    if (floorIsSideDungeon(floor)) return;
    EnemyKindTracker& t = tracker();
    if (t.respawnTimer > 0) {
        t.respawnTimer -= 1;
        return;
    }
    // Restarted before the attempt, so a failed one also waits: 900 calls count down and the next
    // tries again.
    t.respawnTimer = kRespawnPeriod;
    const uint32_t start = randomBelow(gameRandomState(), EnemyKindTracker::kSlots);
    const Chr* player = characterList().player;
    if (player == nullptr) return;
    for (uint32_t i = 0; i < EnemyKindTracker::kSlots; ++i) {
        // The scan wraps from a random start: 7 visits 7, 8, 9, then 0 to 6.
        const EnemyKindSlot slot = t.slots[(start + i) % EnemyKindTracker::kSlots];
        // A limit still at 0 never passes, so kinds without a captured limit stay away.
        if (!isEnemyTag(slot.tag) || slot.live >= slot.limit) continue;
        if (respawnSlot(dungeon, floor, *player, slot.tag)) return;
    }
}

}  // namespace zimbrel::game
