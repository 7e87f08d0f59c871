/*
 * Compares the item part of a save slot with a fixture that writes the same layout independently,
 * in both directions. Saving builds live items, lets the game fill a slot and compares bytes;
 * restoring hands fixture bytes to the unpack hooks and inspects the bag, the storage and the
 * links between items. The tests share the session's global inventory, storage and flags, so the
 * session is reset around each of them and the item rules and tables are set up anew before any
 * item is made.
 */
#include "game/items/inventory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fixtures/item_tables.h"
#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/items/item_codes.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::SaveItemEntryDesc;
using zimbrel::test::SaveItemRecordDesc;
using zimbrel::test::SaveItemsDesc;

// An item of known values: every word set by hand after creation, so that the
// expected bytes follow from the values alone.
struct ItemValues {
    const char* code;
    uint32_t seal;
    int32_t attackMod;
    int32_t counter;
    uint32_t state;
};

SaveItemEntryDesc entryOf(const ItemValues& v) {
    SaveItemEntryDesc e;
    const uint32_t code = itemCodeFromText(v.code, "test");
    // An entry is seventeen words: code, category and number come first, the seal is word 4, the
    // attack modifier word 12, the counter word 15 and the state word 16. Negative values are
    // stored in two's complement, so -3 becomes 0xFFFFFFFD.
    e.words = {code,
               uint32_t(itemCategoryOf(code)),
               uint32_t(itemNumberOf(code)),
               0,
               v.seal,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               uint32_t(v.attackMod),
               0,
               0,
               uint32_t(v.counter),
               v.state};
    return e;
}

class ItemSaveBlocks : public ::testing::Test {
protected:
    // The order matters: the reset clears the session first, and the rules, tables and flag that
    // the tests need are put in place afterwards.
    void SetUp() override {
        gameSessionReset();
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 40);
        GameFlags::instance().set(736);  // the whole storage is open
    }
    void TearDown() override { gameSessionReset(); }

    ItemInstance* make(const ItemValues& v) {
        ItemInstance* item = itemsGame().createItem(itemCodeFromText(v.code, "test"), false);
        item->sealCode = v.seal;
        item->attackMod = v.attackMod;
        item->counter = v.counter;
        item->state = v.state;
        // Creation rolls some of these values from the tables and the random state. They are
        // zeroed because entryOf writes 0 for them, and a leftover roll would show up as a byte
        // difference.
        item->hiddenCode = item->skillCode = item->skillState = 0;
        item->maxHpBonus = item->maxVtBonus = item->attackBase = item->defenseBase = item->extraRating = 0;
        item->defenseMod = item->growthPoints = 0;
        return item;
    }

    // bag 0: a box holding a sword (with a chain of two "WM" parts) and carrying a chain of two
    // "WM" parts of its own; bag 1: a coat (worn); bag 2: a two-handed sword (worn in both hands);
    // storage 0 and 1.
    // clang-format off
    const ItemValues box{"BX03", 0, 0, 2, 1}, inner{"SD02", 0x30315453, 5, 0, 3}, innerPart{"WM05", 0, 0, 7, 1},
                     innerTail{"WM03", 0, 0, 8, 0}, boxPart{"WM01", 0, 0, 1, 0}, boxTail{"WM02", 0, 0, 6, 1},
                     coat{"CT04", 0, -3, 0, 1}, twoHanded{"SD30", 0, 12, 0, 9},
                     stored{"LQ02", 0, 0, 4, 1}, storedBox{"BX01", 0, 0, 0, 0}, storedInner{"HT01", 0, 0, 0, 4};
    // clang-format on

    SaveItemsDesc expected() const {
        SaveItemsDesc d;
        d.bag.resize(3);
        // A record has fixed places: entry 0 is the item, 1 the item held through linkA, 2 and 3
        // that item's linkB chain, and 4 and 5 the linkB chain of the outer item.
        d.bag[0].entries[0] = entryOf(box);
        d.bag[0].entries[1] = entryOf(inner);
        d.bag[0].entries[2] = entryOf(innerPart);
        d.bag[0].entries[3] = entryOf(innerTail);
        d.bag[0].entries[4] = entryOf(boxPart);
        d.bag[0].entries[5] = entryOf(boxTail);
        d.bag[1].entries[0] = entryOf(coat);
        d.bag[2].entries[0] = entryOf(twoHanded);
        d.slotTicks[0] = 3;
        d.slotTicks[2] = 9;
        d.slotTicks[19] = 1;
        // Equipment is saved as bag positions. The sword at 2 fills both hands, the coat at 1 the
        // third place, and -1 marks the empty fourth.
        d.equipment = {2, 2, 1, -1};
        d.lastAdded.entries[0] = entryOf(twoHanded);
        d.storage.resize(2);
        d.storage[0].entries[0] = entryOf(stored);
        d.storage[1].entries[0] = entryOf(storedBox);
        d.storage[1].entries[1] = entryOf(storedInner);
        return d;
    }
};

