#include "frame_deadline.h"

#include <thread>

namespace zimbrel::platform {

double FrameDeadline::next(double now) {
    if (period_ <= 0) return now;
    if (!started_) {
        started_ = true;
        deadline_ = now;
        return deadline_;
    }
    deadline_ += period_;
    if (now - deadline_ >= period_) deadline_ = now;
    return deadline_;
}

void waitUntil(std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    const auto spinFrom =
        deadline - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSpinSeconds));
    if (Clock::now() < spinFrom) std::this_thread::sleep_until(spinFrom);
    while (Clock::now() < deadline) std::this_thread::yield();
}

}  // namespace zimbrel::platform
