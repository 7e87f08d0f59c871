// The clock that scenes without a time of their own are evaluated at.
#pragma once

#include <cstdint>
#include <functional>

namespace zimbrel::alchemy {

// Signed nanoseconds; the animation clock's unsigned count passes unchanged.
using SceneClock = std::function<int64_t()>;

// Sets the process-wide clock; an empty one makes such scenes use time 0.
void sceneSetClock(SceneClock clock);
// The clock's value now, 0 without a clock.
int64_t sceneClockNow();

}  // namespace zimbrel::alchemy
