/*
 * Checks the rules of the carried bag and of the storage: what can be worn and in which slot,
 * which flags and counters follow, how items sort and merge, and what each floor tick does to
 * them. The bench supplies the bag, the storage, a player and a game that writes its calls to a
 * journal as text; a case typically prepares items, clears the journal, acts once and compares the
 * new lines. Items belong to the game, so its live count tells a destroyed item from one that
 * merely left the bag. Random choices follow a seed, which the cases fix beforehand to reach a
 * chosen outcome. A case that needs a category the fixture does not cover adds its table first.
 */
#include "game/items/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/game_random.h"
#include "item_rules_support.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::FakeCharacter;
using zimbrel::test::ItemRulesBench;
using zimbrel::test::PrmItemRecordDesc;

// The worn slots used throughout are 0 and 1 for the two hands, 2 for the coat and 3 for the wing.
// A two-handed sword fills both hands with the same pointer, so code that walks the slots meets it
// twice.
class InventoryRules : public ItemRulesBench {
protected:
    void SetUp() override {
        ItemRulesBench::SetUp();
        // Swords: byte 156 the grip (2 for numbers 20..39), byte 136 the base attack 10 + n.
        table(kCatSD, 40, [](int n, PrmItemRecordDesc& row) {
            row.params1 = {0, 0, 0, 0, 256, 256, 256, 256};
            // The tail holds four-byte values from byte 136 on, so the sixth one, the grip, lands
            // at 136 + 5 x 4 = 156.
            row.tail = {10 + n, 0, 0, 0, 0, n >= 20 ? 2 : 1};
        });
        table(kCatCT, 20, [](int, PrmItemRecordDesc& row) { row.tail = {5}; });
        table(kCatWG, 13);
        table(kCatST, 10);
        table(kCatBN, 25, [](int, PrmItemRecordDesc& row) { row.params1 = {0, 0, 0, 0, 256, 256, 256, 256}; });
        table(kCatGN, 1);
    }
    // Equipping goes by bag position, and positions shift when an item leaves, so the helpers look
    // the position up at each call instead of keeping it.
    bool equip(ItemInstance* item) { return bag.setEquipped(ctx, bag.indexOf(item), true); }
    bool takeOff(ItemInstance* item) { return bag.setEquipped(ctx, bag.indexOf(item), false); }
};

// Each kill ticks the counter of every "BX24" in the bag, up to 999; no other item's.
TEST_F(InventoryRules, KillsTickTheCountersOfBx24Only) {
    table(kCatBX, 26);
    ItemInstance* first = give("BX24");
    ItemInstance* full = give("BX24");
    ItemInstance* other = give("BX23");
    first->counter = 5;
    // Already at the top, this one shows that the tick stops at 999 instead of going on to 1000.
    full->counter = 999;
    other->counter = 5;
    bag.tickCounters();
    EXPECT_EQ(first->counter, 6);
    EXPECT_EQ(full->counter, 999);
    EXPECT_EQ(other->counter, 5);
}

// Number 30 has grip 2 in the fixture's table. The bonus is summed per slot, not per item, so 7
// counts as 7 + 7 = 14, and taking the sword off has to empty both hands.
TEST_F(InventoryRules, ATwoHandedSwordFillsBothSlotsAndCountsTwice) {
    ItemInstance* sword = give("SD30");
    sword->maxHpBonus = 7;
    ASSERT_TRUE(equip(sword));
    EXPECT_EQ(bag.equipment[0], sword);
    EXPECT_EQ(bag.equipment[1], sword);
    EXPECT_EQ(bag.maxHpBonus(ctx), 14);
    EXPECT_EQ(bag.weaponStance(ctx), 2);
    ASSERT_TRUE(takeOff(sword));
    EXPECT_EQ(bag.equipment[0], nullptr);
    EXPECT_EQ(bag.equipment[1], nullptr);
}

// Putting on the second sword must not pass through the take-off of the first, which would wipe
// its modifier. The base of number 24 is 10 + 24 = 34, so the hands give 46 and 34.
TEST_F(InventoryRules, ASecondPairedSwordGoesToTheSecondHandWithoutTakeOffEffects) {
    ItemInstance* first = give("SD24");
    ItemInstance* second = give("SD24");
    first->attackMod = 12;
    ASSERT_TRUE(equip(first));
    ASSERT_TRUE(equip(second));
    EXPECT_EQ(bag.equipment[0], first);
    EXPECT_EQ(bag.equipment[1], second);
    EXPECT_EQ(first->attackMod, 12);  // "SD24" loses its modifier only when it comes off
    EXPECT_EQ(bag.weaponStance(ctx), 2);
    EXPECT_EQ(bag.attackForHand(ctx, 0), 34 + 12);
    EXPECT_EQ(bag.attackForHand(ctx, 1), 34);
}

TEST_F(InventoryRules, TakingOffTheSetSwordDestroysItWithItsMessage) {
    // The effect appears at this joint, and the distinct coordinates make it recognisable in the
    // journal as (1 2 3).
    player.joints["Right_WEAPON00_Attach"] = {1.0f, 2.0f, 3.0f};
    ItemInstance* set = give("SD25");
    ASSERT_TRUE(equip(set));
    EXPECT_TRUE(game.testFlag(720));
    journal.clear();
    ASSERT_TRUE(takeOff(set));
    // The sword does not go back to the bag: it has left the bag and the live count is 0 as well.
    EXPECT_EQ(bag.count, 0);
    EXPECT_EQ(game.liveItems(), 0u);
    EXPECT_FALSE(game.testFlag(720));
    const auto lines = journal.with("game.");
    // The first four calls are held to their order; the destruction is looked for anywhere in the
    // list, as other calls may come before it.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "game.spawnEffect(103, (1 2 3), 100, 0)");
    EXPECT_EQ(lines[1], "game.playSe(90)");
    EXPECT_EQ(lines[2], "game.messageWithText(592, Item)");
    EXPECT_EQ(lines[3], "game.closeItemMenu()");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "game.destroyItem(SD25)"), lines.end());
}

// A one-handed (SD02) or a two-handed (SD30) sword put on over "SD25" makes it vanish, announced.
TEST_F(InventoryRules, ReplacingTheSetSwordAlsoDestroysIt) {
    const struct {
        const char code[5];
        bool twoHanded;
    } rows[] = {{"SD02", false}, {"SD30", true}};
    for (const auto& row : rows) {
        bag.clear(ctx);
        ItemInstance* set = give("SD25");
        ItemInstance* other = give(row.code);
        ASSERT_TRUE(equip(set));
        // Leaves out the lines from putting the set sword on, so the single sound and message
        // below belong to the replacement.
        journal.clear();
        ASSERT_TRUE(equip(other));
        EXPECT_EQ(bag.equipment[0], other) << row.code;
        EXPECT_EQ(bag.equipment[1], row.twoHanded ? other : nullptr) << row.code;
        EXPECT_EQ(bag.count, 1) << row.code;
        // The set sword was at position 0, so its destruction moves the new one from 1 to 0 in the
        // middle of the equip. Code there cannot go on using the position it was given.
        EXPECT_EQ(bag.indexOf(other), 0) << row.code;
        EXPECT_EQ(journal.with("game.playSe"), std::vector<std::string>{"game.playSe(90)"})
            << row.code << ": its take-off is announced";
        EXPECT_EQ(journal.with("game.messageWithText(592").size(), 1u) << row.code;
    }
}

