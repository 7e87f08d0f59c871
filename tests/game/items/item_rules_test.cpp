/*
 * Checks the item rules by laying down small parameter tables, creating items from them and
 * comparing the fields, the random state and the journalled game calls with values worked out by
 * hand. Creation reads the item's row and draws from the bench's seed, so the tables a test relies
 * on go in before its items, and tests that count draws set the seed just before creating. Many
 * rows carry values that name their row, so a wrong row or offset shows in the number.
 */
#include "game/items/items.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/items/item_codes.h"
#include "game/shell/game_random.h"
#include "item_rules_support.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::ItemRulesBench;
using zimbrel::test::PrmItemRecordDesc;

// The state after n draws.
uint32_t after(uint32_t seed, int n) {
    for (int i = 0; i < n; ++i) randomNext(seed);
    return seed;
}

TEST(ItemCodes, PrefixesNumbersAndPairs) {
    EXPECT_EQ(itemMakeCode(2, 5), itemCode("WG05"));
    EXPECT_EQ(itemMakeCode(20, 5), itemCode("SD05"));
    EXPECT_EQ(itemMakeCode(0, 123), itemCode("SD12"));  // only four characters are kept
    EXPECT_EQ(itemCategoryOf(itemCode("CC0A")), kCatCC);
    EXPECT_STREQ(itemCategoryPrefix(kCatSD), "SD");
    EXPECT_STREQ(itemCategoryPrefix(kCatCC), "CC");
    EXPECT_STREQ(itemCategoryPrefix(kCatNone), "");
    EXPECT_STREQ(itemCategoryPrefix(-1), "");
    EXPECT_EQ(itemCategoryOf(itemCode("ZZ01")), kCatNone);
    EXPECT_TRUE(itemCodeValid(itemCode("CC01")));
    EXPECT_FALSE(itemCodeValid(itemCode("XX01")));
    // clang-format off
    const std::pair<const char*, int32_t> numbers[] = {
        {"SD07", 7}, {"SD 7", 7}, {"SD-3", -3}, {"SD+4", 4}, {"SDA1", 0}, {"SD9A", 9},
    };
    // clang-format on
    for (const auto& [text, number] : numbers) {
        // A code keeps its first character in the lowest byte, so SD07 packs to 0x37304453. The
        // texts are packed by hand because itemCodeFromText accepts no blank or sign.
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) code |= uint32_t(uint8_t(text[k])) << (8 * k);
        // The last two characters are read much as atoi reads text: a leading blank or sign is
        // taken, and reading stops at the first character that is no digit. So 9A yields 9 and A1
        // yields 0.
        EXPECT_EQ(itemNumberOf(code), number) << text;
    }
    EXPECT_EQ(tagToTrimmedString(itemCode("CC01") & 0xFFFF), "CC");
    // The pairing has two runs. SD30 and SD36 take the skill numbered 30 lower, while SD37 and
    // SD63 take the one numbered 26 lower. The jump from IS06 to IS11 leaves IS08 without a sword,
    // hence the 0 on the way back.
    EXPECT_EQ(swordSkillCode(itemCode("SD30")), itemCode("IS00"));
    EXPECT_EQ(swordSkillCode(itemCode("SD36")), itemCode("IS06"));
    EXPECT_EQ(swordSkillCode(itemCode("SD37")), itemCode("IS11"));
    EXPECT_EQ(swordSkillCode(itemCode("SD63")), itemCode("IS37"));
    EXPECT_EQ(swordSkillCode(itemCode("SD29")), 0u);
    EXPECT_EQ(skillSwordCode(itemCode("IS11")), itemCode("SD37"));
    EXPECT_EQ(skillSwordCode(itemCode("IS08")), 0u);
}

TEST(ItemCodes, OnlyDigitsAndCapitalsBecomeCodes) {
    EXPECT_EQ(itemCodeFromText("SD01", "test"), itemCode("SD01"));
    for (const char* bad : {"sd01", "SD0", "SD011", "../A", "SD 1", "S\\01", ""})
        EXPECT_EQ(itemCodeFromText(bad, "test"), 0u) << bad;
    EXPECT_TRUE(itemCodeIsPathSafe(itemCode("CT17")));
    EXPECT_FALSE(itemCodeIsPathSafe(itemCode("CT..")));  // a save file's code with any bytes
    EXPECT_FALSE(itemCodeIsPathSafe(itemCode("SD/1")));
}

