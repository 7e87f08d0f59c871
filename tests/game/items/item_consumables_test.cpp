/*
 * Checks what using a stackable, a box or a liquid does to the player, the game and the bag. A
 * table row holds a name, a setup for the bench, a seed for the random draws, an action, the calls
 * the journal must show in order and the codes left in the bag. A setup defines the item records
 * it needs and puts the items in the bag, so the index an action uses follows from the order of
 * the known() calls. The three tables share one parameterized test. The tests after them work on
 * the bench directly, where one rule is checked over several codes or values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::RuleBench;
using zimbrel::test::RuleRow;
using zimbrel::test::RuleTable;

// Builds the action of a row that has nothing more to check than the journal and the bag. The
// index is captured by value, because the lambda runs long after this call has returned. It counts
// places in the bag, so a row with other items in front of the used one passes 1, 2 or 19.
auto useItemAt(int index) {
    return [=](RuleBench& b) { EXPECT_TRUE(b.ctx.useItem(index, -1)); };
}

// A word is {item number, byte offset in its record, value}: {0, 116, 25} puts 25 at offset 116 of
// BN00. The row count must exceed the highest number a row uses, here BN21; the two helpers below
// follow the same rule for BX25 and LQ24.
void stackables(RuleBench& b, std::vector<RuleBench::Word> words = {}) { b.rows(kCatBN, 23, words); }
void boxes(RuleBench& b, std::vector<RuleBench::Word> words = {}) { b.rows(kCatBX, 26, words); }
void liquids(RuleBench& b, std::vector<RuleBench::Word> words = {}) { b.rows(kCatLQ, 25, words); }

// Stackables ("BN"): one use per point of the counter; word 116 the amount, 112 the hit flags.
// clang-format off
const RuleRow kStackableRows[] = {
    {"HealKeepsTheRestOfTheStack", [](RuleBench& b) {
         // The 25 must come back twice, as the HP added and as the number in message 703.
         stackables(b, {{0, 116, 25}});
         // One use takes the counter from 2 to 1, so the stack stays in the bag and no destroyItem
         // is expected.
         b.known("BN00")->counter = 2;
         b.player.hpValue = 50;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(25)",
      "game.messageWithText(703, 25)", "game.playSe(115)", "player.clampHpVt()"}, {"BN00"}},
    {"SelfHitCanKillAndClosesTheMenu", [](RuleBench& b) {
         // Hit flags of 4 turn the use against the player: the same 4 is passed to hitReaction and
         // to placeTrap, and 82 is both the damage taken and the strength of the trap.
         stackables(b, {{3, 112, 4}});
         b.known("BN03")->counter = 1;
         // The use first adds 10 HP, so 20 stand against 82 damage and the player dies. Death sets
         // bank 2 flag 1141 and calls kill() before the trap is placed; kill() and closeItemMenu()
         // come a second time once the used-up item is destroyed.
         b.player.hpValue = 10;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "player.hitReaction(4)", "player.takeDamage(82, 0)", "game.setBank2Flag(1141)", "player.kill()",
      "game.placeTrap((0 0 0), 1, 4, 0, 0, 82, 0)", "game.closeItemMenu()", "game.destroyItem(BN03)",
      "player.kill()", "game.closeItemMenu()", "player.clampHpVt()"}, {}},
    {"SelfHitSurvivedReactsAtThePlayer", [](RuleBench& b) {
         stackables(b, {{3, 112, 4}});
         b.known("BN03")->counter = 1;
         // Enough HP to outlast the 82 damage, with the rest of the setup as in the row above. The
         // difference is therefore down to survival: reactAtPoint takes the place of flag 1141 and
         // the first kill(), and the second kill() and menu close are gone too.
         b.player.hpValue = 1000;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "player.hitReaction(4)", "player.takeDamage(82, 0)", "player.reactAtPoint(0, (0 0 0), 0)",
      "game.placeTrap((0 0 0), 1, 4, 0, 0, 82, 0)", "game.closeItemMenu()", "game.destroyItem(BN03)",
      "player.clampHpVt()"}, {}},
    {"EscapeNeedsAnotherRoomThanTheMarkedOne", [](RuleBench& b) {
         stackables(b);
         b.known("BN14")->counter = 2;
         // The player is in room 2 and the marked room is 5. As they differ, status 4096 is
         // applied and the menu closes.
         b.player.room = 2;
         b.game.attrWord = 5;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "player.applyStatus(4096)", "game.closeItemMenu()", "player.clampHpVt()"}, {"BN14"}},
    {"EscapeInTheMarkedRoomDoesNothing", [](RuleBench& b) {
         stackables(b);
         b.known("BN14")->counter = 2;
         // Room and mark are both 5, so message 697 replaces the status and the menu stays open.
         // The use still costs a point of the counter; the bag keeps BN14 because it began with 2.
         b.player.room = 5;
         b.game.attrWord = 5;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "game.messageWithText(697)", "player.clampHpVt()"}, {"BN14"}},
    {"WarpToTheMarkedRoom", [](RuleBench& b) {
         stackables(b);
         b.known("BN21")->counter = 2;
         // The flag bit goes with the marked room in attrWord: with both set, the 3 is what
         // randomRoomSpot is asked for. The next row leaves the bit unset and gets message 697
         // instead.
         b.game.floorFlagBits = 0x100000;
         b.game.attrWord = 3;
         b.game.hasSpot = true;
         b.game.spot = {5.0f, 0.0f, 7.0f};
         // The effect is expected at height 20, half of this 40. It is spawned before setPosition,
         // so it stands where the player was and not at the new spot (5 0 7).
         b.player.heightA = 40.0f;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "game.randomRoomSpot(3)", "game.spawnEffect(131, (0 20 0), 100, 0)", "player.setPosition((5 0 7))",
      "game.playSe(69)", "game.closeItemMenu()", "player.clampHpVt()"}, {"BN21"}},
    {"WarpWithoutAMarkedRoom", [](RuleBench& b) {
         stackables(b);
         // A failed warp still uses up the item: the last point of the counter goes, so BN21 is
         // destroyed and the bag ends empty.
         b.known("BN21")->counter = 1;
     }, 0, useItemAt(0),
     {"game.setFlag(702)", "game.clearBank2Flag(1119)", "player.addVt(10)", "player.addHp(10)",
      "game.messageWithText(697)", "game.destroyItem(BN21)", "player.clampHpVt()"}, {}},
};

// Fills three of the code words in BX24's record, chosen for the counters used below: offset 44 is
// index 0, 52 is index 2 and 104 is index 15, the last one. Different codes at each make a wrong
// index show up as a wrong item.
void bx24Words(RuleBench& b) {
    boxes(b, {{24, 44, static_cast<int32_t>(itemCode("HT00"))},
              {24, 52, static_cast<int32_t>(itemCode("HT01"))},
              {24, 104, static_cast<int32_t>(itemCode("HT02"))}});
    // The words only name codes; the HT records must exist as well for the box to turn into HT00,
    // HT01 or HT02.
    b.rows(kCatHT, 3);
}

// Boxes ("BX"): word 116 the trap chance in sixteenths, 120 its strength, 132 a percentage.
const RuleRow kBoxRows[] = {
    {"SpringsItsTrap", [](RuleBench& b) {
         // The chance draw runs from 0 to 15, so a chance of 16 is met whatever the seed. The
         // strength 30 reappears as the sixth argument of placeTrap.
         boxes(b, {{2, 116, 16}, {2, 120, 30}});
         b.known("BX02");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 0, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX02)", "player.clampHpVt()"}, {}},
    {"Bx10TrapKindIsTheRollAfterTheChance0", [](RuleBench& b) {
         // BX10 draws twice: first for the chance, then a roll that picks the kind of trap, the
         // second argument of placeTrap. Rolls up to 24 give kind 0, 25 to 64 kind 1, and 65
         // upwards kind 2. Seed 8 rolls 0 here, the number at the end of the row's name.
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 8, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 0, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bx10TrapKindIsTheRollAfterTheChance27", [](RuleBench& b) {
         // Seed 0 rolls 27 after the chance, inside 25 to 64, so the kind is 1.
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 1, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bx10TrapKindIsTheRollAfterTheChance73", [](RuleBench& b) {
         // Seed 5 rolls 73, above 64, so the kind is 2.
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 5, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 2, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    // Seeds 0 to 35 draw 3 as the chance (the top 4 bits): a chance of 3 sixteenths
    // is not met, one of 4 is.
    {"ChanceEqualToTheDrawKeepsTheBoxShut", [](RuleBench& b) {
         // With the trap not sprung, both placeTrap and closeItemMenu are missing from the
         // journal, yet the box is still used up.
         boxes(b, {{2, 116, 3}, {2, 120, 30}});
         b.known("BX02");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.destroyItem(BX02)", "player.clampHpVt()"}, {}},
    {"ChanceOneAboveTheDrawSprings", [](RuleBench& b) {
         boxes(b, {{2, 116, 4}, {2, 120, 30}});
         b.known("BX02");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 0, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX02)", "player.clampHpVt()"}, {}},
    // BX10's kind at the ends of its roll ranges: seeds 143, 99, 4 and 357 roll 24, 25, 64 and 65.
    {"Bx10Roll24IsKind0", [](RuleBench& b) {
         // Roll 24 is the last of kind 0; seed 99 in the next row rolls 25, the first of kind 1.
         // The pair fixes the border between the two kinds.
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 143, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 0, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bx10Roll25IsKind1", [](RuleBench& b) {
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 99, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 1, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bx10Roll64IsKind1", [](RuleBench& b) {
         // Roll 64 is the last of kind 1, and seed 357 in the next row rolls 65, the first of kind
         // 2.
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 4, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 1, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bx10Roll65IsKind2", [](RuleBench& b) {
         boxes(b, {{10, 116, 16}, {10, 120, 30}});
         b.known("BX10");
     }, 357, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.placeTrap((0 0 0), 2, 1, 0, 0, 30, 0)", "game.closeItemMenu()",
      "game.destroyItem(BX10)", "player.clampHpVt()"}, {}},
    {"Bit5NeverExplodes", [](RuleBench& b) {
         // A chance of 16 would spring the trap for certain, so its absence can only come from the
         // state bit set on the item.
         boxes(b, {{2, 116, 16}});
         b.known("BX02")->state |= item_state::kWmRule;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.destroyItem(BX02)", "player.clampHpVt()"}, {}},
    {"St03SealHealsInstead", [](RuleBench& b) {
         // The trap is again certain by its chance, which shows that the seal takes its place: no
         // placeTrap is expected and the menu is not closed.
         boxes(b, {{2, 116, 16}});
         // The healing comes from word 124 of the seal's own record, not from the box: 15 HP and
         // 15 VT.
         b.rows(kCatST, 4, {{3, 124, 15}});
         b.known("BX02");
         b.player.seal = itemCode("ST03");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "player.spawnHeadEffect()", "player.addHp(15)", "player.addVt(15)",
      "game.destroyItem(BX02)", "player.clampHpVt()"}, {}},
    {"CounterHoldingACodeBecomesThatItem", [](RuleBench& b) {
         boxes(b);
         b.rows(kCatHT, 1);
         // A counter that holds an item code makes the box turn into that item where it lies. No
         // createItem or destroyItem is expected, and the bag shows HT00 in place of BX02.
         b.known("BX02")->counter = static_cast<int32_t>(itemCode("HT00"));
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(584, HT00)", "game.messageWithText(768)",
      "player.clampHpVt()"}, {"HT00"}},
    {"InJapaneseTheNewItemStandsBetween717And738", [](RuleBench& b) {
         boxes(b);
         b.rows(kCatHT, 1);
         // Language 1 changes the messages around the item's name: 717 goes before it and 738
         // after it, where the row above has 768 after it.
         b.game.lang = 1;
         b.known("BX02")->counter = static_cast<int32_t>(itemCode("HT00"));
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(717)", "game.messageWithText(584, HT00)",
      "game.messageWithText(738)", "player.clampHpVt()"}, {"HT00"}},
    {"Bx05RebuildsTheLastAddedItemInItsSlot", [](RuleBench& b) {
         boxes(b);
         b.rows(kCatHT, 1);
         b.rows(kCatST, 12);
         // An item in front of the box proves the slot: HT00 must come second, where BX05 was.
         b.known("ST01");
         b.known("BX05");
         // make() creates the item without putting it in the bag. It serves as the source of the
         // record, and the HT00 expected in the bag is the one rebuilt from that record.
         ItemInstance* last = b.make("HT00");
         // The identified state is saved with the item, so message 584 shows the code HT00 and not
         // a generic name.
         last->state |= item_state::kIdentified;
         // Written after the known() calls, so that the record holds HT00 and not an item placed
         // in the bag during the setup.
         itemSave(last, b.bag.lastAdded);
     }, 0, useItemAt(1),
     {"game.setFlag(692)", "game.playSe(92)", "game.createItem(HT00, 0)", "game.messageWithText(717)",
      "game.messageWithText(584, HT00)", "game.destroyItem(BX05)", "player.clampHpVt()"}, {"ST01", "HT00"}},
    {"InJapaneseTheRebuiltItemEndsWith738", [](RuleBench& b) {
         boxes(b);
         b.rows(kCatHT, 1);
         // Here 717 comes before the name in both languages; language 1 adds only the 738 after
         // it.
         b.game.lang = 1;
         b.known("BX05");
         ItemInstance* last = b.make("HT00");
         last->state |= item_state::kIdentified;
         itemSave(last, b.bag.lastAdded);
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.createItem(HT00, 0)", "game.messageWithText(717)",
      "game.messageWithText(584, HT00)", "game.messageWithText(738)", "game.destroyItem(BX05)", "player.clampHpVt()"},
     {"HT00"}},
    {"Bx18TakesItsWordsPercentOfHp", [](RuleBench& b) {
         // 25 percent of 80 HP is 20, so addHp(-20) is expected. This box also has its own sound,
         // 96, before the 92.
         boxes(b, {{18, 132, 25}});
         b.known("BX18");
         b.player.hpValue = 80;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(96)", "game.playSe(92)", "player.addHp(-20)", "game.messageWithText(642)",
      "game.destroyItem(BX18)", "player.clampHpVt()"}, {}},
    {"HealBoxShowsTheAmount", [](RuleBench& b) {
         boxes(b);
         // The counter is the amount healed. From 50 HP it leads to 70, below the maximum of 100,
         // so message 637 names the 20.
         b.known("BX01")->counter = 20;
         b.player.hpValue = 50;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(637, 20)", "game.playSe(140)",
      "player.addHp(20)", "game.destroyItem(BX01)", "player.clampHpVt()"}, {}},
    // HP + I reaching the maximum (100) is no longer "below" it; a full HP gets nothing.
    {"HealBoxReachingTheMaximum", [](RuleBench& b) {
         boxes(b);
         b.known("BX01")->counter = 20;
         // 80 + 20 is exactly 100, so message 640 appears without an amount. The full 20 is still
         // passed to addHp.
         b.player.hpValue = 80;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(640)", "game.playSe(140)",
      "player.addHp(20)", "game.destroyItem(BX01)", "player.clampHpVt()"}, {}},
    {"HealBoxOneBelowTheMaximum", [](RuleBench& b) {
         boxes(b);
         b.known("BX01")->counter = 20;
         // 79 + 20 is 99, still below the maximum, so the message is 637 with the amount again.
         b.player.hpValue = 79;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(637, 20)", "game.playSe(140)",
      "player.addHp(20)", "game.destroyItem(BX01)", "player.clampHpVt()"}, {}},
    {"HealBoxAtFullHp", [](RuleBench& b) {
         boxes(b);
         // HP is left at its starting value, the maximum. Message 697 appears and sound 140 is
         // missing, but addHp(20) is called all the same, and clampHpVt closes the use.
         b.known("BX01")->counter = 20;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(697)", "player.addHp(20)",
      "game.destroyItem(BX01)", "player.clampHpVt()"}, {}},
    {"PairedBoxOpensOneMore", [](RuleBench& b) {
         boxes(b);
         // Three boxes show that a use opens exactly two: flag and sound appear twice, both opened
         // boxes are destroyed at the end, and one BX03 remains.
         for (int i = 0; i < 3; ++i) b.known("BX03");
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.setFlag(692)", "game.playSe(92)", "game.destroyItem(BX03)",
      "game.destroyItem(BX03)", "player.clampHpVt()"}, {"BX03"}},
    {"HalvesAboveAThird", [](RuleBench& b) {
         boxes(b);
         b.known("BX15");
         // Half of 91 is rounded down, so 45 HP are lost. VT is not set in the halving rows and
         // loses 50 in both of them.
         b.player.hpValue = 91;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "player.addHp(-45)", "player.addVt(-50)",
      "game.messageWithText(634)", "game.playSe(97)", "game.destroyItem(BX15)", "player.clampHpVt()"}, {}},
    // A third of the maximum 100 is 33: at 33 the box heals, at 34 it halves.
    {"HealsAtAThird", [](RuleBench& b) {
         boxes(b);
         b.known("BX15");
         // The 999 is far above the maximum and simply means a full heal; the exact amount is left
         // to the limits of HP and VT.
         b.player.hpValue = 33;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "player.addHp(999)", "player.addVt(999)",
      "game.messageWithText(633)", "game.playSe(97)", "game.destroyItem(BX15)", "player.clampHpVt()"}, {}},
    {"HalvesOneAboveAThird", [](RuleBench& b) {
         boxes(b);
         b.known("BX15");
         // One HP more than in the row above turns the full heal into a loss: half of 34 is 17.
         b.player.hpValue = 34;
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "player.addHp(-17)", "player.addVt(-50)",
      "game.messageWithText(634)", "game.playSe(97)", "game.destroyItem(BX15)", "player.clampHpVt()"}, {}},
    // BX24 becomes the code at word 44 + 4 x min(counter / 4, 15) of its own record.
    {"Bx24Counter3TakesWord44", [](RuleBench& b) { bx24Words(b); b.known("BX24")->counter = 3; }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.addCounter(5, 0)", "game.messageWithText(584, HT00)",
      "game.messageWithText(768)", "player.clampHpVt()"}, {"HT00"}},
    {"Bx24Counter8TakesWord52", [](RuleBench& b) { bx24Words(b); b.known("BX24")->counter = 8; }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.addCounter(5, 0)", "game.messageWithText(584, HT01)",
      "game.messageWithText(768)", "player.clampHpVt()"}, {"HT01"}},
    {"Bx24Counter70TakesWord104", [](RuleBench& b) { bx24Words(b); b.known("BX24")->counter = 70; }, 0,
     useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.addCounter(5, 0)", "game.messageWithText(584, HT02)",
      "game.messageWithText(768)", "player.clampHpVt()"}, {"HT02"}},
    {"GiftBoxWithAFullBagIsDestroyed", [](RuleBench& b) {
         boxes(b);
         b.rows(kCatHT, 1);
         // These 19 and the box itself take up 20 places, which is what makes the bag full. The
         // box therefore sits at index 19, and it is destroyed although its counter still stands
         // at 3.
         for (int i = 0; i < 19; ++i) b.known("HT00");
         b.known("BX25")->counter = 3;
     }, 0, useItemAt(19),
     {"game.setFlag(692)", "game.playSe(92)", "game.messageWithText(692)", "game.destroyItem(BX25)",
      "player.clampHpVt()"}, std::vector<std::string>(19, "HT00")},
    {"GiftBoxGivesAFloorItemAndKeepsTheRest", [](RuleBench& b) {
         boxes(b);
         stackables(b, {{0, 12, 256}});  // the only code of the floor band
         // The category rolled for the floor item is fixed to stackables. Together with BN00 as
         // the one code with a share in word 12, this makes the gift BN00 without depending on the
         // seed.
         b.game.floorRoll = kCatBN;
         b.game.texts[440 + kCatBN] = "stack";  // a new item is not yet identified: its generic name
         // A gift takes one from the counter, so the box stays with 2. That number is not in the
         // journal, so the action reads it from the bag.
         b.known("BX25")->counter = 3;
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(0, -1));
         EXPECT_EQ(b.bag.at(0)->counter, 2);
     },
     {"game.setFlag(692)", "game.playSe(92)", "game.floorValue()", "game.createItem(BN00, 0)",
      "game.messageWithText(584, stack)", "game.messageWithText(768)", "player.clampHpVt()"}, {"BX25", "BN00"}},
    {"Bx16BelowItsChanceTakesOffEverything", [](RuleBench& b) {
         // Word 132 is a chance in percent for this box. At 100 it succeeds with any roll, so the
         // row does not depend on its seed.
         boxes(b, {{16, 132, 100}});
         b.rows(kCatSD, 1);
         // The slot points at the same item that lies in the bag. Taking it off must empty the
         // slot and leave SD00 in the bag, which is why the action checks the slot and the row
         // checks the bag.
         b.bag.equipment[Inventory::kSlotSword] = b.known("SD00");
         b.known("BX16");
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(1, -1));
         EXPECT_EQ(b.bag.equipment[Inventory::kSlotSword], nullptr);
     },
     {"game.setFlag(692)", "game.playSe(92)", "game.playSe(88)", "game.playSe(145)",
      "player.clampHpVt()", "player.refreshEquipVisuals()",  // the sword taken off
      "game.closeItemMenu()", "game.messageWithText(723)", "game.messageWithText(754)", "game.destroyItem(BX16)",
      "player.clampHpVt()"}, {"SD00"}},
    {"Bx05WithNothingToRebuildIsDestroyed", [](RuleBench& b) {
         boxes(b);
         b.known("BX05");
         b.bag.lastAdded = ItemSaveRecord{};  // nothing added since the record was cleared
     }, 0, useItemAt(0),
     {"game.setFlag(692)", "game.playSe(92)", "game.destroyItem(BX05)", "player.clampHpVt()"}, {}},
};

// Liquids ("LQ"): word 116 the signed step, 120 the raise, the counter a number or a code.
const RuleRow kLiquidRows[] = {
    {"TemperingAGunChangesNothing", [](RuleBench& b) {
         // The step of 2 would change the attack of a sword. With a gun in the sword slot the
         // liquid is used up with message 697 and sound 116, and the gun keeps its place in the
         // bag.
         liquids(b, {{1, 116, 2}});
         b.rows(kCatGN, 1);
         b.bag.equipment[Inventory::kSlotSword] = b.known("GN00");
         b.known("LQ01");
     }, 0, useItemAt(1),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "game.playSe(116)", "game.destroyItem(LQ01)", "player.clampHpVt()"}, {"GN00"}},
    {"StackCounterCapsAt99", [](RuleBench& b) {
         liquids(b);
         stackables(b);
         // 95 + 10 would be 105, so the counter stops at 99. Message 583 still names the liquid's
         // 10, not the 4 that were really added.
         b.known("BN00")->counter = 95;
         b.known("LQ20")->counter = 10;
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(1, -1));
         EXPECT_EQ(b.bag.at(0)->counter, 99);
     },
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)",
      "game.messageWithText(584, BN00)", "game.messageWithText(583, 10)", "game.playSe(81)",
      "game.destroyItem(LQ20)", "player.clampHpVt()"}, {"BN00"}},
    {"StackLiquidWithNoStackSaysNothingHappens", [](RuleBench& b) {
         liquids(b);
         b.rows(kCatHT, 1);
         // The bag holds an item that is not a stackable, so there is nothing to fill. Unlike the
         // other liquids that end in message 697, this one does not play 116.
         b.known("HT00");
         b.known("LQ20")->counter = 10;
     }, 0, useItemAt(1),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "game.destroyItem(LQ20)", "player.clampHpVt()"}, {"HT00"}},
    {"Lq19ProtectsSwordsCoatsAndFoodOnly", [](RuleBench& b) {
         liquids(b);
         b.rows(kCatSD, 1);
         b.rows(kCatCT, 1);
         b.rows(kCatHT, 1);
         b.rows(kCatMT, 1);
         b.rows(kCatST, 12);
         // The order gives the indices checked below: 0 to 3 must gain protection, ST01 at 4 must
         // not, and the liquid is at 5.
         b.known("SD00");
         b.known("CT00");
         b.known("HT00");
         b.known("MT00");
         b.known("ST01");
         b.known("LQ19");
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(5, -1));
         // The index is added to the failure text, since the four items share one expectation.
         for (int i = 0; i < 4; ++i) EXPECT_TRUE(b.bag.at(i)->hasState(item_state::kProtected)) << i;
         EXPECT_FALSE(b.bag.at(4)->hasState(item_state::kProtected));
     },
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(718)",
      "game.messageWithText(743)", "game.messageWithText(761)", "game.playSe(101)", "game.destroyItem(LQ19)",
      "player.clampHpVt()"}, {"SD00", "CT00", "HT00", "MT00", "ST01"}},
    {"Lq19WithEverythingProtectedSaysNothingHappens", [](RuleBench& b) {
         liquids(b);
         b.rows(kCatSD, 1);
         b.rows(kCatST, 12);
         // SD00 is protected already and ST01 cannot be, so the liquid finds nothing to do. It is
         // used up all the same.
         b.known("SD00")->state |= item_state::kProtected;
         b.known("ST01");
         b.known("LQ19");
     }, 0, useItemAt(2),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "game.playSe(116)", "game.destroyItem(LQ19)", "player.clampHpVt()"}, {"SD00", "ST01"}},
    // A second sword numbered below 29 is tempered with the first; SD29 is not.
    {"SecondSwordBelow29IsTempered", [](RuleBench& b) {
         liquids(b, {{1, 116, 2}});
         // Thirty records reach up to SD29, so this row and the next can test both sides of the
         // limit with the same setup.
         b.rows(kCatSD, 30);
         b.bag.equipment[Inventory::kSlotSecondSword] = b.known("SD28");
         b.known("LQ01");
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(1, -1));
         // The step from word 116 goes straight into attackMod: 0 + 2 is 2. For SD29 in the next
         // row it stays 0.
         EXPECT_EQ(b.bag.at(0)->attackMod, 2);
     },
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)",
      "game.messageWithText(584, SD28)", "game.messageWithText(618, 10, 2)", "game.messageWithText(614)",
      "game.playSe(144)", "game.destroyItem(LQ01)", "player.clampHpVt()"}, {"SD28"}},
    {"SecondSword29IsNot", [](RuleBench& b) {
         liquids(b, {{1, 116, 2}});
         b.rows(kCatSD, 30);
         b.bag.equipment[Inventory::kSlotSecondSword] = b.known("SD29");
         b.known("LQ01");
     }, 0, [](RuleBench& b) {
         EXPECT_TRUE(b.ctx.useItem(1, -1));
         EXPECT_EQ(b.bag.at(0)->attackMod, 0);
     },
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "game.playSe(116)", "game.destroyItem(LQ01)", "player.clampHpVt()"}, {"SD29"}},
    // A level up at 98 speaks of it; at 99 there is none to give; a level down at 1 the same.
    {"LevelUpAt98", [](RuleBench& b) {
         liquids(b);
         b.known("LQ06");
         // levelUp() is called in both this row and the one at 99; what differs is the message,
         // 669 here and 697 there. The two rows for LQ07 do the same with levelDown() at 1 and 2.
         b.player.levelValue = 98;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(669)",
      "player.levelUp()", "game.destroyItem(LQ06)", "player.clampHpVt()"}, {}},
    {"LevelUpAt99", [](RuleBench& b) {
         liquids(b);
         b.known("LQ06");
         b.player.levelValue = 99;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "player.levelUp()", "game.destroyItem(LQ06)", "player.clampHpVt()"}, {}},
    {"LevelDownAt1", [](RuleBench& b) {
         liquids(b);
         b.known("LQ07");
         b.player.levelValue = 1;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "player.levelDown()", "game.destroyItem(LQ07)", "player.clampHpVt()"}, {}},
    {"LevelDownAt2", [](RuleBench& b) {
         liquids(b);
         b.known("LQ07");
         b.player.levelValue = 2;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(670)",
      "player.levelDown()", "game.destroyItem(LQ07)", "player.clampHpVt()"}, {}},
    {"CureAllReportsEachStatusInOrder", [](RuleBench& b) {
         liquids(b);
         b.known("LQ16");
         // 0x42 is two bits, 0x02 and 0x40, reported by messages 698 and 745. The cure itself is
         // one call with 127, the mask of the seven bits, whatever the player has.
         b.player.status = 0x42;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(698)",
      "game.messageWithText(745)", "player.cureStatus(127)", "game.destroyItem(LQ16)", "player.clampHpVt()"}, {}},
    {"CureAllReportsEveryOtherStatusInOrder", [](RuleBench& b) {
         liquids(b);
         b.known("LQ16");
         // Six bits give six messages. Their order is not that of the bits: 698, which belongs to
         // 0x02, comes third, directly before 757 for 0x10.
         b.player.status = 0x3f;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(733)",
      "game.messageWithText(665)", "game.messageWithText(698)", "game.messageWithText(757)",
      "game.messageWithText(673)", "game.messageWithText(725)", "player.cureStatus(127)", "game.destroyItem(LQ16)",
      "player.clampHpVt()"}, {}},
    {"Lq11CuresStatus40", [](RuleBench& b) {
         liquids(b);
         b.known("LQ11");
         // Status 0x40 adds message 745 and cureStatus(64); in the next row, without it, neither
         // is expected. The two calls with 0 come from word 120, the raise, which is not set here.
         b.player.status = 0x40;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(625)",
      "game.messageWithText(632)", "player.addAttackMax(0)", "player.addDefenseMax(0)", "player.addAttack(999)",
      "player.addDefense(999)", "game.messageWithText(745)", "player.cureStatus(64)", "game.playSe(144)",
      "game.destroyItem(LQ11)", "player.clampHpVt()"}, {}},
    {"Lq11WithoutStatus40CuresNothing", [](RuleBench& b) {
         liquids(b);
         b.known("LQ11");
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(625)",
      "game.messageWithText(632)", "player.addAttackMax(0)", "player.addDefenseMax(0)", "player.addAttack(999)",
      "player.addDefense(999)", "game.playSe(144)", "game.destroyItem(LQ11)", "player.clampHpVt()"}, {}},
    // The attack's line alone counts as shown: no 697 after it.
    {"Lq11WithOnlyTheAttacksLine", [](RuleBench& b) {
         liquids(b);
         b.known("LQ11");
         // Defence already at 999 drops its message 632, while the calls that raise and fill it
         // are still made.
         b.player.defenseValue = b.player.defenseMaxValue = 999;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(625)",
      "player.addAttackMax(0)", "player.addDefenseMax(0)", "player.addAttack(999)", "player.addDefense(999)",
      "game.playSe(144)", "game.destroyItem(LQ11)", "player.clampHpVt()"}, {}},
    // LQ08 cures status 0x40 only when attack and defence both stand at their maxima.
    {"Lq08AtBothMaximaCuresStatus40", [](RuleBench& b) {
         liquids(b);
         b.known("LQ08");
         b.player.status = 0x40;
         // 99 is the starting maximum of both values. With attack already full, LQ08 raises the
         // maximum instead of filling up to it: message 623, then addAttackMax and addAttack with
         // word 120, which is 0 here.
         b.player.attackValue = 99;
         b.player.defenseValue = 99;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(623)",
      "player.addAttackMax(0)", "player.addAttack(0)", "game.messageWithText(745)", "player.cureStatus(64)",
      "game.playSe(144)", "game.destroyItem(LQ08)", "player.clampHpVt()"}, {}},
    {"Lq08AtBothMaximaWithoutStatus40CuresNothing", [](RuleBench& b) {
         liquids(b);
         b.known("LQ08");
         b.player.attackValue = 99;
         b.player.defenseValue = 99;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(623)",
      "player.addAttackMax(0)", "player.addAttack(0)", "game.playSe(144)", "game.destroyItem(LQ08)",
      "player.clampHpVt()"}, {}},
    {"Lq08WithDefenceBelowItsMaximumKeepsStatus40", [](RuleBench& b) {
         liquids(b);
         b.known("LQ08");
         b.player.status = 0x40;
         b.player.attackValue = 99;
         // Defence one below its maximum is enough to keep the status. The attack side runs
         // exactly as in the two rows above.
         b.player.defenseValue = 98;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(623)",
      "player.addAttackMax(0)", "player.addAttack(0)", "game.playSe(144)", "game.destroyItem(LQ08)",
      "player.clampHpVt()"}, {}},
    // The coat's defence rating after tempering: 0 is shown as it is (the journal drops a trailing 0), -1 as 1
    // with the other message.
    {"TemperedCoatRating0", [](RuleBench& b) {
         liquids(b, {{2, 116, 1}});
         b.rows(kCatCT, 1);
         b.bag.equipment[Inventory::kSlotCoat] = b.known("CT00");
         // The record of CT00 adds nothing of its own, so the rating is the modifier alone: -1 + 1
         // is 0, which selects message 626.
         b.bag.at(0)->defenseMod = -1;
         b.known("LQ02");
     }, 0, useItemAt(1),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)",
      "game.messageWithText(584, CT00)", "game.messageWithText(626, 10)", "game.messageWithText(614)",
      "game.playSe(144)", "game.destroyItem(LQ02)", "player.clampHpVt()"}, {"CT00"}},
    {"TemperedCoatRatingMinus1", [](RuleBench& b) {
         liquids(b, {{2, 116, 1}});
         b.rows(kCatCT, 1);
         b.bag.equipment[Inventory::kSlotCoat] = b.known("CT00");
         // -2 + 1 is -1, so message 627 is chosen and gets the amount without its sign, 1.
         b.bag.at(0)->defenseMod = -2;
         b.known("LQ02");
     }, 0, useItemAt(1),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)",
      "game.messageWithText(584, CT00)", "game.messageWithText(627, 10, 1)", "game.messageWithText(614)",
      "game.playSe(144)", "game.destroyItem(LQ02)", "player.clampHpVt()"}, {"CT00"}},
    {"FullHealCuresStatus20AndSaysSo", [](RuleBench& b) {
         liquids(b);
         b.known("LQ00");
         // The 0x20 decides whether message 728 follows 633. cureStatus(32) is called with or
         // without it, as the next row shows.
         b.player.status = 0x20;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "player.addHp(999)",
      "player.addVt(999)", "player.cureStatus(32)", "game.messageWithText(633)", "game.messageWithText(728)",
      "game.playSe(140)", "game.destroyItem(LQ00)", "player.clampHpVt()"}, {}},
    {"FullHealWithNothingToCure", [](RuleBench& b) {
         liquids(b);
         b.known("LQ00");
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "player.addHp(999)",
      "player.addVt(999)", "player.cureStatus(32)", "game.messageWithText(633)", "game.playSe(140)",
      "game.destroyItem(LQ00)", "player.clampHpVt()"}, {}},
    {"CureReportsWhatItCures", [](RuleBench& b) {
         liquids(b);
         b.known("LQ12");
         // 0x12 is 0x10 and 0x02 together, 18 in decimal, and both bits are covered by this
         // liquid. Each has its message, and a single call cures the two.
         b.player.status = 0x12;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(698)",
      "game.messageWithText(757)", "player.cureStatus(18)", "game.destroyItem(LQ12)", "player.clampHpVt()"}, {}},
    {"CureWithNothingToCure", [](RuleBench& b) {
         liquids(b);
         // With no status set, cureStatus is not called at all; message 697 and sound 116 take its
         // place.
         b.known("LQ12");
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.messageWithText(697)",
      "game.playSe(116)", "game.destroyItem(LQ12)", "player.clampHpVt()"}, {}},
    {"AttackBelowItsMaximumIsFilled", [](RuleBench& b) {
         // The raise of 3 must not appear in the journal: as long as attack is below its maximum,
         // LQ08 only fills it with 999 and leaves the maximum alone.
         liquids(b, {{8, 120, 3}});
         b.known("LQ08");
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "player.addAttack(999)",
      "game.messageWithText(625)", "game.playSe(144)", "game.destroyItem(LQ08)", "player.clampHpVt()"}, {}},
    {"NewWornItemReturnsTheOldDisguised", [](RuleBench& b) {
         liquids(b);
         // Records up to WM22 are needed, because the item handed back carries that code.
         b.rows(kCatWM, 23);
         b.game.texts[451] = "wm";
         // The counter holds the code of the item to be put on, WM03.
         b.known("LQ24")->counter = static_cast<int32_t>(itemCode("WM03"));
         // The worn item is made outside the bag. After the change the bag holds one item, and it
         // shows as WM22 although WM01 was worn.
         b.player.worn = b.make("WM01");
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "game.playSe(119)",
      "game.createItem(WM03, 0)", "game.messageWithText(715, wm)", "player.setWornItem()",
      "game.messageWithText(730)", "game.playSe(121)", "game.destroyItem(LQ24)", "player.clampHpVt()"}, {"WM22"}},
    {"PercentOfHpLost", [](RuleBench& b) {
         // Word 116 is a percentage for LQ23, taken after the 10 HP that these liquids add first:
         // 80 + 10 is 90, and half of that is the 45 lost.
         liquids(b, {{23, 116, 50}});
         b.known("LQ23");
         b.player.hpValue = 80;
     }, 0, useItemAt(0),
     {"game.setFlag(694)", "game.playSe(100)", "player.addHp(10)", "player.addVt(10)", "player.addHp(-45)",
      "game.messageWithText(639)", "game.playSe(102)", "game.destroyItem(LQ23)", "player.clampHpVt()"}, {}},
};
// clang-format on

class ConsumableTable : public RuleTable {};

// A row brings its own setup, action and expectations, so a new rule needs a new row and no new
// test code.
TEST_P(ConsumableTable, JournalAndBag) { run(); }

// ruleRowName gives the tests their suffixes. GoogleTest wants these unique within one suite and
// made of letters, digits and underscores, so row names must keep to that.
INSTANTIATE_TEST_SUITE_P(Stackables, ConsumableTable, ::testing::ValuesIn(kStackableRows), zimbrel::test::ruleRowName);
INSTANTIATE_TEST_SUITE_P(Boxes, ConsumableTable, ::testing::ValuesIn(kBoxRows), zimbrel::test::ruleRowName);
INSTANTIATE_TEST_SUITE_P(Liquids, ConsumableTable, ::testing::ValuesIn(kLiquidRows), zimbrel::test::ruleRowName);

// Opening a box sounds 98 for BX12 to BX14, 96 and then 92 for BX18, and 92 for the others.
// BN04, BN05 and BN15 say so when their status takes; BN06 to BN12 when theirs does not.
TEST_F(RuleBench, StackableStatusesSayWhetherTheyTook) {
    // clang-format off
    const struct { const char* code; uint32_t bit; bool takes; std::vector<std::string> messages; } cases[] = {
        {"BN04", 0x4000, true, {"game.messageWithText(687)"}},  {"BN04", 0x4000, false, {}},
        {"BN05", 0x8000, true, {"game.messageWithText(696)"}},  {"BN05", 0x8000, false, {}},
        {"BN06", 0x1, false, {"game.messageWithText(667)"}},    {"BN06", 0x1, true, {}},
        {"BN07", 0x2, false, {"game.messageWithText(700)"}},    {"BN08", 0x4, false, {"game.messageWithText(736)"}},
        {"BN09", 0x8, false, {"game.messageWithText(675)"}},    {"BN10", 0x40, false, {"game.messageWithText(749)"}},
        {"BN11", 0x10, false, {"game.messageWithText(759)"}},   {"BN12", 0x20, false, {"game.messageWithText(727)"}},
        {"BN12", 0x20, true, {}},
        {"BN15", 0x10000, true, {"game.messageWithText(753)"}}, {"BN15", 0x10000, false, {}},
    };
    // clang-format on
    stackables(*this);
    // One bench serves all the cases, so the loop itself must clear what the last one left: the
    // bag, the player's status and the journal.
    for (const auto& c : cases) {
        while (bag.count > 0) bag.removeAt(ctx, 0);
        // Five zeroed characters for a code of four, so the copy below leaves a terminating zero.
        char code[5] = {};
        std::copy_n(c.code, 4, code);
        // With 2 in the counter the use does not exhaust the stack.
        known(code)->counter = 2;
        // A mask of the status bits the player refuses. 0 lets the case's status take, its own bit
        // blocks it.
        player.statusRefused = c.takes ? 0 : c.bit;
        // Otherwise the status that took in one case would still be set in the next.
        player.status = 0;
        // Cleared after the setup, so that the journal holds nothing but the calls of this use.
        journal.clear();
        EXPECT_TRUE(ctx.useItem(0, -1)) << c.code;
        // The status must be tried exactly once whether it takes or not; a refusal shows only in
        // the message.
        EXPECT_EQ(journal.with("player.applyStatus("),
                  std::vector<std::string>{"player.applyStatus(" + std::to_string(c.bit) + ")"})
            << c.code;
        // The whole list of messages is compared, so an empty expectation also proves that nothing
        // was said.
        EXPECT_EQ(journal.with("game.messageWithText("), c.messages) << c.code << (c.takes ? " takes" : " refused");
    }
}

TEST_F(RuleBench, OpeningABoxSoundsByItsNumber) {
    // clang-format off
    const struct { const char* code; std::vector<std::string> sounds; } cases[] = {
        {"BX11", {"game.playSe(92)"}}, {"BX12", {"game.playSe(98)"}}, {"BX14", {"game.playSe(98)"}},
        {"BX15", {"game.playSe(92)"}}, {"BX18", {"game.playSe(96)", "game.playSe(92)"}},
    };
    // clang-format on
    boxes(*this);
    // BX12 and BX14 are the ends of the range that sounds 98, with BX11 and BX15 as the neighbours
    // just outside it.
    for (const auto& c : cases) {
        while (bag.count > 0) bag.removeAt(ctx, 0);
        char code[5] = {};
        std::copy_n(c.code, 4, code);
        known(code);
        // Putting the box in the bag must not count, only opening it.
        journal.clear();
        // The result is not checked, as the sounds are all that matters here.
        ctx.useItem(0, -1);
        std::vector<std::string> first = journal.with("game.playSe(");
        // Some boxes play more sounds for their effect, such as the 97 of BX15, so only the
        // leading ones are compared. The min keeps resize from padding a list that is too short
        // with empty strings.
        first.resize(std::min(first.size(), c.sounds.size()));
        EXPECT_EQ(first, c.sounds) << c.code;
    }
}

// BX03 is opened in pairs, so a single one must be refused before any use, and a second one in the
// bag lifts the refusal.
TEST_F(RuleBench, OnlyTwoOrMoreBx03CanBeOpened) {
    boxes(*this);
    known("BX03");
    EXPECT_FALSE(ctx.canUseItem(0, -1));
    known("BX03");
    EXPECT_TRUE(ctx.canUseItem(0, -1));
}

// "BX04" opens only for an attack total (less the level bonus, 0 here) of at least
// its word 132.
TEST_F(RuleBench, Bx04OpensFromTheAttackOfItsWord) {
    boxes(*this, {{4, 132, 30}});
    known("BX04");
    // One below the word, the word itself and one above it: 29 is refused, 30 and 31 are allowed.
    // canUseItem only asks and does not use up the box, so one BX04 serves all three totals.
    for (const int32_t total : {29, 30, 31}) {
        player.attackTotalValue = total;
        EXPECT_EQ(ctx.canUseItem(0, -1), total >= 30) << total;
    }
}

}  // namespace
