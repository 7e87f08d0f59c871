/*
 * Counts live characters per tag in the session's slots and remembers the highest count each slot
 * has reached. Spawns raise a slot's live count and despawns lower it. enemyKindsCaptureLimits
 * copies the peaks into the limits, so it has to run after the spawns it should cover.
 */
#include "game/world/enemy_kinds.h"

#include <algorithm>

#include "game/shell/game_session.h"

namespace zimbrel::game {

namespace {

EnemyKindTracker& tracker() { return gameSession().enemyKinds; }

bool isEnemyTag(uint32_t tag) { return (tag & 0xFF) == 'E'; }

}  // namespace

void enemyKindsReset() {
    for (EnemyKindSlot& slot : tracker().slots) slot = EnemyKindSlot{};
}

void enemyKindsKeepOnly(uint32_t tag) {
    for (EnemyKindSlot& slot : tracker().slots) {
        if (slot.tag != 0 && slot.tag != tag) slot = EnemyKindSlot{};
    }
}

// The tag's own slot is searched first, even at zero live, so a returning kind goes on where it
// was: live 1 and highest 3 become live 2 and highest 3.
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
    for (EnemyKindSlot& slot : tracker().slots) slot.limit = slot.highest;
}

uint32_t enemyKindsLiveCount() {
    uint32_t count = 0;
    for (const EnemyKindSlot& slot : tracker().slots) {
        if (isEnemyTag(slot.tag)) count += slot.live;
    }
    return count;
}

}  // namespace zimbrel::game
