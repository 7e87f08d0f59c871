// The slots through which the character code reaches the item rules, as the
// world's item glue fills them: the item operations, the cursed sword's attack
// and the storage.
#include <gtest/gtest.h>

#include "game/chr/chr_runtime_hooks.h"
#include "game/items/inventory.h"
#include "game/items/item_world.h"
#include "game/ui2d/message_window.h"
#include "game/world/item_hooks.h"
#include "game/world/items/item_floor_harness.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

class ItemHooks : public ::testing::Test {
protected:
    void SetUp() override { itemsInstallRuntimeHooks(); }

    ItemFloor floor;
};

TEST_F(ItemHooks, CharacterSlotsReadAndChangeTheItem) {
    ChrItemHooks& h = chrItemHooks();
    ItemInstance* item = floor.make("SD01");
    item->attackMod = 7;
    item->defenseMod = -3;
    EXPECT_EQ(h.modifier(item, 0), 7);
    EXPECT_EQ(h.modifier(item, 1), -3);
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
    EXPECT_EQ(item->nextWorldState, -1);
    EXPECT_EQ(item->worldStateHold, 1);
    item->worldState = 3;
    item->nextWorldState = 5;
    item->worldStateHold = 2;
    h.wake(item);
    EXPECT_EQ(item->nextWorldState, 5);

    // A character that catches the item shows it at its frame at once and wakes it.
    OrientFrame at;
    at.position = {5.0f, 6.0f, 7.0f};
    at.right = {0.0f, 0.0f, 1.0f};
    at.forward = {1.0f, 0.0f, 0.0f};
    item->worldState = 0;
    item->nextWorldState = 0;
    item->worldStateHold = 2;
    item->shownValid = 0;
    h.showAt(item, at);
    EXPECT_EQ(item->position.y, 6.0f);
    EXPECT_EQ(item->right.z, 1.0f);
    EXPECT_EQ(item->forward.x, 1.0f);
    EXPECT_EQ(item->shownPosition.z, 7.0f);
    EXPECT_EQ(item->shownValid, 1);
    EXPECT_EQ(item->nextWorldState, -1);
    h.showAt(nullptr, at);  // nothing to show

    h.transmute(item, itemCode("CT02"));
    EXPECT_EQ(item->code, itemCode("CT02"));
}

// "SD17" says so once, on the kill that takes its attack from above 0 to below 1;
// the kills after it, and a change its protection refuses, say nothing.
TEST_F(ItemHooks, TheCursedSwordSpeaksOnlyWhenItsAttackDropsBelowOne) {
    // clang-format off
    struct Case { const char* what; int32_t attack; uint32_t state; int delta; bool message; };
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
        sword->attackMod = c.attack - sword->attackBase;
        sword->state |= c.state;
        gameMessageWindow().reset();
        chrRuntimeHooks().adjustAttack(sword, c.delta);
        EXPECT_EQ(gameMessageWindow().timers[0] != 0, c.message) << c.what;
    }
}

TEST_F(ItemHooks, StorageSlotsShowAndTakeItems) {
    ChrItemHooks& h = chrItemHooks();
    ItemInstance* item = floor.make("GN00");
    ASSERT_TRUE(itemsStorage().deposit(itemsContext(), item, true));
    const int32_t slot = itemsStorage().indexOf(item);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(h.storageItem(slot), item);
    EXPECT_EQ(h.storageItem(ItemStorage::kSlots), nullptr);
    EXPECT_EQ(h.storageTake(slot), item);
    EXPECT_EQ(h.storageItem(slot), nullptr);
}

}  // namespace
