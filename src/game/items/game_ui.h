// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay, message window, mini-map). For now the HUD and the item
// menu do nothing: no game scene runs yet. The message window and the mini-map
// are drawn.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class CharacterAccess;
class MessageWindow;

// Per-tick update of the in-game interface; seventh step of the common tick.
void gameUiTick();
// Shows or hides the pause dimming and sprite.
void gamePauseOverlay(bool paused);
// Calls the installed 3D overlay draw hook, if any (none yet).
void itemsDrawOverlay(int width, int height, float blend);

// The in-game message window.
MessageWindow& itemsMessageWindow();

// What the interface knows of the current floor.
struct FloorInfo {
    int32_t floor = 0;
    uint32_t forcedOn = 0;   // floor flags forced on (bit 20: the map is revealed)
    uint32_t forcedOff = 0;  // floor flags forced off
};
FloorInfo& itemsFloorInfo();
// The floor's flags with the forced masks applied.
uint32_t itemsEffectiveFloorFlags(uint32_t dungeonFlags);

// The status display; `chr` is the character it shows, null when none.
struct StatusHud {
    CharacterAccess* chr = nullptr;
};
StatusHud& itemsStatusHud();

// Number of items in the bag (20: full).
int32_t itemsBagCount();

// The mini-map of the current floor: the texture once per floor (open), the
// view shown and hidden, everything released (close), one step per world tick.
void miniMapOpen();
bool miniMapIsShown();
void miniMapShow();
void miniMapHide();
void miniMapClose();
void miniMapTick();

}  // namespace zimbrel::game
