#include "host/perf_line.h"

#include <gtest/gtest.h>

namespace zimbrel {
namespace {

constexpr int64_t kMs = 1'000'000;

// Frames of 20 ms: 2 ms of ticks and 5 ms of drawing each.
FrameTimes frameAt(int64_t start) { return FrameTimes{start, start + 1 * kMs, start + 3 * kMs, start + 8 * kMs}; }

TEST(PerfLine, ReportsEveryTwoSecondsAndStartsAgain) {
    PerfLine perf;
    std::string line;
    int64_t start = 1000 * kMs;
    int frame = 0;
    for (; line.empty(); ++frame) {
        int64_t at = start + frame * 20 * kMs;
        line = perf.add(frameAt(at), frame % 2, at + (frame == 7 ? 45 : 20) * kMs);
    }
    EXPECT_EQ(frame, 100);
    EXPECT_EQ(line,
              "perf: 100 frames (50.0 fps) 50 ticks | frame 20.25 ms, ticks 2.00 ms, draw 5.00 ms, worst 45.0 ms");
    // The sums start again from the report.
    int64_t at = start + 100 * 20 * kMs;
    EXPECT_EQ(perf.add(frameAt(at), 1, at + 20 * kMs), "");
}

}  // namespace
}  // namespace zimbrel
