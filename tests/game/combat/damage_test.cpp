// Hit application: the damage of a hit from attack, defence, facing, critical,
// elements and difficulty, and what follows it (reaction, knock-back, statuses,
// counters, flags, experience), for a table of attackers and victims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "alchemy/ps2_float.h"
#include "audio/sound_manager.h"
#include "combat_test_world.h"
#include "fixtures/collision_meshes.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/player_control_record.h"
#include "game/combat/damage.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/combat/status_rules.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon_harness.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

// A player at the origin, an enemy "E05A" 10 ahead of it facing away, a
// second enemy behind the player, and a few special attackers.
struct Scene {
    CombatWorld world;
    Chr& player = world.add({.tag = "C00A", .kind = Chr::Player, .hp = 35, .defence = 4});
    Chr& enemy = world.add({.tag = "E05A", .position = {0.0f, 0.0f, 10.0f}});
    Chr& enemy2 = world.add({.tag = "E02B", .attack = 50, .position = {0.0f, 0.0f, -10.0f}});
    Chr& shot = world.add({.tag = "J030", .kind = Chr::WorldObject, .position = {0.0f, 0.0f, 5.0f}});
    Chr& c10a = world.add({.tag = "C10A", .kind = Chr::Npc, .position = {0.0f, 0.0f, 5.0f}});
};

enum Who { kNone = -1, kPlayer, kEnemy, kEnemy2, kShot, kC10A };

Chr* who(Scene& s, Who w) {
    switch (w) {
        case kPlayer: return &s.player;
        case kEnemy: return &s.enemy;
        case kEnemy2: return &s.enemy2;
        case kShot: return &s.shot;
        case kC10A: return &s.c10a;
        default: return nullptr;
    }
}

struct HitCase {
    const char* name;
    std::function<void(Scene&)> setup;
    Who attacker;
    Who victim;
    float power;
    uint32_t damageBits;
    uint32_t effectBits;
    // Expected.
    int32_t result;
    int32_t hp;
    int32_t requested;  // the reaction requested of the victim
    alchemy::Vec3 knock;
    uint32_t damageBitsAfter;
    std::function<void(Scene&)> check;
};

struct HitOutcome {
    int32_t result;
    int32_t hp;
    int32_t requested;
    alchemy::Vec3 knock;
    uint32_t damageBits;
    uint32_t randomState;
};

HitOutcome runCase(const HitCase& c, uint32_t seed, Scene& s) {
    if (c.setup) c.setup(s);
    s.world.seed(seed);
    Chr& victim = *who(s, c.victim);
    uint32_t damageBits = c.damageBits;
    uint32_t statusBits = 0;
    uint32_t effectBits = c.effectBits;
    const int32_t result = combatApplyHit(c.power, victim, who(s, c.attacker), damageBits, statusBits, effectBits,
                                          c.attacker == kNone ? 0 : who(s, c.attacker)->tag, 0, nullptr);
    return {result,     victim.status.hp, victim.reaction.requested, victim.body.knockVelocity,
            damageBits, gameRandomState()};
}

void noSetup(Scene&) {}

// Counters such as the damage taken count only on a dungeon floor of the story.
void inStoryDungeon(Scene&) {
    GameFlags::instance().set(5);
    GameFlagHooks::instance().currentFloor = [] { return 100; };
}

// clang-format off
const std::vector<HitCase> kHitCases = {
    {"player hits enemy: 10 x 2 - 5, knocked away x 30", noSetup,
     kPlayer, kEnemy, 2.0f, 0, kKnockAway, 1, 85, ChrReaction::KnockBack, {0.0f, 0.0f, 30.0f}, 0, nullptr},
    {"critical x 1.5 and element resistance 2 adds half", [](Scene& s) {
         s.player.status.critical = 300;
         s.enemy.status.resist[0] = 2;
         chrRuntimeHooks().weaponType = [] { return 0; };
     },
     kPlayer, kEnemy, 2.0f, 0x1, 0, 1, 67, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0x1,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[13], 1u); }},
    {"enemy hits player on hard: (10 - 4) x 1.5, low-HP flag", [](Scene&) { GameFlags::instance().set(1268); },
     kEnemy, kPlayer, 1.0f, 0, kKnockFlinchBack, 1, 26, ChrReaction::Flinch, {-1.0f, 0.0f, 0.0f}, 0,
     [](Scene&) {
         EXPECT_TRUE(GameFlags::instance().test(764));
         EXPECT_FALSE(GameFlags::instance().test(763));
     }},
    {"enemy on enemy deals a tenth", noSetup,
     kEnemy2, kEnemy, 1.0f, 0, 0, 1, 96, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0x80000, nullptr},
    {"a tenth of the weakest hit still deals 1: (10 - 5) x 0.1 is below 1",
     [](Scene& s) { s.enemy2.status.attack = 10; },
     kEnemy2, kEnemy, 1.0f, 0, 0, 1, 99, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0x80000, nullptr},
    {"a tenth of 200 is 20", [](Scene& s) { s.enemy2.status.attack = 205; },
     kEnemy2, kEnemy, 1.0f, 0, 0, 1, 80, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0x80000, nullptr},
    {"enemy on enemy with 0x4000 is refused", noSetup,
     kEnemy2, kEnemy, 1.0f, 0, 0x4000, 0, 100, 0, {}, 0, nullptr},
    {"status 16 blocks every hit", [](Scene& s) { s.enemy.status.statusBits |= 1u << 16; },
     kPlayer, kEnemy, 2.0f, 0, kKnockAway, 1, 100, 0, {}, 0, nullptr},
    {"an invincible action takes the hit and nothing happens", [](Scene& s) { s.enemy.runner.flags |= 0x1000000; },
     kPlayer, kEnemy, 2.0f, 0, kKnockAway, 1, 100, 0, {}, 0, nullptr},
    {"in a dungeon of the story the player's damage taken is counted", inStoryDungeon,
     kEnemy, kPlayer, 1.0f, 0, 0, 1, 29, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[14], 6u); }},
    {"an enemy's damage taken is not counted", inStoryDungeon,
     kEnemy2, kEnemy, 1.0f, 0, 0, 1, 96, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0x80000,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[14], 0u); }},
    {"a hit without an attacker deals its power raw: 20 - 5", noSetup,
     kNone, kEnemy, 20.0f, 0, 0, 1, 85, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
    {"a victim at 1 HP is still struck", [](Scene& s) { s.enemy.status.hp = 1; },
     kPlayer, kEnemy, 2.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0, nullptr},
    {"a victim at 0 HP refuses the hit", [](Scene& s) { s.enemy.status.hp = 0; },
     kPlayer, kEnemy, 2.0f, 0, 0, 0, 0, 0, {}, 0, nullptr},
    {"power 0 deals nothing and still counts", noSetup,
     kPlayer, kEnemy, 0.0f, 0, 0, 1, 100, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
    {"power 0 is no critical hit", [](Scene& s) {
         s.player.status.critical = 300;
         chrRuntimeHooks().weaponType = [] { return 0; };
     },
     kPlayer, kEnemy, 0.0f, 0, 0, 1, 100, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[13], 0u); }},
    {"a hit from behind with back modifier 64 deals x 1.5", [](Scene& s) {
         prmCharFieldOffsets().backModifier = 36;
         data::PrmCharRecord& r = s.world.record("E05A");
         r.params1[6] = 64;
         s.enemy.status.prm = &r;
     },
     kPlayer, kEnemy, 2.0f, 0, 0, 1, 75, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
    {"heal HP instead of damage", [](Scene& s) { s.enemy.status.hp = 50; },
     kPlayer, kEnemy, 2.0f, 0, 0x400, 1, 65, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
    {"a kill: dying, counters, the defeat flag and a level-up", [](Scene& s) {
         s.enemy.status.hp = 10;
         prmCharFieldOffsets().experience = 36;
         data::PrmCharRecord& r = s.world.record("E05A");
         r.params1[6] = 20;
         s.enemy.status.prm = &r;
         s.player.status.level = 1;
         s.player.status.nextLevelExp = 12;
     },
     kPlayer, kEnemy, 2.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0,
     [](Scene& s) {
         EXPECT_EQ(GameCounters::instance().words[4], 1u);
         EXPECT_EQ(GameCounters::instance().words[22], 1u);
         EXPECT_TRUE(GameFlags::instance().test(3198));
         EXPECT_EQ(s.player.status.experience, 20);
         EXPECT_EQ(s.player.status.level, 2);
         EXPECT_EQ(s.player.status.nextLevelExp, levelExpTotal(3));
         EXPECT_TRUE(GameFlags::instance().test(828));
     }},
    {"in a dungeon of the story a kill in a sword stance is a sword kill", [](Scene& s) {
         inStoryDungeon(s);
         s.enemy.status.hp = 10;
         chrRuntimeHooks().weaponType = [] { return 2; };
     },
     kPlayer, kEnemy, 2.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0,
     [](Scene&) {
         EXPECT_EQ(GameCounters::instance().words[8], 1u);
         EXPECT_EQ(GameCounters::instance().words[22], 1u);
     }},
    {"a kill in stance 3 is no sword kill", [](Scene& s) {
         inStoryDungeon(s);
         s.enemy.status.hp = 10;
         chrRuntimeHooks().weaponType = [] { return 3; };
     },
     kPlayer, kEnemy, 2.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[8], 0u); }},
    {"a J030 shot kills outright", noSetup,
     kShot, kEnemy, 1.0f, 0, 0, 1, 0, ChrReaction::DyingFade, {}, 0,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[4], 1u); }},
    {"C10A kills the player outright", noSetup,
     kC10A, kPlayer, 1.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0, nullptr},
    {"C10A does nothing special while game flag 5 is set", [](Scene&) { GameFlags::instance().set(5); },
     kC10A, kPlayer, 1.0f, 0, 0, 1, 29, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
};
// clang-format on

