// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay, message window). For now the HUD, the item menu and the
// mini-map do nothing: no game scene runs yet (the item menu record stays
// closed and the HUD holds no sprites). The message window is drawn.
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
};
FloorInfo& itemsFloorInfo();

// The status display; `chr` is the character it shows, null when none.
struct StatusHud {
    CharacterAccess* chr = nullptr;
    int32_t shown = 0;
    // Frees the HUD's sprites (a menu page covers it).
    void releaseSprites();
};
StatusHud& itemsStatusHud();

// The in-game item menu as the menus see it.
struct ItemMenu {
    int32_t open = 0;
    int32_t innerOpen = 0;       // an inner window of the item menu is open
    int32_t actionListOpen = 0;  // the list of actions on an item is open
    int32_t fadedIn = 0;         // the opening fade has ended
    // Open, no sub-list and faded in.
    bool isSettled() const { return open != 0 && actionListOpen == 0 && fadedIn != 0; }
};
ItemMenu& itemsMenu();
bool itemMenuIsOpen();

// Number of items in the bag (20: full).
int32_t itemsBagCount();

// The mini-map (none is built yet: never shown).
bool miniMapIsShown();
void miniMapShow();
void miniMapHide();

}  // namespace zimbrel::game
