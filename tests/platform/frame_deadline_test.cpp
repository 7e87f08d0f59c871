#include "frame_deadline.h"

#include <time.h>

#include <gtest/gtest.h>

#include <chrono>

#include "test_process.h"

namespace {

using zimbrel::platform::FrameDeadline;

TEST(FrameDeadline, EachFrameLastsAtLeastOnePeriodFromThePreviousEnd) {
    constexpr double kPeriod = 0.01;
    struct Step {
        double now;       // when the frame's drawing ends
        double deadline;  // the frame's deadline
        double end;       // when it really ended
    };
    // clang-format off
    const Step steps[] = {
        {1.000, 1.000, 1.000},   // the first frame starts the schedule
        {1.004, 1.010, 1.010},
        {1.013, 1.020, 1.0215},  // a wait that overshot: the next frame still lasts a period
        {1.025, 1.0315, 1.0315},
        {1.045, 1.0415, 1.045},  // late: no wait, and the next frame does not run short
        {1.046, 1.055, 1.055},
    };
    // clang-format on
    FrameDeadline schedule;
    schedule.setPeriod(kPeriod);
    for (const Step& step : steps) {
        EXPECT_NEAR(schedule.next(step.now), step.deadline, 1e-9) << step.now;
        schedule.ended(step.end);
    }
}

TEST(FrameDeadline, NoLimitAndANewPeriodNeverWaitAtOnce) {
    FrameDeadline schedule;
    EXPECT_EQ(schedule.next(5.0), 5.0);
    schedule.setPeriod(0.02);
    EXPECT_EQ(schedule.next(5.0), 5.0);
    EXPECT_NEAR(schedule.next(5.001), 5.02, 1e-9);
    schedule.setPeriod(1.0 / 144);
    EXPECT_EQ(schedule.next(5.003), 5.003);
    schedule.setPeriod(-1);
    EXPECT_EQ(schedule.period(), 0);
    EXPECT_EQ(schedule.next(5.004), 5.004);
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The wait sleeps: only its last stretch may spin, so it costs a small part of
// the time waited (the whole wait was spun or yielded away before). The bound is a
// quarter of the wait: a spun wait costs all of it, while a sleeping one on a busy
// machine still pays its wake-ups and the last stretch (over 1 ms of 20 seen under load).
TEST(FrameDeadline, WaitReachesTheDeadlineAndSleepsMostOfIt) {
    using Clock = std::chrono::steady_clock;
    // Windows' thread clock moves in steps of 10 to 16 ms: there the wait is long beside a
    // step, and a step or two read while sleeping stay well under the bound.
    const bool coarseClock = zimbrel::test::kOnWindows;
    const auto wait = std::chrono::milliseconds(coarseClock ? 200 : 20);
    const double cpuBefore = threadCpuSeconds();
    const Clock::time_point deadline = Clock::now() + wait;
    zimbrel::platform::waitUntil(deadline);
    EXPECT_GE(Clock::now(), deadline);
    EXPECT_LT(threadCpuSeconds() - cpuBefore, 0.25 * std::chrono::duration<double>(wait).count());
    zimbrel::platform::waitUntil(Clock::now() - wait);  // a deadline already passed returns at once
}

}  // namespace
