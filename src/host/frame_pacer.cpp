/*
 * Turns clock readings into a balance of seconds: advance() pays time in, and takeTick() pays out
 * one tick per true result until less than a tick is left.
 */
#include "host/frame_pacer.h"

#include <algorithm>
#include <chrono>

namespace zimbrel {

int64_t SteadyHostClock::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FramePacer::advance(int64_t nowNs, bool paused, bool shotRun) {
    if (!paused) accumulator_ += static_cast<double>(nowNs - previousNs_) / 1e9;
    // Moved on even while paused, so the first unpaused call adds only the time since the last
    // paused one.
    previousNs_ = nowNs;
    if (shotRun) {
        accumulator_ = paused ? 0.0 : kTickSeconds;
    } else {
        accumulator_ = std::min(accumulator_, kMaxAccumulatedSeconds);
    }
}

bool FramePacer::takeTick() {
    if (accumulator_ < kTickSeconds) return false;
    accumulator_ -= kTickSeconds;
    return true;
}

}  // namespace zimbrel
