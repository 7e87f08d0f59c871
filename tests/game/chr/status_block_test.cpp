// The status block: the fill from the PRMCHAR record, the player's new-run
// values, the experience totals and the flag bonuses with their thresholds.
#include <gtest/gtest.h>

#include "chr_test_world.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;

// Writes distinct values into a record, serialises it with writePrmChar, reads it back and spawns
// from the result, so a misplaced field shows up as a wrong number.
TEST(StatusBlock, FilledFromTheRecord) {
    ChrWorld world;
    PrmCharFileDesc file;
    file.records = {chrParamsRecord({.tag = "E01A", .hp = 120, .vt = 40, .attack = 9, .defence = 7})};
    PrmCharRecordDesc& r = file.records[0];
    r.params1[4] = 3;                                                            // critical (28)
    r.params1[5] = 4;                                                            // param1 (32)
    // The bracketed numbers rise by 4 per index: params1[7] is at 40 and params1[12] at 60, then
    // params2 runs from 64 to 116 for index 13.
    for (int i = 0; i < 6; ++i) r.params1[static_cast<size_t>(7 + i)] = 10 + i;  // resist (40..60)
    for (int i = 0; i < 14; ++i) r.params2[static_cast<size_t>(i)] = 20 + i;     // status resist (64..116)
    std::optional<zimbrel::data::PrmCharTable> table = zimbrel::data::readPrmChar(writePrmChar(file));
    ASSERT_TRUE(table);
    // The list keeps a plain pointer to this local table, so it must be set before the spawn and
    // the table must outlive its use.
    characterList().prmChar = &*table;
    Chr* chr = characterList().spawnNamed("E01A", true);
    const StatusBlock& s = chr->status;
    EXPECT_EQ(s.owner, chr);
    // Compares addresses: the block refers to the table's own record, not to a copy.
    EXPECT_EQ(s.prm, &table->records[0]);
    EXPECT_EQ(s.maxHp, 120);
    EXPECT_EQ(s.hp, 120);
    EXPECT_EQ(s.vt, 40);
    EXPECT_EQ(s.attack, 9);
    EXPECT_EQ(s.attackBase, 9);
    EXPECT_EQ(s.defence, 7);
    EXPECT_EQ(s.critical, 3);
    EXPECT_EQ(s.param1, 4);
    EXPECT_EQ(s.resist, (std::array<int32_t, 6>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(s.statusResist[0], 20);
    EXPECT_EQ(s.statusResist[13], 33);
    // The record supplies 14 status resistances, so index 13 gets 20 + 13 = 33 and index 14 stays
    // 0.
    EXPECT_EQ(s.statusResist[14], 0);
    EXPECT_EQ(s.statusEffect[18], -1);
    EXPECT_EQ(s.level, 0);

    // The copy carries owner and prm along, and initFromParams is given nothing but the block to
    // refill from.
    StatusBlock refill = s;
    refill.hp = 1;
    refill.flagBonus[2] = 9;
    // What a run left behind is cleared.
    refill.statusBits = 0x14;
    refill.statusTimer[4] = 30;
    refill.statusEffect[2] = 5;
    refill.level = refill.experience = refill.nextLevelExp = 7;
    refill.attackLevelBonus = refill.defenceLevelBonus = 3;
    refill.wornItem = 0x35305453;
    StatusBlock::initFromParams(refill);
    EXPECT_EQ(refill.hp, 120);
    EXPECT_EQ(refill.statusBits, 0u);
    EXPECT_EQ(refill.statusTimer, (std::array<int32_t, 19>{}));
    // A cleared statusEffect slot holds -1, whereas timers and bits clear to 0.
    EXPECT_EQ(refill.statusEffect[2], -1);
    EXPECT_EQ(refill.level + refill.experience + refill.nextLevelExp, 0);
    EXPECT_EQ(refill.attackLevelBonus + refill.defenceLevelBonus, 0);
    EXPECT_EQ(refill.wornItem, 0u);
    EXPECT_EQ(refill.flagBonus[2], 9);  // left alone
    // Locals are destroyed in reverse order, so the table goes before world; the list is emptied
    // while the records still exist.
    characterList().clear();
}

TEST(StatusBlock, PlayerDefaultsUnlessFlag88KeepsTheLoadedValues) {
    ChrWorld world({{.tag = "C00A", .hp = 300, .vt = 200, .attack = 40, .defence = 30}});
    Chr* player = characterList().spawnNamed("C00", true);
    StatusBlock& s = player->status;
    s.hp = 5;
    s.experience = 77;
    s.flagBonus = {3, 3, 3, 3, 3};
    // With flag 88 clear, the record's 300, 200, 40 and 30 give way to fixed starting values.
    StatusBlock::initPlayerDefaults(s);
    EXPECT_EQ(s.flagBonus, (std::array<int32_t, 5>{}));
    EXPECT_EQ(s.maxHp, 100);
    EXPECT_EQ(s.hp, 100);
    EXPECT_EQ(s.vt, 98);
    EXPECT_EQ(s.attack, 17);
    EXPECT_EQ(s.defence, 11);
    EXPECT_EQ(s.attackLevelBonus, 26);
    EXPECT_EQ(s.defenceLevelBonus, 14);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.nextLevelExp, 12);
    // Experience is not reset, even though 77 is already above nextLevelExp.
    EXPECT_EQ(s.experience, 77);

    // Restores the record's values and sets level back to 0, so the level of 1 below must come
    // from the second initPlayerDefaults call.
    StatusBlock::initFromParams(s);
    s.hp = 5;
    GameFlags::instance().set(88);
    StatusBlock::initPlayerDefaults(s);
    EXPECT_EQ(s.maxHp, 300);
    // Flag 88 keeps the loaded maximum, but hp is still refilled from 5 to 300.
    EXPECT_EQ(s.hp, 300);
    EXPECT_EQ(s.attack, 40);
    EXPECT_EQ(s.level, 1);
}

TEST(StatusBlock, ExperienceTotals) {
    // Both ends are flat: levels 0 to 2 share 12, and 100 gives the same total as 99.
    const std::pair<int, int> cases[] = {{0, 12}, {1, 12}, {2, 12}, {3, 39}, {4, 87}, {99, 985047}, {100, 985047}};
    for (const auto& [level, total] : cases) EXPECT_EQ(levelExpTotal(level), total) << level;
}

TEST(StatusBlock, FlagBonusesAndThresholds) {
    ChrWorld world;
    GameFlags& flags = GameFlags::instance();
    StatusBlock s;
    flags.set(1155);
    flags.set(1172);
    StatusBlock::recountFlagBonuses(s);
    // Two flags raise all five bonuses, and neither 16 nor 8 is enough to set a threshold flag.
    EXPECT_EQ(s.flagBonus, (std::array<int32_t, 5>{16, 8, 8, 8, 8}));
    for (uint32_t f = 1221; f <= 1235; ++f) EXPECT_FALSE(flags.test(f)) << f;

    for (uint32_t f = 1155; f <= 1218; ++f) flags.set(f);
    StatusBlock::recountFlagBonuses(s);
    EXPECT_EQ(s.flagBonus, (std::array<int32_t, 5>{255, 255, 255, 255, 255}));
    for (uint32_t f = 1221; f <= 1235; ++f) EXPECT_TRUE(flags.test(f)) << f;
    // 1236 lies just past the threshold flags and must stay untouched.
    EXPECT_FALSE(flags.test(1236));

    // Flags are only ever set here: a smaller recount leaves them.
    for (uint32_t f = 1155; f <= 1218; ++f) flags.clear(f);
    StatusBlock::recountFlagBonuses(s);
    // Each recount starts from zero instead of adding to the previous 255.
    EXPECT_EQ(s.flagBonus[0], 0);
    EXPECT_TRUE(flags.test(1221));
}

}  // namespace
