// The game scene's floor load and one world tick. loadFloor on a 16-room floor
// with its spawns and entities (the map scene only looks its model files up;
// no IGB is parsed), beside reading the same files' bytes; one world step with
// 32 characters and 500 items lying in the world on the stand-ins of the
// behaviour and item rules, beside one pass that only keeps their positions;
// and the world task on the synthetic install's floor entered as a new game,
// with the 50 items its table places and 450 more registered (in no world),
// beside the same rooms' floor without items.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "bench_support.h"
#include "data/prm.h"
#include "fixtures/map_writers.h"
#include "fixtures/synthetic_install.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/items/item_entity.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_random.h"
#include "game/world/floor_load.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_world_rig.h"
#include "game/world/world_steps.h"
#include "platform/file_status.h"
#include "raylib.h"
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

// Takes every sound request and does nothing (the stub would log each one).
class QuietSound : public game::SoundManager {
public:
    void playBgm(int32_t, int32_t, int32_t) override {}
    void stopBgm(int32_t) override {}
    uint32_t playSe(float, int32_t) override { return 0; }
    uint32_t playSe3D(float, int32_t, const float*) override { return 0; }
    void stopSe(uint32_t, int32_t) override {}
    void moveSe3D(uint32_t, const float*) override {}
    uint32_t updateSe3D(float, uint32_t, const float*) override { return 0; }
    void playVoice(float, int32_t) override {}
    void setEffect(int32_t, int32_t) override {}
};

constexpr int kSyntheticPlainFloor = 101;
constexpr int kSyntheticItemFloor = 102;
constexpr int kRegisteredItems = 500;
constexpr int kFloorItems = 50;

// The synthetic install (its item floor placing 50 items), entered as the
// program enters a floor with --floor, and its first 30 ticks run so that the
// items have landed. Before it, `held` registered items that lie in no world
// (a bag's, the storage's): made later, each would first enter the world, and
// past 50 there it would push the farthest floor item out.
class SyntheticFloor : public test::GameWorldRig {
public:
    SyntheticFloor(int floor, int held) {
        test::SyntheticInstallDesc desc;
        desc.floorItems = kFloorItems;
        SetTraceLogLevel(LOG_WARNING);  // no line per picture written
        test::writeSyntheticInstall(dir.path(), desc);
        const std::filesystem::path assets = dir.path() / "assets";
        game::soundSetManager(&quiet_);
        game::itemRulesInit();
        for (unsigned category = 0; category < data::kPrmItemClassCount; ++category) {
            const auto bytes = readWholeFile(assets / data::prmItemPath(false, category));
            auto table = bytes ? data::readPrmItem(data::DataSpan(*bytes), category) : std::nullopt;
            if (table) game::itemTables().items[category] = std::move(*table);
        }
        game::GameAdapter& items = game::itemsGame();
        while (items.itemCount() < held) items.removeItemFromWorld(items.createItem(game::fourCc("SD01"), false));
        game::gameRuntime().assetsFolder = assets;
        game::gameRandomState() = 1;
        enterNewGame(floor);
        for (int i = 1; i < 30; ++i) tick();
    }

private:
    QuietSound quiet_;
};

void BM_WorldTickSyntheticFloor(benchmark::State& state) {
    if (!bench::benchWindow(64, 64)) {  // entering the game loads the HUD's textures
        state.SkipWithError("no display");
        return;
    }
    const bool withItems = state.range(0) != 0;
    SyntheticFloor floor(withItems ? kSyntheticItemFloor : kSyntheticPlainFloor,
                         withItems ? kRegisteredItems - kFloorItems : 0);
    game::GameTask& task = game::gameSceneObjects().worldTask;
    for (auto _ : state) task.run();
    state.counters["items_in_world"] = static_cast<double>(game::itemsGame().worldItemCount);
    state.counters["registered"] = static_cast<double>(game::itemsGame().itemCount());
    state.counters["characters"] = static_cast<double>(game::characterList().live.size());
}

BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorBaselineBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTickBaselineKeepPositions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTickSyntheticFloor)->ArgName("items")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