// A "J030" shot bursts effect 6 at half the victim's body height, turned by a random
// fraction of a circle about z, and marks the ground under it with effect 220.
TEST(CombatApplyHit, AShotBurstsAtHalfTheBodysHeight) {
    Scene s;
    data::PrmCharRecord& r = s.world.record("E05A");
    CombatWorld::setFloat(r, 172, 80.0f);  // body height
    s.enemy.status.prm = &r;
    s.enemy.frame.position = {30.0f, 7.0f, -20.0f};
    s.enemy.body.floorCount = 1;  // standing: the ground mark needs no ray
    struct Spawned {
        int id;
        alchemy::Vec3 at;
        alchemy::Vec3 rotation;
        float scale;
        uint32_t state;  // the generator after the draws so far
    };
    std::vector<Spawned> effects;
    chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3& at, const alchemy::Vec3* rotation,
                                               float scale) {
        effects.push_back(
            {id, at, rotation != nullptr ? *rotation : alchemy::Vec3{-1.0f, -1.0f, -1.0f}, scale, gameRandomState()});
    };
    for (const uint32_t seed : {5u, 0x9e3779b9u}) {
        effects.clear();
        s.enemy.status.hp = 100;
        s.enemy.reaction = ChrReaction{};
        s.world.seed(seed);
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        EXPECT_EQ(combatApplyHit(1.0f, s.enemy, &s.shot, d, st, e, s.shot.tag, 0, nullptr), 1);
        const auto burst = std::find_if(effects.begin(), effects.end(), [](const Spawned& x) { return x.id == 6; });
        ASSERT_NE(burst, effects.end());
        EXPECT_EQ(burst->at, (alchemy::Vec3{30.0f, 47.0f, -20.0f}));
        EXPECT_EQ(burst->scale, 100.0f);
        // The fraction of the draw just made: ((x' x 32769) >> 32) / 32768.
        const float fraction = static_cast<float>((uint64_t{burst->state} * 32769u) >> 32) / 32768.0f;
        EXPECT_EQ(burst->rotation.x, 0.0f);
        EXPECT_EQ(burst->rotation.y, 0.0f);
        EXPECT_FLOAT_EQ(burst->rotation.z, fraction * 360.0f) << seed;
        ASSERT_EQ(effects.back().id, 220) << "the ground mark follows the burst";
        EXPECT_EQ(effects.back().at.x, 30.0f);
        EXPECT_EQ(effects.back().at.z, -20.0f);
    }
    EXPECT_EQ(GameCounters::instance().words[4], 2u);   // kills
    EXPECT_EQ(GameCounters::instance().words[22], 2u);  // the player's kills
}

// A world object answers a hit through its own reaction (here a body group 4 by its
// state byte): only a counted hit shows the hit's effects, which for an object are its
// sounds alone, and no damage is dealt.
TEST(CombatApplyHit, AWorldObjectAnswersThroughItsOwnReaction) {
    for (const uint8_t state : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(state));
        Scene s;
        Chr& object = s.world.add({.tag = "OB01", .kind = Chr::WorldObject, .position = {0.0f, 0.0f, 20.0f}});
        object.bodyGroup = 4;
        object.groupState = state;
        std::vector<int32_t> effects;
        chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3&, const alchemy::Vec3*, float) {
            effects.push_back(id);
        };
        SoundLog sounds;
        soundSetManager(&sounds);
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0x80000;
        EXPECT_EQ(combatApplyHit(2.0f, object, &s.player, d, st, e, s.player.tag, 0, nullptr), state);
        soundSetManager(nullptr);
        EXPECT_EQ(sounds.ids, state != 0 ? std::vector<int32_t>{196} : std::vector<int32_t>{});
        EXPECT_TRUE(effects.empty());
        EXPECT_EQ(object.status.hp, 100);
    }
}

TEST(CombatApplyHit, TableOfHits) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const HitOutcome got = runCase(c, 12345u, s);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.hp, c.hp);
        EXPECT_EQ(got.requested, c.requested);
        if (c.requested != 0 && c.requested < ChrReaction::Dying) {
            EXPECT_FLOAT_EQ(got.knock.x, c.knock.x);
            EXPECT_FLOAT_EQ(got.knock.y, c.knock.y);
            EXPECT_FLOAT_EQ(got.knock.z, c.knock.z);
        }
        EXPECT_EQ(got.damageBits, c.damageBitsAfter);
        if (c.check) c.check(s);
    }
}

TEST(CombatApplyHit, SameSeedSameResults) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        HitOutcome first;
        HitOutcome second;
        {
            Scene s;
            first = runCase(c, 777u, s);
        }
        {
            Scene s;
            second = runCase(c, 777u, s);
        }
        EXPECT_EQ(first.result, second.result);
        EXPECT_EQ(first.hp, second.hp);
        EXPECT_EQ(first.randomState, second.randomState);
    }
}

TEST(CombatApplyHit, MinimumOneAndCapsAt999) {
    Scene s;
    s.player.status.attack = 5000;
    s.enemy.status.hp = 5000;
    s.enemy.status.maxHp = 5000;
    s.enemy.status.defence = 5000;
    uint32_t d = 0;
    uint32_t st = 0;
    uint32_t e = 0;
    combatApplyHit(1.0f, s.enemy, &s.player, d, st, e, s.player.tag, 0, nullptr);
    // 999 - 999 leaves the minimum of 1.
    EXPECT_EQ(s.enemy.status.hp, 4999);
    s.enemy.status.defence = 0;
    combatApplyHit(1.0f, s.enemy, &s.player, d, st, e, s.player.tag, 0, nullptr);
    EXPECT_EQ(s.enemy.status.hp, 4999 - 999);
}

// A byte roll (the draw's top byte) of `roll` as the next draw.
uint32_t stateForByteRoll(uint32_t roll) { return stateBefore(roll << 24 | 0x00800000u); }

struct ComputeCase {
    const char* name;
    std::function<void(Scene&)> setup;
    Who attacker;
    Who victim;
    int32_t damage;
};

// Attack 101 x power 1 against a defence of 0, so that no factor's product lies
// on a whole number and the float mode cannot move a row.
int32_t computeDamage(const ComputeCase& c) {
    Scene s;
    s.player.status.attack = s.player.status.attackBase = 101;
    s.enemy2.status.attack = s.enemy2.status.attackBase = 101;
    s.enemy.status.defence = s.enemy.status.defenceBase = 0;
    s.player.status.defence = s.player.status.defenceBase = 0;
    if (c.setup) c.setup(s);
    alchemy::Ps2FloatScope floatMode;
    uint32_t outFlags = 0;
    float outPower = 0.0f;
    return combatComputeDamage(1.0f, who(s, c.victim)->status, who(s, c.attacker), 0, who(s, c.attacker)->tag, outFlags,
                               0, outPower);
}

std::function<void(Scene&)> charged(uint32_t charge) {
    return [charge](Scene&) {
        static PlayerControl control;
        control = {};
        control.charge = charge;
        setPlayerControl(&control);
    };
}

// The released charge multiplies the player's attack: nothing up to 30 ticks held,
// then 1.1, 1.2, 1.3, 1.4 up to 60, 90, 120, 150 ticks and 1.5 beyond.
TEST(CombatComputeDamage, ReleasedChargeMultipliesThePlayersAttackInStepsOfThirty) {
    constexpr uint32_t kReleased = PlayerControl::kChargeReleased;
    // clang-format off
    const ComputeCase cases[] = {
        {"no player control",                      nullptr,                    kPlayer, kEnemy, 101},
        {"held 200 but not released",              charged(200),               kPlayer, kEnemy, 101},
        {"still charging: bit 28 and 200",         charged(PlayerControl::kChargeStarting | 200), kPlayer, kEnemy, 101},
        {"released at 0",                          charged(kReleased | 0),     kPlayer, kEnemy, 101},
        {"released at 29",                         charged(kReleased | 29),    kPlayer, kEnemy, 101},
        {"released at 30",                         charged(kReleased | 30),    kPlayer, kEnemy, 101},
        {"released at 31: x 1.1 = 111.1",          charged(kReleased | 31),    kPlayer, kEnemy, 111},
        {"released at 59",                         charged(kReleased | 59),    kPlayer, kEnemy, 111},
        {"released at 60",                         charged(kReleased | 60),    kPlayer, kEnemy, 111},
        {"released at 61: x 1.2 = 121.2",          charged(kReleased | 61),    kPlayer, kEnemy, 121},
        {"released at 90",                         charged(kReleased | 90),    kPlayer, kEnemy, 121},
        {"released at 91: x 1.3 = 131.3",          charged(kReleased | 91),    kPlayer, kEnemy, 131},
        {"released at 120",                        charged(kReleased | 120),   kPlayer, kEnemy, 131},
        {"released at 121: x 1.4 = 141.4",         charged(kReleased | 121),   kPlayer, kEnemy, 141},
        {"released at 150",                        charged(kReleased | 150),   kPlayer, kEnemy, 141},
        {"released at 151: x 1.5 = 151.5",         charged(kReleased | 151),   kPlayer, kEnemy, 151},
        {"released at 200, the most held",         charged(kReleased | 200),   kPlayer, kEnemy, 151},
        {"an enemy's attack ignores the charge",   charged(kReleased | 200),   kEnemy2, kEnemy, 101},
    };
    // clang-format on
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeDamage(c), c.damage);
    }
}

// The flag bonuses, each a sum out of 255: the attacker's attack bonus multiplies
// its attack by 1 + bonus / 255 x 0.5, the victim's guard bonus the damage by
// 1 - bonus / 255 x 0.25.
TEST(CombatComputeDamage, AttackAndGuardBonusesScaleTheHit) {
    auto bonus = [](Who w, FlagBonus which, int32_t value) {
        return [w, which, value](Scene& s) { who(s, w)->status.flagBonus[static_cast<size_t>(which)] = value; };
    };
    // clang-format off
    const ComputeCase cases[] = {
        {"no bonus",                                    nullptr,                              kPlayer, kEnemy, 101},
        {"player's attack 255: x 1.5 = 151.5",          bonus(kPlayer, kAttackBonus, 255),    kPlayer, kEnemy, 151},
        {"player's attack 51: x 1.1 = 111.1",           bonus(kPlayer, kAttackBonus, 51),     kPlayer, kEnemy, 111},
        {"enemy's attack 255: x 1.5 = 151.5",           bonus(kEnemy2, kAttackBonus, 255),    kEnemy2, kEnemy, 151},
        {"the victim's attack bonus does nothing",      bonus(kEnemy, kAttackBonus, 255),     kPlayer, kEnemy, 101},
        {"enemy's guard 255: x 0.75 = 75.75",           bonus(kEnemy, kGuardBonus, 255),      kPlayer, kEnemy, 75},
        {"enemy's guard 102: x 0.9 = 90.9",             bonus(kEnemy, kGuardBonus, 102),      kPlayer, kEnemy, 90},
        {"player's guard 255 against an enemy: 75.75",  bonus(kPlayer, kGuardBonus, 255),     kEnemy2, kPlayer, 75},
        {"the attacker's guard bonus does nothing",     bonus(kPlayer, kGuardBonus, 255),     kPlayer, kEnemy, 101},
        {"the throw bonus is not a sword's",            bonus(kPlayer, kThrowBonus, 255),     kPlayer, kEnemy, 101},
        {"attack 255 and guard 255: 151.5 x 0.75",      [](Scene& s) {
             s.player.status.flagBonus[kAttackBonus] = 255;
             s.enemy.status.flagBonus[kGuardBonus] = 255;
         },                                                                                   kPlayer, kEnemy, 113},
    };
    // clang-format on
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeDamage(c), c.damage);
    }
}

