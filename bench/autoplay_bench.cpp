// The autoplay bot's decision step per tick on the largest floor grid: 16 rooms
// of 6 x 5 blocks in a 4 x 4 block (194 x 162 cells with the border), the
// player in the first room and the exit in the last, three items to weigh on
// the way and enemies out of reach; beside a bare breadth-first flood of the
// same grid from the player to the exit, with no step rules.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "data/asset_paths.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/items/items.h"
#include "game/shell/frame_state.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "tools/autoplay.h"
#include "tools/autoplay_nav.h"
#include "tools/tool_pad.h"

namespace {

using namespace zimbrel;

constexpr int kRoomsAcross = 4;
constexpr int kRoomBlocksX = 6;
constexpr int kRoomBlocksZ = 5;
constexpr int kAutoplayFloor = 105;

struct BenchFloor {
    data::AssetRoot assets{""};
    uint32_t random = 0;
    game::Dungeon dungeon{assets, &random};
    game::CameraTarget target;
    game::CameraProjection projection;
    game::GameCamera camera{&target, &projection, game::CameraHooks{}};
    game::ChrGameRuntime view;
    std::vector<game::ItemInstance> items = std::vector<game::ItemInstance>(3);

    BenchFloor() {
        game::gameSessionReset();
        tools::autoplayReset();
        dungeon.floor = kAutoplayFloor;
        dungeon.roomCount = kRoomsAcross * kRoomsAcross;
        for (int i = 0; i < dungeon.roomCount; ++i) {
            game::DungeonRoom& room = dungeon.rooms[static_cast<size_t>(i)];
            room.state = game::kRoomPlaced;
            room.widthBlocks = kRoomBlocksX;
            room.heightBlocks = kRoomBlocksZ;
            room.slotIndex = static_cast<uint8_t>(i);
            room.column = static_cast<int16_t>((i % kRoomsAcross) * kRoomBlocksX);
            room.row = static_cast<int16_t>((i / kRoomsAcross) * kRoomBlocksZ);
            const int w = room.cellColumns(), h = room.cellRows();
            room.cells.assign(static_cast<size_t>(w * h), 0);
            for (int z = 0; z < h; ++z) {
                for (int x = 0; x < w; ++x) {
                    // The room's ring is corridor (no room), its inside the room's floor.
                    const bool ring = x == 0 || z == 0 || x == w - 1 || z == h - 1;
                    room.cells[static_cast<size_t>(z * w + x)] = ring ? 0x2001u : 0x1000u | static_cast<uint32_t>(i);
                }
            }
        }
        dungeon.gridWidth = static_cast<int16_t>(kRoomsAcross * kRoomBlocksX * 8);
        dungeon.gridHeight = static_cast<int16_t>(kRoomsAcross * kRoomBlocksZ * 8);
        game::Placement exit;
        exit.kind = game::PlacementKind::Trigger;
        exit.position = {dungeon.gridWidth * 200.0f - 500.0f, 0.0f, dungeon.gridHeight * 200.0f - 500.0f};
        dungeon.placements.push_back(exit);
        game::setCurrentDungeon(&dungeon);
        game::GameRuntime& rt = game::gameRuntime();
        rt.currentFloor = kAutoplayFloor;
        rt.sceneActive = 1;

        game::Chr* player = spawn(game::Chr::Player, 500.0f, 500.0f);
        player->status.hp = player->status.maxHp = 300;
        player->status.vt = player->status.maxVt = 100;
        game::characterList().player = player;
        camera.axisX = {1.0f, 0.0f, 0.0f};
        camera.axisZ = {0.0f, 0.0f, 1.0f};
        view.camera = &camera;
        game::setChrGameRuntime(&view);
        for (int i = 0; i < 8; ++i) spawn(game::Chr::Enemy, 5000.0f + 800.0f * i, 6000.0f)->status.hp = 40;
        for (int i = 0; i < 3; ++i) {
            // Within 2400 units but more than 14 steps away: each is searched for, none is fetched.
            game::Chr* item = spawn(game::Chr::Item, 2100.0f + 100.0f * i, 2100.0f - 100.0f * i);
            item->itemLink = &items[static_cast<size_t>(i)];
        }

        tools::AutoplayState& s = tools::autoplayState();
        s.enabled = true;
        s.phase = tools::kPhaseDescent;
        s.keepHp = true;
        s.maxStall = 1'000'000'000;
        s.nextItemCheck = 1'000'000'000;
        tools::toolPadHooks().forceButtons = [](uint32_t, int32_t) {};
        tools::toolPadHooks().forceStick = [](int32_t, int32_t, int32_t) {};
    }
    ~BenchFloor() {
        tools::toolPadHooks() = tools::ToolPadHooks{};
        game::setChrGameRuntime(nullptr);
        game::setCurrentDungeon(nullptr);
        tools::autoplayReset();
        game::gameSessionReset();
    }

