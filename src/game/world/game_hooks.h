// The hook tables through which the lower layers reach the game: those filled
// once per process (installGameHooks), those filled when the game is entered
// from another scene (installGameSceneHooks) and the entity hooks of a floor's
// Dungeon (entityHooks). For now the least the floor loading needs: the entity
// hooks spawn through the stage spawn and place and turn characters, the
// others fill nothing yet.
#pragma once

#include "game/world/dungeon.h"

namespace zimbrel::game {

// Fills the process-wide hook tables; every call after the first returns at once.
void installGameHooks();
// The character-runtime hooks of the game scene (attack and defence ratings, HUD, camera eye).
void installGameSceneHooks();
// The entity hooks of a floor's Dungeon; empties the stage-trigger list.
EntityHooks entityHooks();

}  // namespace zimbrel::game
