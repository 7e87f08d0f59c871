// The game's side of the hook tables that the lower game rules publish: the
// flag, progress, save, point-trigger and event-binding slots filled once per
// session by its assembly (installGameHooks), and the entity hooks through which a
// floor's build creates and places characters, items and point triggers. Every
// callback reaches the game through the runtime and the character list's
// player and answers 0, false or nothing when what it needs is missing.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct EntityHooks;
struct PlayerStart;

// Once per session, by its assembly.
void installGameHooks();

// The entity spawn of a floor's build: a character by tag, or a point trigger
// for a "PT" tag (listed, so that the other entity hooks can tell them apart).
void* stageSpawn(unsigned tag);
// The entity hooks that do not depend on the floor; empties the stage-trigger
// list. loadFloor adds dropItem (entityDropItem), placePlayer
// (entityPlacePlayer), entitiesPlaced (enemyKindsCaptureLimits) and
// floor100Items. An item entity's item follows every placement and turn of it,
// and a turned one settles where it lies.
EntityHooks entityHooks();
// The item an item entity carries settles where the entity stands (nothing for
// a point trigger or a character without an item).
void entityDropItem(void* entity);
// Puts the player at the floor's start (nothing without player or a valid start).
void entityPlacePlayer(const PlayerStart& start);

}  // namespace zimbrel::game