    static game::Chr* spawn(uint32_t kind, float x, float z) {
        game::Chr* chr = game::characterList().adopt(std::make_unique<game::Chr>());
        game::characterList().activate(chr);
        chr->kind = kind;
        chr->tag = 0x41313045u;  // "E01A"
        chr->frame.position = {x, 0.0f, z};
        return chr;
    }
};

// One bot tick: the observation log, then floor play (no fight in reach, the
// items weighed, the path to the exit searched, one walking step). The player
// walks 10 units a tick across the first room, so it enters a new cell every 20
// ticks, where the searches run again (state.range(0) 1: every tick searches
// afresh, the worst tick).
void BM_AutoplayDecisionStep(benchmark::State& state) {
    BenchFloor floor;
    const bool everyTickAfresh = state.range(0) != 0;
    uint64_t tick = 1;
    game::FrameState& frame = game::FrameState::instance();
    game::Chr& player = *game::characterList().player;
    tools::autoplayTick();  // the first tick builds the grid
    for (auto _ : state) {
        state.PauseTiming();
        player.frame.position.x = 500.0f + static_cast<float>((tick * 10) % 8000);
        tools::autoplayResetWalk();  // the player is moved by hand: no stuck pauses
        if (everyTickAfresh) tools::navInvalidatePaths();
        frame.tickCounter = ++tick;
        state.ResumeTiming();
        tools::autoplayTick();
    }
    benchmark::DoNotOptimize(tools::navGrid().pathFirstStep);
    state.counters["grid_cells"] = tools::navGrid().width * tools::navGrid().height;
}

// The baseline: a breadth-first flood of the same grid from the player's cell to
// the exit's, with a visited table and a queue and no step rules.
void BM_AutoplayBaselineBareFlood(benchmark::State& state) {
    BenchFloor floor;
    tools::autoplayTick();
    const tools::NavGrid& grid = tools::navGrid();
    const int32_t w = grid.width, h = grid.height;
    const int32_t start = 2 * w + 2, target = (h - 3) * w + (w - 3);
    std::vector<uint8_t> visited(static_cast<size_t>(w * h));
    std::vector<int32_t> queue;
    queue.reserve(static_cast<size_t>(w * h));
    for (auto _ : state) {
        std::fill(visited.begin(), visited.end(), 0);
        queue.clear();
        queue.push_back(start);
        visited[static_cast<size_t>(start)] = 1;
        for (size_t head = 0; head < queue.size() && visited[static_cast<size_t>(target)] == 0; ++head) {
            const int32_t c = queue[head];
            const int32_t cx = c % w, cz = c / w;
            const int32_t next[4][2] = {{cx, cz - 1}, {cx + 1, cz}, {cx, cz + 1}, {cx - 1, cz}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int32_t i = n[1] * w + n[0];
                if (visited[static_cast<size_t>(i)] != 0 || grid.walkClass[static_cast<size_t>(i)] == tools::kNavNone)
                    continue;
                visited[static_cast<size_t>(i)] = 1;
                queue.push_back(i);
            }
        }
        benchmark::DoNotOptimize(queue.size());
    }
}

}  // namespace

BENCHMARK(BM_AutoplayDecisionStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoplayBaselineBareFlood)->Unit(benchmark::kMicrosecond);
