// The frame limiter: frames end on a fixed schedule of deadlines, and the wait
// for one sleeps in the OS until shortly before it and spins only the rest.
#pragma once

#include <chrono>

namespace zimbrel::platform {

// Sleeps overshoot by tens of microseconds on a quiet machine; the last stretch
// before a deadline is spun so the frame ends on time, and no more than this.
inline constexpr double kFrameSpinSeconds = 0.0003;

// The schedule: each frame ends one period after the previous frame's actual
// end, so no frame is shorter than the period even when a sleep overshot or a
// frame ran late (the following frames do not run short to catch up).
class FrameDeadline {
public:
    // The period in seconds (0: no limit); restarts the schedule.
    void setPeriod(double seconds) {
        period_ = seconds > 0 ? seconds : 0;
        started_ = false;
    }
    double period() const { return period_; }
    // The deadline of the frame whose drawing ended at `now` (seconds on any one
    // clock); at or before `now` when it should not wait.
    double next(double now);
    // Where the frame really ended, after its wait (or at `now` without one).
    void ended(double at) { lastEnd_ = at; }

private:
    double period_ = 0;
    double lastEnd_ = 0;
    bool started_ = false;
};

// Returns at or after `deadline`: an OS sleep until kFrameSpinSeconds before it,
// then a spin.
void waitUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace zimbrel::platform
