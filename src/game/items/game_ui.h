// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay, message window). For now the HUD, the item menu and the
// mini-map do nothing: no game scene runs yet. The message window is drawn.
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

// What the interface knows of the current floor. The effective floor flags are
// (the Dungeon's flags AND NOT forcedOff) OR forcedOn; the game scene clears
// both masks at every floor load and scene leave.
struct FloorInfo {
    int32_t floor = 0;
    uint32_t forcedOn = 0;
    uint32_t forcedOff = 0;

    uint32_t effectiveFlags(uint32_t dungeonFlags) const { return (dungeonFlags & ~forcedOff) | forcedOn; }
};
FloorInfo& itemsFloorInfo();

// The status display; `chr` is the character it shows, null when none.
struct StatusHud {
    CharacterAccess* chr = nullptr;
};
StatusHud& itemsStatusHud();

// Number of items in the bag (20: full).
int32_t itemsBagCount();

// The mini-map (none is built yet: never shown).
bool miniMapIsShown();
void miniMapShow();
void miniMapHide();

}  // namespace zimbrel::game
