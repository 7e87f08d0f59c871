// Items lying in the world as characters. For now the least the character list
// needs: item codes are told by their category letters, and an item entity is
// a plain character; binding it to its item, its tick and the item registry
// come with the items issue.
#pragma once

#include <cstdint>
#include <memory>

#include "alchemy/vec3.h"
#include "game/items/item_codes.h"  // itemCodeValid

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

std::unique_ptr<Chr> itemEntitySpawn(uint32_t tag);
void itemEntityBind(Chr& chr);
void itemEntityTick(Chr& chr);
// Items registered in the world, and the eviction of the one farthest from the player.
int itemsRegisteredCount();
void itemsEvictFarthest();
// The player's throws: the item thrown from the hand, the bag's pending throw
// item and its release at the hand.
void itemThrowFromHand(ItemInstance* item, const alchemy::Vec3& hand, const alchemy::Vec3& aim, Chr& thrower);
ItemInstance* itemPendingThrow();
void itemFinishPendingThrow(Chr& thrower, const alchemy::Vec3& hand);

}  // namespace zimbrel::game
