// Cost of the effects per logic tick and per drawn frame with 200 live
// effects (a camera-facing quad and an emitter each, the node pool full of
// particles): the update that steps them and records the batch list, and the
// replay that rebuilds every recorded vertex for a frame, handed to a sink
// that draws nothing (the CPU side of a draw, without GPU time). Beside them,
// as the baseline of the same run: copying the whole 5120-vertex buffer once.
#include <benchmark/benchmark.h>

#include <cstring>

#include "alchemy/table_trig.h"
#include "fixtures/exi_writer.h"
#include "game/app/session_control.h"
#include "game/effects/effects_world.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

constexpr int kLiveEffects = 200;

struct CountingSink : ExiBatchSink {
    int64_t vertices = 0;
    void beginBatch(const ExiBatchState&) override {}
    void drawVertices(const ExiBatchState&, const EffectVertex*, int32_t count) override { vertices += count; }
};

CameraMatrices benchCamera() {
    CameraMatrices camera;
    alchemy::Mat4 world;
    alchemy::mat4RotationTableDegrees(world, {15, 30, 0});
    world[12] = 50.0f;
    world[13] = 120.0f;
    world[14] = 400.0f;
    alchemy::mat4InverseConsole(camera.view, world);
    alchemy::mat4Perspective(camera.projection, 48.0f, 4.0f / 3.0f, 10.0f, 1500.0f);
    camera.fadeNear = 600.0f;
    camera.fadeFar = 1500.0f;
    return camera;
}

// 200 effects in a field, looping forever, stepped until the pool is full.
void fillWorld() {
    gameSessionReset();
    test::ExiDesc desc = test::exiQuadEffectDesc();
    for (test::ExiObjectDesc& o : desc.objects) o.byte6 = 0x10;  // camera-facing
    desc.emitters[0].shape = 2;
    desc.emitters[0].scaleJitter = 0.2f;
    desc.emitters[0].angleJitter = 0.5f;
    effectsWorld().install(test::writeExi(desc));
    for (int i = 0; i < kLiveEffects; ++i) {
        const alchemy::Vec3 at{static_cast<float>(i % 20) * 30.0f, 0.0f, static_cast<float>(i / 20) * -30.0f};
        const int32_t id = effectsWorld().spawn(0.0f, 1, &at);
        effectsWorld().setLoop(id, -1, 30, 10);
    }
    for (int i = 0; i < 20; ++i) effectsUpdate(benchCamera());
}

void BM_EffectsUpdate200(benchmark::State& state) {
    fillWorld();
    const CameraMatrices camera = benchCamera();
    for (auto _ : state) {
        effectsUpdate(camera);
        benchmark::DoNotOptimize(effectsWorld().batchList.items.data());
    }
    state.counters["items"] = static_cast<double>(effectsWorld().batchList.items.size());
    state.counters["live"] = effectsWorld().liveCount();
}
BENCHMARK(BM_EffectsUpdate200)->Unit(benchmark::kMicrosecond);

void BM_EffectsReplay200(benchmark::State& state) {
    fillWorld();
    const CameraMatrices camera = benchCamera();
    EffectViewParams params;
    params.view = camera.view;
    params.clip = camera.projection;
    params.fadeNear = camera.fadeNear;
    params.fadeFar = camera.fadeFar;
    CountingSink sink;
    for (auto _ : state) {
        effectsWorld().replay(params, effectsWorld().batchList, sink);
        benchmark::DoNotOptimize(sink.vertices);
    }
    state.counters["vertices"] = static_cast<double>(sink.vertices) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EffectsReplay200)->Unit(benchmark::kMicrosecond);

void BM_BaselineCopyVertexBuffer(benchmark::State& state) {
    static std::array<EffectVertex, kEffectVertexBudget> from{}, to{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), sizeof(from));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineCopyVertexBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
