/*
 * Runs item uses as rows of a table and checks the exact order of game calls and what is left in
 * the bag. Each row prepares parameter rows and bag items, performs a use that must succeed or be
 * refused, and lists the expected journal and remaining codes. Bag positions follow the order in
 * which items are handed over, so using 1 on 0 applies the second item to the first. The refused
 * rows expect an empty journal and an unchanged bag. Two further tests call the context directly
 * for target rules and weighted random codes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::RuleBench;
using zimbrel::test::RuleRow;
using zimbrel::test::RuleTable;

// The journal writes a seal code as a decimal number, so the expected line needs the packed value
// and not the four characters.
std::string code(const char (&text)[5]) { return std::to_string(itemCode(text)); }

void use(RuleBench& b, int index, int target) { EXPECT_TRUE(b.ctx.useItem(index, target)); }
void refused(RuleBench& b, int index, int target) { EXPECT_FALSE(b.ctx.useItem(index, target)); }
// A target of -1 stands for no target. The indices are captured by value because the returned
// function runs long after this call, when the row is tested.
auto useAt(int index, int target = -1) {
    return [=](RuleBench& b) { use(b, index, target); };
}
auto refusedAt(int index, int target = -1) {
    return [=](RuleBench& b) { refused(b, index, target); };
}

// Food: VT ("HT") and HP ("MT"); word 116 the amount, 120 the raise when full, 124 the last step.
// clang-format off
const RuleRow kFoodRows[] = {
    {"VtGainScaledByTheFlagBonus", [](RuleBench& b) {
         // Each triple is row number, byte offset and value. The amount of 20 grows by the bonus
         // to 24, which appears both in addVt and in message 645. The raise of 5 stays unused
         // because VT is not full.
         b.rows(kCatHT, 3, {{0, 116, 20}, {0, 120, 5}});
         b.give("HT00");
         b.player.vtValue = 50;
         b.player.bonus[4] = 51;  // x 1.2
     }, 0, useAt(0),
     {"game.setFlag(688)", "game.clearBank2Flag(1119)", "game.playSe(91)", "game.messageWithText(598, HT00)",
      "game.addCounter(12, 1)", "player.addVt(24)", "game.messageWithText(645, 24)", "game.destroyItem(HT00)",
      "player.clampHpVt()"}, {}},
    {"FullVtAt999RaisesWithMessage697", [](RuleBench& b) {
         b.rows(kCatHT, 3, {{0, 116, 20}, {0, 120, 5}});
         b.known("HT00");
         // With VT full, word 120 applies in place of word 116: the maximum goes up by 5 and the
         // value by the same 5.
         b.player.vtValue = b.player.maxVtValue = 999;
     }, 0, useAt(0),
     {"game.setFlag(688)", "game.clearBank2Flag(1119)", "game.playSe(91)", "game.messageWithText(697)",
      "player.addMaxVt(5)", "player.addVt(5)", "game.destroyItem(HT00)", "player.clampHpVt()"}, {}},
    {"Ht01ShowsItsOwnMessage", [](RuleBench& b) {
         b.rows(kCatHT, 3, {{1, 116, 10}});
         b.known("HT01");
         b.player.vtValue = 10;
     }, 0, useAt(0),
     {"game.setFlag(688)", "game.clearBank2Flag(1119)", "game.playSe(91)", "player.addVt(10)",
      "game.messageWithText(647)", "game.destroyItem(HT01)", "player.clampHpVt()"}, {}},
    {"Ht02TakesHalfOfSevenHpTruncated", [](RuleBench& b) {
         b.rows(kCatHT, 3, {{2, 124, 50}, {2, 120, 5}});
         b.known("HT02");
         // Word 124 is a percentage here: 50 percent of 7 is 3.5, which is cut to 3 and taken
         // away, hence addHp(-3).
         b.player.hpValue = 7;
     }, 0, useAt(0),
     {"game.setFlag(688)", "game.clearBank2Flag(1119)", "game.playSe(91)", "player.addHp(-3)",
      "game.messageWithText(648)", "game.destroyItem(HT02)", "player.clampHpVt()"}, {}},
    {"RottenMtHealsThenPoisons", [](RuleBench& b) {
         b.rows(kCatMT, 4, {{0, 116, 30}});
         // The mark does not stop the food from working. The 30 HP come first, and the poisoning
         // follows in the same use.
         b.known("MT00")->state |= item_state::kMarked;
         b.player.hpValue = 50;
     }, 0, useAt(0),
     {"game.setFlag(690)", "game.clearBank2Flag(1119)", "game.playSe(91)", "player.addHp(30)",
      "game.messageWithText(637, 30)", "game.messageWithText(656)", "player.applyStatus(64)",
      "game.messageWithText(747)", "game.messageWithText(616)", "game.destroyItem(MT00)", "player.clampHpVt()"}, {}},
    {"Mt03AtFullHpGivesVt", [](RuleBench& b) {
         // Three different amounts tell the words apart. At full HP the 7 of word 124 goes to VT,
         // and neither 30 nor 5 appears.
         b.rows(kCatMT, 4, {{3, 116, 30}, {3, 120, 5}, {3, 124, 7}});
         b.known("MT03");
     }, 0, useAt(0),
     {"game.setFlag(690)", "game.clearBank2Flag(1119)", "game.playSe(91)", "player.addVt(7)",
      "game.messageWithText(641)", "game.destroyItem(MT03)", "player.clampHpVt()"}, {}},
    {"ToolOnlyBecomesTheItemInUse", [](RuleBench& b) {
         b.rows(kCatTL, 2);
         b.known("TL01");
     }, 0, [](RuleBench& b) {
         use(b, 0, -1);
         // The use only records the item for the coming throw. It stays in the bag, so no
         // destroyItem line is expected.
         EXPECT_EQ(b.bag.pendingThrow, b.bag.at(0));
     },
     {"game.requestThrowAction(19540)", "player.clampHpVt()"}, {"TL01"}},
    {"NoUseOutsideTheBag", [](RuleBench& b) { b.rows(kCatHT, 1); b.known("HT00"); }, 0, refusedAt(1), {}, {"HT00"}},
};

// Seals ("ST"): word 116 bit 0 alone, bit 1 any target, bit 2 a sword, coat or wing.
const RuleRow kSealRows[] = {
    {"SealOnThePlayer", [](RuleBench& b) {
         b.rows(kCatST, 12, {{0, 116, 1}});
         // give leaves the seal unidentified, unlike known, so using it also announces its name
         // and counts the identification.
         b.give("ST00");
     }, 0, useAt(0),
     {"game.setFlag(696)", "game.messageWithText(598, ST00)", "game.addCounter(12, 1)", "game.playSe(103)",
      "player.setWornSealCode(" + code("ST00") + ")", "game.message(%s)", "game.messageWithText(716)",
      "game.destroyItem(ST00)", "player.clampHpVt()"}, {}},
    {"St04AlsoIdentifiesTheBag", [](RuleBench& b) {
         b.rows(kCatST, 12, {{4, 116, 1}});
         b.rows(kCatHT, 1);
         b.known("ST04");
         // The food is the only unidentified item, so message 598 and the counter line belong to
         // it and not to the seal.
         b.give("HT00");
     }, 0, useAt(0),
     {"game.setFlag(696)", "game.playSe(103)", "game.playSe(84)", "player.setWornSealCode(" + code("ST04") + ")",
      "game.message(%s)", "game.messageWithText(716)", "game.messageWithText(598, HT00)", "game.addCounter(12, 1)",
      "game.destroyItem(ST04)", "player.clampHpVt()"}, {"HT00"}},
    {"St11RemovesThePlayersSeal", [](RuleBench& b) {
         b.rows(kCatST, 12, {{11, 116, 1}});
         b.known("ST11");
         // St11 needs a seal to remove. With one in place it writes the code 0 and is used up; in
         // the next row, without one, it is refused and kept.
         b.player.seal = itemCode("ST07");
     }, 0, useAt(0),
     {"game.setFlag(696)", "game.playSe(104)", "game.messageWithText(604, ST07)", "player.setWornSealCode(0)",
      "game.destroyItem(ST11)", "player.clampHpVt()"}, {}},
    {"St11WithoutASealIsRefused", [](RuleBench& b) {
         b.rows(kCatST, 12, {{11, 116, 1}});
         b.known("ST11");
     }, 0, refusedAt(0), {}, {"ST11"}},
    {"ASecondSealIsRefused", [](RuleBench& b) {
         b.rows(kCatST, 12, {{5, 116, 1}});
         b.known("ST05");
         b.player.seal = itemCode("ST07");
     }, 0, refusedAt(0), {}, {"ST05"}},
    {"SealOnASword", [](RuleBench& b) {
         // The value 4 sets bit 2 alone, so this seal goes on a sword. The food row further down
         // uses the same word and is refused.
         b.rows(kCatST, 12, {{2, 116, 4}});
         b.rows(kCatSD, 1);
         b.known("SD00");
         b.known("ST02");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->sealCode, itemCode("ST02"));
     },
     {"game.setFlag(696)", "game.playSe(103)", "game.message(%s)", "game.messageWithText(599, SD00)",
      "game.destroyItem(ST02)", "player.clampHpVt()"}, {"SD00"}},
    {"SwordOnlySealRefusesFood", [](RuleBench& b) {
         b.rows(kCatST, 12, {{2, 116, 4}});
         b.rows(kCatHT, 1);
         b.known("HT00");
         b.known("ST02");
     }, 0, refusedAt(1, 0), {}, {"HT00", "ST02"}},
    {"PlayerOnlySealRefusesASword", [](RuleBench& b) {
         b.rows(kCatST, 12, {{5, 116, 1}});
         b.rows(kCatSD, 1);
         b.known("SD00");
         b.known("ST05");
     }, 0, refusedAt(1, 0), {}, {"SD00", "ST05"}},
    {"St11TakesTheSealOffASword", [](RuleBench& b) {
         b.rows(kCatST, 12, {{11, 116, 2}});
         b.rows(kCatSD, 1);
         // Word 116 of St11 is 2 here, which allows any target. The sword's seal code drops to 0,
         // while the sword itself stays in the bag.
         b.known("SD00")->sealCode = itemCode("ST07");
         b.known("ST11");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->sealCode, 0u);
     },
     {"game.setFlag(696)", "game.playSe(104)", "game.messageWithText(604, ST07)", "game.destroyItem(ST11)",
      "player.clampHpVt()"}, {"SD00"}},
};

// Attachments ("WM"): word 116 bit 0 worn, 1 any target, 2 swords, 5 on attachments, 7 on "WM22".
const RuleRow kAttachmentRows[] = {
    {"WornReplacesTheOldOneDisguised", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{1, 116, 1}});
         b.game.texts[455] = "you";
         b.known("WM01");
         // An attachment already worn is not lost. It returns to the bag under the code WM22, so
         // the expected bag names that and not WM02.
         b.player.worn = b.make("WM02");
     }, 0, useAt(0),
     {"game.setFlag(704)", "game.playSe(120)", "player.setWornItem()", "game.message(%s)",
      "game.messageWithText(765, you)", "game.playSe(121)", "game.messageWithText(730)", "player.clampHpVt()"},
     {"WM22"}},
    {"SameChargesMergeUpToTheCap", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{5, 116, 2}});
         // The charges add up on the target: 990 + 20 is 1010, which is held at 999. The used item
         // is destroyed, and the surplus of 11 is gone.
         b.known("WM05")->counter = 990;
         b.known("WM05")->counter = 20;
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->counter, 999);
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.setFlag(705)", "game.message(%s)",
      "game.messageWithText(765, WM05)", "game.destroyItem(WM05)", "player.clampHpVt()"}, {"WM05"}},
    {"CombinedAttachmentTakesNoOther", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{3, 116, 0xE0}});
         b.give("WM00");
         // Bit 6 of 0xE0 matches the unidentified WM00, so the target is not the obstacle. The
         // refusal comes from the link that WM03 already carries.
         b.known("WM03")->linkB = b.make("WM07");
     }, 0, refusedAt(1, 0), {}, {"WM00", "WM03"}},
    {"AChargeOfAnotherCodeReplacesTheLink", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{5, 116, 4}});
         b.rows(kCatSD, 1);
         // The linked code differs from WM05, so there is nothing to merge. WM05 takes the place
         // of the old link, which goes back to the bag as WM22.
         b.known("SD00")->linkB = b.make("WM04");
         b.known("WM05");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->linkB->code, itemCode("WM05"));
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.message(%s)", "game.messageWithText(765, SD00)",
      "game.playSe(121)", "game.messageWithText(730)", "player.clampHpVt()"}, {"SD00", "WM22"}},
    {"ChargesMergeIntoTheTargetsLink", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{5, 116, 4}});
         b.rows(kCatSD, 1);
         b.known("SD00")->linkB = b.make("WM05");
         // The same code on both sides merges into the link: 990 + 20 is held at 999. No
         // attachment comes back, and the used one is destroyed.
         b.bag.at(0)->linkB->counter = 990;
         b.bag.at(0)->linkB->state |= item_state::kIdentified;
         b.known("WM05")->counter = 20;
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->linkB->counter, 999);
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.message(%s)", "game.messageWithText(765, WM05)",
      "game.destroyItem(WM05)", "player.clampHpVt()"}, {"SD00"}},
    {"FeedingWm19", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{3, 116, 0x20}, {19, 116, 0x20}});
         // Starting at 3, one feeding makes 4, the number shown by message 763. The eaten WM03 is
         // destroyed, and the WM19 keeps its code.
         b.known("WM19")->counter = 3;
         b.known("WM03");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->counter, 4);
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.setFlag(705)", "game.messageWithText(605, WM03)",
      "game.messageWithText(763, 4)", "game.destroyItem(WM03)", "game.playSe(123)", "player.clampHpVt()"},
     {"WM19"}},
    {"Wm21RevealsTheHiddenCode", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{21, 116, 0x80}});
         // Setting the hidden code by hand replaces the one rolled at creation, so the revealed
         // item is known to be WM03.
         b.known("WM22")->hiddenCode = itemCode("WM03");
         b.known("WM21");
     }, 0, useAt(1, 0),
     {"game.setFlag(704)", "game.playSe(119)", "game.setFlag(705)", "game.destroyItem(WM21)", "game.playSe(125)",
      "game.messageWithText(729)", "game.messageWithText(744)", "player.clampHpVt()"}, {"WM03"}},
    {"AttachingReturnsThePreviousAttachment", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{8, 116, 4}});
         b.rows(kCatSD, 1);
         b.known("SD00")->linkB = b.make("WM01");
         b.known("WM08");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->linkB->code, itemCode("WM08"));
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.message(%s)", "game.messageWithText(765, SD00)",
      "game.playSe(121)", "game.messageWithText(730)", "player.clampHpVt()"}, {"SD00", "WM22"}},
    {"Wm18SetsTheTargetsStateBitFiveAndSaysTwoMessages", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{18, 116, 4}});
         b.rows(kCatSD, 1);
         b.known("SD00");
         b.known("WM18");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         // WM18 is used up and not linked. Its whole effect on the sword is this bit in the state
         // word.
         EXPECT_NE(b.bag.at(0)->state & item_state::kWmRule, 0u);
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.destroyItem(WM18)", "game.messageWithText(739)",
      "game.messageWithText(720)", "player.clampHpVt()"}, {"SD00"}},
    {"Wm17IdentifiesAnUnknownSword", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{17, 116, 4}});
         b.rows(kCatSD, 1);
         b.give("SD00");
         b.known("WM17");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_TRUE(b.bag.at(0)->identified());
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.addCounter(12, 1)", "game.messageWithText(741)",
      "game.messageWithText(598, SD00)", "game.destroyItem(WM17)", "player.clampHpVt()"}, {"SD00"}},
    {"Wm19EatsAnAttachmentAndGrowsAtEleven", [](RuleBench& b) {
         b.rows(kCatWM, 23, {{19, 116, 0x20}});
         b.known("WM19")->counter = 10;
         b.known("WM03");
     }, 0, [](RuleBench& b) {
         // The roles are swapped compared with the earlier feeding row: the WM19 is used and the
         // target is eaten. Its counter stands at 10, so this is the eleventh feeding, which turns
         // it into WM06 with a new WM07 linked.
         use(b, 0, 1);
         ASSERT_NE(b.bag.at(0)->linkB, nullptr);
         EXPECT_EQ(b.bag.at(0)->linkB->code, itemCode("WM07"));
     },
     {"game.setFlag(704)", "game.playSe(119)", "game.setFlag(705)", "game.createItem(WM07, 0)",
      "game.messageWithText(605, WM03)", "game.messageWithText(764)", "game.destroyItem(WM03)", "game.playSe(123)",
      "player.clampHpVt()"}, {"WM06"}},
};

// Sword skills ("IS") on swords numbered 29 and up.
const RuleRow kSkillRows[] = {
    {"SkillTurnsTheSwordIntoItsPair", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         // IS00 pairs with SD30, so the sword changes its number and the skill is used up. SD29
         // holds no skill of its own, so nothing comes back.
         b.known("SD29");
         b.known("IS00");
     }, 0, useAt(1, 0),
     {"game.setFlag(682)", "game.message(%s)", "game.messageWithText(661)", "game.messageWithText(584, SD29)",
      "game.destroyItem(IS00)", "game.messageWithText(660)", "game.messageWithText(584, SD30)",
      "player.clampHpVt()"}, {"SD30"}},
    {"InJapaneseTheSwordsNameComesBeforeEachLine", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         // Language 1 reverses each pair of lines: the sword's name, message 584, now precedes 661
         // and 660.
         b.game.lang = 1;
         b.known("SD29");
         b.known("IS00");
     }, 0, useAt(1, 0),
     {"game.setFlag(682)", "game.message(%s\x81\x84)", "game.messageWithText(584, SD29)",
      "game.messageWithText(661)", "game.destroyItem(IS00)", "game.messageWithText(584, SD30)",
      "game.messageWithText(660)", "player.clampHpVt()"}, {"SD30"}},
    {"TheSkillHeldBeforeComesBack", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         ItemInstance* sword = b.known("SD40");
         sword->skillCode = itemCode("IS12");
         // The state of 5 is kept with the skill while the sword holds it. When IS12 returns as an
         // item it must carry that same state, and it takes position 1, which the destroyed IS11
         // has left.
         sword->skillState = 5;
         b.known("IS11");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.at(0)->skillCode, itemCode("IS11"));
         EXPECT_EQ(b.bag.at(1)->state, 5u);
     },
     {"game.setFlag(682)", "game.message(%s)", "game.messageWithText(661)", "game.messageWithText(584, SD40)",
      "game.destroyItem(IS11)", "game.createItem(IS12, 0)", "game.messageWithText(660)",
      "game.messageWithText(584, SD37)", "player.clampHpVt()"}, {"SD37", "IS12"}},
    {"TheWornSwordComesOffAndGoesBackOnAsItsPair", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         b.known("SD29");
         // The expected journal holds two pairs of clamp and refresh lines, one for taking the
         // sword off and one for wearing it again. The pair from this set-up call is not part of
         // it.
         ASSERT_TRUE(b.bag.setEquipped(b.ctx, 0, true));
         b.known("IS00");
     }, 0, [](RuleBench& b) {
         use(b, 1, 0);
         EXPECT_EQ(b.bag.equipment[0], b.bag.at(0));
     },
     {"game.setFlag(682)", "game.message(%s)", "game.messageWithText(661)", "game.messageWithText(584, SD29)",
      "player.clampHpVt()", "player.refreshEquipVisuals()",  // taken off
      "game.destroyItem(IS00)",
      "player.clampHpVt()", "player.refreshEquipVisuals()",  // worn again
      "game.messageWithText(660)", "game.messageWithText(584, SD30)", "player.clampHpVt()"}, {"SD30"}},
    {"LowerSwordRefused", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         // The limit is number 29: the rows above accept SD29, and 28 is refused with both items
         // kept.
         b.known("SD28");
         b.known("IS00");
     }, 0, refusedAt(1, 0), {}, {"SD28", "IS00"}},
    {"Is01NeverUsable", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         b.known("SD30");
         b.known("IS01");
     }, 0, refusedAt(1, 0), {}, {"SD30", "IS01"}},
    {"UnpairedSkillIsNotConsumed", [](RuleBench& b) {
         b.rows(kCatIS, 13);
         b.rows(kCatSD, 41);
         b.known("SD30");
         // IS08 has no paired sword, as skillSwordCode answers 0 for it. The use still counts as
         // done and shows its messages, but the second name is again SD30 and the skill stays in
         // the bag.
         b.known("IS08");
     }, 0, useAt(1, 0),
     {"game.setFlag(682)", "game.message(%s)", "game.messageWithText(661)", "game.messageWithText(584, SD30)",
      "game.messageWithText(660)", "game.messageWithText(584, SD30)", "player.clampHpVt()"}, {"SD30", "IS08"}},
};
// clang-format on

class ItemUseTable : public RuleTable {};

// One body serves all four tables; the instantiations below feed it their rows and take the test
// names from them.
TEST_P(ItemUseTable, JournalAndBag) { run(); }

INSTANTIATE_TEST_SUITE_P(Food, ItemUseTable, ::testing::ValuesIn(kFoodRows), zimbrel::test::ruleRowName);
INSTANTIATE_TEST_SUITE_P(Seals, ItemUseTable, ::testing::ValuesIn(kSealRows), zimbrel::test::ruleRowName);
INSTANTIATE_TEST_SUITE_P(Attachments, ItemUseTable, ::testing::ValuesIn(kAttachmentRows), zimbrel::test::ruleRowName);
INSTANTIATE_TEST_SUITE_P(Skills, ItemUseTable, ::testing::ValuesIn(kSkillRows), zimbrel::test::ruleRowName);

// An attachment's word 116 chooses what it may be used on: bit 0 nothing, bit 1 anything, bits 2, 3, 4
// a sword, a coat, a box, bit 6 an unidentified item, bit 7 a WM22, bit 5 an attachment whose own word
// has bit 5.
TEST_F(RuleBench, AnAttachmentsWordChoosesItsTargets) {
    rows(kCatWM, 23,
         {{1, 116, 0x1},
          {2, 116, 0x2},
          {3, 116, 0x4},
          {4, 116, 0x8},
          {5, 116, 0x10},
          {6, 116, 0x40},
          {7, 116, 0x80},
          {8, 116, 0x20},
          {9, 116, 0x20}});
    rows(kCatSD, 1);
    rows(kCatCT, 1);
    rows(kCatBX, 1);
    rows(kCatHT, 1);
    // The order fixes the bag positions: WM01 lands at 0 and WM08 at 7, so a user index is one
    // less than the number in its code.
    for (const char* code : {"WM01", "WM02", "WM03", "WM04", "WM05", "WM06", "WM07", "WM08"}) {
        char c[5] = {};
        std::copy_n(code, 4, c);
        known(c);
    }
    known("SD00");  // 8
    known("CT00");  // 9
    known("BX00");  // 10
    known("HT00");  // 11
    // The same code as position 11 but unidentified, so WM06, whose word has bit 6, accepts this
    // one and refuses the other.
    give("HT00");   // 12, not identified
    known("WM22");  // 13
    known("WM09");  // 14, its word with bit 5
    known("WM10");  // 15
    // clang-format off
    const struct { int user, target; bool allowed; } cases[] = {
        {0, -1, true}, {1, -1, false}, {1, 11, true},
        {2, 8, true}, {2, 9, false}, {3, 9, true}, {3, 8, false}, {4, 10, true}, {4, 11, false},
        {5, 12, true}, {5, 11, false}, {6, 13, true}, {6, 15, false}, {7, 14, true}, {7, 15, false},
        {2, 10, false}, {2, 12, false}, {2, 13, false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ctx.canUseItem(c.user, c.target), c.allowed) << "WM0" << c.user + 1 << " on " << c.target;
}

TEST_F(RuleBench, RandomCodeWalksTheFloorWeights) {
    // The weights 100, 100 and 56 add up to 256, so the top byte of a draw selects directly: 0 to
    // 99 gives BN00, 100 to 199 BN01 and 200 to 255 BN02. The draws below sit on these limits,
    // 0x63 being 99 and 0xC8 being 200.
    rows(kCatBN, 3, {{0, 12, 100}, {1, 12, 100}, {2, 12, 56}});  // floor band 0 weights
    // clang-format off
    const std::pair<uint32_t, const char*> cases[] = {
        {0x00000000u, "BN00"}, {0x63FFFFFFu, "BN00"}, {0x64000000u, "BN01"}, {0xC7FFFFFFu, "BN01"},
        {0xC8000000u, "BN02"}, {0xFFFFFFFFu, "BN02"},
    };
    // clang-format on
    for (const auto& [drawn, expected] : cases) {
        // The state whose next draw is `drawn`: x' = x * 1664525 + 1013904223, so x = (x' - c) * inverse.
        seed = (drawn - 1013904223u) * 4276115653u;
        // The seed was worked backwards, so the first draw made in this call is the wanted value.
        EXPECT_EQ(zimbrel::test::codeText(ctx.randomCodeOfCategory(kCatBN)), expected) << std::hex << drawn;
    }
    const uint32_t before = seed;
    EXPECT_EQ(ctx.randomCodeOfCategory(-1), 0u);
    EXPECT_EQ(seed, before);  // no draw for "no category"
}

}  // namespace
