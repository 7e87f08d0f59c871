// Status rules: HP and VT with their flags and HUD values, status effects
// inflicted, timed and cured, the player's upkeep, drains and level-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "combat_test_world.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/prm_char_fields.h"
#include "game/combat/status_rules.h"
#include "game/floor/dungeon_harness.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

struct StatusScene {
    CombatWorld world;
    Chr& player = world.add({.tag = "C00A", .kind = Chr::Player, .hp = 100, .vt = 50});
    Chr& enemy = world.add({.tag = "E05A", .position = {0.0f, 0.0f, 10.0f}});
};

TEST(StatusRules, HpClampsAndFollowsTheHudAndFlags) {
    StatusScene s;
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
    StatusScene s;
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
    p.addVt(-51);  // below 0
    EXPECT_EQ(p.vt, 0);
    EXPECT_TRUE(GameFlags::instance().test(760));
}

TEST(StatusRules, ResistanceTenNeverTakesEffect) {
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    e.statusResist.fill(10);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(e.inflictStatus(0x7ffff), 0u);
    EXPECT_EQ(e.statusBits, 0u);
}

TEST(StatusRules, InstantStatusesAreReportedButNotKept) {
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    e.hp = 30;
    EXPECT_EQ(e.inflictStatus(1u << 8), 1u << 8);  // HP becomes 1
    EXPECT_EQ(e.statusBits, 0u);
    EXPECT_EQ(e.hp, 1);
    e.hp = 30;
    e.vt = 20;
    std::vector<std::pair<int, int>> messages;
    chrRuntimeHooks().showMessage = [&messages](int text, int n) { messages.emplace_back(text, n); };
    // Effect 123 turns about y by the draw just made: (x' x 360) >> 32 degrees.
    int inverts = 0;
    chrRuntimeHooks().spawnEffect = [&inverts](int id, const alchemy::Vec3&, const alchemy::Vec3* rotation,
                                               float scale) {
        if (id != 123) return;
        ++inverts;
        ASSERT_NE(rotation, nullptr);
        const auto degrees = static_cast<float>((uint64_t{gameRandomState()} * 360) >> 32);
        EXPECT_EQ(*rotation, (alchemy::Vec3{0.0f, degrees, 0.0f}));
        EXPECT_EQ(scale, 100.0f);
    };
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 21)), 1u << 7);  // bit 21: VT only
    EXPECT_EQ(e.hp, 30);
    EXPECT_EQ(e.vt, 30);
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 20)), 1u << 7);  // bit 20: HP only
    EXPECT_EQ(e.hp, 70);
    EXPECT_EQ(e.vt, 30);
    e.vt = 45;
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 21)), 1u << 7);
    // An enemy without VT (max 0) that drains the player's keeps none, so the
    // inversion makes its VT 1.
    e.maxVt = e.vt = 0;
    s.player.status.applyDamage(&s.enemy, 7, 0x80, nullptr, nullptr);
    EXPECT_EQ(e.vt, 0);
    EXPECT_EQ(e.inflictStatus((1u << 7) | (1u << 21)), 1u << 7);
    EXPECT_EQ(e.vt, 1);
    // The changes shown: VT +10 (643), HP +40 (635), VT -40 (644), VT +1.
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{643, 10}, {635, 40}, {644, 40}, {643, 1}}));
    EXPECT_EQ(inverts, 4);
}

TEST(StatusRules, WeakenLowersOncePerInflictionAndTheCureRestores) {
    StatusScene s;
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
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    e.inflictStatus(1u << 16);
    ASSERT_TRUE(e.hasStatus(16));
    EXPECT_EQ(e.inflictStatus((1u << 2) | (1u << 17)), 1u << 17);
}