// A critical hit (x 1.5: 151.5) when the byte roll is below
// (1 - victim's critical bonus / 255 x 0.5) x (attacker's critical bonus / 255 + 1) x rate;
// an enemy attacks, so the byte roll is the hit's first draw.
TEST(CombatComputeDamage, CriticalBonusesMoveTheCriticalThreshold) {
    struct Case {
        const char* name;
        int32_t attackerBonus;
        int32_t victimBonus;
        bool st19;
        uint32_t roll;
        int32_t damage;
    };
    // clang-format off
    const Case cases[] = {
        {"rate 100: roll 99 is critical",                 0,   0,   false, 99,  151},
        {"rate 100: roll 100 is not",                     0,   0,   false, 100, 101},
        {"attacker's bonus 255 doubles: roll 199",        255, 0,   false, 199, 151},
        {"attacker's bonus 255 doubles: roll 200",        255, 0,   false, 200, 101},
        {"victim's bonus 255 halves: roll 49",            0,   255, false, 49,  151},
        {"victim's bonus 255 halves: roll 50",            0,   255, false, 50,  101},
        {"both 255: 0.5 x 200, roll 99",                  255, 255, false, 99,  151},
        {"both 255: 0.5 x 200, roll 100",                 255, 255, false, 100, 101},
        {"ST19 with status 4 adds 50: roll 149",          0,   0,   true,  149, 151},
        {"ST19 with status 4 adds 50: roll 150",          0,   0,   true,  150, 101},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComputeCase compute{c.name,
                                  [&c](Scene& s) {
                                      s.enemy2.status.critical = 100;
                                      s.enemy2.status.flagBonus[kCriticalBonus] = c.attackerBonus;
                                      s.enemy.status.flagBonus[kCriticalBonus] = c.victimBonus;
                                      if (c.st19) {
                                          s.enemy2.status.wornItem = fourCc("ST19");
                                          s.enemy2.status.statusBits |= 1u << kStatusIdCriticalUp;
                                      }
                                      s.world.seed(stateForByteRoll(c.roll));
                                  },
                                  kEnemy2, kEnemy, c.damage};
        EXPECT_EQ(computeDamage(compute), c.damage);
    }
    // ST19 without status 4, or status 4 without ST19, adds nothing: roll 100 is not critical.
    for (bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "ST19 alone" : "status 4 alone");
        const ComputeCase compute{"",
                                  [ring](Scene& s) {
                                      s.enemy2.status.critical = 100;
                                      if (ring)
                                          s.enemy2.status.wornItem = fourCc("ST19");
                                      else
                                          s.enemy2.status.statusBits |= 1u << kStatusIdCriticalUp;
                                      s.world.seed(stateForByteRoll(100));
                                  },
                                  kEnemy2, kEnemy, 101};
        EXPECT_EQ(computeDamage(compute), 101);
    }
}

// The victim's facing picks its PRMCHAR modifier: front when d . forward < -0.7,
// back when above 0.7, else side (d from the attacker to the victim); m other than
// 128 multiplies the attack by (128 - m) / 128 + 1. The player stands 10 behind
// the victim's origin, so d = (0, 0, 1) and d . forward is forward's z.
TEST(CombatComputeDamage, FacingPicksTheFrontSideOrBackModifier) {
    const float justAbove = std::nextafter(0.7f, 1.0f);
    const float justBelow = std::nextafter(-0.7f, -1.0f);
    auto facing = [](alchemy::Vec3 forward, bool neutral = false) {
        return [forward, neutral](Scene& s) {
            PrmCharFieldOffsets& offsets = prmCharFieldOffsets();
            offsets.frontModifier = 36;
            offsets.sideModifier = 40;
            offsets.backModifier = 44;
            data::PrmCharRecord& r = s.world.record("E05A");
            r.params1[6] = neutral ? 128 : 64;   // front: x 1.5
            r.params1[7] = neutral ? 128 : 192;  // side: x 0.5
            r.params1[8] = neutral ? 128 : 96;   // back: x 1.25
            s.enemy.status.prm = &r;
            s.enemy.frame.forward = forward;
        };
    };
    // clang-format off
    const ComputeCase cases[] = {
        {"facing the attacker: front, 151.5",     facing({0.0f, 0.0f, -1.0f}),            kPlayer, kEnemy, 151},
        {"facing away: back, 126.25",             facing({0.0f, 0.0f, 1.0f}),             kPlayer, kEnemy, 126},
        {"sideways: side, 50.5",                  facing({1.0f, 0.0f, 0.0f}),             kPlayer, kEnemy, 50},
        {"0.7 exactly is still the side",         facing({0.714f, 0.0f, 0.7f}),           kPlayer, kEnemy, 50},
        {"just above 0.7: back",                  facing({0.714f, 0.0f, justAbove}),      kPlayer, kEnemy, 126},
        {"-0.7 exactly is still the side",        facing({0.714f, 0.0f, -0.7f}),          kPlayer, kEnemy, 50},
        {"just below -0.7: front",                facing({0.714f, 0.0f, justBelow}),      kPlayer, kEnemy, 151},
        {"modifiers of 128 change nothing",       facing({0.0f, 0.0f, -1.0f}, true),      kPlayer, kEnemy, 101},
    };
    // clang-format on
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeDamage(c), c.damage);
    }
}

// The player's stat-30 rows of mode 3 scale the hit by value / 100 when the attack
// carries the bit of the row's position (0x10000 first, 0x20000 second); the first
// such row ends the scan.
TEST(CombatComputeDamage, TheEquipmentFactorFollowsTheBitOfItsPosition) {
    const struct {
        const char* name;
        std::vector<EquipModifierRow> rows;
        uint32_t damageBits;
        int32_t damage;
    } cases[] = {
        {"first position, first bit", {{.stat = 30, .mode = 3, .value = 200, .position = 0}}, 0x10000, 202},
        {"first position, second bit", {{.stat = 30, .mode = 3, .value = 200, .position = 0}}, 0x20000, 101},
        {"second position, second bit", {{.stat = 30, .mode = 3, .value = 300, .position = 1}}, 0x20000, 303},
        {"second position, first bit", {{.stat = 30, .mode = 3, .value = 300, .position = 1}}, 0x10000, 101},
        {"another stat", {{.stat = 13, .mode = 3, .value = 200, .position = 0}}, 0x10000, 101},
        {"a row of hits taken does not scale the player's hit",
         {{.stat = 30, .mode = 5, .value = 50, .chance = 100}},
         0,
         101},
        {"the first row ends the scan",
         {{.stat = 30, .mode = 3, .value = 200, .position = 0}, {.stat = 30, .mode = 3, .value = 300, .position = 0}},
         0x10000,
         202},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.player.status.attack = s.player.status.attackBase = 101;
        s.enemy.status.defence = s.enemy.status.defenceBase = 0;
        const std::vector<EquipModifierRow> rows = c.rows;
        chrRuntimeHooks().equipModifiers = [rows](std::vector<EquipModifierRow>& out) { out = rows; };
        alchemy::Ps2FloatScope floatMode;
        uint32_t outFlags = 0;
        float outPower = 0.0f;
        EXPECT_EQ(
            combatComputeDamage(1.0f, s.enemy.status, &s.player, c.damageBits, s.player.tag, outFlags, 0, outPower),
            c.damage);
    }
}