// Over a worn sword (the fixture's swords 20..28 are paired, 29 and up two-handed, below 20 one-handed), a
// second paired sword of the worn one's code goes to the second hand when that is empty or not sealed, else
// in place of an unsealed first; any other sword replaces the first and empties the second hand, unless a
// worn sword is sealed.
TEST_F(InventoryRules, WhereANewSwordGoesOverTheWornOnes) {
    // Two refusals show the rule at work. "SD23" over a sealed "SD24" has another code, so it
    // would have to replace the first sword and cannot. "SD01" over a free first and a sealed
    // second is refused as well, because the second hand would have to be emptied with it.
    const struct {
        const char* first;
        bool firstSealed;
        const char* second;  // null: the second hand is empty
        bool secondSealed;
        const char* added;
        bool allowed;
        int slot0, slot1;  // 0 the first sword, 1 the second, 2 the added one, -1 empty
    } rows[] = {
        {"SD24", true, "SD24", false, "SD24", true, 0, 2},    {"SD24", false, "SD24", true, "SD24", true, 2, 1},
        {"SD24", true, "SD24", true, "SD24", false, 0, 1},    {"SD01", false, nullptr, false, "SD01", true, 2, -1},
        {"SD24", false, nullptr, false, "SD23", true, 2, -1}, {"SD24", true, nullptr, false, "SD23", false, 0, -1},
        {"SD24", false, "SD24", true, "SD01", false, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.first << (row.firstSealed ? " sealed" : "") << " and " << (row.second ? row.second : "none")
                     << (row.secondSealed ? " sealed" : "") << ", then " << row.added);
        bag.clear(ctx);
        auto sword = [this](const char* code) {
            ItemInstance* item = game.createItem(itemCodeFromText(code, "test"), false);
            EXPECT_TRUE(bag.add(ctx, item));
            return item;
        };
        ItemInstance* first = sword(row.first);
        ASSERT_TRUE(equip(first));
        ItemInstance* second = nullptr;
        if (row.second != nullptr) {
            second = sword(row.second);
            ASSERT_TRUE(equip(second));
            // Makes sure the pair really is worn in both hands; otherwise the seals and the
            // expected slots below would speak of another arrangement.
            ASSERT_EQ(bag.equipment[1], second);
        }
        // The seals are written straight into the items once they are worn, so equipping them is
        // not itself subject to a seal.
        const uint32_t seal = itemCode("ST10");
        if (row.firstSealed) first->sealCode = seal;
        if (second != nullptr && row.secondSealed) second->sealCode = seal;
        ItemInstance* added = sword(row.added);
        const int index = bag.indexOf(added);
        // The question and the act must agree. On refused rows the slot checks below also show
        // that the attempt moved nothing.
        EXPECT_EQ(bag.canSetEquipped(ctx, index, true), row.allowed);
        EXPECT_EQ(bag.setEquipped(ctx, index, true), row.allowed);
        ItemInstance* const which[] = {first, second, added};
        EXPECT_EQ(bag.equipment[0], row.slot0 < 0 ? nullptr : which[row.slot0]);
        EXPECT_EQ(bag.equipment[1], row.slot1 < 0 ? nullptr : which[row.slot1]);
    }
}

// Equipping identifies the item (counter 12) and sets its category's flag: 681 a sword, 684 and 787 a coat,
// 686 a wing; 720 a sword in the first slot, 722 a gun there, 721 a wing, recomputed at every change; a coat
// taken off clears 787. "SD24" and "CT14" lose their modifiers when they come off, other items keep theirs.
TEST_F(InventoryRules, EquippingIdentifiesAndSetsTheSlotFlags) {
    ItemInstance* gun = give("GN00");
    ItemInstance* sword = give("SD01");
    ItemInstance* coat = give("CT14");
    ItemInstance* wing = give("WG01");
    // The sword starts unknown so that equipping it has something to identify; counter 12 must
    // then go up by exactly one.
    sword->state &= ~item_state::kIdentified;
    sword->attackMod = 5;
    coat->defenseMod = 4;
    ASSERT_TRUE(equip(gun));
    EXPECT_TRUE(game.testFlag(722));
    EXPECT_FALSE(game.testFlag(720));
    EXPECT_FALSE(game.testFlag(681));
    const int32_t identified = game.counters[12];
    // The sword takes the gun's place in the first slot, so the recomputed flags change over: 722
    // goes off and 720 comes on.
    ASSERT_TRUE(equip(sword));
    EXPECT_TRUE(sword->identified());
    EXPECT_EQ(game.counters[12], identified + 1);
    EXPECT_TRUE(game.testFlag(681));
    EXPECT_TRUE(game.testFlag(720));
    EXPECT_FALSE(game.testFlag(722));
    ASSERT_TRUE(equip(coat));
    EXPECT_TRUE(game.testFlag(684));
    EXPECT_TRUE(game.testFlag(787));
    EXPECT_FALSE(game.testFlag(686));
    EXPECT_FALSE(game.testFlag(721));
    ASSERT_TRUE(equip(wing));
    EXPECT_TRUE(game.testFlag(686));
    EXPECT_TRUE(game.testFlag(721));
    ASSERT_TRUE(takeOff(wing));
    EXPECT_FALSE(game.testFlag(721));
    // The coat is still worn, so taking the wing off clears 721 and leaves 787 alone.
    EXPECT_TRUE(game.testFlag(787));
    ASSERT_TRUE(takeOff(coat));
    EXPECT_FALSE(game.testFlag(787));
    EXPECT_EQ(coat->defenseMod, 0);
    ASSERT_TRUE(takeOff(sword));
    EXPECT_EQ(sword->attackMod, 5);
    ItemInstance* grown = give("SD24");
    grown->attackMod = 12;
    ASSERT_TRUE(equip(grown));
    ASSERT_TRUE(takeOff(grown));
    EXPECT_EQ(grown->attackMod, 0);
}

// An item taken out of the storage leaves no gap: the slots after it move down by one.
TEST_F(InventoryRules, TakingOutOfTheStorageShiftsTheRestDown) {
    ItemInstance* items[] = {make("SD01"), make("SD02"), make("SD03"), make("SD04")};
    for (ItemInstance* item : items) ASSERT_TRUE(storage.deposit(ctx, item, true));
    EXPECT_EQ(storage.takeAt(ctx, 1), items[1]);
    EXPECT_EQ(storage.at(0), items[0]);
    EXPECT_EQ(storage.at(1), items[2]);
    EXPECT_EQ(storage.at(2), items[3]);
    // The position given up at the end must read as null and not repeat the item that moved down
    // from it.
    EXPECT_EQ(storage.at(3), nullptr);
    EXPECT_EQ(storage.takeAt(ctx, 0), items[0]);
    EXPECT_EQ(storage.at(0), items[2]);
    EXPECT_EQ(storage.at(1), items[3]);
    EXPECT_EQ(storage.at(2), nullptr);
    EXPECT_EQ(storage.count, 2);
}

// A worn item leaving the bag comes off first.
TEST_F(InventoryRules, RemovingAWornItemTakesItOff) {
    ItemInstance* sword = give("SD01");
    give("SD02");
    ASSERT_TRUE(equip(sword));
    // The item is handed back alive, not destroyed. Had it not come off first, the slot would
    // still point at an item that is no longer in the bag.
    EXPECT_EQ(bag.removeAt(ctx, 0), sword);
    EXPECT_EQ(bag.equipment[0], nullptr);
    EXPECT_EQ(bag.count, 1);
}

// The set coat, which has no joint for its effect, vanishes in effect 103 at the middle of the player.
TEST_F(InventoryRules, TheSetCoatVanishesAtThePlayersMiddle) {
    player.pos = {10.0f, 20.0f, 30.0f};
    // Half of this height is added to the player's position: 20 + 100 / 2 = 70 for the middle
    // coordinate, the others unchanged.
    player.heightB = 100.0f;
    ItemInstance* coat = give("CT17");
    ASSERT_TRUE(equip(coat));
    journal.clear();
    ASSERT_TRUE(takeOff(coat));
    EXPECT_EQ(journal.with("game.spawnEffect"), std::vector<std::string>{"game.spawnEffect(103, (10 70 30), 100, 0)"});
}

// Flag 816 needs the whole set worn at once: "SD25" in the first hand, "CT17" and "WG12".
TEST_F(InventoryRules, WearingTheWholeSetSetsFlag816) {
    // Each row after the first differs from the full set in one piece, so every piece is shown to
    // be needed.
    const struct {
        const char sword[5];
        const char coat[5];
        const char wing[5];
        bool flag;
    } rows[] = {
        {"SD25", "CT17", "WG12", true},
        {"SD24", "CT17", "WG12", false},
        {"SD25", "CT16", "WG12", false},
        {"SD25", "CT17", "WG11", false},
    };
    for (const auto& row : rows) {
        bag.clear(ctx);
        // The first row sets flag 816; left in place, it would make the later rows fail.
        game.flags.clear();
        ASSERT_TRUE(equip(give(row.coat)));
        ASSERT_TRUE(equip(give(row.wing)));
        ASSERT_TRUE(equip(give(row.sword)));
        EXPECT_EQ(game.testFlag(816), row.flag) << row.sword << ' ' << row.coat << ' ' << row.wing;
    }
}

// The set wing vanishes at the player's wing joint.
TEST_F(InventoryRules, TheSetWingVanishesAtItsJoint) {
    player.joints["Right_WEAPON00_Attach"] = {1.0f, 2.0f, 3.0f};
    // Both joints are present with different coordinates, so the effect at (4 5 6) shows that the
    // wing uses its own and not the weapon's.
    player.joints["Center_ImWing_Attach"] = {4.0f, 5.0f, 6.0f};
    ItemInstance* wing = give("WG12");
    ASSERT_TRUE(equip(wing));
    journal.clear();
    ASSERT_TRUE(takeOff(wing));
    EXPECT_EQ(journal.with("game.spawnEffect"), std::vector<std::string>{"game.spawnEffect(103, (4 5 6), 100, 0)"});
}

