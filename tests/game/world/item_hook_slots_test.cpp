// The slots other subsystems call the item rules through: the character
// code's item operations and storage; and what an event does to the items:
// the hidden items, carried items and the equipment swap.
#include <gtest/gtest.h>

#include <array>

#include "game/chr/chr_runtime_hooks.h"
#include "game/events/event_mode.h"
#include "game/items/inventory.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/objects/obj_event_items.h"
#include "game/ui2d/message_window.h"
#include "game/world/item_hooks.h"
#include "game/world/items/item_floor_harness.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr int32_t kResting = static_cast<int32_t>(ItemWorldState::Resting);

class ItemHookSlots : public ::testing::Test {
protected:
    // The fixture's floor already exists when this runs, since members are built before SetUp. The
    // tests then call through the hook tables, so the slots have to be filled first.
    void SetUp() override { itemsInstallRuntimeHooks(); }

    // An item dropped at the point and left to come to rest.
    ItemInstance* resting(const char* code, const Vec3& at) {
        // The item is placed before it is launched, then given 30 ticks to settle. Its final
        // position may differ from the drop point, so callers compare against the item's own
        // position.
        ItemInstance* item = floor.make(code);
        chrItemHooks().place(item, at);
        chrItemHooks().launch(item, 0.0f);
        floor.ticks(30);
        EXPECT_EQ(item->worldState, kResting);
        return item;
    }

    ItemFloor floor;
};

TEST_F(ItemHookSlots, CharacterSlotsReadAndChangeTheItem) {
    ChrItemHooks& h = chrItemHooks();
    ItemInstance* item = floor.make("SD01");
    item->attackMod = 7;
    // Different values with opposite signs show that selector 0 reads attack and selector 1
    // defence, and that a negative modifier keeps its sign.
    item->defenseMod = -3;
    EXPECT_EQ(h.modifier(item, 0), 7);
    EXPECT_EQ(h.modifier(item, 1), -3);
    // Two bits are set so that clearing one also proves the other survives.
    item->state = item_state::kMarked | item_state::kIdentified;
    EXPECT_EQ(h.stateBits(item), item->state);
    h.clearStateBits(item, item_state::kMarked);
    EXPECT_EQ(item->state, item_state::kIdentified);

    h.placeShown(item, {10.0f, 20.0f, 30.0f});
    EXPECT_EQ(item->shownPosition.x, 10.0f);
    EXPECT_EQ(item->shownPosition.z, 30.0f);
    EXPECT_EQ(item->shownValid, 1);

    // An item that never started its world routine is woken; one busy in a routine is left alone.
    h.wake(item);
    // Waking requests state -1 with a hold of 1. The busy item below has its own pending state 5,
    // which a wake must not overwrite.
    EXPECT_EQ(item->nextWorldState, -1);
    EXPECT_EQ(item->worldStateHold, 1);
    item->worldState = 3;
    item->nextWorldState = 5;
    item->worldStateHold = 2;
    h.wake(item);
    EXPECT_EQ(item->nextWorldState, 5);

    // The item changes its code in place, so pointers to it held elsewhere remain valid.
    h.transmute(item, itemCode("CT02"));
    EXPECT_EQ(item->code, itemCode("CT02"));
}