// The player's equipment on an outgoing hit: one roll of 100 (here 40) for all rows of
// mode 3; each row's chance is taken off it in turn, so once a row fires none after it
// does. Rows of the other hand are skipped.
TEST(PlayerAttackRoll, RowsShareOneRollAndAddTheirBits) {
    static ItemInstance sd23;
    // The draw after x: the game's generator.
    auto after = [](uint32_t x) { return x * 1664525u + 1013904223u; };
    // 40 of 100; the draw after it is below a third (one in three) but not below a quarter.
    const uint32_t first = 1717986961u;
    const uint32_t second = after(first);
    const auto below = [](uint32_t x, uint32_t n) { return static_cast<uint32_t>((uint64_t{x} * n) >> 32); };
    const uint32_t pick = below(second, 3);
    const bool onPlayer = below(second, 3) == 0;
    auto row = [](uint8_t stat, int16_t chance, uint8_t slot = 0, uint8_t position = 0, int16_t value = 0) {
        return EquipModifierRow{
            .stat = stat, .mode = 3, .value = value, .chance = chance, .slot = slot, .position = position};
    };
    EquipModifierRow sd23Row = row(12, 41);
    sd23Row.item = &sd23;
    sd23Row.itemCode = fourCc("SD23");
    const struct {
        const char* name;
        std::vector<EquipModifierRow> rows;
        uint32_t a, b, c;
        int32_t hpGain;
        bool drainItem;
        std::vector<int32_t> sounds = {};
    } cases[] = {
        {"VT drain at chance 41", {row(13, 41)}, 0, 0, 0x80, 0, false},
        {"VT drain at chance 40 does not fire", {row(13, 40)}, 0, 0, 0, 0, false},
        {"the chances add up: 30 misses, the next 20 fires", {row(14, 30), row(20, 20)}, 0, 0, 0x1, 0, false},
        {"after a row fired no other does", {row(14, 50), row(20, 100)}, 0, 0, 0x800, 0, false},
        {"HP gain takes nothing off the roll", {row(10, 5), row(13, 41)}, 0, 0, 0x80, 5, false},
        {"HP loss sounds 141", {row(10, -5), row(13, 41)}, 0, 0, 0x80, -5, false, {141}},
        {"an HP change of 0 is silent", {row(10, 0)}, 0, 0, 0, 0, false},
        {"a row of the other hand is skipped", {row(13, 100, 1)}, 0, 0, 0, 0, false},
        {"a row of the coat applies to either hand", {row(22, 100, 2)}, 0, 0, 0x40, 0, false},
        {"a row of another mode is skipped", {{.stat = 13, .mode = 5, .chance = 100}}, 0, 0, 0, 0, false},
        {"the damage factor of the first modifier", {row(30, 41, 0, 0)}, 0x10000, 0, 0, 0, false, {177}},
        {"the damage factor of the second modifier", {row(30, 41, 0, 1)}, 0x20000, 0, 0, 0, false, {177}},
        {"the damage factor at chance 40 does not fire", {row(30, 40, 0, 0)}, 0, 0, 0, 0, false},
        {"HP drain of SD23 returns its item", {sd23Row}, 0, 0, 0x100, 0, true},
        {"statuses from the row's flags",
         {row(31, 41, 0, 1, 0x1 | 0x100 | 0x200)},
         0,
         0x1 | 0x80 | 0x1000,
         0,
         0,
         false},
        {"0x800 keeps one of them", {row(31, 41, 0, 1, 0x1 | 0x2 | 0x4 | 0x800)}, 0, 1u << pick, 0, 0, false},
        {"0x1000 alone keeps them for the hit", {row(31, 41, 0, 1, 0x2 | 0x1000)}, 0, 0x2, 0, 0, false},
        {"0x1000 with 0x2000 strikes the player one time in three",
         {row(31, 41, 0, 1, 0x2 | 0x1000 | 0x2000)},
         0,
         onPlayer ? 0u : 0x2u,
         0,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.player.status.hp = 20;
        s.player.status.statusResist.fill(0);
        const std::vector<EquipModifierRow> rows = c.rows;
        chrRuntimeHooks().equipModifiers = [rows](std::vector<EquipModifierRow>& out) { out = rows; };
        s.world.seed(stateBefore(first));
        SoundLog sounds;
        soundSetManager(&sounds);
        uint32_t a = 0xdead;
        uint32_t b = 0xdead;
        uint32_t e = 0xdead;
        ItemInstance* item = playerAttackRoll(a, b, e, 0);
        soundSetManager(nullptr);
        EXPECT_EQ(sounds.ids, c.sounds);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(e, c.c);
        EXPECT_EQ(s.player.status.hp, 20 + c.hpGain);
        EXPECT_EQ(item, c.drainItem ? &sd23 : nullptr);
    }
    // The sword's traits come from the first modifier of each row's item; "ST12" worn
    // knocks away when a roll of its own, before the rows' roll, is below its strength.
    const struct {
        uint8_t position;
        bool st12;
        int strength;
        uint32_t a, c;
    } more[] = {{0, false, 0, 0x4, 0}, {1, false, 0, 0, 0}, {1, true, 41, 0, 0x800}, {1, true, 40, 0, 0}};
    for (const auto& m : more) {
        SCOPED_TRACE(testing::Message() << int(m.position) << " " << m.st12 << " " << m.strength);
        Scene s;
        const uint8_t position = m.position;
        chrRuntimeHooks().equipModifiers = [position](std::vector<EquipModifierRow>& out) {
            out = {{.stat = 99, .mode = 3, .position = position}};
        };
        chrRuntimeHooks().swordTraits = [](const ItemInstance*) { return 0x4u; };
        const int strength = m.strength;
        chrRuntimeHooks().ringStrength = [strength](int n) { return n == 12 ? strength : 0; };
        if (m.st12) s.player.status.wornItem = fourCc("ST12");
        s.world.seed(stateBefore(first));
        uint32_t a = 0;
        uint32_t b = 0;
        uint32_t e = 0;
        playerAttackRoll(a, b, e, 0);
        EXPECT_EQ(a, m.a);
        EXPECT_EQ(e, m.c);
    }
}

// At an attack's start, for the player only: a roll r1 for the rings "ST14" (in a sword
// stance, below its strength: the attack goes on as it is) and "ST15" (below its
// strength: the reach x 1.5); then a roll r2 for the mode-2 rows: stats 16..19 below
// their chance end the scan, stat 29 below its chance sets the reach to its value,
// otherwise takes its chance off r2. The reach grows with sound 176.
TEST(PlayerAttackStartRoll, RingsAndRowsLengthenTheReach) {
    const uint32_t first = 1717986961u;                      // r1 = 40
    const uint32_t second = first * 1664525u + 1013904223u;  // the draw after it
    const int16_t r2 = static_cast<int16_t>((uint64_t{second} * 100) >> 32);
    const auto row = [](uint8_t stat, int16_t chance, int16_t value = 0, uint8_t mode = 2) {
        return EquipModifierRow{.stat = stat, .mode = mode, .value = value, .chance = chance};
    };
    const EquipModifierRow reach25 = row(29, 100, 25);
    // clang-format off
    const struct {
        const char* name;
        const char* ring;
        int strength;
        int stance;
        std::vector<EquipModifierRow> rows;
        float length;  // of the offset afterwards; 10 unchanged
        bool player = true;
    } cases[] = {
        {"a stat-29 row sets the reach",             "",     0,  0, {reach25},                          25.0f},
        {"ST15 below its strength: x 1.5, no more",   "ST15", 41, 0, {reach25},                          15.0f},
        {"ST15 at its strength: the rows",            "ST15", 40, 0, {reach25},                          25.0f},
        {"ST14 below its strength in a sword stance", "ST14", 41, 0, {reach25},                          10.0f},
        {"ST14 outside a sword stance",               "ST14", 41, 3, {reach25},                          25.0f},
        {"ST14 at its strength",                      "ST14", 40, 0, {reach25},                          25.0f},
        {"stat 16 ends the scan",                     "",     0,  0, {row(16, 100), reach25},            10.0f},
        {"stat 19 ends the scan",                     "",     0,  0, {row(19, 100), reach25},            10.0f},
        {"stat 20 does not",                          "",     0,  0, {row(20, 100), reach25},            25.0f},
        {"stat 15 does not",                          "",     0,  0, {row(15, 100), reach25},            25.0f},
        {"stat 16 at r2 does not, nor takes r2",      "",     0,  0, {row(16, r2), row(29, 1, 25)},      10.0f},
        {"stat 29 at r2 misses",                      "",     0,  0, {row(29, r2, 25)},                  10.0f},
        {"stat 29 above r2 fires",                    "",     0,  0, {row(29, static_cast<int16_t>(r2 + 1), 25)}, 25.0f},
        {"a miss takes its chance off r2",            "",     0,  0, {row(29, r2, 99), row(29, 1, 25)},  25.0f},
        {"a row of another mode is skipped",          "",     0,  0, {row(29, 100, 25, 3)},              10.0f},
        {"not for another character",                 "",     0,  0, {reach25},                          10.0f, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const std::vector<EquipModifierRow> rows = c.rows;
        chrRuntimeHooks().equipModifiers = [rows](std::vector<EquipModifierRow>& out) { out = rows; };
        const int strength = c.strength;
        const std::string ring = c.ring;
        chrRuntimeHooks().ringStrength = [strength, ring](int n) {
            return ring.size() == 4 && n == std::stoi(ring.substr(2)) ? strength : 0;
        };
        const int stance = c.stance;
        chrRuntimeHooks().weaponType = [stance] { return stance; };
        Chr& who = c.player ? s.player : s.enemy;
        if (!ring.empty()) who.status.wornItem = CombatWorld::tagOf(ring);
        s.world.seed(stateBefore(first));
        SoundLog sounds;
        soundSetManager(&sounds);
        alchemy::Vec3 offset{0.0f, 6.0f, 8.0f};
        playerAttackStartRoll(who.runner, who, &offset);
        soundSetManager(nullptr);
        EXPECT_FLOAT_EQ(alchemy::vec3Length(offset), c.length);
        EXPECT_FLOAT_EQ(offset.y * 8.0f, offset.z * 6.0f) << "the direction is kept";
        const bool grown = c.length != 10.0f;
        EXPECT_EQ((who.runner.flags & 0x400000u) != 0, grown);
        EXPECT_EQ(sounds.ids, grown ? std::vector<int32_t>{176} : std::vector<int32_t>{});
    }
}

struct SourceCase {
    const char* name;
    const char* tag;
    uint32_t kind;
    std::function<void(Scene&, Chr& source)> setup;
    float power;
    uint32_t damageBits;
    bool otherIsPlayer;
    int32_t result;
    int32_t damage;  // the HP the victim loses
    Who victim = kEnemy;
    std::function<void(Scene&, const std::vector<std::pair<int32_t, int32_t>>& messages)> check = nullptr;
};

// The fixed rules of attackers that are neither the player nor an item entity's
// item, and the item entity's "C" rule: the enemy victim has 1001 HP of 1001 and a
// defence of 5; there is no floor (level 0).
TEST(CombatApplyHit, FixedRulesOfWorldObjectsAndThrownItems) {
    auto resist2 = [](Scene& s, Chr&) { s.enemy.status.resist[0] = 2; };                  // element 0: x 1.5
    auto guard255 = [](Scene& s, Chr&) { s.enemy.status.flagBonus[kGuardBonus] = 255; };  // x 0.75
    auto maxHp = [](int32_t hp) { return [hp](Scene& s, Chr&) { s.enemy.status.hp = s.enemy.status.maxHp = hp; }; };
    auto blocking = [](Scene& s, Chr&) { s.enemy.status.statusBits |= 1u << kStatusIdBlock; };
    auto prmAttack40 = [](Scene& s, Chr&) { s.world.record("J001").params1[2] = 40; };  // attack at offset 20
    auto player = [](std::function<void(StatusBlock&)> f) { return [f](Scene& s, Chr&) { f(s.player.status); }; };
    // clang-format off
    const SourceCase cases[] = {
        // "O" sources by the fourth letter. D, F, G, H, I, L: a tenth of max HP (+ level), at least 10.
        {"O00D: 1001 x 0.1",                      "O00D", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00F",                                  "O00F", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00G",                                  "O00G", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00H",                                  "O00H", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00I",                                  "O00I", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00L",                                  "O00L", Chr::WorldObject, nullptr,   1, 0,   false, 1, 100},
        {"O00D at max HP 50: at least 10",        "O00D", Chr::WorldObject, maxHp(50), 1, 0,   false, 1, 10},
        {"O00D at max HP 109: 10.9",              "O00D", Chr::WorldObject, maxHp(109), 1, 0,  false, 1, 10},
        {"O00D at max HP 119: 11.9",              "O00D", Chr::WorldObject, maxHp(119), 1, 0,  false, 1, 11},
        {"O00D with element 0 at 2: x 1.5",       "O00D", Chr::WorldObject, resist2,   1, 0x1, false, 1, 150},
        {"O00D against guard 255: x 0.75",        "O00D", Chr::WorldObject, guard255,  1, 0,   false, 1, 75},
        // J, K: a hundredth of max HP, a tenth of that for an enemy, at least 1.
        {"O00J on an enemy of 3601: 36.01 / 10",  "O00J", Chr::WorldObject, maxHp(3601), 1, 0, false, 1, 3},
        {"O00K on an enemy of 3601",              "O00K", Chr::WorldObject, maxHp(3601), 1, 0, false, 1, 3},
        {"O00J at max HP 50: at least 1",         "O00J", Chr::WorldObject, maxHp(50), 1, 0,   false, 1, 1},
        {"O00K on an enemy of 36001: 360.01 / 10", "O00K", Chr::WorldObject, maxHp(36001), 1, 0, false, 1, 36},
        {"O00K against guard 255: 270.0075 / 10",  "O00K", Chr::WorldObject, [=](Scene& s, Chr& c) {
             maxHp(36001)(s, c);
             guard255(s, c);
         },                                                                             1, 0,   false, 1, 27},
        // E and O: 0.2 and 0.3 of the HP left, at least 1.
        {"O00E: 1001 x 0.2",                      "O00E", Chr::WorldObject, nullptr,   1, 0,   false, 1, 200},
        {"O00O: 1001 x 0.3",                      "O00O", Chr::WorldObject, nullptr,   1, 0,   false, 1, 300},
        {"O00E against guard 255: 150.15",        "O00E", Chr::WorldObject, guard255,  1, 0,   false, 1, 150},
        {"O00E at 3 HP: at least 1",              "O00E", Chr::WorldObject, maxHp(3),  1, 0,   false, 1, 1},
        {"another letter refuses a blocking victim", "O00A", Chr::WorldObject, blocking, 1, 0, false, 0, 0},
        // "J" sources: (level / 2 + the source's PRMCHAR attack - defence) x element x guard x power, at least 1.
        {"J001: (40 - 5) x 2",                    "J001", Chr::WorldObject, prmAttack40, 2, 0, false, 1, 70},
        {"J001 with element 0 at 2: x 1.5",       "J001", Chr::WorldObject, [=](Scene& s, Chr& c) {
             prmAttack40(s, c);
             resist2(s, c);
         },                                                                             2, 0x1, false, 1, 105},
        {"J001 against guard 255: 52.5",          "J001", Chr::WorldObject, [=](Scene& s, Chr& c) {
             prmAttack40(s, c);
             guard255(s, c);
         },                                                                             2, 0,   false, 1, 52},
        {"J001: a world object's damage is not shown", "J001", Chr::WorldObject, prmAttack40, 2, 0, false, 1, 70, kEnemy,
         [](Scene&, const std::vector<std::pair<int32_t, int32_t>>& m) { EXPECT_TRUE(m.empty()); }},
        {"J001 below the defence: at least 1",    "J001", Chr::WorldObject, [](Scene& s, Chr&) {
             s.world.record("J001").params1[2] = 4;
         },                                                                             2, 0,   false, 1, 1},
        // An item thrown by the player ("C" source): (power + ring + level x 2 - defence)
        // x element x (1 + throw bonus / 255) x (1 + attack bonus / 255 x 0.5) x guard.
        {"C00A thrown: 50 + 2 - 5",               "C00A", Chr::Item, nullptr,            50, 0, true,  1, 47},
        {"C00A at level 10: 50 + 20 - 5",         "C00A", Chr::Item, player([](StatusBlock& p) { p.level = 10; }),
                                                                                           50, 0, true,  1, 65},
        {"C00A with throw bonus 255: x 2",        "C00A", Chr::Item, player([](StatusBlock& p) {
             p.flagBonus[kThrowBonus] = 255;
         }),                                                                               50, 0, true,  1, 94},
        {"C00A with attack bonus 255: x 1.5",     "C00A", Chr::Item, player([](StatusBlock& p) {
             p.flagBonus[kAttackBonus] = 255;
         }),                                                                               50, 0, true,  1, 70},
        {"C00A with both: x 3",                   "C00A", Chr::Item, player([](StatusBlock& p) {
             p.flagBonus[kThrowBonus] = 255;
             p.flagBonus[kAttackBonus] = 255;
         }),                                                                               50, 0, true,  1, 141},
        {"C00A with ST07 of strength 12",         "C00A", Chr::Item, [](Scene& s, Chr&) {
             s.player.status.wornItem = fourCc("ST07");
             chrRuntimeHooks().ringStrength = [](int n) { return n == 7 ? 12 : 0; };
         },                                                                                50, 0, true,  1, 59},
        {"C00A with element 0 at 2: 47 x 1.5",   "C00A", Chr::Item, resist2,              50, 0x1, true, 1, 70},
        {"C00A against guard 255: 35.25",         "C00A", Chr::Item, guard255,             50, 0, true,  1, 35},
        {"C00A below the defence: at least 1",  "C00A", Chr::Item, nullptr,              1,  0, true,  1, 1, kEnemy,
         [](Scene&, const std::vector<std::pair<int32_t, int32_t>>& m) {
             EXPECT_EQ(m, (std::vector<std::pair<int32_t, int32_t>>{{582, 1}}));
         }},
        {"C00A with power 0 deals nothing",       "C00A", Chr::Item, nullptr,              0,  0, true,  1, 0},
        {"C00A not thrown by the player",         "C00A", Chr::Item, nullptr,              50, 0, false, 0, 0},
        {"C09A not thrown by the player: 50 - 5", "C09A", Chr::Item, nullptr,              50, 0, false, 1, 45},
        {"C00A on the player counts and deals nothing", "C00A", Chr::Item, nullptr,        50, 0, true,  1, 0, kPlayer,
         [](Scene&, const std::vector<std::pair<int32_t, int32_t>>& m) { EXPECT_TRUE(m.empty()); }},
        {"C00A on a non-player character counts", "C00A", Chr::Item, nullptr,              50, 0, true,  1, 0, kC10A},
        {"C00A as a trap item counts and deals nothing", "C00A", Chr::Item, [](Scene&, Chr& c) {
             static ItemInstance trap;
             c.itemLink = &trap;
             chrItemHooks().category = [](const ItemInstance*) { return 9; };
         },                                                                                50, 0, true,  1, 0},
        {"C00A as an item of another category deals its damage", "C00A", Chr::Item, [](Scene&, Chr& c) {
             static ItemInstance stone;
             c.itemLink = &stone;
             chrItemHooks().category = [](const ItemInstance*) { return 5; };
         },                                                                                50, 0, true,  1, 47},
        {"C00A thrown: the damage is shown", "C00A", Chr::Item, nullptr,                   50, 0, true,  1, 47, kEnemy,
         [](Scene&, const std::vector<std::pair<int32_t, int32_t>>& m) {
             EXPECT_EQ(m, (std::vector<std::pair<int32_t, int32_t>>{{582, 47}}));
         }},
        {"C00A thrown by the player kills: counters 4 and 7, the defeat flag", "C00A", Chr::Item,
         [=](Scene& s, Chr& c) {
             maxHp(10)(s, c);
             GameFlagHooks::instance().currentFloor = [] { return 100; };
         },
                                                                                           50, 0, true,  1, 10, kEnemy,
         [](Scene&, const std::vector<std::pair<int32_t, int32_t>>&) {
             EXPECT_EQ(GameCounters::instance().words[4], 1u);
             EXPECT_EQ(GameCounters::instance().words[7], 1u);
             EXPECT_EQ(GameCounters::instance().words[22], 0u);
             EXPECT_TRUE(GameFlags::instance().test(3198));
         }},
        // Items of other sources: without a tag the power counts raw; another tag's record gives the attack.
        {"an item without a source tag: 50 - 5",  "",     Chr::Item, nullptr,              50, 0, true,  1, 45},
        {"an item of a tag without a record: at least 1", "X01A", Chr::Item, nullptr,      50, 0, true,  1, 1},
        {"O00A as an item source is refused by an enemy", "O00A", Chr::Item, nullptr,      50, 0, true,  0, 0},
        {"O00A as an item source counts on the player", "O00A", Chr::Item, nullptr,        50, 0, true,  1, 0, kPlayer},
    };
    // clang-format on
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.enemy.status.hp = s.enemy.status.maxHp = 1001;
        s.player.status.level = 1;
        Chr& source = s.world.add({.tag = c.tag, .kind = c.kind, .position = {0.0f, 0.0f, 20.0f}});
        if (c.setup) c.setup(s, source);
        std::vector<std::pair<int32_t, int32_t>> messages;
        chrRuntimeHooks().showMessage = [&messages](int text, int n) { messages.emplace_back(text, n); };
        Chr& victim = *who(s, c.victim);
        const int32_t before = victim.status.hp;
        uint32_t damageBits = c.damageBits;
        uint32_t statusBits = 0;
        uint32_t effectBits = 0;
        const int32_t result = combatApplyHit(c.power, victim, &source, damageBits, statusBits, effectBits, source.tag,
                                              0, c.otherIsPlayer ? &s.player : nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(before - victim.status.hp, c.damage);
        if (c.check) c.check(s, messages);
    }
}

// Non-player characters are never hurt by "O" and "J" sources: the hit is refused.
TEST(CombatApplyHit, WorldObjectsRefuseNonPlayerCharacters) {
    for (const char* tag : {"O00D", "O00J", "O00E", "J001"}) {
        SCOPED_TRACE(tag);
        Scene s;
        Chr& npc = s.world.add({.tag = "C03A", .kind = Chr::Npc, .position = {0.0f, 0.0f, 30.0f}});
        Chr& source = s.world.add({.tag = tag, .kind = Chr::WorldObject, .position = {0.0f, 0.0f, 20.0f}});
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        EXPECT_EQ(combatApplyHit(1.0f, npc, &source, d, st, e, source.tag, 0, nullptr), 0);
        EXPECT_EQ(npc.status.hp, 100);
    }
}

// A non-player character shows only the thud and flinches backward, unless it is one
// of the steady ones; drains and heals show nothing.
TEST(CombatApplyHit, NonPlayerCharactersShowTheThudAndFlinchUnlessSteady) {
    const struct {
        const char* tag;
        uint32_t effectBits;
        int32_t requested;
        std::vector<int32_t> effects;
        int32_t answer = 1;  // a non-player character's hit counts
        uint8_t bodyGroup = 0;
        uint8_t groupState = 0;
    } cases[] = {
        {"C03A", 0, ChrReaction::Flinch, {234}},
        {"C08A", 0, ChrReaction::Flinch, {234}},
        {"C08B", 0, 0, {234}},
        {"C08C", 0, 0, {234}},
        {"C19D", 0, 0, {234}},
        {"C09A", 0, ChrReaction::Flinch, {234}},  // only the first three letters "C19" make it steady
        {"C03A", 0x80, ChrReaction::Flinch, {}},
        {"C03A", 0x400, ChrReaction::Flinch, {}},
        // Body group 4 answers by its state byte.
        {"C03A", 0, ChrReaction::Flinch, {234}, 0, 4, 0},
        {"C03A", 0, ChrReaction::Flinch, {234}, 1, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.effectBits);
        Scene s;
        std::vector<int32_t> effects;
        chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3&, const alchemy::Vec3*, float) {
            effects.push_back(id);
        };
        Chr& npc = s.world.add({.tag = c.tag, .kind = Chr::Npc, .position = {0.0f, 0.0f, 30.0f}});
        npc.bodyGroup = c.bodyGroup;
        npc.groupState = c.groupState;
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = c.effectBits;
        EXPECT_EQ(combatApplyHit(1.0f, npc, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr), c.answer);
        EXPECT_EQ(npc.reaction.requested, c.requested);
        if (c.requested == ChrReaction::Flinch) {
            EXPECT_FLOAT_EQ(npc.body.knockVelocity.x, -1.0f);
        }
        EXPECT_EQ(effects, c.effects);
    }
}

TEST(CombatApplyHit, HitStatusesUseTheVictimsResistance) {
    Scene s;
    s.enemy.status.statusResist[2] = 10;  // never
    uint32_t d = 0;
    uint32_t st = (1u << 2) | (1u << 3);
    uint32_t e = 0;
    combatApplyHit(2.0f, s.enemy, &s.player, d, st, e, s.player.tag, 0, nullptr);
    EXPECT_EQ(st, 1u << 3);
    EXPECT_EQ(s.enemy.status.statusBits, 1u << 3);
    EXPECT_EQ(s.enemy.status.statusTimer[3], 1500);
}

TEST(CombatApplyHit, EquipmentMissAndEvasionRefuseTheHit) {
    Scene s;
    chrRuntimeHooks().equipModifiers = [](std::vector<EquipModifierRow>& rows) {
        rows.clear();
        rows.push_back({.stat = 21, .mode = 3, .chance = 100});
    };
    std::vector<std::pair<int32_t, int32_t>> messages;
    chrRuntimeHooks().showMessage = [&messages](int text, int n) { messages.emplace_back(text, n); };
    uint32_t d = 0;
    uint32_t st = 0;
    uint32_t e = 0;
    EXPECT_EQ(combatApplyHit(2.0f, s.enemy, &s.player, d, st, e, s.player.tag, 0, nullptr), 0);
    EXPECT_EQ(s.enemy.status.hp, 100);
    chrRuntimeHooks().equipModifiers = [](std::vector<EquipModifierRow>& rows) {
        rows.clear();
        rows.push_back({.stat = 23, .mode = 5, .chance = 100});
    };
    EXPECT_EQ(combatApplyHit(1.0f, s.player, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr), 0);
    EXPECT_EQ(s.player.status.hp, 35);
    EXPECT_EQ(messages, (std::vector<std::pair<int32_t, int32_t>>{{657, 0}, {690, 0}}));
    // A hit the player takes from a source without a roll of its own: the first roll of 100
    // is 40. Evasion and the damage factor need a roll below their chance; only a stat-30
    // row sets the factor. The source's attack 40 against the player's defence 4: 36.
    // clang-format off
    const struct { uint8_t stat; int16_t chance, value; int32_t damage; uint32_t flags; } taken[] = {
        {23, 40, 0, 36, 0}, {23, 41, 0, 0, 4}, {30, 40, 200, 36, 0}, {30, 41, 200, 72, 0}, {25, 41, 200, 36, 0},
    };
    // clang-format on
    s.world.record("J001").params1[2] = 40;
    for (const auto& t : taken) {
        const EquipModifierRow row{.stat = t.stat, .mode = 5, .value = t.value, .chance = t.chance};
        chrRuntimeHooks().equipModifiers = [row](std::vector<EquipModifierRow>& rows) { rows = {row}; };
        s.world.seed(stateBefore(1717986961u));
        uint32_t outFlags = 0;
        float outPower = 0.0f;
        EXPECT_EQ(
            combatComputeDamage(1.0f, s.player.status, &s.shot, 0, CombatWorld::tagOf("J001"), outFlags, 0, outPower),
            t.damage)
            << int(t.stat) << " " << t.chance;
        EXPECT_EQ(outFlags, t.flags) << int(t.stat) << " " << t.chance;
    }
    // The miss takes a roll below its chance: a roll of 40 misses at 41, not at 40.
    for (const int16_t chance : {40, 41}) {
        chrRuntimeHooks().equipModifiers = [chance](std::vector<EquipModifierRow>& rows) {
            rows = {{.stat = 21, .mode = 3, .chance = chance}};
        };
        s.world.seed(stateBefore(1717986961u));  // the next roll of 100 is 40
        uint32_t outFlags = 0;
        float outPower = 0.0f;
        const int32_t damage =
            combatComputeDamage(2.0f, s.enemy.status, &s.player, 0, s.player.tag, outFlags, 0, outPower);
        EXPECT_EQ(outFlags & 2u, chance == 41 ? 2u : 0u) << chance;
        EXPECT_EQ(damage > 0, chance == 40) << chance;
    }
}

// Each hit the player takes wears the equipment of every stat-25 row of mode 5 by
// the row's amount, whatever the roll.
TEST(CombatApplyHit, HitsTakenWearTheEquipmentOfStat25Rows) {
    Scene s;
    static ItemInstance coat;
    chrRuntimeHooks().equipModifiers = [](std::vector<EquipModifierRow>& rows) {
        rows.clear();
        rows.push_back({.stat = 25, .mode = 5, .chance = 7, .item = &coat});
        rows.push_back({.stat = 13, .mode = 5, .chance = 3});
        rows.push_back({.stat = 25, .mode = 3, .chance = 9, .item = &coat});
    };
    std::vector<std::pair<const ItemInstance*, int>> worn;
    chrRuntimeHooks().adjustDefense = [&worn](ItemInstance* item, int amount) { worn.emplace_back(item, amount); };
    uint32_t d = 0;
    uint32_t st = 0;
    uint32_t e = 0;
    EXPECT_EQ(combatApplyHit(1.0f, s.player, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr), 1);
    EXPECT_EQ(worn, (std::vector<std::pair<const ItemInstance*, int>>{{&coat, 7}}));
}

// "ST17" worn: a hit taken calls the ring's slot when the roll of 100 of the hit's
// equipment rows is below the ring's strength.
TEST(CombatApplyHit, TheRingSt17AnswersHitsBelowItsStrength) {
    const struct {
        bool worn;
        uint32_t percentDraw;
        int calls;
    } cases[] = {
        {true, 429496730u, 1}, {true, 730144441u, 0}, {true, 2147483648u, 0}, {false, 429496730u, 0}};  // 10, 17, 50
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.worn << " " << c.percentDraw);
        Scene s;
        if (c.worn) s.player.status.wornItem = fourCc("ST17");
        chrRuntimeHooks().ringStrength = [](int n) { return n == 17 ? 17 : 0; };
        int calls = 0;
        chrRuntimeHooks().ringSt17 = [&calls](Chr&) { ++calls; };
        s.world.seed(stateBefore(stateBefore(c.percentDraw)));  // the critical roll, then this one
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        combatApplyHit(1.0f, s.player, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(CombatApplyHit, IncomingScaleMultipliesEveryRowWhileTheFormulaKeepsTheLast) {
    Scene s;
    chrRuntimeHooks().equipModifiers = [](std::vector<EquipModifierRow>& rows) {
        rows.clear();
        rows.push_back({.stat = 30, .mode = 5, .value = 50, .chance = 100});
        rows.push_back({.stat = 30, .mode = 5, .value = 200, .chance = 100});
    };
    EXPECT_FLOAT_EQ(s.player.status.incomingDamageScale(nullptr), 1.0f);  // 0.5 x 2
    uint32_t d = 0;
    uint32_t st = 0;
    uint32_t e = 0;
    s.enemy.status.attack = 14;  // (14 - 4) x 2 = 20
    combatApplyHit(1.0f, s.player, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr);
    EXPECT_EQ(s.player.status.hp, 15);
}

// Records the sound effects asked for, without logging.
// Each effect bit alone on an enemy: its effect at its scale (by whether the player
// struck, and the player's weapon stance) and its sound, all at the random hit point;
// each element of the damage bits its feedback, at the hit point or on the ground.
// Items lying in the world show no effect.
TEST(CombatHitEffects, EachEffectBitShowsItsEffectAndSound) {
    struct Shown {
        int32_t effect;
        float scale;
    };
    // clang-format off
    const struct {
        uint32_t bit; Shown byPlayer, byOther; int32_t sound;
        int32_t stance = 0; int32_t playerSound = 0; uint32_t damageBits = 0;  // playerSound 0: the same sound
        uint32_t outFlags = 0; uint32_t victimKind = Chr::Enemy;
    } rows[] = {
        {0x2, {5, 95.0f}, {22, 100.0f}, 157},         {0x4, {5, 110.0f}, {23, 100.0f}, 158},
        {0x8000, {0, 95.0f}, {24, 100.0f}, 161},      {0x10000, {0, 110.0f}, {25, 90.0f}, 162},
        {0x20000, {7, 95.0f}, {25, 100.0f}, 163},     {0x40000, {7, 110.0f}, {25, 110.0f}, 164},
        {0x80000, {22, 100.0f}, {22, 100.0f}, 196},   {0x100000, {23, 100.0f}, {23, 100.0f}, 197},
        {0x200000, {24, 100.0f}, {24, 100.0f}, 198},  {0x400000, {25, 100.0f}, {25, 100.0f}, 199},
        {0x800000, {22, 100.0f}, {22, 100.0f}, 200},  {0x1000000, {23, 100.0f}, {23, 100.0f}, 201},
        {0x2000000, {24, 100.0f}, {24, 100.0f}, 202}, {0x4000000, {22, 100.0f}, {22, 100.0f}, 203},
        {0x8000000, {234, 100.0f}, {234, 100.0f}, 157}, {0x10000000, {5, 100.0f}, {5, 100.0f}, 157},
        // The sword strikes by stance; the others strike at 80 and 90.
        {0x8, {7, 95.0f}, {24, 80.0f}, 159, 0},       {0x8, {7, 95.0f}, {24, 80.0f}, 159, 1, 163},
        {0x8, {8, 95.0f}, {24, 80.0f}, 159, 2, 161},  {0x10, {7, 110.0f}, {24, 90.0f}, 160, 0},
        {0x10, {7, 110.0f}, {24, 90.0f}, 160, 1, 164}, {0x10, {8, 110.0f}, {24, 90.0f}, 160, 3, 162},
        // The elements' feedback, at the hit point or (0x40000) on the ground.
        {0, {2, 100.0f}, {240, 100.0f}, 171, 0, 0, 0x1},  {0, {3, 100.0f}, {241, 100.0f}, 172, 0, 0, 0x2},
        {0, {4, 100.0f}, {242, 100.0f}, 173, 0, 0, 0x4},
        {0, {132, 100.0f}, {132, 100.0f}, 171, 0, 0, 0x40001},
        {0, {134, 100.0f}, {134, 100.0f}, 172, 0, 0, 0x40002},
        {0, {133, 100.0f}, {133, 100.0f}, 173, 0, 0, 0x40004},
        // The hit's power goes to slot 23 and shows nothing itself.
        {0x1, {-1, 0.0f}, {-1, 0.0f}, 0},
        // A critical hit; a theft; the equipment's damage factor (no sound).
        {0, {1, 100.0f}, {26, 100.0f}, 169, 0, 0, 0, 1},  {0x40, {227, 100.0f}, {227, 100.0f}, 194},
        {0, {14, 100.0f}, {14, 100.0f}, 0, 0, 0, 0x10000},
        {0x2, {-1, 0.0f}, {-1, 0.0f}, 157, 0, 0, 0, 0, Chr::Item},
    };
    // clang-format on
    for (const auto& r : rows) {
        for (const Who by : {kPlayer, kEnemy2, kShot}) {
            const bool player = by == kPlayer;
            SCOPED_TRACE(testing::Message() << std::hex << r.bit << " " << r.damageBits << " " << r.stance << " "
                                            << r.outFlags << " " << r.victimKind << " " << by);
            Scene s;
            s.enemy.kind = r.victimKind;
            data::PrmCharRecord& record = s.world.record("E05A");
            CombatWorld::setFloat(record, 168, 40.0f);  // body width
            CombatWorld::setFloat(record, 172, 80.0f);  // body height
            s.enemy.status.prm = &record;
            s.enemy.frame.position = {30.0f, 7.0f, -20.0f};
            // The camera stands off (30, 0, 40) on the ground: the side is (0.8, 0, -0.6).
            chrRuntimeHooks().cameraEye = [] { return alchemy::Vec3{60.0f, 12.0f, 20.0f}; };
            chrRuntimeHooks().weaponType = [&r] { return r.stance; };
            struct Spawned {
                int32_t effect;
                float scale;
                alchemy::Vec3 at;
                alchemy::Vec3 rotation;
                uint32_t state;  // the generator after the draws so far
            };
            std::vector<Spawned> effects;
            chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3& at, const alchemy::Vec3* rotation,
                                                       float scale) {
                effects.push_back({id, scale, at, rotation != nullptr ? *rotation : alchemy::Vec3{-1.0f, -1.0f, -1.0f},
                                   gameRandomState()});
            };
            std::vector<std::pair<const Chr*, int>> powers;
            chrRuntimeHooks().hitPower = [&powers](Chr* attacker, int power, const alchemy::Vec3&) {
                powers.emplace_back(attacker, power);
            };
            chrRuntimeHooks().steal = [](StatusBlock&, StatusBlock&) { return true; };
            SoundLog sounds;
            soundSetManager(&sounds);
            // The third draw is near the top: a turn of 359 degrees, 360 for a fraction.
            const uint32_t second = stateBefore(0xffffff00u);
            const uint32_t first = stateBefore(second);
            s.world.seed(stateBefore(first));
            Chr* attacker = who(s, by);
            combatHitEffects(3.0f, s.enemy, attacker, r.damageBits, 0, r.bit, r.outFlags);
            soundSetManager(nullptr);
            const Shown& e = player ? r.byPlayer : r.byOther;
            const int32_t sound = player && r.playerSound != 0 ? r.playerSound : r.sound;
            EXPECT_EQ(sounds.ids, sound != 0 ? std::vector<int32_t>{sound} : std::vector<int32_t>{});
            // Slot 23 hears of characters only.
            std::vector<std::pair<const Chr*, int>> heard;
            if (r.bit & 0x1) heard.emplace_back(by == kShot ? nullptr : attacker, 3);
            EXPECT_EQ(powers, heard);
            if (e.effect < 0) {
                EXPECT_TRUE(effects.empty());
                // An item's hit point is where it is: nothing drawn.
                if (r.victimKind == Chr::Item) {
                    EXPECT_EQ(gameRandomState(), stateBefore(first));
                }
                continue;
            }
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0].effect, e.effect);
            EXPECT_EQ(effects[0].scale, e.scale);
            if (r.damageBits & 0x40000) {
                // No floor: 10 above the feet.
                EXPECT_EQ(effects[0].at, (alchemy::Vec3{30.0f, 17.0f, -20.0f}));
                if (e.effect == 134) {
                    const float turn = static_cast<float>((uint64_t{effects[0].state} * 360u) >> 32);
                    EXPECT_EQ(effects[0].rotation, (alchemy::Vec3{0.0f, turn, 0.0f}));
                } else {
                    EXPECT_EQ(effects[0].rotation, (alchemy::Vec3{-1.0f, -1.0f, -1.0f}));
                }
                continue;
            }
            // The hit point: a sideways by the first fraction, b upwards by the second.
            const float a = static_cast<float>((uint64_t{first} * 32769u) >> 32) / 32768.0f;
            const float b = static_cast<float>((uint64_t{second} * 32769u) >> 32) / 32768.0f;
            EXPECT_FLOAT_EQ(effects[0].at.x, a * 10.0f * 0.8f - 5.0f + 30.0f);
            EXPECT_FLOAT_EQ(effects[0].at.y, b * 20.0f + 40.0f + 7.0f - 10.0f);
            EXPECT_FLOAT_EQ(effects[0].at.z, a * 10.0f * -0.6f - 5.0f - 20.0f);
            if ((r.damageBits & 0x7) && !player) {
                EXPECT_EQ(effects[0].rotation, (alchemy::Vec3{}));
            } else {
                // A random turn about z, drawn after the hit point.
                const float turn = static_cast<float>((uint64_t{effects[0].state} * 32769u) >> 32) / 32768.0f * 360.0f;
                EXPECT_EQ(effects[0].state, second * 1664525u + 1013904223u);
                EXPECT_FLOAT_EQ(effects[0].rotation.z, turn);
                EXPECT_EQ(effects[0].rotation.x, 0.0f);
                EXPECT_EQ(effects[0].rotation.y, 0.0f);
            }
        }
    }
}

