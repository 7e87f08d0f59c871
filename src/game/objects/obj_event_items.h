// What an event does to the items of the world: the items lying in it leave
// while the event plays and come back at its end, and an object character of
// the event that carries an item keeps that item with it.
#pragma once

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// Every item lying in the world is marked gone, synchronised and taken out of the world.
void eventItemsHide();
// The marked items go back into the world with their entities' transforms.
void eventItemsRestore();
// A newly spawned object carrying an item: motion cleared, the item placed in the world.
void eventItemPlaceSpawned(Chr& object);
// The carried item falls in place with a random yaw (launch) and is marked taken (state bit 0).
void eventItemRelease(Chr& object, bool launch);
// The carried item's transform at the pinned position with the object's axes and x scale.
void eventItemHold(Chr& object, const alchemy::Vec3& position);

}  // namespace zimbrel::game