TEST(ItemCodes, BoundedAppendKeepsTheTerminator) {
    // Eight bytes hold abc, the terminator and four more characters, so the first append stops
    // after defg and the second finds no room at all.
    char buffer[8] = "abc";
    textAppendBounded(buffer, sizeof buffer, "defghij");
    EXPECT_STREQ(buffer, "abcdefg");
    textAppendBounded(buffer, sizeof buffer, "x");
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST_F(ItemRulesBench, ANewWm22ShowsWm22WithTheValuesOfAHiddenWm01ToWm08) {
    // Rolling 100 plus the row number makes the counter tell which row was used; 122 would mean
    // WM22's own row.
    table(kCatWM, 23, [](int n, PrmItemRecordDesc& row) { row.params2.fill(100 + n); });
    for (uint32_t s : {0u, 7u, 0x80000000u, 0xDEADBEEFu}) {
        seed = s;
        ItemInstance* item = make("WM22");
        uint32_t first = s;
        // The top three bits of the first draw give 0 to 7, and adding one makes 1 to 8. A draw of
        // 0xA0000000 gives 5 + 1, so the item hides WM06 and its counter is 106.
        const int32_t hidden = static_cast<int32_t>(randomNext(first) >> 29) + 1;
        EXPECT_EQ(item->code, itemCode("WM22"));
        EXPECT_EQ(item->number, 22);
        EXPECT_EQ(item->hiddenCode, itemMakeCode(kCatWM, hidden));
        EXPECT_EQ(item->counter, 100 + hidden);  // the hidden row's roll
        EXPECT_EQ(seed, after(s, 3));            // the pick, identification, the counter
        item->revealHiddenCode();
        EXPECT_EQ(item->code, itemMakeCode(kCatWM, hidden));
        EXPECT_EQ(item->number, hidden);
        EXPECT_EQ(item->hiddenCode, 0u);
    }
}

// Counters roll from the row's table except for the two exceptions, and each of the first four
// wings puts its roll into its own values.
TEST_F(ItemRulesBench, CountersAndWingValuesTakeTheRoll) {
    // Equal entries in params2 make the roll 7 whatever is drawn. Twenty-five rows give BX24 a row
    // of its own, so its counter of 0 comes from the rule and not from missing data.
    for (unsigned category : {kCatBX, kCatWM, kCatLQ, kCatWG})
        table(category, 25, [](int, PrmItemRecordDesc& row) { row.params2.fill(7); });
    struct Row {
        const char* code;
        int32_t counter, attackBase, defenseBase, extraRating, maxHpBonus, maxVtBonus;
    };
    const Row rows[] = {
        {"BX01", 7, 0, 0, 0, 0, 0}, {"BX24", 0, 0, 0, 0, 0, 0}, {"WM01", 7, 0, 0, 0, 0, 0}, {"WM19", 0, 0, 0, 0, 0, 0},
        {"LQ03", 7, 0, 0, 0, 0, 0}, {"WG01", 0, 7, 0, 0, 0, 0}, {"WG02", 0, 0, 7, 0, 0, 0}, {"WG03", 0, 0, 0, 7, 0, 0},
        {"WG04", 0, 7, 7, 0, 7, 7}, {"WG05", 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        seed = 5;
        const ItemInstance* item = game.createItem(itemCodeFromText(row.code, "test"), false);
        // Identification and the roll, for the exceptions too; a wing draws its seal between them.
        EXPECT_EQ(seed, after(5, row.code[0] == 'W' && row.code[1] == 'G' ? 3 : 2));
        EXPECT_EQ(item->counter, row.counter);
        EXPECT_EQ(item->attackBase, row.attackBase);
        EXPECT_EQ(item->defenseBase, row.defenseBase);
        EXPECT_EQ(item->extraRating, row.extraRating);
        EXPECT_EQ(item->maxHpBonus, row.maxHpBonus);
        EXPECT_EQ(item->maxVtBonus, row.maxVtBonus);
    }
}

TEST_F(ItemRulesBench, IdentificationDrawsOnceExceptOnBranchFloors) {
    // Row 0 is identified only on floors of band 1 (levels 5 to 12), row 1 always; row 2 has the
    // chance 70 in band 0 and 71 in band 1, and seed 99's first draw has 70 in its top byte.
    table(kCatSD, 3, [](int n, PrmItemRecordDesc& row) {
        // Entries 4 to 7 of params1 are the identification chances for floor bands 0 to 3. The top
        // byte of a draw, 0 to 255, must be below the chance, so 256 always succeeds and 0 never
        // does.
        row.params1 = n == 0   ? std::array<int32_t, 8>{0, 0, 0, 0, 0, 256, 0, 0}
                      : n == 1 ? std::array<int32_t, 8>{0, 0, 0, 0, 256, 256, 256, 256}
                               : std::array<int32_t, 8>{0, 0, 0, 0, 70, 71, 0, 0};
    });
    // clang-format off
    struct Case { bool branch; const char* code; int draws; bool identified; int32_t level = 1; };
    // On a branch floor a sword makes two draws and not three: identification is given without a
    // draw, even where the chance is 0, as SD00 at level 13 shows. Levels 4, 5, 12 and 13 lie
    // around the limits of band 1.
    const Case cases[] = {
        {false, "TL05", 1, false},  // no table: still one draw
        {true,  "TL05", 0, true},
        {false, "SD01", 3, true},   // identification, seal, attack roll
        {true,  "SD01", 2, true},
        {false, "SD00", 3, false, 4},
        {false, "SD00", 3, true, 5},
        {false, "SD00", 3, true, 12},
        {false, "SD00", 3, false, 13},
        {true,  "SD00", 2, true, 13},
        {false, "SD02", 3, false, 1},  // 70 is not below 70
        {false, "SD02", 3, true, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        game.branch = c.branch;
        game.levelIndex = c.level;
        seed = 99;
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) code |= uint32_t(uint8_t(c.code[k])) << (8 * k);
        ItemInstance* item = game.createItem(code, false);
        EXPECT_EQ(seed, after(99, c.draws)) << c.code << " branch " << c.branch;
        EXPECT_EQ(item->identified(), c.identified) << c.code << " level " << c.level;
    }
}

TEST_F(ItemRulesBench, SwordsTakeTheirBaseRollSealLockAndSkill) {
    table(kCatSD, 71, [](int n, PrmItemRecordDesc& row) {
        row.tail = {40 + n};  // byte 136: the base value
        row.params2.fill(-2);
        row.word116 = n == 3 ? 256 : 0;  // row 3 always sealed
        // An exclamation mark in the first byte of either group is enough to lock a sword, so each
        // row sets just one.
        if (n == 4) row.groups[1].byte0 = '!';
        if (n == 5) row.groups[0].byte0 = '!';
        if (n == 9) row.groups[0].values[2] = 17;
    });
    ItemInstance* plain = make("SD01");
    EXPECT_EQ(plain->attackBase, 41);
    EXPECT_EQ(plain->attackMod, -2);
    EXPECT_EQ(plain->sealCode, 0u);
    EXPECT_EQ(make("SD03")->sealCode, itemCode("ST10"));
    EXPECT_TRUE(make("SD04")->hasState(item_state::kLocked));
    EXPECT_TRUE(make("SD05")->hasState(item_state::kLocked));
    EXPECT_FALSE(plain->hasState(item_state::kLocked));
    EXPECT_EQ(make("SD09")->defenseMod, 17);
    // clang-format off
    const std::tuple<const char*, uint32_t> skills[] = {
        {"SD30", itemCode("IS00")}, {"SD37", itemCode("IS11")}, {"SD70", 0u},
    };
    // clang-format on
    for (const auto& [code, skill] : skills) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k) c |= uint32_t(uint8_t(code[k])) << (8 * k);
        ItemInstance* sword = game.createItem(c, false);
        EXPECT_EQ(sword->skillCode, skill) << code;
        EXPECT_EQ(sword->skillState, 1u) << code;
    }
}