TEST(CombatApplyHit, EffectsAndSoundsOfAPlayersCriticalElementHit) {
    Scene s;
    SoundLog sounds;
    soundSetManager(&sounds);
    std::vector<std::pair<int32_t, float>> effects;
    chrRuntimeHooks().spawnEffect = [&effects](int id, const alchemy::Vec3&, const alchemy::Vec3*, float scale) {
        effects.emplace_back(id, scale);
    };
    chrRuntimeHooks().weaponType = [] { return 1; };
    s.player.status.critical = 300;
    uint32_t d = 0x2;
    uint32_t st = 0;
    uint32_t e = 0x8 | 0x80000;
    EXPECT_EQ(combatApplyHit(2.0f, s.enemy, &s.player, d, st, e, s.player.tag, 0, nullptr), 1);
    soundSetManager(nullptr);
    EXPECT_EQ(effects, (std::vector<std::pair<int32_t, float>>{{7, 95.0f}, {22, 100.0f}, {1, 100.0f}, {3, 100.0f}}));
    EXPECT_EQ(sounds.ids, (std::vector<int32_t>{163, 196, 169, 172}));
}

// A ground element hit shows its effect where a ray cast 300 units down from
// 10 above the victim's feet meets the floor, and 10 above the feet when the
// floor is out of its reach or there is none.
TEST(CombatHitFeedback, GroundElementEffectsStandOnTheFloorUnderTheVictim) {
    Scene s;
    auto mesh = std::make_shared<CollisionMesh>();
    collisionBuildSet(*mesh, clsFromTriangles(floorSquare(-2000.0f, -2000.0f, 2000.0f, 2000.0f, 0.0f)));
    auto set = std::make_shared<CollisionSet>();
    set->instances.push_back({mesh, {}});
    std::vector<float> heights;
    chrRuntimeHooks().spawnEffect = [&heights](int id, const alchemy::Vec3& at, const alchemy::Vec3*, float) {
        EXPECT_EQ(id, 132);
        heights.push_back(at.y);
    };
    // clang-format off
    const struct { bool floor; alchemy::Vec3 victim; float low; float high; } cases[] = {
        {true,  {0.0f, 60.0f, 0.0f},     0.0f,   1.0f},   // on the floor (within the ray's radius)
        {true,  {100.0f, 280.0f, 0.0f},  0.0f,   1.0f},   // the ray just reaches it
        {true,  {0.0f, 295.0f, 0.0f},    305.0f, 305.0f}, // just out of reach
        {true,  {0.0f, 400.0f, 0.0f},    410.0f, 410.0f}, // out of reach
        {true,  {5000.0f, 60.0f, 0.0f},  70.0f,  70.0f},  // beside the floor
        {false, {0.0f, 60.0f, 0.0f},     70.0f,  70.0f},  // no floor collision
    };
    // clang-format on
    for (const auto& c : cases) {
        collisionSetActive(c.floor ? set : nullptr);
        s.enemy.frame.position = c.victim;
        heights.clear();
        combatHitFeedback(s.enemy, &s.player, 0x40000 | 0x1, nullptr);
        ASSERT_EQ(heights.size(), 1u);
        EXPECT_GE(heights[0], c.low) << c.victim.x << " " << c.victim.y;
        EXPECT_LE(heights[0], c.high) << c.victim.x << " " << c.victim.y;
    }
    collisionSetActive(nullptr);
}

