// The logic hash line of one tick with 32 animated characters (two tracks each
// blending), beside the line with no characters; the walk-exit plan across a
// floor grid of 16 of the largest rooms, beside one sweep of the cell classes
// the plan reads.
#include <benchmark/benchmark.h>

#include "game/chr/chr_test_world.h"
#include "game/floor/dungeon_harness.h"
#include "game/world/chr_pass.h"
#include "host/dev_logic_hash.h"
#include "host/scripted_input.h"

using namespace zimbrel;
using namespace zimbrel::test;

namespace {

struct HashCrowd {
    HashCrowd() : world({{.tag = "C00A", .hp = 60}, {.tag = "E01A", .hp = 40}}) {
        ChrModelDesc model;
        model.clips = {{"M001", 30}, {"M002", 20}};
        world.files("C00A", {}, model);
        world.files("E01A", {}, model);
        game::CharacterList& list = game::characterList();
        list.player = list.spawnNamed("C00", true);
        for (int i = 1; i < 32; ++i) list.spawnNamed("E01A", true);
        chrPassTicks(2);
        for (game::Chr* c : list.live) c->model.anim.blendTo(0.5f, 1.0f, 1, 0);
        chrPassTicks(3);
    }
    ChrWorld world;
};

void BM_LogicHashNoCharacters(benchmark::State& state) {
    game::gameSessionReset();
    for (auto _ : state) benchmark::DoNotOptimize(logicHashFormat(logicHashCompute()));
}
BENCHMARK(BM_LogicHashNoCharacters);

void BM_LogicHash32Characters(benchmark::State& state) {
    HashCrowd crowd;
    for (auto _ : state) benchmark::DoNotOptimize(logicHashFormat(logicHashCompute()));
    state.counters["characters"] = static_cast<double>(game::characterList().live.size());
}
BENCHMARK(BM_LogicHash32Characters);

// 16 rooms of 6 x 5 blocks side by side in a 4 x 4 grid (192 x 160 cells), every
// cell floor; the player in one corner, the exit in the other.
struct HashFloor {
    HashFloor() {
        for (int i = 0; i < 16; ++i)
            h.addRoom(static_cast<uint8_t>(i + 1), 6, 5, static_cast<int16_t>((i % 4) * 6),
                      static_cast<int16_t>((i / 4) * 5));
        h.dungeon.gridWidth = 4 * 6 * 8 - 2;
        h.dungeon.gridHeight = 4 * 5 * 8 - 2;
        game::Placement exit;
        exit.kind = game::PlacementKind::Trigger;
        exit.position = {190 * 200.0f + 100, 0, 158 * 200.0f + 100};
        h.dungeon.placements.push_back(exit);
        float x = 300, z = 300;
        walkExitWaypointOn(h.dungeon, x, z);  // prints the map once, outside the timing
    }
    DungeonHarness h;
};

void BM_WalkExitCellSweep(benchmark::State& state) {
    HashFloor floor;
    for (auto _ : state) {
        int32_t sum = 0;
        for (int r = 0; r < 162; ++r)
            for (int c = 0; c < 194; ++c) sum += walkExitCellClass(floor.h.dungeon, c, r);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkExitCellSweep)->Unit(benchmark::kMicrosecond);

void BM_WalkExitPlanLargestFloor(benchmark::State& state) {
    HashFloor floor;
    for (auto _ : state) {
        float x = 300, z = 300;
        benchmark::DoNotOptimize(walkExitWaypointOn(floor.h.dungeon, x, z));
    }
}
BENCHMARK(BM_WalkExitPlanLargestFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