TEST_F(ItemRulesBench, FoodRotsByFloorAttributeFlagAndException) {
    table(kCatHT, 3, [](int, PrmItemRecordDesc& row) { row.params2.fill(-1); });
    // clang-format off
    struct Case { int32_t floor; int32_t attr; bool flag923; const char* code; bool marked; };
    // Floor 91 beats flag 923, and the flag beats the exemption of HT02. Without the flag HT02
    // stays fresh although its row rolls -1, and an attribute of 5 or of -1 spares even HT00.
    const Case cases[] = {
        {1, 0, false, "HT00", true},    // negative roll
        {1, 5, false, "HT00", false},   // attribute 5: never
        {1, -1, false, "HT00", false},  // negative attribute: never
        {1, 4, false, "HT02", false},   // the exception
        {1, 0, true, "HT02", true},     // flag 923 rots every food
        {91, 4, true, "HT00", false},   // the hub floor: never
    };
    // clang-format on
    for (const Case& c : cases) {
        game.floor = c.floor;
        game.attrByte = c.attr;
        if (c.flag923)
            game.flags.insert(923);
        else
            game.flags.erase(923);
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) code |= uint32_t(uint8_t(c.code[k])) << (8 * k);
        EXPECT_EQ(game.createItem(code, false)->hasState(item_state::kMarked), c.marked) << c.code << " " << c.attr;
    }
}

