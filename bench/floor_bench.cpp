// The floor build and the floor's file loading at their largest: 16 rooms of
// 6 x 5 blocks, 255 random items and a full entity table. Baselines in the same
// run: the same build without items, entities or room spawns (pieces, start,
// exit and the cell sweep only), and reading the same files' bytes without
// parsing them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fixtures/map_writers.h"
#include "game/floor/dungeon.h"
#include "test_support.h"

namespace {

using namespace zimbrel;

constexpr int kFloorRooms = 16;

test::FloorFilesDesc bigFloor() {
    test::FloorFilesDesc f;
    f.floor = 105;
    f.table.roomIds.clear();
    f.table.itemCount = 255;
    f.table.entities.clear();
    for (int e = 0; e < 255; ++e) {
        // Room for four characters and the terminating zero. The remainder keeps the number at two
        // digits, so entity 254 becomes E54A and the 255 entries share 100 different tags.
        char tag[5];
        std::snprintf(tag, sizeof tag, "E%02dA", e % 100);
        f.table.entities.push_back({test::fourCC(tag), 1});
    }
    for (int r = 0; r < kFloorRooms; ++r) {
        test::RdtDesc room;
        room.roomId = static_cast<std::uint8_t>(r);
        room.width = 6;
        room.height = 5;
        room.cells = test::rdtRingRoomCells(6, 5);
        room.doors = {{1, 46, 20, 0}, {3, 1, 20, 0}, {0, 24, 1, 0}, {2, 24, 38, 0}};
        room.spawns.clear();
        for (int s = 0; s < 16; ++s)
            room.spawns.push_back(test::rdtSpawn(s % 2 ? "O00A" : "E01A", 200.0f + 100 * s, 0, 400, -1));
        // The id is added to the floor's table together with the room itself, so the table and the
        // room files written from this description name the same 16 rooms.
        f.table.roomIds.push_back(room.roomId);
        f.rooms.push_back(room);
    }
    return f;
}

// The members depend on each other from top to bottom: assets needs the folder, and the dungeon
// takes assets and the address of random. Reordering them would hand the dungeon members that are
// not yet constructed.
struct BuildSetup {
    test::TempDir dir;
    data::AssetRoot assets{dir.path()};
    std::uint32_t random = 12345;
    game::Dungeon dungeon{assets, &random};
    std::vector<std::vector<std::uint32_t>> cells;

    explicit BuildSetup(bool contents) {
        test::writeFloorFiles(dir.path(), bigFloor());
        dungeon.load(105, 104, nullptr);
        // Rooms side by side in a 4 x 4 block grid, the way a grown chain could lie.
        for (int r = 0; r < kFloorRooms; ++r) {
            game::DungeonRoom& room = dungeon.rooms[r];
            // Each room is 6 blocks wide and 5 deep, so these steps keep rooms from overlapping:
            // room 6 gets column 2 * 6 = 12 and row 1 * 5 = 5.
            room.column = static_cast<std::int16_t>((r % 4) * 6);
            room.row = static_cast<std::int16_t>((r / 4) * 5);
            room.state = game::kRoomPlaced;
            if (!contents) room.spawns.clear();
            cells.push_back(room.cells);
        }
        // Contents are removed after loading, so both variants build from the same rooms, doors
        // and positions and differ only in what is placed in them.
        if (!contents) {
            dungeon.fdt.itemCount = 0;
            dungeon.fdt.entities.clear();
        }
        int entity = 0;
        // The returned address is that of the lambda's own copy of entity, which lives as long as
        // the stored hook. Every spawn gets the same non-null pointer, and the hooks below ignore
        // it, so entity creation costs next to nothing here.
        dungeon.entityHooks.spawn = [entity](unsigned) mutable -> void* { return &entity; };
        dungeon.entityHooks.setPosition = [](void*, const float*) {};
        dungeon.entityHooks.rotate = [](void*, float) {};
        dungeon.entityHooks.turn = [](void*, float) {};
        dungeon.entityHooks.resetFacing = [](void*) {};
        dungeon.entityHooks.dropItem = [](void*) {};
        dungeon.itemPick = [](int, unsigned roll) { return 0x30304253u + roll; };
    }

    // Puts back the saved room cells and empties the output lists, so every build starts from the
    // freshly loaded floor. The random state is left alone and runs on from one build to the next.
    void reset() {
        for (int r = 0; r < kFloorRooms; ++r) dungeon.rooms[r].cells = cells[r];
        dungeon.placements.clear();
        dungeon.pieceInstances.clear();
        dungeon.flags = 0;
    }
};

void runBuild(benchmark::State& state, bool contents) {
    BuildSetup setup(contents);
    for (auto _ : state) {
        // Copying the cells back is kept off the clock, so only the build is measured.
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        setup.dungeon.build();
        benchmark::DoNotOptimize(setup.dungeon.placements.data());
    }
    // Shows the count of the last build alone, since reset empties the list before each one.
    state.counters["placed"] = static_cast<double>(setup.dungeon.placements.size());
}

void BM_DungeonBuild(benchmark::State& state) { runBuild(state, true); }
void BM_DungeonBuildBaselineNoContents(benchmark::State& state) { runBuild(state, false); }

void BM_FloorLoad(benchmark::State& state) {
    test::TempDir dir;
    test::writeFloorFiles(dir.path(), bigFloor());
    data::AssetRoot assets{dir.path()};
    std::uint32_t random = 1;
    for (auto _ : state) {
        // A new dungeon for each pass means nothing loaded earlier can be reused; its construction
        // and destruction count as part of the load.
        game::Dungeon dungeon(assets, &random);
        std::string error;
        if (!dungeon.load(105, 104, &error)) state.SkipWithError(error.c_str());
        dungeon.chainLength = 2;  // connector pieces too
        if (!dungeon.loadCollision(&error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(dungeon.rooms.data());
    }
}

void BM_FloorLoadBaselineBytesOnly(benchmark::State& state) {
    test::TempDir dir;
    test::writeFloorFiles(dir.path(), bigFloor());
    data::AssetRoot assets{dir.path()};
    // No dungeon is loaded here, so the pack name for floor 105 is set by hand. The path list is
    // made before the loop, which leaves only the reads in the time.
    assets.pack = "F105";
    const std::vector<std::string> paths = bench::benchFloorFilePaths(105, kFloorRooms);
    for (auto _ : state) {
        for (const std::string& p : paths) benchmark::DoNotOptimize(assets.readFile(p));
    }
}

BENCHMARK(BM_DungeonBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DungeonBuildBaselineNoContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorLoadBaselineBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
