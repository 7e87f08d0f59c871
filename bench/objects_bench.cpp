// World objects (target: a tick of 64 objects of mixed classes and 32
// projectiles at most 0.5 ms). One tick of the object floor (the combat
// table's upkeep, the purge, every live character's tick) with switches,
// emitters, pistons, doors, walls, gates, levers, blocks, fields, vents,
// blades and holes in the player's room and 32 projectiles in flight, beside
// the same floor without objects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/objects/obj_projectile.h"
#include "game/world/objects/obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr int kProjectiles = 32;

void placeObjects(ObjFloor& floor) {
    const char* codes[] = {"O0%dC", "O1%dD", "O2%dE", "O1%dN", "O0%dM", "O4%dN",
                           "O0%dB", "O0%dL", "O0%dO", "O0%dP", "O50J",  "O0%dA"};
    int placed = 0;
    for (int k = 0; placed < 64; ++k) {
        const char* format = codes[k % 12];
        char code[8];
        std::snprintf(code, sizeof code, format, (k / 12) % 4);
        const Vec3 at{200.0f + 250.0f * static_cast<float>(k % 12), 0.0f, 200.0f + 600.0f * static_cast<float>(k / 12)};
        if (floor.object(code, at) != nullptr) ++placed;
    }
}

void launchProjectiles(ObjFloor& floor, std::vector<Chr*>& shots) {
    Chr* shooter = floor.fighter({1600.0f, 0.0f, 1600.0f});
    for (int i = 0; i < kProjectiles; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kProjectiles;
        shooter->frame.forward = {std::sin(a), 0.0f, std::cos(a)};
        Chr* shot = floor.object("J061", {1600.0f, 200.0f, 1600.0f});
        objLaunchProjectile(*shot, *shooter, {1600.0f, 200.0f, 1600.0f}, 0);
        shots.push_back(shot);
    }
}

void BM_ObjectTick(benchmark::State& state) {
    ObjFloor floor;
    std::vector<Chr*> shots;
    if (state.range(0) != 0) {
        placeObjects(floor);
        launchProjectiles(floor, shots);
    }
    for (auto _ : state) {
        floor.tick();
        // Projectiles that flew off the room start again from the middle.
        for (Chr* shot : shots) {
            Vec3& p = shot->frame.position;
            if (std::fabs(p.x - 1600.0f) > 1400.0f || std::fabs(p.z - 1600.0f) > 1400.0f)
                p = {1600.0f, 200.0f, 1600.0f};
        }
    }
    state.counters["live"] = static_cast<double>(characterList().live.size());
}
BENCHMARK(BM_ObjectTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
