/*
 * Checks the pacer that turns elapsed clock time into fixed logic ticks plus a blend factor for
 * the part of a tick left over. A test moves a manual clock, hands its time to advance and then
 * takes ticks until there are none, so the results do not depend on real time.
 */
#include "host/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zimbrel {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// A clock that the test moves by hand.
class ManualClock : public HostClock {
public:
    int64_t nowNs() override { return now; }
    // Away from zero, so a pacer counting from zero instead of its constructor's time would run
    // extra ticks.
    int64_t now = 5 * kSecond;
};

int runFrame(FramePacer& pacer, int64_t now, bool paused = false, bool shotRun = false) {
    pacer.advance(now, paused, shotRun);
    int ticks = 0;
    while (pacer.takeTick()) ++ticks;
    return ticks;
}

// Simulates 60 s of frames of the given length (with optional jitter) and
// counts the logic ticks.
int ticksInOneMinute(double fps, double jitterFraction, unsigned seed) {
    ManualClock clock;
    FramePacer pacer(clock.nowNs());
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-jitterFraction, jitterFraction);
    const int64_t end = clock.now + 60 * kSecond;
    const double frameNs = 1e9 / fps;
    int ticks = 0;
    while (clock.now < end) {
        int64_t step = static_cast<int64_t>(frameNs * (1.0 + jitter(rng)));
        // Cuts the last frame so that the run ends at exactly 60 s.
        clock.now = std::min(clock.now + step, end);
        ticks += runFrame(pacer, clock.nowNs());
    }
    return ticks;
}

TEST(FramePacer, KeepsTheLogicRateAtAnyFrameRate) {
    // 60 s / (1.001/30 s) = 1798.2 ticks.
    for (double fps : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0, 1000.0}) {
        EXPECT_NEAR(ticksInOneMinute(fps, 0.0, 1), 1798, 1) << fps << " fps";
        EXPECT_NEAR(ticksInOneMinute(fps, 0.3, 7), 1798, 1) << fps << " fps with jitter";
    }
}

TEST(FramePacer, AtSixtyFpsRunsZeroOrOneTickPerFrame) {
    ManualClock clock;
    FramePacer pacer(clock.nowNs());
    int total = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        // Cut to 16,666,666 ns, so 600 frames fall only 400 ns short of 10 s, or about 299.7
        // ticks.
        clock.now += kSecond / 60;
        int ticks = runFrame(pacer, clock.nowNs());
        ASSERT_LE(ticks, 1);
        total += ticks;
        EXPECT_LE(std::abs(total - frame / 60.0 / kTickSeconds), 1.0);
        EXPECT_GE(pacer.blend(), 0.0f);
        EXPECT_LT(pacer.blend(), 1.0f);
    }
}

TEST(FramePacer, ASlowFrameRunsSevenTicksAndDropsTheRest) {
    ManualClock clock;
    FramePacer pacer(clock.nowNs());
    // One second is cut to 0.25 s, which holds 7.49 ticks: seven run and about 0.0164 s stays, a
    // blend of 0.49.
    clock.now += kSecond;
    EXPECT_EQ(runFrame(pacer, clock.nowNs()), 7);
    EXPECT_NEAR(pacer.accumulator(), 0.25 - 7 * kTickSeconds, 1e-12);
    EXPECT_NEAR(pacer.blend(), (0.25 - 7 * kTickSeconds) / kTickSeconds, 1e-6);
}

TEST(FramePacer, PausedTimeIsDroppedNotCaughtUp) {
    ManualClock clock;
    FramePacer pacer(clock.nowNs());
    clock.now += kSecond / 10;
    // Two ticks take 0.0667 of the 0.1 s and leave 0.0333, just short of a third. The 3 s of pause
    // add nothing, so 0.01 s more is enough for one tick.
    EXPECT_EQ(runFrame(pacer, clock.nowNs()), 2);
    double left = pacer.accumulator();
    for (int i = 0; i < 30; ++i) {
        clock.now += kSecond / 10;
        EXPECT_EQ(runFrame(pacer, clock.nowNs(), true), 0);
    }
    EXPECT_EQ(pacer.accumulator(), left);
    clock.now += kSecond / 100;
    EXPECT_EQ(runFrame(pacer, clock.nowNs()), 1);
    EXPECT_NEAR(pacer.accumulator(), left + 0.01 - kTickSeconds, 1e-12);
}

TEST(FramePacer, ShotRunRunsExactlyOneTickPerFrameWithBlendZero) {
    ManualClock clock;
    FramePacer pacer(clock.nowNs());
    for (int64_t step : {int64_t{0}, kSecond / 1000, 3 * kSecond, kSecond / 30}) {
        clock.now += step;
        EXPECT_EQ(runFrame(pacer, clock.nowNs(), false, true), 1);
        EXPECT_EQ(pacer.blend(), 0.0f);
    }
    clock.now += kSecond;
    // Pause wins over the shot run: no tick, though a second has passed.
    EXPECT_EQ(runFrame(pacer, clock.nowNs(), true, true), 0);
}

}  // namespace
}  // namespace zimbrel
