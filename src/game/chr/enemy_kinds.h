// The character kinds spawned on the floor, counted per four-character tag:
// how many are alive, the most seen alive at once, and the limit the enemy
// respawn brings a kind back up to (its count once the floor's entities were
// placed). Ten slots; an eleventh kind is not tracked.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct EnemyKindSlot {
    uint32_t tag = 0;  // 0: free
    uint32_t live = 0;
    uint32_t highest = 0;
    uint32_t limit = 0;
};

struct EnemyKindTracker {
    static constexpr int kSlots = 10;
    std::array<EnemyKindSlot, kSlots> slots{};
    int32_t respawnTimer = 0;  // never reset: keeps counting across floors
};

// Empties every slot (not the timer): the game scene was left for another scene.
void enemyKindsReset();
// Empties every used slot whose tag differs (a floor change keeps the player's kind).
void enemyKindsKeepOnly(uint32_t tag);
void enemyKindsOnSpawn(uint32_t tag);
void enemyKindsOnDespawn(uint32_t tag);
// Every slot's limit becomes its highest count; run once the floor's entities are placed.
void enemyKindsCaptureLimits();
// Live characters of the kinds whose tag begins with 'E'.
uint32_t enemyKindsLiveCount();

class Dungeon;

// Once per world tick from the character pass: every 900 ticks (one random draw
// each time, even when nothing qualifies) brings one 'E' kind that is below its
// limit back by one character, placed away from the player's room. Nothing on
// the side dungeons' floors.
void enemyRespawnTick(Dungeon* dungeon, int32_t floor);

EnemyKindTracker& enemyKindTracker();

}  // namespace zimbrel::game