// "SD17" says so once, on the kill that takes its attack from above 0 to below 1;
// the kills after it, and a change its protection refuses, say nothing.
TEST_F(ItemHookSlots, TheCursedSwordSpeaksOnlyWhenItsAttackDropsBelowOne) {
    // clang-format off
    struct Case { const char* what; int32_t attack; uint32_t state; int delta; bool message; };
    // The message needs the attack above 0 before and below 1 after. The 5 to -2 row jumps past 0
    // in one step, so a test for landing exactly on 0 would miss it.
    const Case cases[] = {
        {"1 to 0",                   1, 0,                       -1, true},
        {"2 to 1",                   2, 0,                       -1, false},
        {"5 to -2",                  5, 0,                       -7, true},
        {"0 to -1",                  0, 0,                       -1, false},
        {"-1 to -2",                -1, 0,                       -1, false},
        {"refused, 0 stays 0",       0, item_state::kProtected,  -1, false},
        {"refused, 1 stays 1",       1, item_state::kProtected,  -1, false},
        {"0 to 1",                   0, 0,                        1, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ItemInstance* sword = floor.make("SD17");
        ASSERT_NE(sword, nullptr);
        // The total attack is base plus modifier, so subtracting the base makes the total start at
        // the row's value whatever the item's base is.
        sword->attackMod = c.attack - sword->attackBase;
        sword->state |= c.state;
        // A message from an earlier row would leave its timer running and count for this one, so
        // the window is reset before the change.
        gameMessageWindow().reset();
        chrRuntimeHooks().adjustAttack(sword, c.delta);
        EXPECT_EQ(gameMessageWindow().timers[0] != 0, c.message) << c.what;
    }
}

TEST_F(ItemHookSlots, StorageSlotsShowAndTakeItems) {
    ChrItemHooks& h = chrItemHooks();
    ItemInstance* item = floor.make("GN00");
    ASSERT_TRUE(itemsStorage().deposit(itemsContext(), item, true));
    const int32_t slot = itemsStorage().indexOf(item);
    // The slot is looked up, not assumed, and a negative index would mean the item is not in
    // storage.
    ASSERT_GE(slot, 0);
    EXPECT_EQ(h.storageItem(slot), item);
    // kSlots is one past the last valid index, and the slot answers null for it instead of reading
    // beyond the storage.
    EXPECT_EQ(h.storageItem(ItemStorage::kSlots), nullptr);
    // Taking hands back the same item and empties its slot, so a second look finds null.
    EXPECT_EQ(h.storageTake(slot), item);
    EXPECT_EQ(h.storageItem(slot), nullptr);
}

TEST_F(ItemHookSlots, EventHidesWorldItemsAndPutsThemBack) {
    ItemInstance* item = resting("SD01", {300.0f, 50.0f, 300.0f});
    ItemInstance* kept = floor.make("CT01");  // taken out of the world: untouched
    // This item is out of the world before the event begins. The event must not mark it, or the
    // restore would bring back something it never hid.
    floor.adapter().removeItemFromWorld(kept);
    eventHideWorld();
    EXPECT_FALSE(item->presentInWorld());
    // The state bit records which items the event itself took out; the restore clears it again.
    EXPECT_TRUE(item->hasState(item_state::kFrozenByEvent));
    EXPECT_FALSE(kept->hasState(item_state::kFrozenByEvent));
    eventRestoreWorld();
    EXPECT_FALSE(item->hasState(item_state::kFrozenByEvent));
    ASSERT_TRUE(item->presentInWorld());
    // The entity is looked up after the restore, which has to provide one standing at the position
    // the item kept while hidden.
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->frame.position.x, item->position.x);
    EXPECT_EQ(entity->frame.position.z, item->position.z);
}

TEST_F(ItemHookSlots, EventCarriedItemsFollowTheirObject) {
    ItemInstance* item = resting("SD01", {300.0f, 50.0f, 300.0f});
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    // The item has a single scale where the entity has three; the unequal axes show that x is the
    // one copied.
    entity->scale = {2.0f, 1.0f, 1.0f};
    eventItemHold(*entity, {-100.0f, 40.0f, 60.0f});
    EXPECT_EQ(item->position.x, -100.0f);
    EXPECT_EQ(item->scale, 2.0f);

    // Here the entity is moved first and the item follows through the copy, the reverse of setting
    // a position on the item directly.
    entity->frame.position = {250.0f, 0.0f, 250.0f};
    itemEntityCopyTransform(*entity);
    EXPECT_EQ(item->position.x, 250.0f);

    eventItemRelease(*entity, false);
    EXPECT_TRUE(item->hasState(item_state::kIdentified));
    EXPECT_EQ(item->worldState, kResting);
    // The first release already set the identified bit, so the state is cleared to prove that a
    // release with launch sets it by itself.
    item->state = 0;
    eventItemRelease(*entity, true);
    EXPECT_TRUE(item->hasState(item_state::kIdentified));
    EXPECT_NE(item->nextWorldState, 0);  // launched: falls in place
}

TEST_F(ItemHookSlots, AnEventDressesThePlayerAndPutsTheEquipmentBack) {
    // A reference to the live slots, so the swap and the restore below show up here without
    // fetching the array again.
    std::array<ItemInstance*, Inventory::kEquipSlots>& equipment = itemsInventory().equipment;
    ItemInstance* own = floor.make("CT01");
    equipment[2] = own;
    eventSwapEquipment(2);
    ItemInstance* coat = equipment[2];
    ASSERT_NE(coat, nullptr);
    EXPECT_EQ(coat->code, itemCode("CT16"));
    EXPECT_TRUE(floor.adapter().isRegistered(coat));
    // Slot 3 was not filled by the test, so the event's item there has no predecessor and the
    // restore must leave the slot empty.
    ASSERT_NE(equipment[3], nullptr);
    EXPECT_EQ(equipment[3]->code, itemCode("WG04"));

    eventRestoreEquipment();
    // The player's own item comes back as the same object, so the event has to keep it aside, not
    // destroy and remake it.
    EXPECT_EQ(equipment[2], own);
    EXPECT_EQ(equipment[3], nullptr);
    EXPECT_FALSE(floor.adapter().isRegistered(coat)) << "the event's coat is destroyed";
}

}  // namespace
