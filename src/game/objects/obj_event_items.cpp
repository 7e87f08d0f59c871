#include "game/objects/obj_event_items.h"

#include "game/chr/chr.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"

namespace zimbrel::game {

// Items lying in the world leave it while an event plays; the mark in their
// state bits brings them back at its end.
void eventItemsHide() {
    GameAdapter& game = itemsGame();
    for (int32_t i = 0; i < game.itemCount(); ++i) {
        ItemInstance* item = game.itemAt(i);
        if (item == nullptr || (item->entityFlags & item_entity::kPresent) == 0 ||
            (item->entityFlags & item_entity::kGone) != 0)
            continue;
        item->state |= item_state::kFrozenByEvent;
        if (Chr* entity = itemEntityOf(item)) itemEntityTick(*entity);
        itemsRemoveFromWorld(item);
    }
}

void eventItemsRestore() {
    GameAdapter& game = itemsGame();
    for (int32_t i = 0; i < game.itemCount(); ++i) {
        ItemInstance* item = game.itemAt(i);
        if (item == nullptr || !item->hasState(item_state::kFrozenByEvent)) continue;
        item->state &= ~item_state::kFrozenByEvent;
        game.placeItemInWorld(item);
        Chr* entity = itemEntityOf(item);
        if (entity == nullptr) continue;
        itemEntitySyncFromItem(*entity);
        if (entity->model.animated()) entity->model.updateTint();
    }
}

// A new object of an event that carries an item puts that item down where it stands, at rest.
void eventItemPlaceSpawned(Chr& object) {
    ItemInstance* item = object.itemLink;
    if (item == nullptr) return;
    itemEntityCopyTransform(object);
    item->velocity = {};
    item->fallSpeed = 0.0f;
    item->flightSpeed = 0.0f;
    item->physFlags = 0;
    itemsGame().placeItemInWorld(item);
}

void eventItemRelease(Chr& object, bool launch) {
    ItemInstance* item = object.itemLink;
    if (item == nullptr) return;
    if (launch) {
        itemRulesInit();
        itemLaunch(itemsContext(), item, -1.0f, nullptr);
    }
    item->state |= item_state::kIdentified;
}

void eventItemHold(Chr& object, const alchemy::Vec3& position) {
    ItemInstance* item = object.itemLink;
    if (item == nullptr) return;
    item->position = position;
    item->right = object.frame.right;
    item->up = object.frame.up;
    item->forward = object.frame.forward;
    item->scale = object.scale[0];
}

}  // namespace zimbrel::game
