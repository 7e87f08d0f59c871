// The game scene's floor load and one world tick. loadFloor on a 16-room floor
// with its spawns and entities (the map scene only looks its model files up;
// no IGB is parsed), beside reading the same files' bytes; one world step with
// 32 characters and 500 items lying in the world on the stand-ins of the
// behaviour and item rules, beside one pass that only keeps their positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fixtures/map_writers.h"
#include "game/chr/chr.h"
#include "game/shell/game_session.h"
#include "game/world/floor_load.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/world_steps.h"
#include "test_support.h"

namespace {

using namespace zimbrel;

constexpr int kRooms = 16;
constexpr int kFloor = 105;

test::FloorFilesDesc benchFloor() {
    test::FloorFilesDesc f;
    f.floor = kFloor;
    f.table.roomIds.clear();
    f.table.roomCountChoices = {kRooms, kRooms, kRooms, kRooms};
    f.table.itemCount = 40;
    f.table.entities = {{test::fourCC("E09B"), 6}, {test::fourCC("O00A"), 4}};
    for (int r = 0; r < kRooms; ++r) {
        test::RdtDesc room;
        room.roomId = static_cast<std::uint8_t>(r);
        room.width = 2;
        room.height = 2;
        room.cells = test::rdtRingRoomCells(2, 2);
        room.doors = {{1, 14, 6, 0}, {3, 1, 6, 0}, {0, 8, 1, 0}, {2, 8, 14, 0}};
        room.spawns = {test::rdtSpawn("E01A", 300, 0, 300, -1), test::rdtSpawn("O00A", 900, 0, 900, -1)};
        f.table.roomIds.push_back(room.roomId);
        f.rooms.push_back(room);
    }
    return f;
}

void BM_LoadFloor(benchmark::State& state) {
    game::gameSessionReset();
    test::TempDir dir;
    test::writeFloorFiles(dir.path(), benchFloor());
    game::GameRuntime& rt = game::gameRuntime();
    rt.assetsFolder = dir.path();
    rt.currentFloor = kFloor;
    for (auto _ : state) {
        state.PauseTiming();
        game::characterList().clear();
        game::characterList().purge();
        game::gameRandomState() = 12345;
        state.ResumeTiming();
        if (!game::loadFloor(rt)) state.SkipWithError("floor did not load");
        benchmark::DoNotOptimize(rt.dungeon.get());
    }
    state.counters["characters"] = static_cast<double>(game::characterList().live.size());
    game::gameSessionReset();
}

void BM_LoadFloorBaselineBytesOnly(benchmark::State& state) {
    test::TempDir dir;
    test::writeFloorFiles(dir.path(), benchFloor());
    data::AssetRoot assets{dir.path()};
    const std::vector<std::string> paths = bench::benchFloorFilePaths(kFloor, kRooms);
    for (auto _ : state)
        for (const std::string& p : paths) benchmark::DoNotOptimize(assets.readFile(p));
}

// 32 characters (the player, enemies and non-player characters) and 500 items lying in the world.
void populate() {
    game::gameSessionReset();
    game::CharacterList& list = game::characterList();
    for (int i = 0; i < 32 + 500; ++i) {
        auto chr = std::make_unique<game::Chr>();
        chr->kind = i == 0 ? game::Chr::Player : i < 32 ? (i % 2 ? game::Chr::Enemy : game::Chr::Npc) : game::Chr::Item;
        chr->tag = i == 0 ? test::fourCC("C00A") : i < 32 ? test::fourCC("E01A") : test::fourCC("SD00");
        chr->status.maxHp = chr->status.hp = 100;
        chr->frame.position = {static_cast<float>(i % 40) * 50.0f, 0.0f, static_cast<float>(i / 40) * 50.0f};
        game::Chr* c = list.adopt(std::move(chr));
        list.activate(c);
        if (i == 0) list.player = c;
    }
}

void BM_WorldTick(benchmark::State& state) {
    populate();
    game::GameTask& task = game::gameSceneObjects().worldTask;
    for (auto _ : state) task.run();
    state.counters["characters"] = static_cast<double>(game::characterList().live.size());
    game::gameSessionReset();
}

void BM_WorldTickBaselineKeepPositions(benchmark::State& state) {
    populate();
    for (auto _ : state) game::keepPreviousPositions();
    game::gameSessionReset();
}

BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorBaselineBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTickBaselineKeepPositions)->Unit(benchmark::kMicrosecond);

}  // namespace