TEST(Knockback, PullAndReverseAndImmunities) {
    Scene s;
    chrApplyKnockback(s.enemy, kKnockPull, {0.0f, 5.0f, 0.0f}, false);
    EXPECT_EQ(s.enemy.reaction.requested, ChrReaction::Pull);
    EXPECT_FLOAT_EQ(s.enemy.body.knockVelocity.z, -1.0f);
    s.enemy.reaction = {};
    chrApplyKnockback(s.enemy, kKnockAway, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_FLOAT_EQ(s.enemy.body.knockVelocity.z, -30.0f);

    s.player.status.wornItem = fourCc("ST02");
    chrApplyKnockback(s.player, kKnockAway, {0.0f, 0.0f, 10.0f}, false);
    EXPECT_EQ(s.player.reaction.requested, ChrReaction::Flinch);

    // A reaction of positive priority keeps running.
    s.enemy.reaction = {};
    s.enemy.reaction.current = ChrReaction::Dying;
    s.enemy.reaction.priority = 1;
    chrApplyKnockback(s.enemy, kKnockAway, {}, false);
    EXPECT_EQ(s.enemy.reaction.requested, 0);
}

// The player wearing "ST02", "E12" and "E19" in AI mode 0 are never pushed or pulled:
// the hit makes them flinch forward. Making the request clears the reaction's value,
// both priorities and its end byte.
TEST(Knockback, SomeAreNeverPushedOrPulled) {
    // clang-format off
    const struct { const char* tag; uint32_t kind; const char* worn; uint32_t aiFlags; uint32_t bits; int32_t reaction; } rows[] = {
        {"C00A", Chr::Player, "ST02", 0, kKnockAway, ChrReaction::Flinch},
        {"C00A", Chr::Player, "ST02", 0, kKnockPull, ChrReaction::Flinch},
        {"C00A", Chr::Player, "ST03", 0, kKnockAway, ChrReaction::KnockBack},
        {"E05A", Chr::Enemy,  "ST02", 0, kKnockAway, ChrReaction::KnockBack},  // only the player's ring
        {"E12B", Chr::Enemy,  "",     0, kKnockAway, ChrReaction::Flinch},
        {"E13A", Chr::Enemy,  "",     0, kKnockAway, ChrReaction::KnockBack},
        {"E22A", Chr::Enemy,  "",     0, kKnockAway, ChrReaction::KnockBack},
        {"F12A", Chr::Enemy,  "",     0, kKnockAway, ChrReaction::KnockBack},
        {"E19A", Chr::Enemy,  "",     0, kKnockPull, ChrReaction::Flinch},
        {"E19A", Chr::Enemy,  "",     1, kKnockPull, ChrReaction::Flinch},  // bit 0 is no mode
        {"E19A", Chr::Enemy,  "",     2, kKnockPull, ChrReaction::Pull},    // mode 1
        {"E19A", Chr::Enemy,  "",     4, kKnockAway, ChrReaction::KnockBack},  // mode 2
        {"E19A", Chr::Enemy,  "",     8, kKnockAway, ChrReaction::Flinch},  // bit 3 is no mode
    };
    // clang-format on
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tag << " " << r.worn << " " << r.aiFlags << " " << r.bits);
        CombatWorld world;
        Chr& player = world.add({.tag = "C00A", .kind = Chr::Player});
        Chr& chr = r.kind == Chr::Player ? player : world.add({.tag = r.tag, .position = {0.0f, 0.0f, 10.0f}});
        if (*r.worn != 0) chr.status.wornItem = CombatWorld::tagOf(r.worn);
        chr.ai.flags = r.aiFlags;
        chr.reaction.value = 7;
        chr.reaction.requestedPriority = 3;
        chr.reaction.end = 1;
        chrApplyKnockback(chr, r.bits, {0.0f, 0.0f, 40.0f}, false);
        EXPECT_EQ(chr.reaction.requested, r.reaction);
        EXPECT_EQ(chr.reaction.value, 0);
        EXPECT_EQ(chr.reaction.priority, 0);
        EXPECT_EQ(chr.reaction.requestedPriority, 0);
        EXPECT_EQ(chr.reaction.end, 0);
        if (r.reaction == ChrReaction::Flinch) {
            EXPECT_EQ(chr.body.knockVelocity, (alchemy::Vec3{1.0f, 0.0f, 0.0f}));
        }
    }
}

