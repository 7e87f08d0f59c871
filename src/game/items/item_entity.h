// Items lying in or flying through the world as characters: an item entity is
// a character of kind 3 that carries one item (its item link) and is drawn,
// moved and collided for it. The item rules reach entities only through
// ItemEntityHooks, and place traps and ground markers through ItemTaskHooks
// (game_access.h), which the placed objects answer; itemEntityInstall
// (the session's assembly) fills both slots of the session's adapter. The item's world
// state machine gets its collision through a CollisionQuery bound to the
// entity for one step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "alchemy/vec3.h"
#include "game/chr/chr.h"
#include "game/items/game_access.h"
#include "game/items/item_codes.h"  // itemCodeValid

namespace zimbrel::game {

struct ItemInstance;
struct ObjData;
class CharacterAccess;

// The collision of one item's world step.
class CollisionQuery {
public:
    virtual ~CollisionQuery() = default;
    // One body step for the item; the contact flags (Phys::kContact...).
    virtual int32_t moveItem(ItemInstance& item) = 0;
    // A ray straight down from the point, at most depth long.
    virtual bool groundBelow(const alchemy::Vec3& point, float depth, float& distance) = 0;
    // A hit sphere at the item; -1 when no new hit counted, else the number of
    // characters written (at most capacity).
    virtual int32_t hitCharacters(ItemInstance& item, float radius, float power, uint32_t damageBits,
                                  uint32_t statusBits, uint32_t effectBits, uint32_t sourceTag, CharacterAccess* owner,
                                  CharacterAccess** out, int32_t capacity) = 0;
    virtual void defaultUp(alchemy::Vec3& out) = 0;
};

// The ground markers placed by items; at most 19 stay.
struct MarkerTable {
    static constexpr int kEntries = 30;
    static constexpr int kKept = 19;
    struct Entry {
        ChrHandle object;
        std::weak_ptr<ObjData> data;
    };
    std::array<Entry, kEntries> entries{};
    int32_t count = 0;
};

// The item-entity state of the game session.
struct ItemEntityState {
    // Set only between createItem's spawn request and its return.
    ItemInstance* pendingItem = nullptr;
    MarkerTable markers;
};

// What the adapter's entity hook slot is filled with.
ItemEntityHooks& itemEntityHooks();
// Fills the character code's item slots that act on items in the world: itemEntityInstall calls it.
void itemsInstallWorldChrHooks();
// Fills the item row of the character kinds (the item codes; at most 500 items
// lie in the world, the farthest goes first): the session's assembly calls it.
void itemsInstallChrKind();
// Fills the character code's throw slots (from the hand, the bag's pending throw and
// its release): the session's assembly calls it.
void itemsInstallThrows();

// A new entity with a new owned item of the code (CharacterList::spawn).
std::unique_ptr<Chr> itemEntitySpawn(uint32_t tag);
// Binds the spawned entity to its item, listed or not.
void itemEntityBind(Chr& chr);
// The entity of an item: the first live character whose item link is it.
Chr* itemEntityOf(const ItemInstance* item);
void itemEntityDrop(Chr& chr);
void itemEntityCopyTransform(Chr& chr);
void itemEntityTick(Chr& chr);
void itemEntitySyncFromItem(Chr& chr);
void itemsRemoveFromWorld(ItemInstance* item);

// Items registered in the game, and the eviction of the one farthest from the player.
int itemsRegisteredCount();
void itemsEvictFarthest();

// The character code's throws: the item thrown from the hand, the bag's
// pending throw item and its release at the hand.
void itemThrowFromHand(ItemInstance* item, const alchemy::Vec3& hand, const alchemy::Vec3& aim, Chr& thrower);
ItemInstance* itemPendingThrow();
// The player throws the item toward the target from the right hand's weapon
// joint (the player's position without one).
void itemThrowFromPlayerHand(ItemInstance* item, const alchemy::Vec3& target);
void itemFinishPendingThrow(Chr& thrower, const alchemy::Vec3& hand);

// The effect of a ground marker laid on the floor under p; -1 without floor.
int32_t placeMarkerEffect(int32_t effect, const alchemy::Vec3& p);

ItemEntityState& itemEntityState();

}  // namespace zimbrel::game
