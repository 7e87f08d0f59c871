// Status rules: HP and VT with their flags and HUD values, status effects
// inflicted, timed and cured, the player's upkeep, drains and level-ups.
#include <gtest/gtest.h>

#include <vector>

#include "combat_test_world.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/status_rules.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

struct Scene {
    CombatWorld world;
    Chr& player = world.add({.tag = "C00A", .kind = Chr::Player, .hp = 100, .vt = 50});
    Chr& enemy = world.add({.tag = "E05A", .position = {0.0f, 0.0f, 10.0f}});
};

TEST(StatusRules, HpClampsAndFollowsTheHudAndFlags) {
    Scene s;
    std::vector<int> hud;
    chrRuntimeHooks().hudSetHp = [&hud](int hp) { hud.push_back(hp); };
    StatusBlock& p = s.player.status;
    EXPECT_TRUE(p.addHp(-95));
    EXPECT_EQ(p.hp, 5);
    EXPECT_TRUE(GameFlags::instance().test(1025));
    EXPECT_TRUE(p.addHp(20));
    EXPECT_FALSE(GameFlags::instance().test(1025));
    EXPECT_TRUE(GameFlags::instance().test(764));
    EXPECT_FALSE(p.addHp(-30));
    EXPECT_EQ(p.hp, 0);
    EXPECT_TRUE(p.addHp(500));
    EXPECT_EQ(p.hp, 100);
    EXPECT_FALSE(GameFlags::instance().test(764));
    EXPECT_EQ(hud, (std::vector<int>{5, 25, 0, 100}));
    // Another character neither reaches the HUD nor the flags.
    s.enemy.status.addHp(-99);
    EXPECT_EQ(hud.size(), 4u);
    EXPECT_FALSE(GameFlags::instance().test(1025));
}

TEST(StatusRules, VtFlagsAndTheVtCounterRestartOnEveryChange) {
    Scene s;
    StatusBlock& p = s.player.status;
    playerStatusTimers().vt = 40;
    p.addVt(-50);
    EXPECT_EQ(p.vt, 0);
    EXPECT_TRUE(GameFlags::instance().test(760));
    playerStatusTimers().vt = 40;
    p.addVt(12);
    EXPECT_FALSE(GameFlags::instance().test(760));
    EXPECT_TRUE(GameFlags::instance().test(762));
    EXPECT_EQ(playerStatusTimers().vt, 0);
    p.addVt(1000);
    EXPECT_EQ(p.vt, 50);
}

TEST(StatusRules, ResistanceTenNeverTakesEffect) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.statusResist.fill(10);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(e.inflictStatus(0x7ffff), 0u);
    EXPECT_EQ(e.statusBits, 0u);
}

TEST(StatusRules, InstantStatusesAreReportedButNotKept) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.hp = 30;
    EXPECT_EQ(e.inflictStatus(1u << 8), 1u << 8);  // HP becomes 1
    EXPECT_EQ(e.statusBits, 0u);
    EXPECT_EQ(e.hp, 1);
    e.hp = 30;
    e.vt = 20;
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 21)), 1u << 7);  // bit 21: VT only
    EXPECT_EQ(e.hp, 30);
    EXPECT_EQ(e.vt, 30);
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 20)), 1u << 7);  // bit 20: HP only
    EXPECT_EQ(e.hp, 70);
    EXPECT_EQ(e.vt, 30);
}

TEST(StatusRules, WeakenLowersOncePerInflictionAndTheCureRestores) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.inflictStatus(1u << 6);
    e.inflictStatus(1u << 6);
    EXPECT_EQ(e.attack, 8);
    EXPECT_EQ(e.defence, 3);
    EXPECT_EQ(e.statusTimer[6], -1);
    for (int i = 0; i < 5000; ++i) e.tick();
    EXPECT_TRUE(e.hasStatus(6));  // permanent
    EXPECT_EQ(e.cure(1u << 6), 1u << 6);
    EXPECT_EQ(e.attack, 10);
    EXPECT_EQ(e.defence, 5);
}

TEST(StatusRules, WhileBlockingOnlyFiveStatusesCanBeInflicted) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.inflictStatus(1u << 16);
    ASSERT_TRUE(e.hasStatus(16));
    EXPECT_EQ(e.inflictStatus((1u << 2) | (1u << 17)), 1u << 17);
}

TEST(StatusRules, TimersPoisonAndEnds) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.statusBits = (1u << 2) | (1u << 1);
    e.statusTimer[2] = 65;
    e.statusTimer[1] = 2;
    e.tick();  // 64: poison bites
    EXPECT_EQ(e.hp, 97);
    EXPECT_TRUE(e.hasStatus(1));
    e.tick();  // status 1 ends
    EXPECT_FALSE(e.hasStatus(1));
    EXPECT_EQ(e.statusTimer[1], 0);
    EXPECT_TRUE(e.hasStatus(2));
    // Nothing runs once HP is 0.
    e.hp = 0;
    e.tick();
    EXPECT_EQ(e.statusTimer[2], 63);
}

