// One hit applied (the player's sword hit on an enemy: damage, statuses,
// hit effects and sounds through stand-in hooks, knock-back) beside the damage
// formula alone; one status upkeep tick of 32 characters with running statuses
// beside 32 characters without any.
#include <benchmark/benchmark.h>

#include "audio/sound_manager.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/combat_test_world.h"
#include "game/combat/damage.h"
#include "game/combat/knockback.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

// A sound manager that plays nothing and logs nothing.
class SilentSound : public SoundManager {
public:
    uint32_t playSe(float, int32_t) override { return 0; }
    uint32_t playSe3D(float, int32_t, const float*) override { return 0; }
};

// The global hooks point back into this object through the captured this, so a Duel has to stay at
// one address while hits are applied. Its member initializers run before the constructor body, so
// both characters already exist when the hooks are installed and the world is seeded.
struct Duel {
    Duel() {
        soundSetManager(&sound);
        ChrRuntimeHooks& h = chrRuntimeHooks();
        h.spawnEffect = [this](int, const alchemy::Vec3&, const alchemy::Vec3*, float) { ++effects; };
        h.weaponType = [] { return 0; };
        // The rows are cleared first because the caller passes in the vector; without that,
        // repeated calls on one vector would pile up more than these two rows.
        h.equipModifiers = [](std::vector<EquipModifierRow>& rows) {
            rows.clear();
            rows.push_back({.stat = 13, .mode = 3, .chance = 10});
            rows.push_back({.stat = 30, .mode = 3, .value = 120, .chance = 20, .position = 1});
        };
        h.cameraEye = [] { return alchemy::Vec3{0.0f, 200.0f, -300.0f}; };
        world.seed(1);
    }
    // The manager is a member of this object, so the global pointer is cleared here, before the
    // members are destroyed.
    ~Duel() { soundSetManager(nullptr); }

    SilentSound sound;
    CombatWorld world;
    // Both references point at characters the world hands out, so world must be declared above
    // them. The player reference is used after the enemy has been added, so it relies on add
    // keeping earlier characters in place.
    Chr& player = world.add({.tag = "C00A", .kind = Chr::Player, .attack = 40, .position = {}});
    Chr& enemy = world.add({.tag = "E05A", .hp = 1000000, .position = {0.0f, 0.0f, 10.0f}});
    int64_t effects = 0;
};

void BM_HitApplication(benchmark::State& state) {
    Duel d;
    for (auto _ : state) {
        uint32_t damageBits = 0x1;
        uint32_t statusBits = 0x8;
        uint32_t effectBits = 0x8 | 0x800 | 0x80000;
        benchmark::DoNotOptimize(
            combatApplyHit(2.0f, d.enemy, &d.player, damageBits, statusBits, effectBits, d.player.tag, 0, nullptr));
        // Hit points and reaction are put back so that damage does not build up and a long run
        // cannot kill the enemy.
        d.enemy.status.hp = 1000000;
        d.enemy.reaction = {};
    }
}
BENCHMARK(BM_HitApplication);

void BM_HitBaselineDamageFormula(benchmark::State& state) {
    Duel d;
    for (auto _ : state) {
        uint32_t flags = 0;
        float power = 0.0f;
        benchmark::DoNotOptimize(
            combatComputeDamage(2.0f, d.enemy.status, &d.player, 0x1, d.player.tag, flags, 0, power));
    }
}
BENCHMARK(BM_HitBaselineDamageFormula);

void statusTick32(benchmark::State& state, bool withStatuses) {
    Duel d;
    std::vector<Chr*> crowd{&d.player};
    for (int i = 1; i < 32; ++i) crowd.push_back(&d.world.add({.tag = "E01A", .hp = 1000000, .position = {}}));
    for (auto _ : state) {
        for (Chr* c : crowd) {
            if (withStatuses) {
                // 0x3f sets bits 0 to 5, one for each of the six timers filled below. Both are
                // rearmed before every tick so no status runs out during the run; these few writes
                // are part of the measured time.
                c->status.statusBits = 0x3f;
                for (int k = 0; k < 6; ++k) c->status.statusTimer[static_cast<size_t>(k)] = 5000;
            }
            c->status.tick();
        }
    }
}

void BM_StatusTick32(benchmark::State& state) { statusTick32(state, true); }
BENCHMARK(BM_StatusTick32);

void BM_StatusTick32BaselineNoStatuses(benchmark::State& state) { statusTick32(state, false); }
BENCHMARK(BM_StatusTick32BaselineNoStatuses);

}  // namespace