// The bytes of one slot as the save-file writer lays them out.
zimbrel::test::Bytes slotBytes(const SaveItemsDesc& items) {
    zimbrel::test::SaveFileDesc desc;
    // The slot has to be given a value before its items can be assigned. The writer then produces
    // a whole file, from which just this slot is cut.
    desc.slots[0] = zimbrel::test::SaveSlotDesc{};
    desc.slots[0]->items = items;
    const zimbrel::test::Bytes file = zimbrel::test::saveFileBytes(desc);
    const size_t at = zimbrel::test::saveSlotStart(0);
    return zimbrel::test::Bytes(file.begin() + long(at), file.begin() + long(at + kSaveSlotSize));
}

void expectRange(const std::vector<uint8_t>& built, const zimbrel::test::Bytes& want, size_t from, size_t size,
                 const char* what) {
    // The assertion leaves this helper at the first difference, so one shifted field does not
    // report every byte after it.
    for (size_t i = from; i < from + size; ++i) {
        ASSERT_EQ(int(built[i]), int(want[i])) << what << " differs at slot offset " << i;
    }
}

TEST_F(ItemSaveBlocks, BagAndStorageBlocksMatchTheFileLayoutByteForByte) {
    ItemContext& ctx = itemsContext();
    Inventory& bag = itemsInventory();
    ItemInstance* b = make(box);
    b->linkA = make(inner);
    b->linkA->linkB = make(innerPart);
    b->linkA->linkB->linkB = make(innerTail);
    b->linkB = make(boxPart);
    b->linkB->linkB = make(boxTail);
    ASSERT_TRUE(bag.add(ctx, b));
    ItemInstance* c = make(coat);
    ASSERT_TRUE(bag.add(ctx, c));
    ItemInstance* s = make(twoHanded);
    ASSERT_TRUE(bag.add(ctx, s));
    // Both hands hold the same pointer, which must come out as position 2 twice and not as two
    // items.
    bag.equipment = {s, s, c, nullptr};
    bag.slotTicks[0] = 3;
    bag.slotTicks[2] = 9;
    bag.slotTicks[19] = 1;
    ItemStorage& storage = itemsStorage();
    ASSERT_TRUE(storage.deposit(ctx, make(stored), true));
    ItemInstance* sb = make(storedBox);
    sb->linkA = make(storedInner);
    ASSERT_TRUE(storage.deposit(ctx, sb, true));

    std::vector<uint8_t> built(kSaveSlotSize, 0);
    saveBuildSlot(built.data());
    const zimbrel::test::Bytes want = slotBytes(expected());
    // Only the storage block and the stretch from the bag records up to the status block are
    // compared; the rest of the slot is no concern here.
    expectRange(built, want, slot_at::kStorage, ItemStorage::kBlockBytes, "storage");
    expectRange(built, want, Inventory::kBagRecordsAt, slot_at::kStatus - Inventory::kBagRecordsAt, "bag");
}

