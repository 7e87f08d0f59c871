#include "bench_support.h"

#include <cstdio>
#include <cstdlib>

#include "raylib.h"

#include <epoxy/gl.h>

namespace zimbrel::bench {

namespace {

bool windowOpen = false;

// Mesa's no-op driver (GALLIUM_NOOP=1, Mesa 22.3) crashes inside glBufferSubData when
// its threaded context takes a partial update of more than 320 bytes into a buffer that
// holds data a draw has used: a valid call, which llvmpipe takes. Without the threaded
// context (GALLIUM_THREAD=0) the no-op driver takes it too, and its CPU work then counts
// on the thread that submits the frame. A GALLIUM_THREAD given by the caller stands.
void noopDriverWithoutThread() {
    if (std::getenv("GALLIUM_NOOP") != nullptr) setenv("GALLIUM_THREAD", "0", 0);
}

}  // namespace

bool benchWindow(int width, int height) {
    if (!windowOpen) {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        noopDriverWithoutThread();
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

std::vector<std::string> benchFloorFilePaths(int floor, int rooms) {
    char path[64];
    std::snprintf(path, sizeof path, "DATA/MAP/FLOOR/F%03d.FDT", floor);
    std::vector<std::string> paths = {path};
    for (int r = 0; r < rooms; ++r) {
        std::snprintf(path, sizeof path, "DATA/MAP/ROOM/MR07_%02d.RDT", r);
        paths.push_back(path);
        std::snprintf(path, sizeof path, "DATA/MAP/M07/MR07_%02d.CLS", r);
        paths.push_back(path);
    }
    for (int k = 0; k < 19; ++k) {
        std::snprintf(path, sizeof path, "DATA/MAP/M07/MT07_%02d.CLS", k);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace zimbrel::bench
