// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay, message window, mini-map): the item menu, the status
// HUD, the quick-item panel, the message window, the mini-map and the pause
// overlay are drawn.
#pragma once

#include <cstdint>

#include "game/hud/quick_panel.h"
#include "game/hud/status_hud.h"
#include "game/items/item_menu.h"   // ItemMenu, itemsMenu
#include "game/items/item_world.h"  // PendingItemAction

namespace zimbrel::game {

class CharacterAccess;

// What the interface reads of the shell each tick.
struct UiStateSnapshot {
    uint8_t gameSceneCurrent = 0;
    uint8_t menuPageOpen = 0;
    uint8_t systemMessageOpen = 0;
    uint8_t fadeActive = 0;
    uint8_t paused = 0;
    int32_t skipCountdown = 0;
    int32_t configMode = 0;
    uint32_t actionMask0 = 0;  // button map entries 0, 3, 4 and 6
    uint32_t actionMask3 = 0;
    uint32_t actionMask4 = 0;
    uint32_t actionMask6 = 0;
};
UiStateSnapshot uiStateCapture();
// The HUD's and the quick-item panel's view of the shell and the floor.
HudContext hudContextFor(const UiStateSnapshot& state);

// Per-tick update of the in-game interface; seventh step of the common tick:
// the item rules' set-up, the floor info, the item registry synced with the
// entities, the queued traps (not while paused), the button masks and the
// HUD's owner; the facade's sprites of the last tick go; the item menu ticks,
// followed by its tick hook when one is installed; then the quick-item panel
// (right-edge anchor), the mini-map, the status HUD and the message window
// (left-edge anchor) update and draw.
void gameUiTick();

// Shows or hides the pause dimming and sprite: only for a pause that began
// while the item menu was closed, and not over a menu page, the system message
// or event mode. The message window's lines hide behind it.
void gamePauseOverlay(bool paused);
// Calls the installed 3D overlay draw hook, if any (none yet).
void itemsDrawOverlay(int width, int height, float blend);

StatusHud& itemsStatusHud();
QuickItemPanel& itemsQuickPanel();
void statusHudSetHp(int32_t hp);
void statusHudSetVt(int32_t vt);
// The depth shown for the player's height on a floor: 99999 on floor 99, else the
// floor's level x 100 minus a tenth of the height (rounded half away from zero,
// then divided truncating).
int32_t statusHudDepthFor(int32_t floor, float height);
// Sets the depth target for the player's height on the current floor and commits the depth.
void statusHudSetDepth(float height);
void statusHudCommit(uint32_t mask);
// Lays the HUD's gauges out again from the player's effective maxima (the flag: the back bars only).
void statusHudLayout(bool maxOnly);
struct SpriteNode;

// The pause overlay's state: armed by a tick unpaused with the item menu closed.
struct PauseOverlay {
    bool armed = false;
    SpriteNode* dimming = nullptr;
    SpriteNode* sprite = nullptr;
};

// Number of items in the bag (20: full), and the bag item at i (null outside 0..19 or past the count).
int32_t itemsBagCount();
ItemInstance* itemsBagItem(int32_t i);
// The remembered bag cursor (the quick-item panel's selection, shared with the
// item menu); the setter writes the item menu's bag cursor too.
int32_t itemMenuCursor();
void itemMenuSetCursor(int32_t index);
// Moves the quick-item panel's selection to the next or previous bag item.
void quickItemCycle(bool forward);

// The mini-map of the current floor: the texture once per floor (open), the
// view shown and hidden, everything released (close), one step per world tick.
void miniMapOpen();
bool miniMapIsShown();
void miniMapShow();
void miniMapHide();
void miniMapClose();
void miniMapTick();

// Fills the 2D layer's slots the in-game interface answers: the item menu is
// open, the status display's owner has fallen, the floor, the mini-map.
void gameUiInstallStatus();

PauseOverlay& pauseOverlay();

}  // namespace zimbrel::game