TEST_F(ItemRulesBench, AttackAdjustmentStaysWithin99AndRespectsProtection) {
    ItemInstance item;
    // The limit is on base plus modifier: with a base of 90 the modifier may run from -189, a
    // total of -99, to 9, a total of 99.
    item.attackBase = 90;
    // clang-format off
    struct Case { int32_t mod; uint32_t state; int32_t delta; bool changed; int32_t after; };
    // Raising 5 by 10 would total 105, so the modifier stops at 9, and the answer is still true
    // because something changed. False means that a wanted change was impossible, at a limit or
    // through protection, which blocks only decreases.
    const Case cases[] = {
        {0, 0, 5, true, 5},
        {5, 0, 10, true, 9},           // stops at exactly 99
        {9, 0, 1, false, 9},           // already 99
        {-189, 0, -1, false, -189},    // already -99
        {0, item_state::kProtected, -3, false, 0},
        {0, item_state::kProtected, 3, true, 3},
        {0, item_state::kProtected, 0, true, 0},
        {0, 0, 0, true, 0},
        {9, 0, 0, true, 9},            // no change asked at 99 still counts as done
        {-189, 0, 0, true, -189},
    };
    // clang-format on
    for (const Case& c : cases) {
        item.attackMod = c.mod;
        item.state = c.state;
        EXPECT_EQ(item.adjustAttack(c.delta), c.changed) << c.mod << " " << c.delta;
        EXPECT_EQ(item.attackMod, c.after) << c.mod << " " << c.delta;
    }
}

TEST_F(ItemRulesBench, TransmutingKeepsTheIdentifiedBitAndDestroysLinks) {
    // The sword's chances are all 0 and the coat's all 256, so a second identification roll during
    // the change would leave the coat identified.
    table(kCatSD, 2, [](int, PrmItemRecordDesc& row) { row.params1 = {0, 0, 0, 0, 0, 0, 0, 0}; });
    table(kCatCT, 2, [](int, PrmItemRecordDesc& row) { row.params1 = {0, 0, 0, 0, 256, 256, 256, 256}; });
    ItemInstance* sword = make("SD01");
    ASSERT_FALSE(sword->identified());
    sword->attackMod = 30;
    sword->linkA = make("TL01");
    // With inWorld set, the item has to leave the world under its old code and return under the
    // new one, so the journal names SD01 and then CT01 for one object.
    sword->inWorld = 1;
    journal.clear();
    sword->transmute(ctx, itemCode("CT01"));
    EXPECT_EQ(sword->code, itemCode("CT01"));
    EXPECT_EQ(sword->category, kCatCT);
    EXPECT_FALSE(sword->identified());  // the new row would have identified it
    EXPECT_EQ(sword->linkA, nullptr);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"game.setFlag(800)", "game.setBank2Flag(1102)", "game.destroyItem(TL01)",
                                        "game.removeItemFromWorld(SD01)", "game.placeItemInWorld(CT01)"}));
    // A coat's defence modifier of 30 counts as strong too; 29 does not.
    for (const int32_t mod : {30, 29}) {
        ItemInstance* coat = make("CT00");
        coat->defenseMod = mod;
        journal.clear();
        coat->transmute(ctx, itemCode("SD00"));
        EXPECT_EQ(journal.with("game.setFlag(800)").size(), mod == 30 ? 1u : 0u) << mod;
    }
}

