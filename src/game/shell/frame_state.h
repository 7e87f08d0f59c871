// The per-tick record every scene shares: pause, the tick count, the pad and the
// hooks the common tick (world/common_tick.h) runs.
#pragma once

#include <cstdint>
#include <functional>

#include "pad_state.h"

namespace zimbrel::game {

class FrameState {
public:
    static constexpr uint32_t kFlagPause = 0x1;
    // 1/30 s: the animation clock's step per unpaused tick.
    static constexpr uint64_t kAnimStepNs = 33'333'333;

    static FrameState& instance();

    bool isPaused() const { return (flags & kFlagPause) != 0; }
    // Paused, or within the last three ticks of a skip countdown.
    bool isPausedOrSkipping() const { return isPaused() || (skipCountdown >= 1 && skipCountdown <= 3); }
    // Builds this tick's pad from the pad source (released without one).
    void updatePad();

    // Back to the start state: not paused, counter 0, the pad released, every hook empty (tests).
    void reset();

    uint32_t flags = 0;        // bit 0: pause (game pause and event mode)
    uint64_t tickCounter = 0;  // completed common ticks
    int32_t skipCountdown = 0;
    // The sound system's tick while one exists; emptied at shutdown.
    std::function<void()> endOfTickHook;
    // The developer tools' tick, after the common tick's event and talk steps;
    // gets the pause bit. Filled by the tools when the program installs them.
    std::function<void(bool)> frameHook;
    // This tick's pad record, built by the host from the PC's inputs; none
    // gives a released pad.
    std::function<PadRecord()> padSource;
    // The pad game code reads in this tick (built at the end of the tick before).
    PadState pad;
};

}  // namespace zimbrel::game

namespace zimbrel {
// The current session's pad: what game code reads in this tick.
PadState& padState();
}  // namespace zimbrel
