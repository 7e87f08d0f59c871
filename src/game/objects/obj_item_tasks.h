// The objects that items place: a trap (applied on its first tick, then gone)
// and a ground marker (an effect on the floor; at most 19 stay, the farthest
// from the player goes first). Both are class 23 task objects; the item rules
// place them through the ItemTaskHooks these objects answer.
#pragma once

#include "game/items/game_access.h"

namespace zimbrel::game {

struct Chr;

// What the adapter's task hook slot is filled with.
ItemTaskHooks& objItemTaskHooks();
// The tick and removal of a placed trap or marker; false when the object is not one of theirs.
bool objTaskTick(Chr& chr);
bool objTaskRemove(Chr& chr);

}  // namespace zimbrel::game