TEST(Knockback, DyingIsRequestedOnce) {
    Scene s;
    chrStartDying(s.enemy, 1);
    EXPECT_EQ(s.enemy.reaction.requested, ChrReaction::DyingFade);
    EXPECT_EQ(s.enemy.reaction.priority, 1);
    s.enemy.reaction.current = ChrReaction::DyingFade;
    s.enemy.reaction.requested = 0;
    chrStartDying(s.enemy, 0);
    EXPECT_EQ(s.enemy.reaction.requested, 0);
}

// Dying is refused while the character is already dying with nothing requested, or while
// a reaction runs or waits at a priority above 1; otherwise it is requested at priority
// 1 with the value and the end byte cleared.
TEST(Knockback, DyingWaitsOnlyForReactionsAboveOne) {
    // clang-format off
    const struct { uint32_t current; int32_t requested, priority; bool made; } rows[] = {
        {0, 0, 5, true},                                                          // nothing runs
        {ChrReaction::KnockBack, 0, 2, false}, {ChrReaction::KnockBack, 0, 1, true},
        {0, ChrReaction::Pull, 2, false},      {0, ChrReaction::Pull, 1, true},
        {ChrReaction::Dying, 0, 0, false},     {ChrReaction::DyingFade, 0, 0, false},
        {ChrReaction::Dying, ChrReaction::Flinch, 0, true},
    };
    // clang-format on
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.current << " " << r.requested << " " << r.priority);
        Scene s;
        ChrReaction& reaction = s.enemy.reaction;
        reaction.current = r.current;
        reaction.requested = r.requested;
        reaction.priority = r.priority;
        reaction.requestedPriority = 3;
        reaction.value = 7;
        reaction.end = 1;
        chrStartDying(s.enemy, 0);
        EXPECT_EQ(reaction.requested, r.made ? static_cast<int32_t>(ChrReaction::Dying) : r.requested);
        EXPECT_EQ(reaction.priority, r.made ? 1 : r.priority);
        EXPECT_EQ(reaction.requestedPriority, r.made ? 1 : 3);
        EXPECT_EQ(reaction.value, r.made ? 0 : 7);
        EXPECT_EQ(reaction.end, r.made ? 0 : 1);
    }
}

