// Floor collision and the combat table (targets: one sweep well under 20 us on the
// large floor; bodies plus resolve under 0.5 ms a tick). Ray casts and sphere sweeps on a rolling
// floor of 5,000 and of 100,000 triangles, beside the same query on a
// two-triangle floor; a tick of 32 walking bodies on the floor, beside the same
// bodies moving without a collision set; the combat table's resolve with 32
// characters and a full table of 32 attack sweeps (8 attackers with 4 each),
// beside a resolve without attacks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fixtures/collision_meshes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/floor/collision.h"
#include "game/floor/phys.h"

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::Vec3;

namespace {

constexpr float kSquare = 40.0f;

// A rolling floor of squares, two triangles each.
std::vector<ClsTriangleDesc> rollingFloor(int side) {
    std::vector<ClsTriangleDesc> faces;
    const auto h = [](int x, int z) {
        return 10.0f * std::sin(0.3f * static_cast<float>(x)) * std::cos(0.2f * static_cast<float>(z));
    };
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            const float x0 = static_cast<float>(x) * kSquare, x1 = x0 + kSquare;
            const float z0 = static_cast<float>(z) * kSquare, z1 = z0 + kSquare;
            const zimbrel::data::ClsVec3 a{x0, h(x, z), z0}, b{x0, h(x, z + 1), z1}, c{x1, h(x + 1, z + 1), z1},
                d{x1, h(x + 1, z), z0};
            faces.push_back({{a, b, c}, 'F', ""});
            faces.push_back({{c, d, a}, 'F', ""});
        }
    }
    return faces;
}

// Makes a floor of about `triangles` triangles the active set; its side in units.
float activateFloor(int triangles) {
    gameSessionReset();
    const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(triangles) / 2.0f)));
    auto mesh = std::make_shared<CollisionMesh>();
    collisionBuildSet(*mesh, clsFromTriangles(rollingFloor(side)));
    auto set = std::make_shared<CollisionSet>();
    set->instances.push_back({mesh, {}});
    collisionSetActive(set);
    return static_cast<float>(side) * kSquare;
}

// Points spread over the floor, the same for every run.
Vec3 spot(int i, float side) {
    const float fx = std::fmod(static_cast<float>(i) * 0.6180339f, 1.0f);
    const float fz = std::fmod(static_cast<float>(i) * 0.4142135f, 1.0f);
    return {fx * side * 0.9f + side * 0.05f, 100.0f, fz * side * 0.9f + side * 0.05f};
}

void BM_RayCast(benchmark::State& state) {
    const float side = activateFloor(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        float d = 0.0f;
        benchmark::DoNotOptimize(collisionRayCast(spot(i++ & 1023, side), {0.0f, -300.0f, 0.0f}, 0.0f, &d));
        benchmark::DoNotOptimize(d);
    }
    gameSessionReset();
}
BENCHMARK(BM_RayCast)->Arg(2)->Arg(5000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A body-sized sphere (radius 20) swept 30 units on a slant, as a walking body moves.
void BM_SphereSweep(benchmark::State& state) {
    const float side = activateFloor(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        Vec3 p = spot(i++ & 1023, side);
        p.y = 15.0f;
        benchmark::DoNotOptimize(collisionRayCast(p, {21.0f, -10.0f, 21.0f}, 20.0f, nullptr));
    }
    gameSessionReset();
}
BENCHMARK(BM_SphereSweep)->Arg(2)->Arg(5000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 32 bodies walking on the floor (range 1), or moving with no set active (range 0).
void BM_BodiesTick(benchmark::State& state) {
    const bool onFloor = state.range(0) != 0;
    const float side = activateFloor(5000);
    if (!onFloor) collisionSetActive(nullptr);
    std::vector<Vec3> positions(32);
    std::vector<Vec3> headings(32);
    std::vector<std::unique_ptr<Phys>> bodies;
    for (int i = 0; i < 32; ++i) {
        positions[static_cast<size_t>(i)] = spot(i * 7, side);
        positions[static_cast<size_t>(i)].y = 12.0f;
        headings[static_cast<size_t>(i)] = {std::cos(static_cast<float>(i)), 0.0f, std::sin(static_cast<float>(i))};
        bodies.push_back(std::make_unique<Phys>());
        physInit(*bodies.back(), &positions[static_cast<size_t>(i)], nullptr, 20.0f);
        bodies.back()->heading = &headings[static_cast<size_t>(i)];
        bodies.back()->speed = 6.0f;
        if (!onFloor) bodies.back()->gravityScale = 0.0f;
    }
    int tick = 0;
    for (auto _ : state) {
        for (auto& b : bodies) benchmark::DoNotOptimize(b->step());
        if (++tick % 64 == 0)  // turn back before leaving the floor
            for (Vec3& h : headings) h = -h;
    }
    gameSessionReset();
}
BENCHMARK(BM_BodiesTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 32 characters with cylinder volumes in a 300-unit square; range 1: 8 of them each run 4
// segment attacks (the table's 32 sweeps), range 0: no attacks.
void BM_CombatResolve(benchmark::State& state) {
    gameSessionReset();
    std::vector<std::unique_ptr<Chr>> chrs;
    AttackTable& table = attackTable();
    for (int i = 0; i < 32; ++i) {
        chrs.push_back(std::make_unique<Chr>());
        Chr& c = *chrs.back();
        c.frame.position = {static_cast<float>(i % 6) * 50.0f, 0.0f, static_cast<float>(i / 6) * 50.0f};
        c.state |= Chr::kStateActive;
        table.addCylinderVolume(20.0f, 120.0f, &c);
    }
    if (state.range(0) != 0) {
        for (int k = 0; k < AttackTable::kMaxAttacks; ++k) {
            AttackVolume& a = table.attackVolumes[static_cast<size_t>(k)];
            a.attacker = chrs[static_cast<size_t>(k / 4)].get();
            a.attackId = k % 4;
            a.radius = 10.0f;
            a.joint1 = 99;
            a.joint2 = AttackVolume::kOffset;
            a.offset = {60.0f * std::cos(static_cast<float>(k)), 50.0f, 60.0f * std::sin(static_cast<float>(k))};
            a.flags = AttackVolume::kFlagAct;
        }
    }
    int tick = 0;
    for (auto _ : state) {
        // The attackers turn a little each tick, so the sweeps move.
        for (int i = 0; i < 8; ++i) chrs[static_cast<size_t>(i)]->frame.position.x += (tick & 8) ? 3.0f : -3.0f;
        ++tick;
        table.resolve();
    }
    gameSessionReset();
}
BENCHMARK(BM_CombatResolve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
