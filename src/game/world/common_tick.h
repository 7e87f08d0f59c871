// The common tick every scene's tick runs once: save requests, AI bookkeeping,
// tasks, fade, event and talk steps, windows, HUD, menus, animation clock, pad
// and sound, over the session's frame state.
#pragma once

namespace zimbrel::game {

void commonTick();

}  // namespace zimbrel::game