TEST_F(ItemRulesBench, ACombinedWmNameJoinsBothNames) {
    table(kCatWM, 3, [](int n, PrmItemRecordDesc& row) {
        // Names of different lengths show which end is cut. By default the second name loses its
        // first two characters after the slash, WXYZ becoming YZ. With language 1 the first name
        // loses its last two, ABC becoming A.
        row.name = n == 1 ? "ABC" : "WXYZ";
        row.params1 = {0, 0, 0, 0, 256, 256, 256, 256};
    });
    ItemInstance* first = make("WM01");
    first->linkB = make("WM02");
    EXPECT_EQ(itemDisplayName(ctx, *first), "ABC/YZ");
    game.lang = 1;
    EXPECT_EQ(itemDisplayName(ctx, *first), "AWXYZ");
    first->state = 0;
    game.texts[440 + kCatWM] = "Mystery";
    EXPECT_EQ(itemDisplayName(ctx, *first), "Mystery");
}

TEST_F(ItemRulesBench, UnseenCodesNeverIncludeTheExcludedNumbers) {
    table(kCatSD, 35);
    table(kCatIS, 11);
    // SD31 and SD34 stay unseen, as do IS07 to IS10 after the next loop, yet none of them may be
    // offered. With all others seen the answer must be 0.
    for (int n = 0; n < 35; ++n)
        if (n != 31 && n != 34) game.seen.insert(itemMakeCode(kCatSD, n));
    for (int n = 0; n < 7; ++n) game.seen.insert(itemMakeCode(kCatIS, n));
    for (uint32_t s = 0; s < 50; ++s) {
        seed = s * 7919;
        EXPECT_EQ(ctx.pickUnseenCode(), 0u);
    }
    game.seen.erase(itemMakeCode(kCatSD, 5));
    game.seen.erase(itemMakeCode(kCatIS, 2));
    std::set<uint32_t> picked;
    for (uint32_t s = 0; s < 50; ++s) {
        seed = s * 7919;
        picked.insert(ctx.pickUnseenCode());
    }
    EXPECT_EQ(picked, (std::set<uint32_t>{itemCode("SD05"), itemCode("IS02")}));
    // Number 0 is a candidate too, and the pick within a category is random.
    game.seen.insert(itemMakeCode(kCatIS, 2));
    game.seen.erase(itemMakeCode(kCatSD, 0));
    picked.clear();
    for (uint32_t s = 0; s < 50; ++s) {
        seed = s * 7919;
        picked.insert(ctx.pickUnseenCode());
    }
    EXPECT_EQ(picked, (std::set<uint32_t>{itemCode("SD00"), itemCode("SD05")}));
}

TEST_F(ItemRulesBench, FeedingAWm19TenTimesMakesAWm06WithAWm07) {
    // Only row 6 rolls 4, so the final counter of 4 comes from the new WM06 row. The 7 on the
    // linked WM07, whose row rolls 0, is set by the transformation itself.
    table(kCatWM, 23, [](int n, PrmItemRecordDesc& row) { row.params2.fill(n == 6 ? 4 : 0); });
    ItemInstance* wm = make("WM19");
    ItemInstance food;
    // A new WM19 counts from 0. Ten feedings answer false, and the eleventh answers true and turns
    // the item into WM06.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(wm->feedWm19(ctx, food));
    EXPECT_TRUE(wm->feedWm19(ctx, food));
    EXPECT_EQ(wm->code, itemCode("WM06"));
    EXPECT_EQ(wm->counter, 4);
    ASSERT_NE(wm->linkB, nullptr);
    EXPECT_EQ(wm->linkB->code, itemCode("WM07"));
    EXPECT_EQ(wm->linkB->counter, 7);
}

