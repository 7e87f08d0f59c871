// The slots through which the character code reaches the item rules, as the
// world's item glue fills them: the item operations, the cursed sword's attack
// and the storage.
#include <gtest/gtest.h>

#include "fixtures/item_tables.h"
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

// Waking restarts an item only when it neither runs nor awaits a routine, or holds it for less than
// 2; an item lies in the world while its entity is present; a throw keeps its thrower.
TEST_F(ItemHooks, WakingLyingInTheWorldAndThrowing) {
    ChrItemHooks& h = chrItemHooks();
    ItemInstance* item = floor.make("SD01");
    const struct {
        int32_t state, next, hold;
        bool woken;
    } cases[] = {{0, 0, 5, true}, {3, 0, 2, false}, {0, 5, 2, false}, {3, 5, 1, true}};
    for (const auto& c : cases) {
        item->worldState = item->enteredWorldState = c.state;
        item->nextWorldState = c.next;
        item->worldStateHold = c.hold;
        item->nextWorldStateHold = 7;
        h.wake(item);
        EXPECT_EQ(item->nextWorldState, c.woken ? -1 : c.next) << c.state << ' ' << c.next << ' ' << c.hold;
        EXPECT_EQ(item->worldStateHold, c.woken ? 1 : c.hold) << c.state << ' ' << c.next << ' ' << c.hold;
        EXPECT_EQ(item->nextWorldStateHold, c.woken ? 1 : 7) << c.state << ' ' << c.next << ' ' << c.hold;
    }
    const uint32_t entity = item->entityFlags;
    item->entityFlags = item_entity::kPresent;
    EXPECT_TRUE(h.liesInWorld(item));
    item->entityFlags = 0;
    EXPECT_FALSE(h.liesInWorld(item));
    EXPECT_FALSE(h.liesInWorld(nullptr));
    item->entityFlags = entity;
    h.throwItem(item, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, floor.player);
    EXPECT_EQ(item->thrower, chrAccessFor(floor.player));
}

// "SD17" says so once, on the kill that takes its attack from above 0 to below 1;
// the kills after it, and a change its protection refuses, say nothing.
TEST_F(ItemHooks, TheCursedSwordSpeaksOnlyWhenItsAttackDropsBelowOne) {
    // clang-format off
    // A change the item takes with bit 0x8000 of the delta set (any loss) plays sound 145.
    struct Case { const char* what; int32_t attack; uint32_t state; int delta; bool message; bool sound; };
    const Case cases[] = {
        {"1 to 0",                   1, 0,                       -1, true,  true},
        {"2 to 1",                   2, 0,                       -1, false, true},
        {"5 to -2",                  5, 0,                       -7, true,  true},
        {"0 to -1",                  0, 0,                       -1, false, true},
        {"-1 to -2",                -1, 0,                       -1, false, true},
        {"refused, 0 stays 0",       0, item_state::kProtected,  -1, false, false},
        {"refused, 1 stays 1",       1, item_state::kProtected,  -1, false, false},
        {"0 to 1",                   0, 0,                        1, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ItemInstance* sword = floor.make("SD17");
        ASSERT_NE(sword, nullptr);
        sword->attackMod = c.attack - sword->attackBase;
        sword->state |= c.state;
        gameMessageWindow().reset();
        const int sounds = floor.sound.count(145);
        chrRuntimeHooks().adjustAttack(sword, c.delta);
        EXPECT_EQ(gameMessageWindow().timers[0] != 0, c.message) << c.what;
        EXPECT_EQ(floor.sound.count(145) - sounds, c.sound ? 1 : 0) << c.what;
    }
}

// Slot 0 lists the two modifier entries of each worn sword, coat and wing, in the
// order of the equipment, with its slot (1 second sword, 2 coat, 3 wing) and the
// entry's place; whatever the list held before goes.
TEST_F(ItemHooks, TheModifierRowsListTheTwoEntriesOfEachWornItem) {
    for (unsigned category : {unsigned(kCatSD), unsigned(kCatCT), unsigned(kCatWG)}) {
        std::vector<PrmItemRecordDesc> rows(3);
        for (size_t n = 0; n < rows.size(); ++n)
            for (uint8_t j = 0; j < 2; ++j)
                rows[n].groups[j] = {uint8_t(10 * category + n), j, {int16_t(n), int16_t(category), int16_t(7 + j)}};
        ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(category, rows)));
    }
    Inventory& bag = itemsInventory();
    const char* worn[] = {"SD01", "SD02", "CT02", "WG01"};
    for (int slot = 0; slot < 4; ++slot) {
        ItemInstance* item = floor.make(worn[slot]);
        ASSERT_NE(item, nullptr);
        bag.add(itemsContext(), item);
        bag.equipment[size_t(slot)] = item;
    }
    std::vector<EquipModifierRow> rows(1);
    chrRuntimeHooks().equipModifiers(rows);
    struct Want {
        uint8_t stat;
        int16_t value;
        int16_t value2;
        uint8_t slot;
    };
    const Want want[] = {{1, 1, 0, 0}, {2, 2, 0, 1}, {12, 2, 1, 2}, {21, 1, 2, 3}};
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Want& w = want[i / 2];
        EXPECT_EQ(rows[i].stat, w.stat) << i;
        EXPECT_EQ(rows[i].mode, i % 2) << i;
        EXPECT_EQ(rows[i].value, w.value) << i;
        EXPECT_EQ(rows[i].value2, w.value2) << i;
        EXPECT_EQ(rows[i].chance, int16_t(7 + i % 2)) << i;
        EXPECT_EQ(rows[i].item, bag.equipment[i / 2]) << i;
        EXPECT_EQ(rows[i].itemCode, bag.equipment[i / 2]->code) << i;
        EXPECT_EQ(rows[i].slot, w.slot) << i;
        EXPECT_EQ(rows[i].position, i % 2) << i;
    }
}

