#include "bench_support.h"

#include "raylib.h"

#include <epoxy/gl.h>

namespace zimbrel::bench {

namespace {

bool windowOpen = false;

}  // namespace

bool benchWindow(int width, int height) {
    if (!windowOpen) {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(width, height, "bench");
        windowOpen = IsWindowReady();
        return windowOpen;
    }
    if (GetScreenWidth() < width || GetScreenHeight() < height) SetWindowSize(width, height);
    return true;
}

void measureGlFrames(benchmark::State& state, const std::function<void()>& frame,
                     const std::function<void()>& afterFinish) {
    using Clock = std::chrono::steady_clock;
    double submitTotal = 0.0;
    double waitTotal = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        frame();
        const auto submitted = Clock::now();
        glFinish();
        const auto finished = Clock::now();
        submitTotal += std::chrono::duration<double, std::milli>(submitted - start).count();
        waitTotal += std::chrono::duration<double, std::milli>(finished - submitted).count();
        state.SetIterationTime(std::chrono::duration<double>(finished - start).count());
        if (afterFinish) afterFinish();
    }
    const double n = double(state.iterations());
    state.counters["cpu_submit_ms"] = submitTotal / n;
    state.counters["gpu_wait_ms"] = waitTotal / n;
}

}  // namespace zimbrel::bench
