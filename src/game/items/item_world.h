// Items in the world: how an item enters it (launched from a character,
// dropped in place, thrown, put down, handed over), the throw preview arc, and
// the world state machine that runs once per tick for every item present in
// the world (flight and landing, settling, keeping apart, hovering, pick-up,
// the "CC" heal, thrown items hitting characters and "TP" traps stepped on).
// The ItemInstance members of these rules are declared with the record
// (items.h) and defined in item_world.cpp.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"
#include "game/items/item_world_tables.h"

namespace zimbrel::game {

class CharacterAccess;
class CollisionQuery;
class Dungeon;
class ItemContext;
struct ItemInstance;

// What the item menu asked the player to do with the selected item.
struct PendingItemAction {
    enum Kind : int32_t { None = 0, Throw = 1, PutDown = 2, HandOver = 3 };
    int32_t kind = None;
    int32_t flag = 0;  // put down: keep upright
};

// The contact flags of a world step that the rules test.
constexpr int32_t kItemTouched = 0x1;
constexpr int32_t kItemLanded = 0x30;

// Starts a fall from the character (or where the item is); a negative angle gives a random yaw.
ItemInstance* itemLaunch(ItemContext& ctx, ItemInstance* item, float angle, CharacterAccess* chr);
void itemThrow(ItemContext& ctx, ItemInstance* item, const alchemy::Vec3& position, const alchemy::Vec3& vector,
               CharacterAccess* thrower);
// A throw by a character: the player's stack split or the item leaving the bag,
// another character's held item. The thrown item, or null.
ItemInstance* itemThrowFromHand(ItemContext& ctx, ItemInstance* item, const alchemy::Vec3& position,
                                const alchemy::Vec3& vector, CharacterAccess* thrower);

// Item menu requests on the bag item at index.
bool itemThrowStart(ItemContext& ctx, PendingItemAction& pending, int32_t index);
bool itemPutDown(ItemContext& ctx, PendingItemAction& pending, int32_t index, bool keepUpright);
bool itemHandOver(ItemContext& ctx, PendingItemAction& pending, int32_t index);
bool itemCanLeaveBag(ItemContext& ctx, int32_t index);
bool itemCanHandOver(ItemContext& ctx, int32_t index);
// The non-player character in front of the player that could take an item, or null.
CharacterAccess* itemHandOverTarget(ItemContext& ctx);
bool canReceiveItem(ItemContext& ctx, CharacterAccess& chr);

// Floor 100: the items the last run kept are put on random room floor cells of `floor` (a gun
// while flag 30 is set is destroyed instead).
void itemsDropKept(Dungeon& floor);
// Also members of the item record, the context and the bag (declared with
// them): ItemInstance::requestWorldState, tickWorld, dropInPlace, checkPickUp,
// pickedUp, handOver, throwArc and the orientation helpers;
// ItemContext::throwSpeed and bn22Reading; Inventory::finishPendingThrow.

}  // namespace zimbrel::game