// What the bag holds sets the possession flags; while flag 30 is set, 1261 (no sword, coat or wing), 1262 and
// 1263 (no food) and 1264 (nothing) too. 815: twenty items of one code.
TEST_F(InventoryRules, PossessionFlagsFollowTheBag) {
    table(kCatHT, 2);
    table(kCatLQ, 23);
    table(kCatIS, 5);
    table(kCatWM, 2);
    // Each row checks the whole list, so a flag that a row does not name has to be off.
    const std::vector<uint32_t> watched = {710, 711, 712, 713, 714, 715, 716, 717,  718,  719,  723, 724,
                                           786, 788, 798, 708, 709, 789, 815, 1261, 1262, 1263, 1264};
    // In these rows 789 comes with any item at all, 708 with two or more, and 709 with twenty. The
    // last row also has twenty items, but 19 of one code and 1 of another, so 709 is on and 815
    // stays off.
    const struct {
        const char* what;
        std::vector<std::string> codes;
        bool flag30;
        std::set<uint32_t> set;
    } rows[] = {
        {"IS04", {"IS04"}, false, {710, 713, 789}},
        {"IS00 and IS01", {"IS00", "IS01"}, false, {710, 711, 712, 708, 789}},
        {"LQ22", {"LQ22"}, false, {723, 789}},
        {"LQ16", {"LQ16"}, false, {724, 789}},
        {"WM01", {"WM01"}, false, {719, 789}},
        {"ST06 and BN22", {"ST06", "BN22"}, false, {718, 798, 708, 789}},
        {"GN00", {"GN00"}, false, {714, 789}},
        {"flag 30, food", {"HT00"}, true, {716, 717, 789, 1261}},
        {"flag 30, a sword", {"SD01"}, true, {715, 789, 1262, 1263}},
        {"a coat and a wing", {"CT01", "WG01"}, false, {786, 788, 708, 789}},
        {"flag 30, nothing", {}, true, {1261, 1262, 1263, 1264}},
        {"twenty of one code", std::vector<std::string>(20, "HT01"), false, {716, 708, 709, 789, 815}},
        {"twenty of two codes",
         [] {
             std::vector<std::string> codes(19, "HT01");
             codes.push_back("HT00");
             return codes;
         }(),
         false,
         {716, 717, 708, 709, 789}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bag.clear(ctx);
        game.flags.clear();
        // Has to be in place before the items go in, since the possession flags are worked out
        // when the bag changes.
        if (row.flag30) game.flags.insert(30);
        for (const std::string& code : row.codes)
            ASSERT_TRUE(bag.add(ctx, game.createItem(itemCodeFromText(code, "test"), false)));
        // The flags were wiped after the bag was cleared, so an empty bag would show none. Putting
        // one item in and taking it out makes the bag work them out again with nothing left
        // inside.
        if (row.codes.empty()) {
            give("HT01");
            ASSERT_NE(bag.removeAt(ctx, 0), nullptr);
        }
        for (const uint32_t flag : watched) EXPECT_EQ(game.testFlag(flag), row.set.count(flag) == 1) << flag;
    }
}

// Walks through the refusals: a gun while flag 30 is set, an item that fits no slot, a coat over a
// sealed coat, a sealed coat coming off, and a position that holds nothing. A refusal answers
// false or null.
TEST_F(InventoryRules, RefusedEquipment) {
    game.flags.insert(30);
    EXPECT_FALSE(equip(give("GN00")));
    ItemInstance* seal = give("ST01");
    EXPECT_FALSE(bag.canSetEquipped(ctx, bag.indexOf(seal), true));  // no slot takes it
    EXPECT_FALSE(equip(seal));
    ItemInstance* sealed = give("CT01");
    sealed->sealCode = itemCode("ST10");
    // A seal does not stop an item from being put on; from here on it keeps the item in its slot.
    ASSERT_TRUE(equip(sealed));
    EXPECT_FALSE(equip(give("CT02")));  // the worn coat is sealed
    EXPECT_FALSE(takeOff(sealed));
    EXPECT_FALSE(bag.canSetEquipped(ctx, 25, false));
    EXPECT_EQ(bag.removeAt(ctx, bag.indexOf(sealed)), nullptr);  // a sealed worn item cannot leave
}

// Of the two capacity flags set, 733 gives 30 and 729 only 10, and the larger one counts. Flag 5
// is what opens the storage.
TEST_F(InventoryRules, StorageCapacityFollowsTheHighestFlagSet) {
    game.flags = {5, 729, 733};
    EXPECT_EQ(storage.capacity(ctx), 30);
    // With 28 of 30 places taken neither flag is on. The 29th item, which leaves one place, sets
    // 726, and the 30th, which leaves none, sets 727.
    for (int i = 0; i < 28; ++i) ASSERT_TRUE(storage.deposit(ctx, make("SD01"), false));
    EXPECT_FALSE(game.testFlag(726));
    ASSERT_TRUE(storage.deposit(ctx, make("SD01"), false));
    EXPECT_TRUE(game.testFlag(726));
    EXPECT_FALSE(game.testFlag(727));
    ASSERT_TRUE(storage.deposit(ctx, make("SD01"), false));
    EXPECT_TRUE(game.testFlag(727));
    // A full storage refuses with true as the last argument too, so that argument does not lift
    // the capacity.
    EXPECT_FALSE(storage.deposit(ctx, make("SD01"), true));
    ItemInstance* taken = storage.takeAt(ctx, 0);
    ASSERT_NE(taken, nullptr);
    // The full flag follows the contents in both directions: with 29 items left it goes off again.
    EXPECT_FALSE(game.testFlag(727));
    EXPECT_EQ(storage.count, 29);
    game.flags.erase(5);
    EXPECT_FALSE(storage.deposit(ctx, taken, false));  // the storage is closed without flag 5
}

TEST_F(InventoryRules, StorageCapacityOfEachFlag) {
    struct Row {
        std::set<uint32_t> flags;
        int32_t capacity;
    };
    // From 729 to 735 the capacity runs from 10 to 40 in steps of 5, and 736 jumps to 50. Flags
    // 728 and 737 lie just outside the range and leave the basic 5. With two flags set the higher
    // one decides, not their sum.
    const Row rows[] = {{{}, 5},     {{729}, 10}, {{730}, 15}, {{731}, 20},      {{732}, 25},      {{733}, 30},
                        {{734}, 35}, {{735}, 40}, {{736}, 50}, {{729, 736}, 50}, {{730, 735}, 40}, {{728, 737}, 5}};
    for (const Row& row : rows) {
        game.flags = row.flags;
        EXPECT_EQ(storage.capacity(ctx), row.capacity) << "flags " << row.flags.size();
    }
}

TEST_F(InventoryRules, CollectionFlagsCountDifferentNumbers) {
    for (int n = 0; n < 14; ++n) give("SD01")->number = n;  // the codes count, not the numbers
    EXPECT_FALSE(game.testFlag(822));
    bag.clear(ctx);
    // Fifteen different codes, "SD00" to "SD14", one more than the fourteen that are not yet
    // enough for flag 822.
    const char* swords[] = {"SD00", "SD01", "SD02", "SD03", "SD04", "SD05", "SD06", "SD07",
                            "SD08", "SD09", "SD10", "SD11", "SD12", "SD13", "SD14"};
    for (const char* code : swords) bag.add(ctx, game.createItem(itemCodeFromText(code, "test"), false));
    EXPECT_TRUE(game.testFlag(822));
    bag.clear(ctx);
    // Wings need fewer: numbers 0 to 9 make ten, one past their limit of nine.
    for (int n = 0; n < 10; ++n) bag.add(ctx, game.createItem(itemMakeCode(kCatWG, n), false));
    EXPECT_TRUE(game.testFlag(824));
    EXPECT_TRUE(game.testFlag(788));
    EXPECT_TRUE(game.testFlag(685));  // obtained
}

TEST_F(InventoryRules, EachCategorySetsItsObtainedFlagAndItsCollectionFlagPastItsCount) {
    struct Row {
        int32_t category;
        int32_t obtained;    // -1 none
        int32_t collection;  // -1 none
        int32_t over;        // the collection flag needs more different numbers than this
    };
    const Row rows[] = {
        {kCatSD, 680, 822, 14}, {kCatCT, 683, 823, 14}, {kCatWG, 685, 824, 9},  {kCatHT, 687, -1, 0},
        {kCatMT, 689, -1, 0},   {kCatBX, 691, 821, 14}, {kCatLQ, 693, 826, 14}, {kCatST, 695, 820, 14},
        {kCatTL, 697, 825, 14}, {kCatTP, 699, 819, 14}, {kCatBN, 701, 827, 14}, {kCatWM, 703, 818, 14},
        {kCatGN, -1, -1, 0},    {kCatIS, 706, 817, 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        bag.clear(ctx);
        game.flags.clear();
        // Twenty rows give numbers 0 to 19, enough for the highest number a row reaches, 14.
        table(unsigned(row.category), 20);
        ASSERT_TRUE(bag.add(ctx, game.createItem(itemMakeCode(row.category, 0), false)));
        // Checks the whole stretch from 680 to 706, so it also shows that adding an item sets no
        // other category's flag and none of the equip flags such as 681, which lie in between.
        for (int32_t flag = 680; flag <= 706; ++flag)
            EXPECT_EQ(game.testFlag(uint32_t(flag)), flag == row.obtained) << flag;
        if (row.collection < 0) continue;
        // With number 0 already in, numbers 1 to over - 1 bring the count to exactly the limit,
        // which must not be enough. For a limit of 14 that is 14 different numbers, and number 14
        // is then the fifteenth.
        for (int32_t n = 1; n < row.over; ++n) bag.add(ctx, game.createItem(itemMakeCode(row.category, n), false));
        EXPECT_FALSE(game.testFlag(uint32_t(row.collection)));
        bag.add(ctx, game.createItem(itemMakeCode(row.category, row.over), false));
        EXPECT_TRUE(game.testFlag(uint32_t(row.collection)));
    }
}

// Each bonus is a sum over the worn items, plus what the player's own worn item and its part add.
// The rows isolate one source at a time, so a wrong total points to the source that caused it.
TEST_F(InventoryRules, RatingsSumTheWornItemsAndTheSwordGivesTheStance) {
    struct Worn {
        // Number 6 adds its counter to the attack, 7 to the defence, 4 to the maximum HP, 5 to the
        // maximum VT and 8 to the extra rating. The part works by the same numbers: {6, 3, 6, 2}
        // gives 11 + 3 + 2 = 16 attack.
        int32_t number = -1;  // the worn item's number picks the stat it adds to
        int32_t counter = 0;
        int32_t partNumber = -1;  // its "WM" part
        int32_t partCounter = 0;
    };
    struct Row {
        const char* name;
        const char* sword;
        const char* second;  // null: none
        const char* coat;
        const char* wing;
        Worn worn;
        int32_t attack, hand0, hand1, defense, maxHp, maxVt, extra, stance;
    };
    // Each item: attack base 10 + mod 1, defence base 3 + mod 2, max HP 4, max VT 5, extra rating 6.
    const Row rows[] = {
        {"swordOnly", "SD01", nullptr, nullptr, nullptr, {}, 11, 11, 11, 5, 4, 5, 6, 1},
        {"full", "SD01", nullptr, "CT01", "WG01", {}, 33, 33, 33, 15, 12, 15, 18, 1},
        {"coatTwiceWithItsWing", "SD01", nullptr, "CT15", "WG11", {}, 33, 33, 33, 20, 12, 15, 18, 1},
        {"coatOnceWithAnotherWing", "SD01", nullptr, "CT15", "WG10", {}, 33, 33, 33, 15, 12, 15, 18, 1},
        {"setSwordAdds99", "SD25", nullptr, nullptr, nullptr, {}, 11, 11, 11, 5, 4, 5, 105, 0},
        {"pairedSwords", "SD20", "SD20", nullptr, nullptr, {}, 14, 11, 14, 10, 8, 10, 12, 2},  // the second: attack mod
                                                                                               // 4
        {"gun", "GN00", nullptr, nullptr, nullptr, {}, 11, 11, 11, 5, 4, 5, 6, 3},
        {"wornAttack", "SD01", nullptr, nullptr, nullptr, {6, 3, 6, 2}, 16, 16, 16, 5, 4, 5, 6, 1},
        {"wornDefense", "SD01", nullptr, nullptr, nullptr, {7, 3}, 11, 11, 11, 8, 4, 5, 6, 1},
        {"wornHpAndVt", "SD01", nullptr, nullptr, nullptr, {4, 3, 5, 2}, 11, 11, 11, 5, 7, 7, 6, 1},
        {"wornExtra", "SD01", nullptr, nullptr, nullptr, {8, 3}, 11, 11, 11, 5, 4, 5, 9, 1},
    };
    table(kCatCT, 20);
    table(kCatWG, 13);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bag.clear(ctx);
        auto wear = [&](const char* code, size_t slot) {
            // A null code leaves the slot empty, as the cleared bag had it.
            if (code == nullptr) return;
            ItemInstance* item = game.createItem(itemCodeFromText(code, "test"), false);
            ASSERT_TRUE(bag.add(ctx, item));
            item->attackBase = 10;
            item->attackMod = 1;
            item->defenseBase = 3;
            item->defenseMod = 2;
            item->maxHpBonus = 4;
            item->maxVtBonus = 5;
            item->extraRating = 6;
            // Written straight into the slot, without going through the equip rules, so that the
            // row alone decides what is worn and where.
            bag.equipment[slot] = item;
        };
        wear(row.sword, 0);
        wear(row.second, 1);
        // Gives the second sword 10 + 4 = 14 against the first one's 11, so the two hands can be
        // told apart.
        if (bag.equipment[1] != nullptr) bag.equipment[1]->attackMod = 4;
        wear(row.coat, 2);
        wear(row.wing, 3);
        ItemInstance worn;
        ItemInstance part;
        worn.number = row.worn.number;
        worn.counter = row.worn.counter;
        part.number = row.worn.partNumber;
        part.counter = row.worn.partCounter;
        worn.linkB = &part;
        // Points at a local of this pass, which is why it is set back to null before the pass
        // ends. The part is linked in each row, but with number -1 it adds nothing.
        player.worn = row.worn.number >= 0 ? &worn : nullptr;
        EXPECT_EQ(bag.attackRating(ctx), row.attack);
        EXPECT_EQ(bag.attackForHand(ctx, 0), row.hand0);
        EXPECT_EQ(bag.attackForHand(ctx, 1), row.hand1);
        EXPECT_EQ(bag.defenseRating(ctx), row.defense);
        EXPECT_EQ(bag.maxHpBonus(ctx), row.maxHp);
        EXPECT_EQ(bag.maxVtBonus(ctx), row.maxVt);
        EXPECT_EQ(bag.extraRating(ctx), row.extra);
        EXPECT_EQ(bag.weaponStance(ctx), row.stance);
        player.worn = nullptr;
    }
}

TEST_F(InventoryRules, StacksMergeUpTo99) {
    ItemInstance* a = give("BN03");
    ItemInstance* b = give("BN03");
    a->counter = 60;
    b->counter = 50;
    // Sorting is also what merges stacks: 60 + 50 = 110 fills the first to 99 and leaves 11 in the
    // second, so nothing is lost and both items stay.
    bag.sort(ctx);
    EXPECT_EQ(bag.count, 2);
    EXPECT_EQ(bag.items[0]->counter, 99);
    EXPECT_EQ(bag.items[1]->counter, 11);
    EXPECT_TRUE(game.testFlag(98));
    b->counter = 10;
    a->counter = 20;
    // This time 20 + 10 = 30 fits in one stack, and the emptied item leaves the bag.
    bag.sort(ctx);
    EXPECT_EQ(bag.count, 1);
    EXPECT_EQ(bag.items[0]->counter, 30);
}

// The same pair is varied in one respect per row, number, seal or identification, and each such
// difference keeps the stacks apart. Two rows repeat the check in the storage, which has to follow
// the same rule as the bag.
TEST_F(InventoryRules, OnlyIdentifiedBnStacksOfOneNumberAndSealMerge) {
    struct Row {
        const char* name;
        const char (&second)[5];
        uint32_t secondSeal;
        bool firstIdentified, secondIdentified, inStorage;
        int32_t left;  // items after sorting
    };
    const Row rows[] = {
        {"same", "BN03", 0, true, true, false, 1},
        {"otherNumber", "BN04", 0, true, true, false, 2},
        {"otherSeal", "BN03", itemCode("ST01"), true, true, false, 2},
        {"firstUnidentified", "BN03", 0, false, true, false, 2},
        {"secondUnidentified", "BN03", 0, true, false, false, 2},
        {"sameInStorage", "BN03", 0, true, true, true, 1},
        {"otherNumberInStorage", "BN04", 0, true, true, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bag.clear(ctx);
        storage.clear(ctx);
        ItemInstance* a = make("BN03");
        ItemInstance* b = make(row.second);
        ItemInstance* sword = make("SD01");
        a->counter = 20;
        b->counter = 10;
        // Both branches write the bit, so the row decides and not the state in which the item was
        // made.
        if (row.firstIdentified)
            a->state |= item_state::kIdentified;
        else
            a->state &= ~item_state::kIdentified;
        if (row.secondIdentified)
            b->state |= item_state::kIdentified;
        else
            b->state &= ~item_state::kIdentified;
        b->sealCode = row.secondSeal;
        // The sword goes in between the two stacks, so they are not neighbours until the sort has
        // moved it to the front.
        for (ItemInstance* item : {a, sword, b}) {
            if (row.inStorage)
                ASSERT_TRUE(storage.deposit(ctx, item, true));
            else
                ASSERT_TRUE(bag.add(ctx, item));
        }
        if (row.inStorage)
            storage.sort(ctx);
        else
            bag.sort(ctx);
        const int32_t left = row.inStorage ? storage.count : bag.count;
        // The row counts the stacks alone; the added 1 is the sword.
        EXPECT_EQ(left, row.left + 1);
        // The first stack takes up the second, 20 + 10 = 30. Only the first one is read here,
        // since after a merge the second may be gone.
        EXPECT_EQ(a->counter, row.left == 1 ? 30 : 20);
        EXPECT_EQ(row.inStorage ? storage.at(0) : bag.at(0), sword);  // the sword's category sorts first
    }
}

// itemCompare in both orders: -1 the first item sorts first, 1 the second, 0 neither.
TEST_F(InventoryRules, SortOrderOfTwoItems) {
    struct Side {
        const char (&code)[5];
        int32_t equipSlot = -1;
        bool identified = true;
        std::array<int32_t, 4> values{};  // attack base and modifier, defence base and modifier
        bool marked = false;
        int32_t counter = 0;
    };
    struct Row {
        const char* name;
        Side a, b;
        int order;
    };
    // Worn items go by slot before anything else, so a coat in slot 2 comes before a loose sword
    // but after one in slot 0. For equal codes the total of base and modifier decides, the higher
    // first: 10 + 5 = 15 goes before 14. Swords compare attack and coats defence. On a tie the
    // unmarked item goes first. Counters matter for "BN01" and "GN00" here, the higher first, but
    // not for "WG01".
    const Row rows[] = {
        {"slotOrder", {"CT01", 2}, {"SD01", 0}, 1},
        {"equippedFirst", {"CT01", 2}, {"SD01"}, -1},
        {"gunInTheFirstSlotFirst", {"GN00", 0}, {"SD01"}, -1},
        {"category", {"CT01"}, {"SD05"}, 1},
        {"identifiedFirst", {"SD01", -1, false}, {"SD01"}, 1},
        {"number", {"SD02"}, {"SD01"}, 1},
        {"swordAttackTotal", {"SD01", -1, true, {10, 5}}, {"SD01", -1, true, {14, 0}}, -1},
        {"swordTotalsEqual", {"SD01", -1, true, {10, 4}}, {"SD01", -1, true, {14, 0}}, 0},
        {"swordTotalsEqualThenMarked", {"SD01", -1, true, {10, 4}, true}, {"SD01", -1, true, {13, 1}}, 1},
        {"swordDefenceIgnored", {"SD01", -1, true, {0, 0, 9, 0}}, {"SD01", -1, true, {0, 0, 8, 0}}, 0},
        {"coatDefenseTotal", {"CT01", -1, true, {0, 0, 5, 4}}, {"CT01", -1, true, {0, 0, 8, 0}}, -1},
        {"coatTotalsEqualThenMarked", {"CT01", -1, true, {0, 0, 5, 3}, true}, {"CT01", -1, true, {0, 0, 7, 1}}, 1},
        {"coatAttackIgnored", {"CT01", -1, true, {9, 0}}, {"CT01", -1, true, {8, 0}}, 0},
        {"unmarkedFirst", {"WG01", -1, true, {}, true}, {"WG01"}, 1},
        {"stackCounter", {"BN01", -1, true, {}, false, 20}, {"BN01", -1, true, {}, false, 30}, 1},
        {"gunCounter", {"GN00", -1, true, {}, false, 5}, {"GN00", -1, true, {}, false, 3}, -1},
        {"otherCounterIgnored", {"WG01", -1, true, {}, false, 5}, {"WG01", -1, true, {}, false, 3}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bag.clear(ctx);
        auto build = [&](const Side& side) {
            ItemInstance* item = give(side.code);
            if (side.identified)
                item->state |= item_state::kIdentified;
            else
                item->state &= ~item_state::kIdentified;
            if (side.marked) item->state |= item_state::kMarked;
            item->attackBase = side.values[0];
            item->attackMod = side.values[1];
            item->defenseBase = side.values[2];
            item->defenseMod = side.values[3];
            item->counter = side.counter;
            // Set directly, so a row can put an item into a slot without the flags and refusals of
            // equipping.
            if (side.equipSlot >= 0) bag.equipment[size_t(side.equipSlot)] = item;
            return item;
        };
        ItemInstance* a = build(row.a);
        ItemInstance* b = build(row.b);
        // Asking in both directions tells a tie from a wrong order: on a tie both answers must be
        // false, as a strict ordering for sorting requires.
        EXPECT_EQ(itemCompare(ctx, &bag, *a, *b), row.order < 0);
        EXPECT_EQ(itemCompare(ctx, &bag, *b, *a), row.order > 0);
    }
}

// The items go in as "CT03", "BN01", "SD05", "SD02". The worn coat goes to the front although its
// category comes after the swords, which follow by number, and "BN01" ends last.
TEST_F(InventoryRules, SortingPutsEquipmentFirstThenCategoryAndNumber) {
    ItemInstance* coat = give("CT03");
    ItemInstance* bn = give("BN01");
    ItemInstance* sword = give("SD05");
    ItemInstance* sword2 = give("SD02");
    ASSERT_TRUE(equip(coat));
    bag.sort(ctx);
    EXPECT_EQ(bag.items[0], coat);
    EXPECT_EQ(bag.items[1], sword2);
    EXPECT_EQ(bag.items[2], sword);
    EXPECT_EQ(bag.items[3], bn);
}

TEST_F(InventoryRules, RemovingTheGunHidesItAndABx24ResetsItsCounter) {
    table(kCatBX, 25);
    ItemInstance* gun = give("GN00");
    ItemInstance* box = give("BX24");
    box->counter = 5;
    // Starts at a value other than 0, so that the reset on removing the "BX24" can be seen.
    game.counters[5] = 9;
    journal.clear();
    EXPECT_EQ(bag.removeAt(ctx, bag.indexOf(gun)), gun);
    EXPECT_EQ(journal.with("player.setGunModels"), (std::vector<std::string>{"player.setGunModels(0, 0)"}));
    // The box was added second; it is at position 0 now because the gun has left. The removed item
    // stays alive, so its counter can still be read.
    EXPECT_EQ(bag.removeAt(ctx, 0), box);
    EXPECT_EQ(box->counter, 0);
    EXPECT_EQ(game.counters[5], 0);
    // The bag is empty by now, and removing from it gives null.
    EXPECT_EQ(bag.removeAt(ctx, 0), nullptr);
}

TEST_F(InventoryRules, AddingShowsTheGunAndTheSealSt04IdentifiesAndRemovingShiftsTheRestDown) {
    table(kCatHT, 5);  // identification chance 0
    journal.clear();
    ItemInstance* gun = give("GN00");
    // With a chance of 0 the item stays unknown without the seal, so the next one can owe its
    // identification to "ST04" alone.
    EXPECT_FALSE(give("HT01")->identified());
    player.seal = itemCode("ST04");
    ItemInstance* identified = give("HT01");
    EXPECT_TRUE(identified->identified());
    ItemInstance* last = give("HT02");
    // Four items went in and one line was written: the other three leave the gun models alone.
    EXPECT_EQ(journal.with("player.setGunModels"), (std::vector<std::string>{"player.setGunModels(1, 0)"}));
    ItemInstance* second = bag.items[1];
    ASSERT_EQ(bag.removeAt(ctx, 1), second);
    EXPECT_EQ(bag.count, 3);
    EXPECT_EQ(bag.items[0], gun);
    EXPECT_EQ(bag.items[1], identified);
    EXPECT_EQ(bag.items[2], last);
    // After the shift the place behind the last item is cleared, so walking the array until null
    // still ends in the right place.
    EXPECT_EQ(bag.items[3], nullptr);
}

TEST_F(InventoryRules, TheRunResetKeepsSealedItemsAndDestroysTheRest) {
    ItemInstance* keep = give("SD01");
    // A seal is what carries an item over the reset. The item moves to the kept list, where the
    // bag's count does not include it, and its seal changes to "ST09".
    keep->sealCode = itemCode("ST06");
    give("SD02");
    ItemInstance* set = give("SD25");
    ASSERT_TRUE(equip(set));
    journal.clear();
    bag.resetForRun(ctx);
    EXPECT_EQ(bag.count, 0);
    EXPECT_EQ(bag.kept[0], keep);
    EXPECT_EQ(keep->sealCode, itemCode("ST09"));
    // The kept sword is the one item left alive, so the loose sword and the worn set sword were
    // destroyed and not merely dropped.
    EXPECT_EQ(game.liveItems(), 1u);
    EXPECT_TRUE(journal.with("game.messageWithText").empty());  // set items vanish silently
    // The kept list holds live items of its own, so it needs its own clearing; emptying the bag
    // has not touched it.
    bag.clearKept(ctx);
    EXPECT_EQ(game.liveItems(), 0u);
}

TEST_F(InventoryRules, AHostileFloorTakesOffTheSetItemsAndGrowsSd24) {
    game.floorFlagBits = 1u << 3;
    game.levelIndex = 3;
    ItemInstance* grower = give("SD24");
    ASSERT_TRUE(equip(grower));
    // Inverting the mask shows that bit 3 alone makes a floor hostile, since the other 31 bits
    // together cause no growth.
    game.floorFlagBits = ~(1u << 3);  // every bit but the hostile one: no growth
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(grower->attackMod, 0);
    game.floorFlagBits = 1u << 3;
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(grower->attackMod, 1);
    EXPECT_EQ(journal.with("game.playSe").back(), "game.playSe(144)");
    ItemInstance* set = give("WG12");
    ASSERT_TRUE(equip(set));
    // The seal, which would make an ordinary take-off refuse, does not hold a set item here: it
    // leaves both its slot and the bag.
    set->sealCode = itemCode("ST10");
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(bag.equipment[3], nullptr);
    EXPECT_EQ(bag.indexOf(set), -1);
}

TEST_F(InventoryRules, ABoxShutsAnotherItemInsideAndOpensAgain) {
    table(kCatBX, 25);
    ItemInstance* box = give("BX20");
    ItemInstance* loot = give("SD01");
    // The box acts when its ticks pass 30, so the 31st pass is the first that can shut something
    // in.
    for (int i = 0; i < 31; ++i) bag.applyFloorEffects(ctx);
    EXPECT_EQ(box->linkA, loot);
    // The sword is out of the bag but still alive inside the box; the box's link is what leads to
    // it now.
    EXPECT_EQ(bag.count, 1);
    EXPECT_TRUE(bag.openContainer(ctx, 0));
    EXPECT_EQ(bag.items[0], loot);
    EXPECT_EQ(bag.slotTicks[0], 0);
    EXPECT_EQ(game.liveItems(), 1u);  // the opened box is destroyed
    // Position 0 now holds the sword that was inside, which is not a container, so there is
    // nothing to open.
    EXPECT_FALSE(bag.openContainer(ctx, 0));
}

// Opening a box leaves the worn items on.
TEST_F(InventoryRules, OpeningABoxLeavesTheWornItemsOn) {
    table(kCatBX, 25);
    ItemInstance* sword = give("SD01");
    ASSERT_TRUE(equip(sword));
    ItemInstance* box = give("BX20");
    // Filled by hand, which spares the 31 ticks the box would need and leaves the worn sword out
    // of the question.
    box->linkA = make("SD02");
    EXPECT_TRUE(bag.openContainer(ctx, 1));
    EXPECT_EQ(bag.equipment[0], sword);
}

// Two "BX21" past 150 ticks alert once: every active, not yet alerted enemy, but no NPC and not the player.
TEST_F(InventoryRules, Bx21AlertsActiveEnemiesOnceAfter150Ticks) {
    table(kCatBX, 25);
    FakeCharacter enemy{journal, "enemy"};
    FakeCharacter npc{journal, "npc"};
    FakeCharacter idle{journal, "idle"};
    FakeCharacter alerted{journal, "alerted"};
    // Each of the other characters misses one condition: this one is an NPC, the next is inactive
    // and the last is already alerted. The player is in the list as well and has to be passed
    // over.
    npc.kindValue = 1;
    idle.active = false;
    alerted.alerted = true;
    game.characters = {&player, &enemy, &npc, &idle, &alerted};
    give("BX21");
    give("BX21");
    for (int i = 0; i < 150; ++i) bag.applyFloorEffects(ctx);
    EXPECT_TRUE(journal.with("game.playSe").empty());
    EXPECT_TRUE(journal.with("enemy.setAiFlag").empty());
    bag.applyFloorEffects(ctx);
    // Both items go past 150 in the same pass, yet there is one sound and one call on the enemy.
    EXPECT_EQ(journal.with("game.playSe"), std::vector<std::string>{"game.playSe(30)"});
    EXPECT_EQ(journal.with("enemy.setAiFlag"), std::vector<std::string>{"enemy.setAiFlag(16777222)"});
    for (const char* other : {"player.setAiFlag", "npc.setAiFlag", "idle.setAiFlag", "alerted.setAiFlag"})
        EXPECT_TRUE(journal.with(other).empty()) << other;
}

// A "BX22" past 450 ticks turns another bag item into a "BX22", with message 590 and sound 119.
TEST_F(InventoryRules, Bx22SpreadsToAnotherItemAfter450Ticks) {
    table(kCatBX, 25);
    // With one other item in the bag the result does not depend on the draw: wherever the search
    // starts, it ends at the sword.
    give("BX22");
    ItemInstance* sword = give("SD01");
    for (int i = 0; i < 450; ++i) bag.applyFloorEffects(ctx);
    EXPECT_EQ(sword->code, itemCode("SD01"));
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(sword->code, itemCode("BX22"));
    EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(590, Item)"});
    EXPECT_EQ(journal.with("game.playSe"), std::vector<std::string>{"game.playSe(119)"});
}

// A worn "CT13" comes off when an enemy is within 100, with message 606 and sound 88.
TEST_F(InventoryRules, TheCoatCt13ComesOffNearAnEnemy) {
    ItemInstance* coat = give("CT13");
    ASSERT_TRUE(equip(coat));
    bag.applyFloorEffects(ctx);
    // Without a character in reach the coat stays on, so the enemy set below is what makes it come
    // off.
    EXPECT_EQ(bag.equipment[2], coat);
    FakeCharacter enemy{journal, "enemy"};
    game.nearest = &enemy;
    journal.clear();
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(bag.equipment[2], nullptr);
    EXPECT_EQ(journal.with("game.nearestCharacter").front(), "game.nearestCharacter(100, -1, 2)");
    EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(606, Item)"});
    EXPECT_EQ(journal.with("game.playSe"), std::vector<std::string>{"game.playSe(88)"});
}

// The depth goes 1, 2 with the two strips, and the second finds nothing more to put aside. The
// first restore goes back to 1 and gives nothing back; the one that reaches 0 returns the sword.
TEST_F(InventoryRules, StripAndRestoreNest) {
    ItemInstance* sword = give("SD01");
    ASSERT_TRUE(equip(sword));
    bag.strip(ctx);
    EXPECT_EQ(bag.equipment[0], nullptr) << "the first strip puts it aside";
    bag.strip(ctx);
    EXPECT_EQ(bag.equipment[0], nullptr);
    bag.restoreStripped(ctx);
    EXPECT_EQ(bag.equipment[0], nullptr);
    bag.restoreStripped(ctx);
    EXPECT_EQ(bag.equipment[0], sword);
    // One restore too many leaves the depth at 0 instead of going below it, which would upset the
    // next strip.
    bag.restoreStripped(ctx);
    EXPECT_EQ(bag.stripDepth, 0);
}

TEST_F(InventoryRules, ClearingForgetsTheEquipmentPutAside) {
    ASSERT_TRUE(equip(give("SD01")));
    bag.strip(ctx);
    // The put-aside pointer must be forgotten together with the items. Otherwise the restore would
    // put a destroyed sword back into the slot.
    bag.clear(ctx);  // the put-aside sword is destroyed with the bag
    bag.restoreStripped(ctx);
    EXPECT_EQ(bag.equipment[0], nullptr);
    EXPECT_EQ(bag.stripDepth, 0);
}

// Rotting a category marks its unprotected, unmarked items but never "HT02" or "MT03"; identifying the bag names
// every unidentified item (message 598, counter 12) or, with none, says so (message 740).
TEST_F(InventoryRules, MarkingACategorySparesProtectedItemsAndTheSpoiltFoods) {
    table(kCatHT, 5);
    table(kCatMT, 5);
    ItemInstance* meat = give("HT00");
    ItemInstance* spoilt = give("HT02");
    ItemInstance* kept = give("HT01");
    ItemInstance* fish = give("MT00");
    ItemInstance* bone = give("MT03");
    // Wipes the marks the items may have come with, so that those seen below come from the marking
    // calls. The array has empty places, hence the null check.
    for (ItemInstance* item : bag.items)
        if (item != nullptr) item->state &= ~item_state::kMarked;
    kept->state |= item_state::kProtected;
    // Gives the marks in a fixed order: meat, spoilt, kept, fish, bone.
    const auto marks = [&] {
        std::vector<bool> out;
        for (const ItemInstance* item : {meat, spoilt, kept, fish, bone})
            out.push_back(item->hasState(item_state::kMarked));
        return out;
    };
    bag.markCategory(kCatHT);
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false, false, false}));
    bag.markCategory(kCatMT);
    // The second call adds the fish and leaves the meat marked, so marking one category does not
    // undo another.
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(InventoryRules, IdentifyingTheBagNamesEachUnknownItemOrSaysThereIsNone) {
    ItemInstance* first = give("SD01");
    ItemInstance* second = give("SD02");
    first->state &= ~item_state::kIdentified;
    second->state |= item_state::kIdentified;
    journal.clear();
    // One item is unknown and one known, so exactly one is named and counter 12 goes to 1. The
    // second call finds none, says so and leaves the counter alone.
    bag.identifyAll(ctx);
    EXPECT_TRUE(first->identified());
    EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(598, Item)"});
    EXPECT_EQ(game.counters[12], 1);
    journal.clear();
    bag.identifyAll(ctx);
    EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(740)"});
    EXPECT_EQ(game.counters[12], 1);
}

// A "BX22" that spreads into a worn sword takes it off first: the player clamps HP and VT, refreshes his
// equipment and, only while attacking, returns to idle; spreading into the gun hides it. The position's
// ticks start again (and count this pass's tick).
TEST_F(InventoryRules, Bx22SpreadingIntoAWornSwordTakesItOffAndIntoTheGunHidesIt) {
    table(kCatBX, 25);
    struct Case {
        const char* code;
        const char* action;
        std::vector<std::string> player;
    };
    const Case cases[] = {
        {"SD01", "AT01", {"player.clampHpVt()", "player.refreshEquipVisuals()", "player.linkIdle()"}},
        {"SD01", "WK00", {"player.clampHpVt()", "player.refreshEquipVisuals()"}},
        {"GN00", "AT01", {"player.setGunModels(0, 0)"}},
    };
    for (const Case& c : cases) {
        bag.clear(ctx);
        give("BX22");
        ItemInstance* target = std::string(c.code) == "GN00" ? give("GN00") : give("SD01");
        // The gun is only carried: it is hidden because it changes, not because it is taken off.
        if (target->category == kCatSD) {
            ASSERT_TRUE(equip(target));
        }
        player.action = c.action;
        for (int i = 0; i < 450; ++i) bag.applyFloorEffects(ctx);
        // Drops the lines of the waiting passes, so that those compared below come from the one
        // pass in which the item changes.
        journal.clear();
        bag.applyFloorEffects(ctx);
        ASSERT_EQ(target->code, itemCode("BX22")) << c.code;
        EXPECT_EQ(bag.equipment[0], nullptr) << c.code;
        // The "BX22" at position 0 acts first and sets this position back to 0; the same pass then
        // reaches position 1 and counts 1.
        EXPECT_EQ(bag.slotTicks[1], 1) << c.code;
        std::vector<std::string> playerLines;
        for (const std::string& line : journal.lines)
            if (line.rfind("player.", 0) == 0) playerLines.push_back(line);
        EXPECT_EQ(playerLines, c.player) << c.code << " " << c.action;
    }
}

// The first seed whose draws give the wanted values, each draw taken over its count as (r x count) >> 32.
uint32_t seedGiving(std::initializer_list<std::pair<uint32_t, uint32_t>> draws) {
    // Tries seeds from 1 upwards with no end, so each wanted value has to be below its count: (r x
    // count) >> 32 gives 0 to count - 1, and nothing else would ever match. For a count of 2, a
    // draw of 0x80000000 gives 1.
    for (uint32_t seed = 1;; ++seed) {
        uint32_t state = seed;
        bool all = true;
        // The draws come from one running state in the listed order, so the list must follow the
        // order in which the rule draws. After a miss no further draw is made, as the seed is
        // already out.
        for (const auto& [count, wanted] : draws) all = all && ((uint64_t{randomNext(state)} * count) >> 32) == wanted;
        if (all) return seed;
    }
}

// On a hostile floor a carried "BX24" adds 1 to counter 5 each tick, and a carried "WM00" turns into the code it
// holds when the tick's draw is below 33 hundredths (counter 23, message 756 naming what it became).
TEST_F(InventoryRules, AHostileFloorCountsTheBx24TicksAndMayTurnTheWm00) {
    table(kCatBX, 25);
    table(kCatWM, 1);
    give("BX24");
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(game.counters[5], 0) << "not hostile";
    game.floorFlagBits = 1u << 3;
    bag.applyFloorEffects(ctx);
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(game.counters[5], 2);
    ItemInstance* wm = give("WM00");
    // For this item the counter is not a number of uses: it holds the code the item will turn
    // into.
    wm->counter = static_cast<int32_t>(itemCode("SD01"));
    // 33 is the first value that is not below 33, so the item must stay as it is.
    seed = seedGiving({{100, 33}});
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(wm->code, itemCode("WM00")) << "a draw of 33";
    journal.clear();
    // 329 of 1000 means a draw from 0.329 up to 0.330, which over 100 gives 32, the last value
    // that passes. The second pair starts the search at position 1 of the two items.
    seed = seedGiving({{1000, 329}, {2, 1}});  // the top of 32 hundredths; the search starts at the WM00
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(wm->code, itemCode("SD01")) << "a draw at the top of 32";
    EXPECT_EQ(game.counters[23], 1);
    EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(756, Item)"});
    bag.clear(ctx);
    // Nothing else is in the bag, so the item has to be able to turn itself and not look for
    // another one.
    ItemInstance* alone = give("WM00");
    alone->counter = static_cast<int32_t>(itemCode("SD02"));
    seed = seedGiving({{100, 0}});
    bag.applyFloorEffects(ctx);
    EXPECT_EQ(alone->code, itemCode("SD02")) << "a WM00 alone in the bag";
}

// A tick on a floor, by what the player wears: "SD24" and "CT14" grow by one up to 99 on a hostile floor that is
// not level 0 (sound 144, message 594); the set items vanish there; the seal "ST20" gives status 0x10000 and
// "ST08" copies a bag item (up to 19 items; sound 81), both with the head effect; a plain sword stays as it is.
TEST_F(InventoryRules, WornItemsAndSealsOnAHostileFloor) {
    table(kCatWG, 13);
    struct Case {
        const char* name;
        char code[5];
        uint32_t seal;
        int32_t level, mod;
        bool hostile;
        int extra;  // more items in the bag
        int32_t modAfter, countAfter;
        std::vector<std::string> lines;
    };
    const std::string grew = "game.messageWithText(594, Item)";
    // clang-format off
    const Case cases[] = {
        {"SD24 grows to 99",        "SD24", 0, 3, 98, true,  0, 99, 1, {"game.playSe(144)", grew}},
        {"SD24 stops at 99",        "SD24", 0, 3, 99, true,  0, 99, 1, {}},
        {"SD24 on level 0",         "SD24", 0, 0, 5,  true,  0, 5,  1, {}},
        {"SD24, floor not hostile", "SD24", 0, 3, 5,  false, 0, 5,  1, {}},
        {"CT14 grows",              "CT14", 0, 3, 5,  true,  0, 6,  1, {"game.playSe(144)", grew}},
        {"a plain sword",           "SD01", 0, 3, 5,  true,  0, 5,  1, {}},
        {"SD25 vanishes",           "SD25", 0, 3, 0,  true,  0, 0,  0, {"game.playSe(90)", "game.messageWithText(592, Item)"}},
        {"CT17 vanishes",           "CT17", 0, 3, 0,  true,  0, 0,  0, {"game.playSe(90)", "game.messageWithText(592, Item)"}},
        {"ST20",                    "SD01", itemCode("ST20"), 3, 0, true, 0, 0, 1,
         {"player.applyStatus(65536)", "player.spawnHeadEffect()"}},
        {"ST20, floor not hostile", "SD01", itemCode("ST20"), 3, 0, false, 0, 0, 1, {}},
        {"ST08 copies",             "SD01", itemCode("ST08"), 3, 0, true, 0, 0, 2,
         {"player.spawnHeadEffect()", "game.playSe(81)"}},
        {"ST08 with 19 items",      "SD01", itemCode("ST08"), 3, 0, true, 18, 0, 20,
         {"player.spawnHeadEffect()", "game.playSe(81)"}},
        {"ST08 with 20 items",      "SD01", itemCode("ST08"), 3, 0, true, 19, 0, 20, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        bag.clear(ctx);
        // The floor is harmless while the item is put on and the bag filled; the row's own setting
        // comes after that, so preparation and tick stay apart.
        game.floorFlagBits = 0;
        game.levelIndex = c.level;
        ItemInstance* item = make(c.code);
        ASSERT_TRUE(bag.add(ctx, item));
        ASSERT_TRUE(equip(item)) << c.name;
        for (int i = 0; i < c.extra; ++i) give("SD02");
        // The growth stops at a modifier of 99 whatever the base.
        item->attackBase = item->defenseBase = 0;
        if (item->category == kCatSD) item->attackMod = c.mod;
        if (item->category == kCatCT) item->defenseMod = c.mod;
        player.seal = c.seal;
        game.floorFlagBits = c.hostile ? 1u << 3 : 0;
        journal.clear();
        // The seed moves with each draw, so comparing it before and after shows whether the pass
        // drew at all.
        const uint32_t before = seed;
        bag.applyFloorEffects(ctx);
        // The bag starts with extra + 1 items, and ending with more means one was copied. With 18
        // extra that is 19 going to 20; with 19 extra it is 20 already, and no copy is made.
        const bool copied = c.countAfter > c.extra + 1;
        EXPECT_EQ(seed != before, copied) << c.name << ": only the copy draws";
        EXPECT_EQ(game.counters[5], 0) << c.name << ": no BX24";
        if (copied) {
            // The copy goes to the end of the bag and exists only as a carried item.
            EXPECT_FALSE(bag.items[size_t(c.countAfter - 1)]->presentInWorld()) << c.name;
        }
        // Keeps four kinds of line, in the order they were written, and drops the rest, so
        // unrelated calls do not disturb the comparison.
        std::vector<std::string> lines;
        for (const std::string& line : journal.lines)
            for (const char* prefix :
                 {"game.playSe(", "game.messageWithText(", "player.applyStatus(", "player.spawnHeadEffect("})
                if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(bag.count, c.countAfter) << c.name;
        // A count of 0 means the item has been destroyed, so its fields must not be read any more.
        if (c.countAfter == 0) continue;
        EXPECT_EQ(item->category == kCatCT ? item->defenseMod : item->attackMod, c.modAfter) << c.name;
    }
    player.seal = 0;
}

// An empty "BX20" past 30 ticks shuts in the first item from a drawn start, wrapping, that is not itself, not
// worn and holds nothing; its ticks start again, and that pass ends with it (later positions keep their ticks).
TEST_F(InventoryRules, Bx20ShutsInTheFirstFreeItemFromTheDrawnStart) {
    table(kCatBX, 25);
    struct Case {
        uint32_t start;
        int taken;  // bag position
    };
    // The bag holds the box at 0, the worn sword at 1, two free swords at 2 and 3, and one that
    // holds something at 4. Starts 0 and 1 move on to 2, and start 4 is refused, wraps round past
    // 0 and 1 and also ends at 2.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 2}};
    for (const Case& c : cases) {
        bag.clear(ctx);
        ItemInstance* box = give("BX20");
        ASSERT_TRUE(equip(give("SD01")));
        ItemInstance* candidates[] = {give("SD02"), give("SD03")};
        ItemInstance* holding = give("SD04");
        holding->linkA = make("SD05");
        for (int i = 0; i < 30; ++i) bag.applyFloorEffects(ctx);
        ASSERT_EQ(box->linkA, nullptr) << "30 ticks";
        ASSERT_EQ(bag.slotTicks[0], 30);
        // The start is drawn over the five items in the bag, and setting the seed just before the
        // acting pass makes it the first draw.
        seed = seedGiving({{5, c.start}});
        journal.clear();
        bag.applyFloorEffects(ctx);
        EXPECT_EQ(journal.with("game.messageWithText"), std::vector<std::string>{"game.messageWithText(695, Item)"});
        EXPECT_EQ(journal.with("game.playSe"), std::vector<std::string>{"game.playSe(99)"});
        EXPECT_EQ(box->linkA, candidates[c.taken - 2]) << "start " << c.start;
        EXPECT_EQ(bag.count, 4) << "start " << c.start;
        EXPECT_EQ(bag.slotTicks[0], 0);
        // Had the pass gone on after the box, position 1 would stand at 31.
        EXPECT_EQ(bag.slotTicks[1], 30) << "the pass ended with the box";
        holding->linkA = nullptr;
    }
}

// A "BX22" past 450 ticks draws a start and turns the first item from it, wrapping, that is neither itself nor
// another "BX22"; its ticks start again.
TEST_F(InventoryRules, Bx22TurnsTheFirstOtherItemFromTheDrawnStart) {
    table(kCatBX, 25);
    const struct {
        uint32_t start;
        // Positions 0 and 1 both hold a "BX22", so starts 0 and 1 move on to 2; start 3 takes the
        // item there at once.
        int turned;  // bag position
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}};
    for (const auto& c : cases) {
        bag.clear(ctx);
        give("BX22");
        for (int i = 0; i < 200; ++i) bag.applyFloorEffects(ctx);
        give("BX22");  // its ticks start at 0: it does not act
        ItemInstance* items[] = {give("SD01"), give("SD02")};
        // The first one has now counted 200 + 250 = 450 and acts in the next pass; the second has
        // 250 and stays quiet, so a single draw decides.
        for (int i = 0; i < 250; ++i) bag.applyFloorEffects(ctx);
        seed = seedGiving({{4, c.start}});
        bag.applyFloorEffects(ctx);
        EXPECT_EQ(items[0]->code, itemCode(c.turned == 2 ? "BX22" : "SD01")) << "start " << c.start;
        EXPECT_EQ(items[1]->code, itemCode(c.turned == 3 ? "BX22" : "SD02")) << "start " << c.start;
        EXPECT_EQ(bag.slotTicks[0], 0);
    }
}

// A single "BX21" alerts too, from the first live character on.
TEST_F(InventoryRules, ALoneBx21AlertsFromTheFirstLiveCharacter) {
    table(kCatBX, 25);
    FakeCharacter first{journal, "first"};
    // Here the enemy comes before the player, at the very start of the list, so a search that
    // began with the second entry would miss it.
    game.characters = {&first, &player};
    give("BX21");
    for (int i = 0; i < 151; ++i) bag.applyFloorEffects(ctx);
    EXPECT_EQ(journal.with("first.setAiFlag"), std::vector<std::string>{"first.setAiFlag(16777222)"});
    EXPECT_EQ(bag.slotTicks[0], 0);
}

// Clearing the bag destroys every item in it; the player then clamps HP and VT and refreshes his equipment.
TEST_F(InventoryRules, ClearingDestroysEveryItemAndRefreshesThePlayer) {
    give("SD01");
    ASSERT_TRUE(equip(give("SD02")));
    journal.clear();
    bag.clear(ctx);
    EXPECT_EQ(bag.count, 0);
    EXPECT_EQ(game.liveItems(), 0u);
    // The worn sword goes with the rest, and the player is refreshed once for the whole bag, not
    // once per item.
    EXPECT_EQ(journal.with("player."),
              (std::vector<std::string>{"player.clampHpVt()", "player.refreshEquipVisuals()"}));
    ItemInstance* sword = give("SD01");
    ASSERT_TRUE(equip(sword));
    bag.strip(ctx);
    EXPECT_EQ(bag.equipment[0], nullptr) << "a cleared bag strips from depth 0";
    bag.restoreStripped(ctx);
    EXPECT_EQ(bag.equipment[0], sword);
}

}  // namespace
