// Hit application: the damage of a hit from attack, defence, facing, critical,
// elements and difficulty, and what follows it (reaction, knock-back, statuses,
// counters, flags, experience), for a table of attackers and victims.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "combat_test_world.h"
#include "fixtures/collision_meshes.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/damage.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/combat/status_rules.h"
#include "game/floor/collision.h"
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
    {"enemy on enemy with 0x4000 is refused", noSetup,
     kEnemy2, kEnemy, 1.0f, 0, 0x4000, 0, 100, 0, {}, 0, nullptr},
    {"status 16 blocks every hit", [](Scene& s) { s.enemy.status.statusBits |= 1u << 16; },
     kPlayer, kEnemy, 2.0f, 0, kKnockAway, 1, 100, 0, {}, 0, nullptr},
    {"an invincible action takes the hit and nothing happens", [](Scene& s) { s.enemy.runner.flags |= 0x1000000; },
     kPlayer, kEnemy, 2.0f, 0, kKnockAway, 1, 100, 0, {}, 0, nullptr},
    {"power 0 deals nothing and still counts", noSetup,
     kPlayer, kEnemy, 0.0f, 0, 0, 1, 100, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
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
    {"a J030 shot kills outright", noSetup,
     kShot, kEnemy, 1.0f, 0, 0, 1, 0, ChrReaction::DyingFade, {}, 0,
     [](Scene&) { EXPECT_EQ(GameCounters::instance().words[4], 1u); }},
    {"C10A kills the player outright", noSetup,
     kC10A, kPlayer, 1.0f, 0, 0, 1, 0, ChrReaction::Dying, {}, 0, nullptr},
    {"C10A does nothing special while game flag 5 is set", [](Scene&) { GameFlags::instance().set(5); },
     kC10A, kPlayer, 1.0f, 0, 0, 1, 29, ChrReaction::Flinch, {1.0f, 0.0f, 0.0f}, 0, nullptr},
};
// clang-format on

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
class SoundLog : public SoundManager {
public:
    uint32_t playSe(float, int32_t id) override {
        ids.push_back(id);
        return 0;
    }
    uint32_t playSe3D(float, int32_t id, const float*) override {
        ids.push_back(id);
        return 0;
    }
    std::vector<int32_t> ids;
};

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

TEST(DefeatedEnemyFlag, TableCorners) {
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01A")), 3186);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E03D")), 3194);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E27C")), 3266);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01D")), 0);  // the D column's 0 sets flag 0
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E28A")), -1);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E00A")), -1);
    EXPECT_EQ(defeatedEnemyFlag(fourCc("E01E")), -1);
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