TEST(DefeatedEnemyFlag, TableCorners) {
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01A")), 3186);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E03D")), 3194);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E27C")), 3266);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01D")), 0);  // the D column's 0 sets flag 0
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E28A")), -1);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E00A")), -1);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01E")), -1);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01@")), -1);  // a letter below A
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E1:A")), -1);  // a number with a character past 9
    // Every entry: rows n = 1..27, columns A..D.
    // clang-format off
    const struct { int n; int32_t flag[4]; } table[] = {
        {1, {3186, 3187, 3188, 0}}, {2, {3189, 3190, 3191, 0}}, {3, {3192, 3114, 3193, 3194}},
        {4, {3195, 3196, 3197, 0}}, {5, {3198, 3199, 3200, 0}}, {6, {3201, 3202, 3203, 0}},
        {7, {3204, 3205, 3206, 0}}, {8, {3207, 3208, 3209, 0}}, {9, {3210, 3210, 3211, 3212}},
        {10, {3213, 3214, 3215, 0}}, {11, {3216, 3217, 3218, 0}}, {12, {3219, 3220, 3221, 0}},
        {13, {3222, 3223, 3224, 0}}, {14, {3225, 3226, 3227, 0}}, {15, {3228, 3229, 3230, 0}},
        {16, {3231, 3232, 3233, 0}}, {17, {3234, 3235, 3236, 0}}, {18, {3237, 3115, 3238, 3239}},
        {19, {3240, 3241, 3242, 0}}, {20, {3243, 3244, 3245, 0}}, {21, {3246, 3247, 3248, 0}},
        {22, {3249, 3250, 3251, 0}}, {23, {3252, 3253, 3254, 0}}, {24, {3255, 3256, 3257, 0}},
        {25, {3258, 3259, 3260, 0}}, {26, {3261, 3262, 3263, 0}}, {27, {3264, 3265, 3266, 0}},
    };
    // clang-format on
    for (const auto& row : table) {
        for (int letter = 0; letter < 4; ++letter) {
            const std::string tag =
                "E" + std::to_string(row.n / 10) + std::to_string(row.n % 10) + static_cast<char>('A' + letter);
            EXPECT_EQ(defeatedEnemyFlag(CombatWorld::tagOf(tag)), row.flag[letter]) << tag;
        }
    }
}

// A world object's hit on an enemy deals a tenth when an enemy fired it.
TEST(CombatApplyHit, AProjectileOfAnEnemyDealsATenthToEnemies) {
    const struct {
        Who other;
        int32_t damage;
        uint32_t damageBits;
    } cases[] = {{kEnemy2, 3, 0x80000}, {kNone, 35, 0}, {kPlayer, 35, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        Scene s;
        s.world.record("W01A").params1[2] = 40;  // attack 40 (offset 20)
        Chr& shot = s.world.add({.tag = "W01A", .kind = Chr::WorldObject, .position = {0.0f, 0.0f, 20.0f}});
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        EXPECT_EQ(combatApplyHit(1.0f, s.enemy, &shot, d, st, e, shot.tag, 0, who(s, c.other)), 1);
        EXPECT_EQ(100 - s.enemy.status.hp, c.damage);
        EXPECT_EQ(d, c.damageBits);
    }
}

// In the story, the player killed by an enemy on floor 91 once flag 828 is set ends
// the run with result 1153; another floor or a clear flag 828 does not.
TEST(CombatApplyHit, ThePlayerKilledOnFloor91EndsTheRun) {
    const struct {
        int32_t floor;
        bool flag828;
        uint32_t result;
    } cases[] = {{91, true, 1153}, {92, true, 0}, {91, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floor << " " << c.flag828);
        Scene s;
        DungeonHarness harness(c.floor);
        setCurrentDungeon(&harness.dungeon);
        GameFlags::instance().set(5);
        if (c.flag828) GameFlags::instance().set(828);
        s.player.status.hp = 1;
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        EXPECT_EQ(combatApplyHit(1.0f, s.player, &s.enemy, d, st, e, s.enemy.tag, 0, nullptr), 1);
        EXPECT_EQ(s.player.status.hp, 0);
        EXPECT_EQ(GameFlags::instance().firstRunResult(), c.result);
        setCurrentDungeon(nullptr);
    }
}

// The "FBLW" and "DTNT" traps placed by items hurt as the victim's own access
// says it takes damage from them; other placed objects keep the normal rules.
TEST(CombatApplyHit, PlacedTrapsHurtThroughTheVictimsAccess) {
    for (const char* tag : {"FBLW", "DTNT"}) {
        Scene s;
        Chr& trap = s.world.add({.tag = tag, .kind = Chr::PlacedObject, .position = {0.0f, 0.0f, 8.0f}});
        s.enemy.status.hp = s.enemy.status.maxHp = 500;
        const CharacterAccess* access = chrAccessFor(&s.enemy);
        ASSERT_NE(access, nullptr);
        const int32_t expected = std::max(1, access->damageFrom(chrAccessFor(&trap), 3, 0));
        uint32_t d = 0;
        uint32_t st = 0;
        uint32_t e = 0;
        combatApplyHit(3.0f, s.enemy, &trap, d, st, e, trap.tag, 0, nullptr);
        EXPECT_EQ(s.enemy.status.hp, 500 - expected) << tag;
    }
}

}  // namespace