// A word at a byte offset of the 180-byte PRMCHAR file record: params1 from byte 12,
// params2 from 64, params3's 16-bit values from 120 (a word spans two of them) and
// params4 from 144, each little-endian; offsets outside 12..179 read 0.
TEST(PrmCharRecord, WordsAtEachByteOffsetOfTheFileRecord) {
    data::PrmCharRecord r;
    std::array<uint8_t, 180> bytes{};
    const auto put = [&bytes](size_t at, uint32_t value, size_t size) {
        for (size_t k = 0; k < size; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
    };
    uint32_t next = 0x01020304u;
    const auto value = [&next] { return next += 0x11131517u; };
    const auto words = [&](auto& run, size_t at) {
        for (size_t i = 0; i < run.size(); ++i) {
            run[i] = static_cast<int32_t>(value());
            put(at + 4 * i, static_cast<uint32_t>(run[i]), 4);
        }
    };
    words(r.params1, 12);
    words(r.params2, 64);
    for (size_t g = 0; g < 3; ++g) {
        for (size_t i = 0; i < 4; ++i) {
            r.params3[g][i] = static_cast<int16_t>(value());
            put(120 + 8 * g + 2 * i, static_cast<uint16_t>(r.params3[g][i]), 2);
        }
    }
    words(r.params4, 144);
    for (int32_t offset = 0; offset <= 184; offset += 4) {
        uint32_t word = 0;
        if (offset >= 12 && offset < 180) {
            for (size_t k = 0; k < 4; ++k) word |= uint32_t{bytes[static_cast<size_t>(offset) + k]} << (8 * k);
        }
        EXPECT_EQ(game::prmWord(r, offset), static_cast<int32_t>(word)) << offset;
    }
    // A character without a record is 0 wide and 0 high.
    EXPECT_EQ(game::prmBodyWidth(nullptr), 0.0f);
    EXPECT_EQ(game::prmBodyHeight(nullptr), 0.0f);
}

// A cure sounds 139 and the player sees the end message only while HP is above 0; a
// status that runs out in the tick poison took the last HP ends without the sound.
TEST(StatusRules, TheCureSoundsAndTheEndMessageNeedHpAboveZero) {
    // clang-format off
    const struct { int32_t hp, status; uint32_t cured; std::vector<int32_t> sounds; std::vector<int> messages; } cures[] = {
        {1, 1, 1u << 1, {139}, {699}}, {0, 1, 1u << 1, {}, {}}, {1, 0, 1u << 0, {139}, {666}},
        {1, 0, 0, {}, {}},  // nothing to cure
    };
    // clang-format on
    for (const auto& c : cures) {
        SCOPED_TRACE(testing::Message() << c.hp << " " << c.status);
        StatusScene s;
        SoundLog sounds;
        soundSetManager(&sounds);
        std::vector<int> messages;
        chrRuntimeHooks().showMessage = [&messages](int text, int) { messages.push_back(text); };
        StatusBlock& p = s.player.status;
        p.statusBits = c.cured;
        p.statusTimer[static_cast<size_t>(c.status)] = 100;
        p.hp = c.hp;
        EXPECT_EQ(p.cure(1u << c.status), c.cured);
        EXPECT_EQ(sounds.ids, c.sounds);
        EXPECT_EQ(messages, c.messages);  // the status's end message
        if (c.cured != 0) {
            EXPECT_EQ(p.statusTimer[static_cast<size_t>(c.status)], 0);  // its timer stopped
        }
        soundSetManager(nullptr);
    }
    for (const int32_t hp : {4, 3}) {
        SCOPED_TRACE(hp);
        StatusScene s;
        SoundLog sounds;
        soundSetManager(&sounds);
        StatusBlock& e = s.enemy.status;
        e.hp = hp;
        e.statusBits = (1u << 2) | (1u << 3);
        e.statusTimer[2] = 65;  // bites 3 at 64
        e.statusTimer[3] = 1;   // runs out in the same tick
        e.tick();
        soundSetManager(nullptr);
        EXPECT_FALSE(e.hasStatus(3));
        EXPECT_EQ(e.hp, hp - 3);
        EXPECT_EQ(sounds.ids, hp > 3 ? std::vector<int32_t>{139} : std::vector<int32_t>{});
    }
}

// Status 0's instant part shows effect 13 at half the body's height unless the item
// menu is open.
TEST(StatusRules, StatusZerosEffectWaitsForTheItemMenuToClose) {
    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu);
        StatusScene s;
        data::PrmCharRecord& r = s.world.record("E05A");
        CombatWorld::setFloat(r, 172, 80.0f);  // body height
        s.enemy.status.prm = &r;
        std::vector<std::tuple<int, alchemy::Vec3, float>> effects;
        chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3& at, const alchemy::Vec3*, float scale) {
            effects.emplace_back(id, at, scale);
        };
        chrRuntimeHooks().itemMenuOpen = [menu] { return menu; };
        s.enemy.status.inflictStatus(1u << 0);
        const auto shown =
            std::find_if(effects.begin(), effects.end(), [](const auto& e) { return std::get<0>(e) == 13; });
        ASSERT_EQ(shown != effects.end(), !menu);
        if (!menu) {
            EXPECT_EQ(std::get<1>(*shown), (alchemy::Vec3{0.0f, 40.0f, 10.0f}));
            EXPECT_EQ(std::get<2>(*shown), 100.0f);
        }
    }
}

