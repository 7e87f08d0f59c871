// The periodic performance line of ZIMBREL_DEBUG_PERF: every 2 s of frames,
// "perf: " with the frame count and rate, the ticks, and the mean frame, tick
// and draw times and the worst frame.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel {

// Clock readings of one loop iteration, in nanoseconds.
struct FrameTimes {
    int64_t frameStart = 0;
    int64_t tickStart = 0;
    int64_t drawStart = 0;
    int64_t drawEnd = 0;
};

class PerfLine {
public:
    // Reads ZIMBREL_DEBUG_PERF once, at the first frame.
    void frame(const FrameTimes& times, int ticks, int64_t endNs);
    // The same without the environment, for a caller that knows it is on;
    // returns the line when one is due (else empty).
    std::string add(const FrameTimes& times, int ticks, int64_t endNs);

private:
    bool checked_ = false;
    bool enabled_ = false;
    bool started_ = false;
    int64_t reportStart_ = 0;
    int32_t frames_ = 0;
    int32_t ticks_ = 0;
    double frameMs_ = 0;
    double tickMs_ = 0;
    double drawMs_ = 0;
    double worstMs_ = 0;
};

}  // namespace zimbrel
