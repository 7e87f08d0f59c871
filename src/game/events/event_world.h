// What the event player asks of the item rules and the talk system, which are
// reached through these slots (their owners fill them; an empty slot is
// skipped): the items lying in the world hidden and put back, an item carried
// by an object character kept with it, new and destroyed items for the
// equipment swap, and the talk camera and talk state.
#pragma once

#include <cstdint>
#include <functional>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

struct EventWorldHooks {
    // Every item lying in the world is marked gone, synchronised and taken out of the world.
    std::function<void()> hideItems;
    // The marked items go back into the world with their entities' transforms.
    std::function<void()> restoreItems;
    // An object character carrying an item: its position and axes become the item's transform.
    std::function<void(Chr& object)> copyEntityTransform;
    // A newly spawned object carrying an item: motion cleared, the item placed in the world.
    std::function<void(Chr& object)> placeSpawnedItem;
    // The carried item falls in place with a random yaw (launch) and is marked taken (state bit 0).
    std::function<void(Chr& object, bool launch)> releaseCarriedItem;
    // The carried item's transform at the pinned position with the object's axes and x scale.
    std::function<void(Chr& object, const alchemy::Vec3& position)> holdCarriedItem;
    // Equipment swap: a new item of a code, destroying one, the player's equipment models
    // rebuilt, the gun holster models, the count of a code in the bag, an item's category.
    std::function<ItemInstance*(int32_t code)> createItem;
    std::function<void(ItemInstance* item)> destroyItem;
    std::function<void()> refreshEquipment;
    std::function<void(bool show, bool force)> setGunModels;
    std::function<int32_t(int32_t code)> countCode;
    std::function<int32_t(const ItemInstance* item)> category;
    // Talk: the talk camera switched off at an event's begin; a talk is running.
    std::function<void()> releaseTalkCamera;
    std::function<bool()> talkActive;
};

EventWorldHooks& eventWorldHooks();

}  // namespace zimbrel::game
