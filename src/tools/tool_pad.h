// How the test tools press pad buttons and push the left stick. The tools lie
// below the host, which owns the PC input layer's scripted-input calls, so the
// host fills these two slots at start-up; while a slot is empty the press is
// dropped. Like the host's calls, a second press before the record is built
// replaces the first: one mask and one stick position are kept.
#pragma once

#include <cstdint>
#include <functional>

namespace zimbrel::tools {

struct ToolPadHooks {
    // (button mask, frames) and (stick x, stick y, frames): the PC input layer's forced input.
    std::function<void(uint32_t, int32_t)> forceButtons;
    std::function<void(int32_t, int32_t, int32_t)> forceStick;
};

ToolPadHooks& toolPadHooks();

// Presses the buttons of the mask for one frame.
void toolPress(uint32_t mask);
// Holds the left stick at x and y (0..255, 128 centred) for one frame.
void toolStick(int32_t x, int32_t y);

}  // namespace zimbrel::tools
