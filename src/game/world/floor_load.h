// Loading a floor: the floor's pack, a new Dungeon from its layout, room and
// collision files with the hooks through which it spawns and places entities,
// the floor map scene with its collision set made active; and the small rule
// sets that belong to entering a floor (the entry flags before the load, the
// entry events and items after it, the sound reverb after every load).
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct GameRuntime;

// Builds the floor currentFloor of the runtime; true when it is playable.
// Failures are logged; nothing is undone.
bool loadFloor(GameRuntime& runtime);

void floorEntryFlags(const GameRuntime& runtime);
void floorEntryEvents(GameRuntime& runtime);
void setFloorReverb(const GameRuntime& runtime);
// The floor's full-screen effect defaults through the event bindings.
void setFloorScreenFx(float bloomA, float bloomB, float dofDistance, float overlayLevel);

}  // namespace zimbrel::game