TEST_F(ItemRulesBench, RawParametersStayInsideTheRecordAndTheFile) {
    // The word at 112 is the last one in a record of 116 bytes; reading at 114 would need bytes up
    // to 118.
    table(kCatGN, 2, [](int n, PrmItemRecordDesc& row) { row.params3 = {n, 0x55}; });  // 116-byte records
    EXPECT_EQ(ctx.rawParam(kCatGN, 1, 112), 0x55u);
    EXPECT_EQ(ctx.rawParam(kCatGN, 1, 112 + 4), 0u);  // past the record
    EXPECT_EQ(ctx.rawParam(kCatGN, 0, 114), 0u);      // across the record's end into the next
    EXPECT_EQ(ctx.rawParam(kCatGN, 2, 0), 0u);        // past the last row
    EXPECT_EQ(ctx.rawParam(kCatGN, -1, 0), 0u);
    EXPECT_EQ(ctx.rawParam(kCatCC, 0, 0), 0u);
    EXPECT_EQ(ctx.paramRow(kCatNone, 0), nullptr);
    EXPECT_STREQ(ctx.itemName(kCatGN, 1), "Item");
    EXPECT_STREQ(ctx.itemName(kCatGN, 5), "");
    // A record that ends the file: its last word is read; from a file one byte short, nothing.
    std::vector<uint8_t>& bytes = tables.items[size_t(kCatGN)].bytes;
    const size_t end = ctx.paramRow(kCatGN, 1)->fileOffset + 116;
    // resize must only shrink the file. Were the end beyond it, zero bytes would be added and the
    // edge would go untested.
    ASSERT_LE(end, bytes.size());
    bytes.resize(end);
    EXPECT_EQ(ctx.rawParam(kCatGN, 1, 112), 0x55u);
    bytes.resize(end - 1);
    EXPECT_EQ(ctx.rawParam(kCatGN, 1, 112), 0u);
}

// The floor band by the level inside the dungeon (unsigned): below 5, 5 to 12, 13 to 21, from 22; the drop
// weight is the row's entry for the band.
TEST_F(ItemRulesBench, TheFloorBandPicksTheDropWeight) {
    table(kCatSD, 1, [](int, PrmItemRecordDesc& row) { row.params1 = {10, 11, 12, 13}; });
    // The levels lie on both sides of each limit. Taken as unsigned, -1 is the largest value and
    // so belongs to band 3, not band 0.
    const struct {
        int32_t level, band;
    } rows[] = {{0, 0}, {4, 0}, {5, 1}, {12, 1}, {13, 2}, {21, 2}, {22, 3}, {99, 3}, {-1, 3}};
    for (const auto& row : rows) {
        game.levelIndex = row.level;
        EXPECT_EQ(ctx.floorBand(), row.band) << row.level;
        EXPECT_EQ(ctx.dropWeight(*ctx.paramRow(kCatSD, 0)), 10 + row.band) << row.level;
    }
}

// An item's trait bits join those of its row with those of the "WM" rows numbered like its linked item and
// that item's linked item.
TEST_F(ItemRulesBench, TraitBitsJoinTheLinkedItemsRows) {
    table(kCatSD, 1, [](int, PrmItemRecordDesc& row) { itemRecordSetWord(kCatSD, row, 112, 0x1); });
    // Each WM row has its own bit, 0x40 for row 2 and 0x80 for row 3. The result grows from 0x1 to
    // 0x41 with the first link and to 0xC1 with the second.
    table(kCatWM, 4, [](int n, PrmItemRecordDesc& row) { itemRecordSetWord(kCatWM, row, 112, 0x10 << n); });
    ItemInstance* sword = make("SD00");
    EXPECT_EQ(ctx.traitBits(*sword), 0x1u);
    sword->linkB = make("WM02");
    EXPECT_EQ(ctx.traitBits(*sword), 0x41u);
    sword->linkB->linkB = make("WM03");
    EXPECT_EQ(ctx.traitBits(*sword), 0xC1u);
}

}  // namespace
