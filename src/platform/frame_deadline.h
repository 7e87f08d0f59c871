// The frame limiter: frames end on a fixed schedule of deadlines, and the wait
// for one sleeps in the OS until shortly before it and spins only the rest.
#pragma once

#include <chrono>

namespace zimbrel::platform {

// Sleeps overshoot by tens of microseconds on a quiet machine; the last stretch
// before a deadline is spun so the frame ends on time, and no more than this.
inline constexpr double kFrameSpinSeconds = 0.0003;

// The schedule: each frame ends one period after the previous deadline, not
// after the previous frame's actual end, so overshoot does not add up. A frame
// that ends late is not waited for; one late by a whole period or more starts
// the schedule afresh instead of letting the following frames run short to
// catch up.
class FrameDeadline {
public:
    // The period in seconds (0: no limit); restarts the schedule.
    void setPeriod(double seconds) {
        period_ = seconds > 0 ? seconds : 0;
        started_ = false;
    }
    double period() const { return period_; }
    // The deadline of the frame ending at `now` (seconds on any one clock); at
    // or before `now` when it should not wait.
    double next(double now);

private:
    double period_ = 0;
    double deadline_ = 0;
    bool started_ = false;
};

// Returns at or after `deadline`: an OS sleep until kFrameSpinSeconds before it,
// then a spin.
void waitUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace zimbrel::platform
