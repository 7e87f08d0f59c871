// The views' CPU work per frame and per tick:
// - one orbit-camera segment test on a floor of 100k triangles (a 5 x 4 block
//   floor of small tiles); baseline in the same run: the same test
//   with a segment whose box covers the whole floor;
// - the CPU side of the 3D frame for a full floor and 32 characters: the orbit
//   camera update and the see-through pass (segment tests, character tests,
//   fade tables); baseline: the orbit camera update alone;
// - one mini-map tick that reveals a 6 x 5 block room; baseline: a tick with
//   nothing new to reveal (no upload).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alchemy/igb_scene.h"
#include "alchemy/scene_mesh.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/free_camera.h"
#include "game/floor/map_scene.h"
#include "game/hud/mini_map.h"
#include "game/render/present.h"
#include "game/ui2d/ui_sprite.h"
#include "game/world/game_view.h"

namespace {

using namespace zimbrel;
using alchemy::Vec3;

// 100k triangles: a floor of 32-unit tiles over 8000 x 6400 units, two triangles per tile.
struct BigFloor {
    static constexpr uint32_t kGeneration = 1;  // the floor load the grid is built for
    alchemy::IgbScene scene;
    game::FloorMapScene map;
    BigFloor() {
        game::gameSessionReset();
        const int nx = 250;
        const int nz = 200;
        const float tile = 32.0f;
        // One mesh per row of tiles keeps the 16-bit indices in range.
        for (int z = 0; z < nz; ++z) {
            alchemy::SceneMesh row;
            for (int k = 0; k <= 1; ++k) {
                for (int x = 0; x <= nx; ++x)
                    row.positions.insert(row.positions.end(), {x * tile, 0.0f, (z + k) * tile});
            }
            for (int x = 0; x < nx; ++x) {
                const auto a = static_cast<uint16_t>(x);
                const auto b = static_cast<uint16_t>(x + 1);
                const auto c = static_cast<uint16_t>(nx + 1 + x);
                const auto d = static_cast<uint16_t>(nx + 2 + x);
                row.indices.insert(row.indices.end(), {a, b, c, c, b, d});
            }
            scene.meshes.push_back(std::move(row));
        }
        map.drawList.push_back({&scene, alchemy::kMat4Identity, {}});
        game::cameraGridBuild(&map, kGeneration);
    }
};

void BM_GridSegment(benchmark::State& state) {
    BigFloor floor;
    const Vec3 a{4000, 185, 3000};
    const Vec3 b{4000, -10, 3300};
    for (auto _ : state) benchmark::DoNotOptimize(game::cameraGridSegmentTest(a, b, nullptr));
    state.counters["triangles"] = static_cast<double>(game::cameraGrid().ids.size());
}
BENCHMARK(BM_GridSegment);

void BM_GridSegmentWholeFloorBaseline(benchmark::State& state) {
    BigFloor floor;
    const Vec3 a{0, 185, 0};
    const Vec3 b{8000, 185, 6400};
    for (auto _ : state) benchmark::DoNotOptimize(game::cameraGridSegmentTest(a, b, nullptr));
}
BENCHMARK(BM_GridSegmentWholeFloorBaseline);

struct FrameSetup {
    BigFloor floor;
    alchemy::SceneRenderer renderer;
    game::GameViewSource source;
    std::vector<std::unique_ptr<game::Chr>> chrs;
    std::vector<game::PresentedObject> objects;
    alchemy::Mat4 camera = alchemy::kMat4Identity;
    alchemy::Mat4 view = alchemy::kMat4Identity;
    const Vec3 target{4000, 0, 3000};
    FrameSetup() {
        source.renderer = &renderer;
        source.mapScene = &floor.map;
        source.floorGeneration = BigFloor::kGeneration;
        source.frameTime = 1.0f / 60.0f;
        for (int i = 0; i < 32; ++i) {
            chrs.push_back(std::make_unique<game::Chr>());
            game::PresentedObject o;
            o.chr = chrs.back().get();
            alchemy::mat4Translation(o.world, 3800.0f + 12.0f * i, 0.0f, 2800.0f + 9.0f * i);
            objects.push_back(o);
        }
        game::characterList().player = chrs[0].get();
        game::freeCameraState().pitchOffset = 10.0f;
    }
    void orbit() {
        game::freeCameraUpdate(&floor.map, BigFloor::kGeneration, target, 185.0f, 300.0f, -15.0f, source.frameTime,
                               camera);
        alchemy::mat4Inverse(view, camera);
    }
};

void BM_FrameCpuSide(benchmark::State& state) {
    FrameSetup s;
    for (auto _ : state) {
        s.orbit();
        benchmark::DoNotOptimize(game::seeThroughPass(s.source, s.camera, s.view, alchemy::kMat4Identity, true,
                                                      s.target, s.objects, 1920, 1080));
    }
    game::characterList().player = nullptr;
}
BENCHMARK(BM_FrameCpuSide);

void BM_FrameOrbitOnlyBaseline(benchmark::State& state) {
    FrameSetup s;
    for (auto _ : state) {
        s.orbit();
        benchmark::DoNotOptimize(s.camera);
    }
    game::characterList().player = nullptr;
}
BENCHMARK(BM_FrameOrbitOnlyBaseline);

// A 6 x 5 block room under the player and a sprite service that counts uploads.
class CountingSprites final : public game::Sprite2D {
public:
    void addSprite(int, float, float, float, float, float, float, float, float, float, uint32_t, int) override {}
    void drawText(const char*, float, float, float, float, float, uint32_t, bool) override {}
    float measureText(const char*, float, bool) override { return 0; }
    int createTexture(int, int) override { return 1; }
    void updateTexture(int, const uint32_t*) override { ++uploads; }
    void releaseTexture(int) override {}
    int uploads = 0;
};

class RoomSource final : public game::Map2DSource {
public:
    RoomSource() : cells(48 * 40, 0x1000) {}
    bool hasPlayer() const override { return true; }
    int gridWidth() const override { return 400; }
    int gridHeight() const override { return 400; }
    uint32_t* cellAt(int, int) const override { return nullptr; }
    uint32_t* playerCell() const override { return &cells[0]; }
    int playerCellX() const override { return 200; }
    int playerCellZ() const override { return 200; }
    void playerFacing(Vec3& out) const override { out = {0, 0, 1}; }
    bool playerIdle() const override { return true; }
    bool roomInfo(int, uint8_t& id, int& w, int& h, int& column, int& row, uint32_t*& c) const override {
        id = 1;
        w = 48;
        h = 40;
        column = 20;
        row = 20;
        c = cells.data();
        return true;
    }
    bool mapRevealed() const override { return true; }
    int exitCellX() const override { return 170; }
    int exitCellZ() const override { return 170; }
    mutable std::vector<uint32_t> cells;
};

// An open whole-floor map over the room.
struct MapSetup {
    MapSetup() {
        game::gameSessionReset();
        view.create(source, sprites);
        view.open(source, 5);
    }
    ~MapSetup() { view.close(); }
    RoomSource source;
    CountingSprites sprites;
    game::MapView view;
};

void BM_MiniMapRevealTick(benchmark::State& state) {
    MapSetup s;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t& c : s.source.cells) c = 0x1000;
        state.ResumeTiming();
        s.view.update(s.source, s.sprites);
    }
    state.counters["uploads"] = s.sprites.uploads;
}
BENCHMARK(BM_MiniMapRevealTick);

void BM_MiniMapQuietTickBaseline(benchmark::State& state) {
    MapSetup s;
    s.view.update(s.source, s.sprites);
    s.sprites.uploads = 0;
    for (auto _ : state) s.view.update(s.source, s.sprites);
    state.counters["uploads"] = s.sprites.uploads;  // 0: nothing new, no upload
}
BENCHMARK(BM_MiniMapQuietTickBaseline);

}  // namespace
