// Cost of the post chain (shadow map and receivers, depth of field with the
// screen copy for effects, bloom, overlay) on a 1920 x 1080 frame, next to the
// same frame without it. Each benchmark reports, per frame: the wall time up to
// glFinish (the iteration time), the CPU time spent submitting (cpu_submit_ms),
// the wait for the GPU after it (gpu_wait_ms) and the GPU time of a GL timer query
// (gpu_ms). Run with GALLIUM_NOOP=1 (Mesa's no-op driver) for the CPU side alone:
// the GPU figures are then near zero.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/scene_render.h"
#include "base_folders.h"
#include "bench_support.h"
#include "game/floor/dungeon.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_load.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/post/screen_fx.h"
#include "game/render/post/shadow_pass.h"
#include "raylib.h"
#include "rlgl.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game::post;
using alchemy::Mat4;

// Draws the same scene with and without the post chain, so the difference between the two results
// is the cost of the chain. One PostBenchWorld serves both benchmarks: its constructor opens the
// window, writes the texture files, sets the effects and builds shadow receivers from a
// two-triangle floor. measure() then repeats a frame function, either drawScene alone or
// drawPostChain, which runs the shadow and screen passes around that scene. Drawing goes to an
// offscreen target, so the small window does not set the frame size.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kFov43 = 60.0f;

void writeTexture(const std::filesystem::path& path, Color colour) {
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists is no error.
    std::filesystem::create_directories(path.parent_path(), ec);
    Image image = GenImageColor(64, 64, colour);
    ExportImage(image, path.string().c_str());
    UnloadImage(image);
}

data::ClsFile floorMesh() {
    data::ClsFile mesh;
    mesh.vertices = {{-1000, 0, -1600}, {1000, 0, -1600}, {-1000, 0, 400}, {1000, 0, 400}};
    mesh.vectors = {{0, 1, 0}};
    data::ClsFace a;
    a.type = 'F';
    a.corners = {0, 1, 2};
    data::ClsFace b = a;
    // The second triangle shares the edge 1-2 and keeps the winding of the first; together they
    // cover x from -1000 to 1000 and z from -1600 to 400.
    b.corners = {1, 3, 2};
    mesh.faces = {a, b};
    return mesh;
}

