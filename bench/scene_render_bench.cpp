// Cost per frame of drawing a synthetic floor-sized scene: 16 room pieces of 40
// meshes each (640 meshes, a quarter of them blended), drawn in the two passes with
// lights, fog and the occluder fade set as the game's frame sets them. Two paths in
// the same run:
//   Shared    the meshes of a piece share one vertex array and buffer set and are
//             drawn by offset; uniforms and GL state are set only where they change
//   PerMesh   a vertex array and buffers per mesh, every uniform and GL state set
//             again for every mesh (the path before sharing), as the baseline
// The iteration time is the wall time up to glFinish; counter cpu_submit_ms is the
// CPU time spent submitting the draws and gpu_wait_ms the wait for the GPU after it.
// Run with GALLIUM_NOOP=1 for the CPU side alone. Needs a display (run under
// xvfb-run). Target: the Shared path submits 640 meshes in at most 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/light_list.h"
#include "alchemy/scene_render.h"
#include "bench_support.h"
#include "raylib.h"
#include "rlgl.h"

using namespace zimbrel::alchemy;

namespace {

constexpr int kPieces = 16;
constexpr int kMeshesPerPiece = 40;
constexpr int kGrid = 8;  // 8 x 8 quads: 81 vertices, 128 triangles per mesh

void fillMesh(SceneMesh& mesh, int index, const IgbTexture& texture) {
    for (int z = 0; z <= kGrid; ++z) {
        for (int x = 0; x <= kGrid; ++x) {
            mesh.positions.insert(mesh.positions.end(), {float(x) * 25.0f, float(index % 5) * 10.0f, float(z) * 25.0f});
            mesh.normals.insert(mesh.normals.end(), {0.0f, 1.0f, 0.0f});
            mesh.colors.insert(mesh.colors.end(), {128, 128, 128, 128});
            mesh.texCoords.insert(mesh.texCoords.end(), {float(x) / kGrid, float(z) / kGrid});
        }
    }
    for (int z = 0; z < kGrid; ++z) {
        for (int x = 0; x < kGrid; ++x) {
            const uint16_t a = uint16_t(z * (kGrid + 1) + x);
            const uint16_t b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1), d = uint16_t(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        }
    }
    mesh.drawState.texture = &texture;
    mesh.drawState.texturingOn = true;
    mesh.drawState.blendingOn = index % 4 == 3;
    mesh.drawState.alphaTestOn = index % 3 == 0;
    mesh.drawState.alphaFunction = 4;
    mesh.baseMatrix[12] = float(index % 8) * 200.0f;
    mesh.baseMatrix[14] = float(index / 8) * 200.0f;
}

struct Floor {
    explicit Floor(MeshBuffers layout) {
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        texture.id = rlLoadTexture(white.data(), 4, 4, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
        texture.width = texture.height = 4;
        for (int p = 0; p < kPieces; ++p) {
            auto scene = std::make_unique<IgbScene>();
            scene->meshes.resize(kMeshesPerPiece);
            for (int i = 0; i < kMeshesPerPiece; ++i) fillMesh(scene->meshes[size_t(i)], i, texture);
            scene->skinToBind();
            scene->uploadMeshes(layout);
            Mat4 world;
            mat4Translation(world, float(p % 4) * 1600.0f, 0.0f, float(p / 4) * 1600.0f);
            worlds.push_back(world);
            pieces.push_back(std::move(scene));
        }
        LightRecord sun;
        sun.direction = Vec3{0.3f, -1.0f, 0.2f};
        sun.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
        lights.records.push_back(sun);
        LightRecord lamp;
        lamp.point = 1;
        lamp.position = Vec3{800.0f, 200.0f, 800.0f};
        lamp.attenuation = Vec3{1.0f, 0.001f, 0.0f};
        lamp.diffuse = {1.0f, 0.6f, 0.3f, 1.0f};
        lights.records.push_back(lamp);
        for (int p = 0; p < kPieces; ++p) fades[uint64_t(3) | (uint64_t(p) << 32)] = 0.5f;
    }
    ~Floor() {
        pieces.clear();
        rlUnloadTexture(texture.id);
    }

    IgbTexture texture;
    std::vector<std::unique_ptr<IgbScene>> pieces;
    std::vector<Mat4> worlds;
    LightList lights;
    SceneRenderer::FadeMap fades;
};

void BM_FloorFrameSubmission(benchmark::State& state, MeshBuffers layout, SceneSubmission submission) {
    if (!zimbrel::bench::benchWindow(64, 64)) {
        state.SkipWithError("no display");
        return;
    }
    {
        RenderTexture2D target = LoadRenderTexture(640, 448);
        SceneRenderer renderer;
        renderer.submission = submission;
        if (!renderer.init()) {
            state.SkipWithError("scene program did not build");
        } else {
            Floor floor(layout);
            Mat4 view, projection;
            mat4Translation(view, -3200.0f, -1500.0f, -4000.0f);
            mat4Perspective(projection, 45.0f, 640.0f / 448.0f, 10.0f, 10000.0f);
            renderer.cut.on = true;
            renderer.cut.depth = 3000.0f;
            renderer.occluderFade = &floor.fades;
            zimbrel::bench::measureGlFrames(state, [&] {
                BeginTextureMode(target);
                ClearBackground(BLACK);
                renderer.setFog(true, {0.1f, 0.1f, 0.2f, 1.0f}, 2000.0f, 6000.0f);
                renderer.beginFrame(view, projection);
                for (int pass = 0; pass < 2; ++pass) {
                    renderer.lights = &floor.lights;
                    for (size_t p = 0; p < floor.pieces.size(); ++p) {
                        renderer.sceneIndex = int32_t(p);
                        renderer.drawFiltered(*floor.pieces[p], floor.worlds[p], pass);
                    }
                    renderer.sceneIndex = -1;
                    renderer.clearLights();
                }
                renderer.endFrame();
                EndTextureMode();
            });
            state.counters["meshes"] = double(kPieces * kMeshesPerPiece);
        }
        if (renderer.program() != 0) rlUnloadShaderProgram(renderer.program());
        UnloadRenderTexture(target);
    }
}
BENCHMARK_CAPTURE(BM_FloorFrameSubmission, PerMesh, MeshBuffers::PerMesh, SceneSubmission::EveryDraw)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorFrameSubmission, Shared, MeshBuffers::PerScene, SceneSubmission::ByChange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
