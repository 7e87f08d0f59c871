// What every benchmark program shares: the defaults of its command line (medians and
// spread over repetitions) and one GL window for the whole process.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zimbrel::bench {

// Opens a hidden window of at least the given size on the first call and keeps it for
// the rest of the process: opening a second one after closing the first fails under a
// plain xvfb-run (its server resets once its last client has gone), so benchmarks that
// run again for --benchmark_repetitions share this one, and it stays open until the
// process ends (the static worlds of some programs still free GL objects at exit).
// False without a display. Under Mesa's no-op driver (GALLIUM_NOOP=1) it switches off
// Mesa's threaded context (GALLIUM_THREAD=0, unless set), which crashes that driver.
bool benchWindow(int width, int height);

// One GL frame measured as three figures: the wall time up to glFinish (the
// iteration time), the CPU time spent submitting the frame (counter cpu_submit_ms)
// and the time then spent waiting for the GPU to finish (counter gpu_wait_ms).
// Run with GALLIUM_NOOP=1 (Mesa's no-op driver) the GPU does nothing, so the
// iteration time is the CPU side alone.
// afterFinish, when given, runs after each glFinish (reading a GL query, say).
void measureGlFrames(benchmark::State& state, const std::function<void()>& frame,
                     const std::function<void()>& afterFinish = {});

// The files a floor of the map writers' default map (7) reads: its floor table, the
// room files and collisions of rooms 0 to rooms - 1, and the 19 connector pieces'
// collisions; for the baselines that read the same bytes without parsing them.
std::vector<std::string> benchFloorFilePaths(int floor, int rooms);

}  // namespace zimbrel::bench