// Status 0 counts down as the others do; the player's poison bite shows message 735
// with 0; a poison's effect follows its owner at the body's height, and its end
// stops the effect.
TEST(StatusRules, StatusZeroEndsAndThePoisonEffectFollowsAndStops) {
    StatusScene s;
    StatusBlock& p = s.player.status;
    p.statusBits = (1u << 0) | (1u << 2);
    p.statusTimer[0] = 2;
    p.statusTimer[2] = 65;
    std::vector<std::pair<int, int>> messages;
    chrRuntimeHooks().showMessage = [&messages](int text, int n) { messages.emplace_back(text, n); };
    p.tick();
    EXPECT_EQ(p.hp, 97);
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{735, 0}}));
    p.tick();
    EXPECT_FALSE(p.hasStatus(0));

    data::PrmCharRecord& r = s.world.record("E05A");
    CombatWorld::setFloat(r, 172, 80.0f);  // body height
    StatusBlock& e = s.enemy.status;
    e.prm = &r;
    // Statuses 1..5 running, with effects shown for 2 and 4 only.
    e.statusBits = 0x3e;
    for (size_t i = 1; i <= 5; ++i) e.statusTimer[i] = 100;
    e.statusEffect[2] = 41;
    e.statusEffect[4] = 43;
    std::vector<std::pair<int, alchemy::Vec3>> moved;
    std::vector<int> ended;
    chrRuntimeHooks().moveEffect = [&moved](int instance, const alchemy::Vec3& at) {
        moved.emplace_back(instance, at);
    };
    chrRuntimeHooks().endEffect = [&ended](int instance) { ended.push_back(instance); };
    e.tick();
    EXPECT_EQ(moved,
              (std::vector<std::pair<int, alchemy::Vec3>>{{41, {0.0f, 80.0f, 10.0f}}, {43, {0.0f, 80.0f, 10.0f}}}));
    e.cure((1u << 2) | (1u << 4));
    EXPECT_EQ(ended, (std::vector<int>{41, 43}));
    EXPECT_EQ(e.statusEffect[2], -1);
    EXPECT_EQ(e.statusEffect[4], -1);
}

TEST(StatusRules, TimersPoisonAndEnds) {
    StatusScene s;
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
    StatusScene s;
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
    StatusScene s;
    StatusBlock& p = s.player.status;
    p.tick();
    EXPECT_EQ(p.vt, 50);
    for (int i = 0; i < 90; ++i) p.tick();
    EXPECT_EQ(p.vt, 49);  // the 91st tick is above 90
    p.vt = 0;
    playerStatusTimers().regeneration = 0;
    for (int i = 0; i < 60; ++i) p.tick();
    EXPECT_EQ(p.hp, 100);  // the counter at 60 is not above 60
    p.tick();
    EXPECT_EQ(p.hp, 99);
}

TEST(StatusRules, VtDrainHitNeverChangesHp) {
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    s.player.status.vt = 10;
    EXPECT_FALSE(e.applyDamage(&s.player, 7, 0x80, nullptr, nullptr));
    EXPECT_EQ(e.hp, 100);
    EXPECT_EQ(e.vt, 43);
    EXPECT_EQ(s.player.status.vt, 17);
}

TEST(StatusRules, HpDrainGivesTheAttackerWhatWasTaken) {
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    s.player.status.hp = 50;
    e.hp = 4;
    std::vector<std::pair<ItemInstance*, int>> grown;
    chrRuntimeHooks().drainGrowth = [&grown](ItemInstance* item, int hp) { grown.emplace_back(item, hp); };
    EXPECT_TRUE(e.applyDamage(&s.player, 9, 0x100, nullptr, nullptr));
    EXPECT_EQ(s.player.status.hp, 54);
    EXPECT_TRUE(grown.empty()) << "no drain item, no growth";
    static ItemInstance sd23;
    e.hp = 20;
    e.applyDamage(&s.player, 9, 0x100, &sd23, nullptr);
    EXPECT_EQ(grown, (std::vector<std::pair<ItemInstance*, int>>{{&sd23, 9}}));
}

