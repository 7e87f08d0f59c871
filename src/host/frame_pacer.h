// The main loop's timing: real time is accumulated and spent in fixed logic
// ticks of 1.001/30 s; the remainder becomes the blend factor of the frame.
// The clock is injected so that the pacing can be driven by a test.
#pragma once

#include <cstdint>

namespace zimbrel {

// 1.001/30 s: 29.97 logic ticks per second.
inline constexpr double kTickSeconds = 0.03336666666666667;
// A stalled frame never runs more than this much game time (7 ticks).
inline constexpr double kMaxAccumulatedSeconds = 0.25;

// A monotonic clock in nanoseconds.
class HostClock {
public:
    virtual ~HostClock() = default;
    virtual int64_t nowNs() = 0;
};

// The steady clock of the standard library.
class SteadyHostClock : public HostClock {
public:
    int64_t nowNs() override;
};

class FramePacer {
public:
    explicit FramePacer(int64_t startNs) : previousNs_(startNs) {}

    // Adds the real time since the previous reading unless paused (time spent
    // paused is dropped), then caps it at 0.25 s; a shot run instead holds
    // exactly one tick, or none while paused.
    void advance(int64_t nowNs, bool paused, bool shotRun);
    // Takes one tick from the accumulator when it holds one.
    bool takeTick();
    // How far real time has moved past the last tick, in [0, 1).
    float blend() const { return static_cast<float>(accumulator_ / kTickSeconds); }
    double accumulator() const { return accumulator_; }

private:
    double accumulator_ = 0;
    int64_t previousNs_;
};

}  // namespace zimbrel
