// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay). For now they do nothing: no game scene runs yet.
#pragma once

namespace zimbrel::game {

// Per-tick update of the in-game interface; seventh step of the common tick.
void gameUiTick();
// Shows or hides the pause dimming and sprite.
void gamePauseOverlay(bool paused);
// Calls the installed 3D overlay draw hook, if any (none yet).
void itemsDrawOverlay(int width, int height, float blend);

}  // namespace zimbrel::game
