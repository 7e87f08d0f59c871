// What player control asks of the game through the MoveHooks slots, as
// accessors with each slot's fallback, and the two player behaviours that
// live beside them: the mini-map button and the fall into a floor hole.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct PlayerControl;

// The bag's item at an index (slot 14; null when empty) and the remembered bag cursor (slot 19; -1 when empty).
ItemInstance* playerInventoryItem(int32_t index);
int32_t playerSelectedItemSlot();
// Action tracking: off on floor 91, else on while any of its game flags is set.
bool playerTrackingActive();
// True when the player fell into a hole this tick (the fall event was started).
bool playerHoleFall(PlayerControl& control, Chr& player);

// Game flags set by the first strong attack and the first mini-map use while tracking.
inline constexpr uint32_t kFlagTrackedStrongAttack = 3661;
inline constexpr uint32_t kFlagTrackedMiniMap = 3662;
inline constexpr int32_t kHoleFallEvent = 50;

// Calls since the last hole log line.
int32_t& holeLogCalls();

}  // namespace zimbrel::game