TEST(StatusRules, Wg12GivesVtEvery46TicksAndRestartsTheVtCounter) {
    Scene s;
    static ItemInstance wing;
    chrRuntimeHooks().equippedItem = [](uint32_t code) { return code == fourCc("WG12") ? &wing : nullptr; };
    StatusBlock& p = s.player.status;
    p.maxVt = 60;
    for (int i = 0; i < 45; ++i) p.tick();
    EXPECT_EQ(p.vt, 50);
    p.tick();
    EXPECT_EQ(p.vt, 51);
    EXPECT_EQ(playerStatusTimers().vt, 0);
    EXPECT_EQ(playerStatusTimers().wg12, 0);
}

TEST(StatusRules, StarvationAndVtDrainOfTheUpkeep) {
    Scene s;
    StatusBlock& p = s.player.status;
    p.tick();
    EXPECT_EQ(p.vt, 50);
    for (int i = 0; i < 90; ++i) p.tick();
    EXPECT_EQ(p.vt, 49);  // the 91st tick is above 90
    p.vt = 0;
    playerStatusTimers().regeneration = 0;
    for (int i = 0; i < 61; ++i) p.tick();
    EXPECT_EQ(p.hp, 99);
}

TEST(StatusRules, VtDrainHitNeverChangesHp) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    s.player.status.vt = 10;
    EXPECT_FALSE(e.applyDamage(&s.player, 7, 0x80, nullptr, nullptr));
    EXPECT_EQ(e.hp, 100);
    EXPECT_EQ(e.vt, 43);
    EXPECT_EQ(s.player.status.vt, 17);
}

TEST(StatusRules, HpDrainGivesTheAttackerWhatWasTaken) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    s.player.status.hp = 50;
    e.hp = 4;
    EXPECT_TRUE(e.applyDamage(&s.player, 9, 0x100, nullptr, nullptr));
    EXPECT_EQ(s.player.status.hp, 54);
}

TEST(StatusRules, LevelNinetyNine) {
    Scene s;
    StatusBlock& p = s.player.status;
    p.level = 98;
    p.experience = 0;
    p.nextLevelExp = 10;
    EXPECT_TRUE(p.addExperience(5000000));
    EXPECT_EQ(p.level, 99);
    EXPECT_EQ(p.experience, levelExpTotal(100));
    EXPECT_FALSE(p.addExperience(10));
    EXPECT_EQ(p.experience, levelExpTotal(100));
}

TEST(StatusRules, OtherCharactersUseTheirBaseValues) {
    Scene s;
    chrRuntimeHooks().attackRating = [](int) { return 40; };
    chrRuntimeHooks().defenseRating = [] { return 30; };
    chrRuntimeHooks().extraRating = [] { return 20; };
    s.enemy.status.critical = 7;
    EXPECT_EQ(s.enemy.status.attackPower(0), 10);
    EXPECT_EQ(s.enemy.status.defensePower(), 5);
    EXPECT_EQ(s.enemy.status.criticalRate(), 7);
    EXPECT_EQ(s.player.status.attackPower(0), 50);
    EXPECT_EQ(s.player.status.defensePower(), 35);
    EXPECT_EQ(s.player.status.criticalRate(), 20);
}

TEST(StatusRules, ElementBonusAndDifficulty) {
    Scene s;
    StatusBlock& e = s.enemy.status;
    e.resist = {3, 8, 5, 0, 0, 0};
    EXPECT_FLOAT_EQ(e.elementDamageBonus(0x2), 0.0f);
    EXPECT_FLOAT_EQ(e.elementDamageBonus(0x3), 0.4f);  // the smaller resistance
    e.statusBits |= 1u << 14;
    EXPECT_FLOAT_EQ(e.elementDamageBonus(0x3), 0.1f);
    GameFlags::instance().set(1267);
    EXPECT_FLOAT_EQ(s.player.status.difficultyDamageScale(&s.enemy), 1.25f);
    EXPECT_FLOAT_EQ(e.difficultyDamageScale(&s.player), 0.75f);
    EXPECT_FLOAT_EQ(e.difficultyDamageScale(nullptr), 1.0f);
}

TEST(ChrRuntimeHooks, ThirtyFiveSlots) {
    EXPECT_EQ(sizeof(ChrRuntimeHooks), ChrRuntimeHooks::kSlotCount * sizeof(std::function<void()>));
}

}  // namespace