// "CT12" says so once, when a hit takes its defence from above 0 to below 1.
TEST_F(ItemHooks, TheBrittleCoatSpeaksOnlyWhenItsDefenceDropsBelowOne) {
    // clang-format off
    struct Case { const char* what; const char* code; int32_t defense; int delta; bool message; };
    const Case cases[] = {
        {"1 to 0",            "CT12",  1, -1, true},
        {"2 to 1",            "CT12",  2, -1, false},
        {"0 to -1",           "CT12",  0, -1, false},
        {"another coat 1 to 0", "CT01", 1, -1, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ItemInstance* coat = floor.make(c.code);
        ASSERT_NE(coat, nullptr);
        coat->defenseMod = c.defense - coat->defenseBase;
        gameMessageWindow().reset();
        chrRuntimeHooks().adjustDefense(coat, c.delta);
        EXPECT_EQ(coat->defenseBase + coat->defenseMod, c.defense + c.delta) << c.what;
        EXPECT_EQ(gameMessageWindow().timers[0] != 0, c.message) << c.what;
    }
}

// "SD23" gathers the HP it drains below 99 attack; at 151 points it spends 150 on
// one attack point and says so.
TEST_F(ItemHooks, TheDrainingSwordGrowsEvery150Points) {
    // clang-format off
    struct Case { const char* what; const char* code; int32_t attack; int32_t points; int hp;
                  int32_t attackAfter; int32_t pointsAfter; bool message; };
    const Case cases[] = {
        {"150 points",        "SD23", 10, 100, 50, 10, 150, false},
        {"151 points",        "SD23", 10, 100, 51, 11,   1, true},
        {"at 98 attack",      "SD23", 98, 100, 60, 99,  10, true},
        {"at 99 attack",      "SD23", 99, 100, 60, 99, 100, false},
        {"another sword",     "SD01", 10, 100, 60, 10, 100, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ItemInstance* sword = floor.make(c.code);
        ASSERT_NE(sword, nullptr);
        sword->attackMod = c.attack - sword->attackBase;
        sword->growthPoints = c.points;
        gameMessageWindow().reset();
        chrRuntimeHooks().drainGrowth(sword, c.hp);
        EXPECT_EQ(sword->attackBase + sword->attackMod, c.attackAfter) << c.what;
        EXPECT_EQ(sword->growthPoints, c.pointsAfter) << c.what;
        EXPECT_EQ(gameMessageWindow().timers[0] != 0, c.message) << c.what;
    }
}

// The slots that read the item tables: a ring's strength is byte 120 of its "ST"
// record, the active item's traits are word 112 of its "WM" record and of the item
// linked to it, a sword's and the worn coat's traits word 112 of their records, and
// an equipped item is found by its code.
TEST_F(ItemHooks, TheRingStrengthsAndTheTraitsComeFromTheirRecords) {
    std::vector<PrmItemRecordDesc> stones(13);
    stones[1].groups[0].byte0 = 44;
    stones[12].groups[0].byte0 = 33;
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatST, stones)));
    std::vector<PrmItemRecordDesc> parts(6);
    itemRecordSetWord(kCatWM, parts[3], 112, 0x10);
    itemRecordSetWord(kCatWM, parts[5], 112, 0x200);
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatWM, parts)));
    std::vector<PrmItemRecordDesc> swords(3), coats(4);
    itemRecordSetWord(kCatSD, swords[2], 112, 0x4);
    itemRecordSetWord(kCatCT, coats[3], 112, 0x8);
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatSD, swords)));
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatCT, coats)));
    ChrRuntimeHooks& h = chrRuntimeHooks();
    EXPECT_EQ(h.ringStrength(12), 33);
    EXPECT_EQ(h.ringStrength(1), 44);
    EXPECT_EQ(h.ringSt01Strength(), 44);

    EXPECT_EQ(h.activeItemTraits(), 0u);
    ItemInstance* active = floor.make("WM03");
    floor.player->heldItem = active;
    EXPECT_EQ(h.activeItemTraits(), 0x10u);
    active->linkB = floor.make("WM05");
    EXPECT_EQ(h.activeItemTraits(), 0x210u);
    floor.player->heldItem = nullptr;

    ItemInstance* coat = floor.make("CT03");
    itemsInventory().add(itemsContext(), coat);
    itemsInventory().equipment[Inventory::kSlotCoat] = coat;
    EXPECT_EQ(h.equippedItem(itemCode("CT03")), coat);
    EXPECT_EQ(h.coatTraits(), 0x8u);
    // A sword's traits; any other item, or none, has none here.
    EXPECT_EQ(h.swordTraits(floor.make("SD02")), 0x4u);
    EXPECT_EQ(h.swordTraits(coat), 0u);
    EXPECT_EQ(h.swordTraits(nullptr), 0u);
    EXPECT_EQ(h.equippedItem(itemCode("CT04")), nullptr);
}