TEST_F(ItemSaveBlocks, RestoringRebuildsTheChainsAndMapsEquipmentBySavedPosition) {
    SaveItemsDesc items = expected();
    // Position 1 fails to restore (no such category): the sword behind it moves up to position 1,
    // and the equipment must still find the sword, not whatever now sits at position 2.
    items.bag[1].entries[0].words[0] = 0x31305858;  // "XX01"
    // The wing's index names no bag position at all: the slot stays empty.
    items.equipment = {2, 2, -1, 0x40000000};
    const zimbrel::test::Bytes slot = slotBytes(items);
    const SaveHooks& hooks = SaveHooks::instance();
    const uint32_t seedBefore = gameRandomState();
    hooks.unpackStorage(slot.data() + slot_at::kStorage);
    hooks.unpackBag(slot.data());
    EXPECT_NE(gameRandomState(), seedBefore);  // new items draw as they are made

    const Inventory& bag = itemsInventory();
    ASSERT_EQ(bag.count, 2);
    const ItemInstance* restoredBox = bag.items[0];
    EXPECT_EQ(restoredBox->code, itemCode("BX03"));
    EXPECT_EQ(restoredBox->counter, 2);
    ASSERT_NE(restoredBox->linkA, nullptr);
    EXPECT_EQ(restoredBox->linkA->sealCode, 0x30315453u);
    EXPECT_EQ(restoredBox->linkA->attackMod, 5);
    ASSERT_NE(restoredBox->linkA->linkB, nullptr);
    EXPECT_EQ(restoredBox->linkA->linkB->counter, 7);
    ASSERT_NE(restoredBox->linkA->linkB->linkB, nullptr);
    EXPECT_EQ(restoredBox->linkA->linkB->linkB->counter, 8);
    ASSERT_NE(restoredBox->linkB, nullptr);
    EXPECT_EQ(restoredBox->linkB->code, itemCode("WM01"));
    ASSERT_NE(restoredBox->linkB->linkB, nullptr);
    EXPECT_EQ(restoredBox->linkB->linkB->counter, 6);
    const ItemInstance* sword = bag.items[1];
    EXPECT_EQ(sword->code, itemCode("SD30"));
    // The saved index 2 counts the failed record too, so it has to be translated to the sword's
    // new position, 1.
    EXPECT_EQ(bag.equipment[0], sword);
    EXPECT_EQ(bag.equipment[1], sword);
    EXPECT_EQ(bag.equipment[2], nullptr);
    EXPECT_EQ(bag.equipment[3], nullptr);
    EXPECT_EQ(bag.slotTicks[2], 9);
    EXPECT_EQ(bag.lastAdded.entries[0].code, itemCode("SD30"));

    const ItemStorage& storage = itemsStorage();
    ASSERT_EQ(storage.count, 2);
    EXPECT_EQ(storage.slots[0]->counter, 4);
    // The box with its five linked items makes 6, the sword 1, the first stored item 1 and the
    // stored box with its content 2. The last-added record stays plain data and creates no item.
    EXPECT_EQ(itemsGame().itemCount(), 10);  // each saved entry made once, the failed one not at all
    ASSERT_NE(storage.slots[1]->linkA, nullptr);
    EXPECT_TRUE(storage.slots[1]->linkA->hasState(item_state::kMarked));
}

TEST_F(ItemSaveBlocks, SavedEquipmentIndicesNameBagPositionsZeroToNineteen) {
    struct Row {
        std::array<int32_t, 4> saved;
        std::array<int32_t, 4> worn;  // the bag position each slot gets, -1 empty
    };
    const Row rows[] = {
        {{0, 19, -1, 20}, {0, 19, -1, -1}},
        {{1, 18, 20, -2}, {1, 18, -1, -1}},
    };
    // Each row needs an empty bag, so the session is reset and the rules and tables are installed
    // again before the twenty records are unpacked.
    for (const Row& row : rows) {
        gameSessionReset();
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 40);
        SaveItemsDesc items;
        items.bag.resize(20);
        // All twenty items are alike, so the checks below compare pointers; equal codes would not
        // show which position was worn.
        for (auto& record : items.bag) record.entries[0] = entryOf(inner);
        items.equipment = row.saved;
        const zimbrel::test::Bytes slot = slotBytes(items);
        SaveHooks::instance().unpackBag(slot.data());
        const Inventory& bag = itemsInventory();
        ASSERT_EQ(bag.count, 20);
        for (size_t s = 0; s < 4; ++s) {
            const ItemInstance* want = row.worn[s] < 0 ? nullptr : bag.items[size_t(row.worn[s])];
            EXPECT_EQ(bag.equipment[s], want) << "slot " << s << " saved as " << row.saved[s];
        }
    }
}

TEST_F(ItemSaveBlocks, AStorageRecordBeyondTheCapacityStaysUnplaced) {
    // SetUp opened the whole storage. Without the flag two of the seven records find no place,
    // although their items are still created.
    GameFlags::instance().clear(736);  // five slots
    SaveItemsDesc items;
    items.storage.resize(7);
    for (auto& record : items.storage) record.entries[0] = entryOf(stored);
    const zimbrel::test::Bytes slot = slotBytes(items);
    SaveHooks::instance().unpackStorage(slot.data() + slot_at::kStorage);
    EXPECT_EQ(itemsStorage().count, 5);
    EXPECT_EQ(itemsGame().itemCount(), 7);  // the adapter still owns the two left out
}

}  // namespace