// Status 16 blocks a hit: effect 102 at half the body's height turned toward the
// attacker about y, sound 135, nothing taken.
TEST(StatusRules, ABlockedHitShowsTheBlockTowardTheAttacker) {
    StatusScene s;
    data::PrmCharRecord& r = s.world.record("E05A");
    CombatWorld::setFloat(r, 172, 80.0f);  // body height
    StatusBlock& e = s.enemy.status;
    e.prm = &r;
    e.statusBits |= 1u << 16;
    s.player.frame.position = {10.0f, 3.0f, 20.0f};  // (10, 10) from the enemy on the ground: 45 degrees
    std::vector<std::tuple<int, alchemy::Vec3, alchemy::Vec3, float>> effects;
    chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3& at, const alchemy::Vec3* rotation,
                                               float scale) {
        effects.emplace_back(id, at, rotation != nullptr ? *rotation : alchemy::Vec3{-1.0f, -1.0f, -1.0f}, scale);
    };
    SoundLog sounds;
    soundSetManager(&sounds);
    EXPECT_FALSE(e.applyDamage(&s.player, 30, 0, nullptr, nullptr));
    soundSetManager(nullptr);
    EXPECT_EQ(e.hp, 100);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(std::get<0>(effects[0]), 102);
    EXPECT_EQ(std::get<1>(effects[0]), (alchemy::Vec3{0.0f, 40.0f, 10.0f}));
    EXPECT_EQ(std::get<2>(effects[0]).x, 0.0f);
    EXPECT_NEAR(std::get<2>(effects[0]).y, 45.0f, 1e-3);
    EXPECT_EQ(std::get<2>(effects[0]).z, 0.0f);
    EXPECT_EQ(std::get<3>(effects[0]), 100.0f);
    EXPECT_EQ(sounds.ids, std::vector<int32_t>{135});
}

// The player at a level, without experience, the next level at `next`.
StatusBlock& playerAtLevel(StatusScene& s, int32_t level, int32_t next) {
    StatusBlock& p = s.player.status;
    p.level = level;
    p.experience = 0;
    p.nextLevelExp = next;
    return p;
}

TEST(StatusRules, LevelNinetyNine) {
    StatusScene s;
    StatusBlock& p = playerAtLevel(s, 98, 10);
    EXPECT_TRUE(p.addExperience(5000000));
    EXPECT_EQ(p.level, 99);
    EXPECT_EQ(p.experience, levelExpTotal(100));
    EXPECT_FALSE(p.addExperience(10));
    EXPECT_EQ(p.experience, levelExpTotal(100));
    // Experience landing exactly on the level after next climbs two levels: 39 from level 1.
    {
        StatusScene t;
        StatusBlock& q = playerAtLevel(t, 1, 12);
        EXPECT_TRUE(q.addExperience(39));
        EXPECT_EQ(q.level, 3);
        EXPECT_EQ(q.nextLevelExp, 87);
    }
    // Reaching level 15 sets game flag 974; level 14 does not.
    for (const int32_t reached : {14, 15}) {
        StatusScene t;
        StatusBlock& q = playerAtLevel(t, reached - 1, 10);
        q.attackLevelBonus = 5;
        q.defenceLevelBonus = 7;
        EXPECT_FALSE(q.addExperience(9)) << "below the next level";
        EXPECT_EQ(q.level, reached - 1);
        EXPECT_TRUE(q.addExperience(1)) << "exactly the next level";
        EXPECT_EQ(q.level, reached);
        EXPECT_EQ(GameFlags::instance().test(974), reached == 15) << reached;
        // One level: max HP grows by an entry of the table (2..8), each level bonus by 1.
        EXPECT_GE(q.maxHp, 102);
        EXPECT_LE(q.maxHp, 108);
        EXPECT_EQ(q.attackLevelBonus, 6);
        EXPECT_EQ(q.defenceLevelBonus, 8);
    }
}