class PostBenchWorld {
public:
    PostBenchWorld() {
        // Has to come first: the render texture and the GL objects below need a context.
        bench::benchWindow(64, 64);
        frame_ = LoadRenderTexture(kWidth, kHeight);
        // Both files are written before postLoad(), so they are in place when it runs.
        writeTexture(assetsDir() / "DATA/TEX_EN/SUBTRACT.PNG", Color{100, 100, 100, 128});
        writeTexture(assetsDir() / "DATA/TEX_EN/NOISE_T.PNG", Color{200, 200, 200, 255});
        postLoad();
        renderer_.init();
        screenFx().init();
        screenFx().dofTo(850.0f, 0);
        screenFx().bloomTo(0.8f, 0.4f, 0);
        screenFx().overlayTo(0.3f, 0);
        // Frames do not tick screenFx() again, so every measured frame draws with these settings.
        screenFx().tick();
        data::AssetRoot assets{""};
        uint32_t random = 0;
        // The dungeon lives only until the constructor returns; it is there to feed
        // buildReceiverMesh.
        game::Dungeon dungeon(assets, &random);
        dungeon.floor = 1;
        dungeon.roomCount = 1;
        dungeon.rooms[0].state = game::kRoomPlaced;
        dungeon.rooms[0].collision = floorMesh();
        shadowPass().buildReceiverMesh(dungeon);
        alchemy::mat4Perspective(projection_, 45.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 5000.0f);
        // Elements 12 to 14 hold the translation: the camera sits 300 up, unrotated, and the view
        // matrix is its inverse.
        camera_.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 300, 0, 1};
        alchemy::mat4Inverse(view_, camera_);
        glGenQueries(1, &query_);
    }
    ~PostBenchWorld() {
        glDeleteQueries(1, &query_);
        postUnload();
        postTargets().shadow.release();
        UnloadRenderTexture(frame_);
    }

    // The frame without post work: clear and a few screen-wide layers at depth.
    void drawScene() {
        // rlgl collects vertices and draws them later, so anything pending is flushed before the
        // target changes, or it would land in this frame.
        rlDrawRenderBatchActive();
        rlEnableFramebuffer(frame_.id);
        rlViewport(0, 0, kWidth, kHeight);
        rlClearColor(40, 60, 80, 255);
        rlClearScreenBuffers();
        Matrix savedProjection = rlGetMatrixProjection();
        Matrix p;
        const Mat4& m = projection_;
        // Copied field by field because raylib's Matrix stores its members in the order m0, m4,
        // m8, m12; a block copy would transpose it.
        p.m0 = m[0]; p.m1 = m[1]; p.m2 = m[2]; p.m3 = m[3];
        p.m4 = m[4]; p.m5 = m[5]; p.m6 = m[6]; p.m7 = m[7];
        p.m8 = m[8]; p.m9 = m[9]; p.m10 = m[10]; p.m11 = m[11];
        p.m12 = m[12]; p.m13 = m[13]; p.m14 = m[14]; p.m15 = m[15];
        rlSetMatrixProjection(p);
        Matrix identity{};
        identity.m0 = identity.m5 = identity.m10 = identity.m15 = 1.0f;
        // With an identity modelview the vertices below are already in camera space.
        rlSetMatrixModelview(identity);
        rlEnableDepthTest();
        rlEnableDepthMask();
        rlDisableBackfaceCulling();
        rlBegin(RL_TRIANGLES);
        for (int layer = 0; layer < 8; ++layer) {
            float z = -400.0f - 150.0f * layer;
            // A half size equal to the distance spans 90 degrees, wider than the 45 degree
            // projection, so the right, top and bottom edges fall off screen.
            float s = -z;
            rlColor4ub(static_cast<unsigned char>(60 + 20 * layer), 120, 200, 255);
            // The left edge moves right with each layer: layer 0 runs from -400 to 400, layer 7 (z
            // = -1450) from 580 to 1450.
            float x0 = -s + layer * s * 0.2f;
            rlVertex3f(x0, -s, z);
            rlVertex3f(s, -s, z);
            rlVertex3f(x0, s, z);
            rlVertex3f(s, -s, z);
            rlVertex3f(s, s, z);
            rlVertex3f(x0, s, z);
        }
        rlEnd();
        // The batch is drawn with the matrices current at the flush, so this must precede
        // restoring the projection.
        rlDrawRenderBatchActive();
        rlSetMatrixProjection(savedProjection);
        rlDisableDepthTest();
        rlEnableBackfaceCulling();
    }

    void drawPostChain() {
        shadowPass().tick();
        // The draw callback is empty, so the pass is timed without any caster geometry.
        shadowPass().renderCasters(renderer_, camera_, 500.0f, [](alchemy::SceneRenderer&, int) {}, frame_.id,
                                   kWidth, kHeight);
        // drawScene clears the frame, so it has to run before the receivers and screen effects
        // that draw over it.
        drawScene();
        shadowPass().renderReceivers(view_, projection_);
        postDofAndExiScreen(postTargets(), kWidth, kHeight, projection_, kFov43);
        postBloom(postTargets(), kWidth, kHeight);
        postOverlay(postTargets(), kWidth, kHeight);
    }

    // One frame: the shared measure, plus the GPU time of a timer query around it.
    void measure(benchmark::State& state, const std::function<void()>& frame) {
        double gpuTotal = 0.0;
        bench::measureGlFrames(
            state,
            [&] {
                glBeginQuery(GL_TIME_ELAPSED, query_);
                frame();
                glEndQuery(GL_TIME_ELAPSED);
            },
            [&] {
                GLuint64 gpuNs = 0;
                // Asking for GL_QUERY_RESULT waits until the value is ready. It is in nanoseconds:
                // 2500000 adds 2.5 ms. The single query object is read here before the next frame
                // reuses it.
                glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &gpuNs);
                gpuTotal += static_cast<double>(gpuNs) / 1e6;
            });
        state.counters["gpu_ms"] = gpuTotal / static_cast<double>(state.iterations());
    }

private:
    RenderTexture2D frame_{};
    alchemy::SceneRenderer renderer_;
    Mat4 projection_;
    Mat4 camera_;
    Mat4 view_;
    GLuint query_ = 0;
};

PostBenchWorld& world() {
    // Built on the first call, which returns before measure() starts, so the set-up is not part of
    // the timed frames.
    static PostBenchWorld w;
    return w;
}

void BM_Frame1080WithoutPost(benchmark::State& state) {
    world().measure(state, [] { world().drawScene(); });
}
// Manual time makes the library use the time the measuring code reports for each iteration instead
// of its own clock.
BENCHMARK(BM_Frame1080WithoutPost)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Frame1080WithPostChain(benchmark::State& state) {
    world().measure(state, [] { world().drawPostChain(); });
}
BENCHMARK(BM_Frame1080WithPostChain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
