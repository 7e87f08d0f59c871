/*
 * Paces frames: next() gives the time a frame may end, waitUntil() blocks until such a time, and
 * the end reported through ended() is what the following deadline counts from.
 */
#include "frame_deadline.h"

#include <thread>

#include "raylib_internal.h"

namespace zimbrel::platform {

double FrameDeadline::next(double now) {
    if (period_ <= 0) return now;
    if (!started_) {
        started_ = true;
        lastEnd_ = now;
        return now;
    }
    // May already be past: with a 0.010 period and a last end of 5.000 this is 5.010, even when
    // `now` is 5.013.
    return lastEnd_ + period_;
}

void waitUntil(std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    const auto spinFrom =
        deadline - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSpinSeconds));
    // The backend's sleep: a plain thread sleep on Windows has 15.6 ms steps.
    const auto now = Clock::now();
    // Skipped inside the spin stretch, so the sleep length is always positive.
    if (now < spinFrom) sleepSeconds(std::chrono::duration<double>(spinFrom - now).count());
    while (Clock::now() < deadline) std::this_thread::yield();
}

}  // namespace zimbrel::platform