// The player's attack: its level bonus and base, and with the sword "SD19" (both of its
// modifiers present) chance / 100 times that at or below value2 percent of max HP,
// the second modifier's threshold first.
TEST(StatusRules, TheSwordSd19GrowsStrongerAtLowHp) {
    auto sd19 = [](uint8_t position, int16_t value2, int16_t chance, uint8_t slot = 0, const char* code = "SD19") {
        return EquipModifierRow{.stat = 1,
                                .value2 = value2,
                                .chance = chance,
                                .itemCode = CombatWorld::tagOf(code),
                                .slot = slot,
                                .position = position};
    };
    const std::vector<EquipModifierRow> both = {sd19(0, 50, 150), sd19(1, 20, 200)};
    const struct {
        const char* name;
        std::vector<EquipModifierRow> rows;
        int32_t hp;
        int32_t levelBonus;
        int32_t attack;
    } cases[] = {
        {"full HP", both, 100, 0, 100},
        {"half HP", both, 50, 0, 150},
        {"just above half", both, 51, 0, 100},
        {"a fifth", both, 20, 0, 200},
        {"just above a fifth", both, 21, 0, 150},
        {"the level bonus adds", both, 100, 5, 105},
        {"the level bonus is scaled too", both, 50, 4, 156},
        {"only the first modifier", {sd19(0, 50, 150)}, 10, 0, 100},
        {"another sword", {sd19(0, 50, 150, 0, "SD18"), sd19(1, 20, 200, 0, "SD18")}, 10, 0, 100},
        {"the second sword's slot", {sd19(0, 50, 150, 1), sd19(1, 20, 200, 1)}, 10, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScene s;
        StatusBlock& p = s.player.status;
        chrRuntimeHooks().maxHp = [](const StatusBlock&) { return 100; };
        const std::vector<EquipModifierRow> rows = c.rows;
        chrRuntimeHooks().equipModifiers = [rows](std::vector<EquipModifierRow>& out) { out = rows; };
        p.hp = c.hp;
        p.attack = 100;
        p.attackLevelBonus = c.levelBonus;
        EXPECT_EQ(p.attackPower(0), c.attack);
    }
}

// Status 6 lowers attack and defence by 1 each, never below 0.
TEST(StatusRules, WeakenStopsAtZero) {
    StatusScene s;
    StatusBlock& e = s.enemy.status;
    e.attack = 0;
    e.defence = 1;
    e.restartStatusTimer(kStatusIdWeaken);
    EXPECT_EQ(e.attack, 0);
    EXPECT_EQ(e.defence, 0);
}

// A kill gives the player the victim's experience, scaled by the equipment's stat-27
// rows of mode 10 ("WG05" adds its amount instead), doubled by status 15, at least 1;
// stat 26 sets the drop scale.
TEST(StatusRules, KillExperienceAndTheEquipmentsKillRows) {
    enum By { kByPlayer, kByEnemy, kByThrownItem, kByPlacedTrap, kByWorldObject };
    auto kill = [](uint8_t stat, int16_t chance, const char* code = "WG01") {
        return EquipModifierRow{.stat = stat, .mode = 10, .chance = chance, .itemCode = CombatWorld::tagOf(code)};
    };
    const struct {
        const char* name;
        std::vector<EquipModifierRow> rows;
        By by;
        int32_t recordExperience;
        bool doubled;
        int32_t experience;
        float dropScale;
    } cases[] = {
        {"plain", {}, kByPlayer, 20, false, 20, 1.0f},
        {"stat 27 scales", {kill(27, 150)}, kByPlayer, 20, false, 30, 1.0f},
        {"WG05 adds", {kill(27, 7, "WG05")}, kByPlayer, 20, false, 27, 1.0f},
        {"stat 26 sets the drop scale", {kill(26, 50)}, kByPlayer, 20, false, 20, 0.5f},
        {"a row of another mode", {{.stat = 27, .mode = 3, .chance = 150}}, kByPlayer, 20, false, 20, 1.0f},
        {"status 15 doubles", {}, kByPlayer, 20, true, 40, 1.0f},
        {"no experience gives 1", {}, kByPlayer, 0, false, 1, 1.0f},
        {"killed by an enemy", {kill(26, 50)}, kByEnemy, 20, false, 0, 1.0f},
        {"killed by the player's thrown item", {}, kByThrownItem, 20, false, 20, 1.0f},
        {"killed by the player's placed trap", {}, kByPlacedTrap, 20, false, 20, 1.0f},
        {"killed by a world object the player set off", {}, kByWorldObject, 20, false, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScene s;
        prmCharFieldOffsets().experience = 36;
        data::PrmCharRecord& r = s.world.record("E05A");
        r.params1[6] = c.recordExperience;
        s.enemy.status.prm = &r;
        StatusBlock& p = s.player.status;
        p.level = 1;
        p.experience = 0;
        p.nextLevelExp = 1000;
        if (c.doubled) p.statusBits |= 1u << kStatusIdExperienceUp;
        const std::vector<EquipModifierRow> rows = c.rows;
        chrRuntimeHooks().equipModifiers = [rows](std::vector<EquipModifierRow>& out) { out = rows; };
        Chr* attacker = &s.player;
        if (c.by == kByEnemy) attacker = &s.world.add({.tag = "E02A"});
        if (c.by == kByThrownItem) attacker = &s.world.add({.tag = "C00A", .kind = Chr::Item});
        if (c.by == kByPlacedTrap) attacker = &s.world.add({.tag = "FBLW", .kind = Chr::PlacedObject});
        if (c.by == kByWorldObject) attacker = &s.world.add({.tag = "O00A", .kind = Chr::WorldObject});
        Chr* other = c.by == kByPlayer || c.by == kByEnemy ? nullptr : &s.player;
        EXPECT_TRUE(s.enemy.status.applyDamage(attacker, 500, 0, nullptr, other));
        EXPECT_EQ(p.experience, c.experience);
        EXPECT_FLOAT_EQ(s.enemy.status.dropScale, c.dropScale);
    }
    // Stat 24 wears the row's item by the row's amount.
    StatusScene s;
    static ItemInstance wing;
    chrRuntimeHooks().equipModifiers = [](std::vector<EquipModifierRow>& out) {
        out = {{.stat = 24, .mode = 10, .chance = 3, .item = &wing}, {.stat = 27, .mode = 10, .chance = 100}};
    };
    std::vector<std::pair<const ItemInstance*, int>> worn;
    chrRuntimeHooks().adjustAttack = [&worn](ItemInstance* item, int amount) { worn.emplace_back(item, amount); };
    EXPECT_TRUE(s.enemy.status.applyDamage(&s.player, 500, 0, nullptr, nullptr));
    EXPECT_EQ(worn, (std::vector<std::pair<const ItemInstance*, int>>{{&wing, 3}}));
}

TEST(StatusRules, OtherCharactersUseTheirBaseValues) {
    StatusScene s;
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
    StatusScene s;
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

// The player's HP and VT bands: one flag of each band, by the first limit the value is below.
TEST(StatusRules, HpAndVtBandFlagsAtEachLimit) {
    // clang-format off
    const struct { int32_t hp; uint32_t flag; } hpRows[] = {
        {0, 1025}, {10, 1025}, {11, 763}, {20, 763}, {21, 764}, {30, 764}, {31, 0},
    };
    const struct { int32_t vt; uint32_t flag; } vtRows[] = {
        {0, 760}, {1, 1026}, {10, 1026}, {11, 762}, {15, 762}, {16, 761}, {30, 761}, {31, 0},
    };
    // clang-format on
    for (const auto& row : hpRows) {
        SCOPED_TRACE("hp " + std::to_string(row.hp));
        StatusScene s;
        s.player.status.hp = row.hp;
        s.player.status.addHp(0);
        for (uint32_t flag : {1025u, 763u, 764u}) EXPECT_EQ(GameFlags::instance().test(flag), flag == row.flag) << flag;
    }
    for (const auto& row : vtRows) {
        SCOPED_TRACE("vt " + std::to_string(row.vt));
        StatusScene s;
        s.player.status.vt = row.vt;
        s.player.status.addVt(0);
        for (uint32_t flag : {760u, 1026u, 762u, 761u})
            EXPECT_EQ(GameFlags::instance().test(flag), flag == row.flag) << flag;
    }
}

// Each status's duration when inflicted (resistance 0 always takes effect);
// a duration of 0 is reported but never kept.
// The start sound plays only on a floor whose flags have bit 0; statuses 7 and 8 sound
// their instant part (147, 102) on any floor.
TEST(StatusRules, DurationOfEachStatus) {
    const int32_t durations[StatusBlock::kStatusCount] = {300, 450, 900, 1500, 2550, 600,  -1,  0,   0,   0,
                                                          0,   0,   0,   900,  2400, 1800, 450, 450, 1800};
    const int32_t startSounds[StatusBlock::kStatusCount] = {127, 128, 129, 130, 131, 132, 137, 0,   0, 0,
                                                            0,   0,   0,   0,   133, 134, 135, 136, 0};
    for (const uint32_t floorFlags : {1u, 2u}) {
        DungeonHarness harness;
        harness.dungeon.flags = floorFlags;
        for (int32_t i = 0; i < StatusBlock::kStatusCount; ++i) {
            SCOPED_TRACE("status " + std::to_string(i) + " floor flags " + std::to_string(floorFlags));
            StatusScene s;
            setCurrentDungeon(&harness.dungeon);
            SoundLog sounds;
            soundSetManager(&sounds);
            chrRuntimeHooks().mayInflictStatus12 = [](const StatusBlock&) { return true; };
            StatusBlock& e = s.enemy.status;
            EXPECT_EQ(e.inflictStatus(1u << i), 1u << i);
            soundSetManager(nullptr);
            EXPECT_EQ(e.statusTimer[static_cast<size_t>(i)], durations[i]);
            EXPECT_EQ(e.hasStatus(i), durations[i] != 0);
            std::vector<int32_t> expected;
            if (startSounds[i] != 0 && (floorFlags & 1u) != 0) expected.push_back(startSounds[i]);
            if (i == 7) expected.push_back(147);
            if (i == 8) expected.push_back(102);
            EXPECT_EQ(sounds.ids, expected);
        }
        setCurrentDungeon(nullptr);
    }
}

// The level-up's maximum-HP table, by the draw's index (high 32 bits of x' x 21).
TEST(StatusRules, LevelUpHpTableByIndex) {
    const int32_t table[21] = {2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 8};
    for (uint32_t i = 0; i < 21; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        StatusScene s;
        // The smallest draw whose index is i, and the largest.
        const uint32_t low = static_cast<uint32_t>(((uint64_t{i} << 32) + 20) / 21);
        const uint32_t high = static_cast<uint32_t>((((uint64_t{i} + 1) << 32) + 20) / 21 - 1);
        for (uint32_t draw : {low, high}) {
            s.world.seed(stateBefore(draw));
            EXPECT_EQ(levelUpHpGain(), table[i]) << std::hex << draw;
        }
    }
}

// The player's upkeep: HP +1 once the regeneration counter passes
// trunc((1 - guard / 255 x 0.5) x b), b = 60, 45 with ST00, doubled with BX24 in
// the bag; VT -1 once the VT counter passes trunc(90 x (1 + guard / 255) x the
// difficulty's factor: 1.25 with flag 1265, 0.75 with 1268 unless 1266 or 1267).
TEST(StatusRules, RegenerationAndVtDrainPeriods) {
    struct Case {
        const char* name;
        std::function<void(StatusScene&)> setup;
        int hpTick;  // the tick whose upkeep gives the first HP
        int vtTick;  // the tick whose upkeep takes the first VT
    };
    auto flags = [](std::vector<uint32_t> set) {
        return [set](StatusScene&) {
            for (uint32_t f : set) GameFlags::instance().set(f);
        };
    };
    auto bx24 = [](StatusScene&) {
        chrRuntimeHooks().bagHasCode = [](uint32_t code) { return code == fourCc("BX24"); };
    };
    // clang-format off
    const Case cases[] = {
        {"plain: 60 and 90",                   nullptr,                                               61,  91},
        {"ST00: 45",                           [](StatusScene& s) { s.player.status.wornItem = fourCc("ST00"); }, 46, 91},
        {"BX24 in the bag: 120",               bx24,                                                  121, 91},
        {"ST00 and BX24: 90",                  [bx24](StatusScene& s) {
             bx24(s);
             s.player.status.wornItem = fourCc("ST00");
         },                                                                                           91,  91},
        {"guard 255: 30 and 180",              [](StatusScene& s) { s.player.status.flagBonus[kGuardBonus] = 255; }, 31, 181},
        {"flag 1265: 112.5",                   flags({1265}),                                         61,  113},
        {"flag 1268: 67.5",                    flags({1268}),                                         61,  68},
        {"flag 1267 before 1268",              flags({1267, 1268}),                                   61,  91},
        {"flag 1266 before 1268",              flags({1266, 1268}),                                   61,  91},
        {"flag 1265 before 1268",              flags({1265, 1268}),                                   61,  113},
        {"ST01 at strength 50: 180",           [](StatusScene& s) {
             s.player.status.wornItem = fourCc("ST01");
             chrRuntimeHooks().ringSt01Strength = [] { return 50; };
         },                                                                                           61,  181},
        {"the ST01 slot without the ring: 90", [](StatusScene&) {
             chrRuntimeHooks().ringSt01Strength = [] { return 50; };
         },                                                                                           61,  91},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScene s;
        StatusBlock& p = s.player.status;
        p.hp = 50;
        if (c.setup) c.setup(s);
        int hpTick = 0;
        int vtTick = 0;
        for (int tick = 1; tick <= 200 && (hpTick == 0 || vtTick == 0); ++tick) {
            const int32_t hp = p.hp;
            const int32_t vt = p.vt;
            p.tick();
            if (hpTick == 0 && p.hp != hp) hpTick = tick;
            if (vtTick == 0 && p.vt != vt) vtTick = tick;
        }
        EXPECT_EQ(hpTick, c.hpTick);
        EXPECT_EQ(vtTick, c.vtTick);
    }
}

// "ST21" worn counts the status timers down two at a time.
TEST(StatusRules, St21HalvesEveryStatus) {
    for (bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "ST21" : "no ring");
        StatusScene s;
        StatusBlock& e = s.enemy.status;
        if (ring) e.wornItem = fourCc("ST21");
        e.inflictStatus(1u << 1);  // 450 ticks
        for (int i = 0; i < 224; ++i) e.tick();
        EXPECT_TRUE(e.hasStatus(1));
        e.tick();  // 225 ticks: 0 with the ring
        EXPECT_EQ(e.hasStatus(1), !ring);
        EXPECT_EQ(e.statusTimer[1], ring ? 0 : 225);
    }
}

// Difficulty flags: 1265 before 1266 before 1267 before 1268; the first factor is
// for a hit the player takes, the second for one the player deals; hits between
// other characters keep 1.
TEST(StatusRules, DifficultyScaleOfEachFlag) {
    // clang-format off
    const struct { const char* name; std::vector<uint32_t> flags; float taken, dealt; } cases[] = {
        {"none",          {},                  1.0f,  1.0f},
        {"1265",          {1265},              0.5f,  1.5f},
        {"1266",          {1266},              1.0f,  1.0f},
        {"1267",          {1267},              1.25f, 0.75f},
        {"1268",          {1268},              1.5f,  0.5f},
        {"1265 and 1268", {1265, 1268},        0.5f,  1.5f},
        {"1266 and 1268", {1266, 1268},        1.0f,  1.0f},
        {"1267 and 1268", {1267, 1268},        1.25f, 0.75f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScene s;
        Chr& other = s.world.add({.tag = "E02B", .position = {0.0f, 0.0f, 30.0f}});
        for (uint32_t f : c.flags) GameFlags::instance().set(f);
        EXPECT_EQ(s.player.status.difficultyDamageScale(&s.enemy), c.taken);
        EXPECT_EQ(s.enemy.status.difficultyDamageScale(&s.player), c.dealt);
        EXPECT_EQ(s.enemy.status.difficultyDamageScale(&other), 1.0f);
        EXPECT_EQ(s.enemy.status.difficultyDamageScale(nullptr), 1.0f);
    }
}

// The element bonus (7 - r) / 10 of the smallest resistance r among the attack's
// elements, 3 higher under status 14; nothing from 7 up.
TEST(StatusRules, ElementBonusAtEachResistance) {
    // clang-format off
    const struct { const char* name; std::array<int32_t, 3> resist; uint32_t bits; bool guard; float bonus; } cases[] = {
        {"no element",                      {0, 0, 0},   0x0, false, 0.0f},
        {"element 0 at 0",                  {0, 9, 9},   0x1, false, 0.7f},
        {"element 1 at 6",                  {9, 6, 9},   0x2, false, 0.1f},
        {"element 2 at 7",                  {0, 0, 7},   0x4, false, 0.0f},
        {"element 2 at 1",                  {9, 9, 1},   0x4, false, 0.6f},
        {"a negative resistance: -3",       {-3, 9, 9},  0x1, false, 1.0f},
        {"all three: the smallest, 2",      {5, 2, 4},   0x7, false, 0.5f},
        {"elements 0 and 2: 4, not 2",      {5, 2, 4},   0x5, false, 0.3f},
        {"status 14: 3 becomes 6",          {3, 9, 9},   0x1, true,  0.1f},
        {"status 14: 4 becomes 7",          {4, 9, 9},   0x1, true,  0.0f},
        {"bits above the elements",         {0, 0, 0},   0x10000, false, 0.0f},
        {"bit 3 is no element",             {5, 9, 9},   0x9, false, 0.2f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusScene s;
        StatusBlock& e = s.enemy.status;
        for (size_t k = 0; k < 3; ++k) e.resist[k] = c.resist[k];
        if (c.guard) e.statusBits |= 1u << kStatusIdElementGuard;
        EXPECT_FLOAT_EQ(e.elementDamageBonus(c.bits), c.bonus);
    }
    // The player's coat traits take their elements away first.
    StatusScene s;
    chrRuntimeHooks().coatTraits = [] { return 0x1u; };
    EXPECT_EQ(s.player.status.elementDamageBonus(0x1), 0.0f);
    EXPECT_FLOAT_EQ(s.player.status.elementDamageBonus(0x3), 0.7f);
}

TEST(ChrRuntimeHooks, ThirtyFiveSlots) {
    EXPECT_EQ(sizeof(ChrRuntimeHooks), ChrRuntimeHooks::kSlotCount * sizeof(std::function<void()>));
}

}  // namespace
