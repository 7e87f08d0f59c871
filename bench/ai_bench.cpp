// The AI pass of 32 characters (the player and 31 enemies) running a busy
// sequence (operand values, compares, arithmetic, a random draw, the target and
// steering) beside the same pass over a sequence that ends at once; the
// waypoint build of a 16-room floor with 32 waypoints a room over a collision
// floor beside the same build with no marked cells (the grid walk alone).
#include <benchmark/benchmark.h>

#include <memory>

#include "fixtures/collision_meshes.h"
#include "game/ai/ai_test_world.h"
#include "game/floor/collision.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

constexpr int kAiActors = 32;

AiProgram busy() {
    AiProgram p;
    p.target(0)
        .jumpIf(0x100000C, 1500, 2, "far")
        .jumpIf(0x1000012, 1, 0, "seen")
        .add(aiVar(1), 1)
        .jump("move")
        .at("seen")
        .jumpIf(0x1000010, 30, 4, "ahead")
        .set(aiVar(2), 0x1000010)
        .at("ahead")
        .jumpIf(0x100000A, 50, 4, "hurt")
        .random(aiVar(3), 7)
        .jumpIf(aiVar(3), 5, 3, "attack")
        .jump("move")
        .at("attack")
        .play("AT01")
        .jump("move")
        .at("hurt")
        .sub(aiVar(4), 1)
        .at("move");
    for (int k = 0; k < 8; ++k) p.add(aiVar(5), 0x100000D).bitAnd(aiVar(5), 0xFFFF).jumpIf(0x100000E, 100, 2, "move2");
    p.at("move2").steer(10.0f).end().at("far").target(2).steer(10.0f).end();
    return p;
}

struct AiCrowd : AiWorld {
    explicit AiCrowd(const AiProgram& main) {
        addPlayer({1600.0f, 0.0f, 1600.0f});
        for (int i = 1; i < kAiActors; ++i) {
            Chr* c = i == 1 ? enemy : spawn("E01A", {});
            c->kind = Chr::Enemy;
            place(*c, {200.0f + 90.0f * static_cast<float>(i), 0.0f, 300.0f + 40.0f * static_cast<float>(i % 7)});
        }
        installMain(main, 100000);
        for (Chr* c : characterList().live) aiSeqStart(c->ai, c);
        aiBuildWaypoints();
    }
    void pass() {
        aiBeginTick();
        for (Chr* c : characterList().live)
            if (c != characterList().player) c->ai.step(true);
    }
};

void BM_AiPassBusy(benchmark::State& state) {
    AiCrowd crowd(busy());
    for (auto _ : state) crowd.pass();
}
BENCHMARK(BM_AiPassBusy);

void BM_AiPassBaselineEmptySequence(benchmark::State& state) {
    AiCrowd crowd(AiProgram().end());
    for (auto _ : state) crowd.pass();
}
BENCHMARK(BM_AiPassBaselineEmptySequence);

// 16 rooms of 2 x 2 blocks in a 4 x 4 grid, each with 32 marked cells spread over it, on one floor mesh.
struct AiFloor : AiWorld {
    explicit AiFloor(bool marked) {
        enemy->cell = nullptr;  // its room is replaced below
        harness.dungeon.roomCount = 0;
        for (int r = 0; r < 16; ++r) {
            DungeonRoom& room = harness.addRoom(static_cast<uint8_t>(r), 2, 2, static_cast<int16_t>((r % 4) * 2),
                                                static_cast<int16_t>((r / 4) * 2));
            for (int k = 0; k < 32 && marked; ++k) room.cells[static_cast<size_t>(k * 8 + (k % 3))] |= 0x20000;
        }
        collisionBuildSet(*mesh, clsFromTriangles(floorSquare(0.0f, 0.0f, 12800.0f, 12800.0f, 0.0f)));
        auto set = std::make_shared<CollisionSet>();
        set->instances.push_back({mesh, {}});
        collisionSetActive(set);
    }
    ~AiFloor() { collisionSetActive(nullptr); }
    std::shared_ptr<CollisionMesh> mesh = std::make_shared<CollisionMesh>();
};

void BM_WaypointBuild16Rooms(benchmark::State& state) {
    AiFloor floor(true);
    for (auto _ : state) aiBuildWaypoints();
    state.counters["waypoints"] = static_cast<double>(aiWaypointLists()[0].count * 16);
}
BENCHMARK(BM_WaypointBuild16Rooms)->Unit(benchmark::kMillisecond);

void BM_WaypointBuildBaselineGridWalk(benchmark::State& state) {
    AiFloor floor(false);
    for (auto _ : state) aiBuildWaypoints();
}
BENCHMARK(BM_WaypointBuildBaselineGridWalk)->Unit(benchmark::kMillisecond);

}  // namespace