// The attack slot asked for no hand (below 0) takes the better of two swords;
// hand 0 and hand 1 take their own sword.
TEST_F(ItemHooks, TheAttackSlotTakesTheSwordOfTheHandAsked) {
    ItemInstance* first = floor.make("SD01");
    ItemInstance* second = floor.make("SD02");
    first->attackMod = 5 - first->attackBase;
    second->attackMod = 9 - second->attackBase;
    itemsInventory().add(itemsContext(), first);
    itemsInventory().add(itemsContext(), second);
    itemsInventory().equipment[Inventory::kSlotSword] = first;
    itemsInventory().equipment[Inventory::kSlotSecondSword] = second;
    ChrRuntimeHooks& h = chrRuntimeHooks();
    const struct {
        int hand;
        int32_t attack;
    } rows[] = {{-2, 9}, {-1, 9}, {0, 5}, {1, 9}};
    for (const auto& r : rows) EXPECT_EQ(h.attackRating(r.hand), r.attack) << "hand " << r.hand;
}

// The drain-rate slot reads the unsigned 16 bits at byte 274 of the item's parameter
// row: the third value of its first modifier entry (the row holds the entries from
// byte 268). Without an item or a row it gives 0.
TEST_F(ItemHooks, TheDrainRateIsTheThirdValueOfTheFirstModifierEntry) {
    std::vector<PrmItemRecordDesc> coats(12);
    coats[11].groups[0].values = {7, 9, 250};
    coats[11].groups[1].values[2] = 33;
    coats[3].groups[0].values[2] = -2;
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatCT, coats)));
    std::vector<PrmItemRecordDesc> stones(6);  // records with one entry
    stones[5].groups[0].values[2] = 12;
    ASSERT_TRUE(itemTableInstall(itemTables(), itemTableDesc(kCatST, stones)));
    ChrRuntimeHooks& h = chrRuntimeHooks();
    EXPECT_EQ(h.vtDrainRate(floor.make("ST05")), 12);
    EXPECT_EQ(h.vtDrainRate(floor.make("CT11")), 250);
    EXPECT_EQ(h.vtDrainRate(floor.make("CT03")), 0xFFFE);
    EXPECT_EQ(h.vtDrainRate(nullptr), 0);
    ItemInstance* rowless = floor.make("CT01");
    rowless->number = 40;
    EXPECT_EQ(h.vtDrainRate(rowless), 0);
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
