/*
 * Forwards presses and stick positions to the host's hooks for one frame; an empty hook drops
 * them.
 */
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {
ToolPadHooks hooks;
}

ToolPadHooks& toolPadHooks() { return hooks; }

void toolPress(uint32_t mask) {
    if (hooks.forceButtons) hooks.forceButtons(mask, 1);
}

void toolStick(int32_t x, int32_t y) {
    if (hooks.forceStick) hooks.forceStick(x, y, 1);
}

}  // namespace zimbrel::tools
