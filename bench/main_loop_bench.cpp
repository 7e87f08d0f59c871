// The cost of one empty logic tick (the scene manager over a scene that only
// runs the common per-frame tick) and of one presented frame (hidden window).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/text_printer.h"
#include "game/world/common_tick.h"
#include "host/frame_render.h"
#include "raylib.h"

namespace {

class EmptyScene : public zimbrel::game::Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override { zimbrel::game::commonTick(); }
};

void BM_EmptyLogicTick(benchmark::State& state) {
    static EmptyScene scene;
    zimbrel::game::SceneManager manager;
    manager.add("Empty...", &scene);
    manager.start(zimbrel::game::sceneIdPack("Empty..."));
    for (auto _ : state) {
        zimbrel::game::TextPrinter::instance().clear();
        manager.tick();
    }
    benchmark::DoNotOptimize(zimbrel::game::FrameState::instance().tickCounter);
}
BENCHMARK(BM_EmptyLogicTick);

void BM_PresentedFrame(benchmark::State& state) {
    if (!zimbrel::bench::benchWindow(1440, 1080)) {
        state.SkipWithError("no window (needs a display)");
        return;
    }
    SetTargetFPS(0);
    for (auto _ : state) {
        BeginDrawing();
        zimbrel::frameRender(GetRenderWidth(), GetRenderHeight(), 0.5f);
        EndDrawing();
    }
}
BENCHMARK(BM_PresentedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
