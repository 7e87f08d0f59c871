// The in-game interface's entry points that the shell calls (items, HUD, item
// menu, pause overlay, message window, mini-map). For now the HUD does
// nothing (it holds no sprites). The message window, the mini-map and the pause overlay are drawn.
#pragma once

#include <array>
#include <cstdint>

#include "game/items/item_menu.h"   // ItemMenu, itemsMenu
#include "game/items/item_world.h"  // PendingItemAction

namespace zimbrel::game {

class CharacterAccess;
class MessageWindow;

// Per-tick update of the in-game interface; seventh step of the common tick:
// the item rules' set-up, the floor info, the item registry synced with the
// entities, the queued traps (not while paused), the HUD's owner, the item menu, then the
// mini-map and the message window are drawn. For now the
// quick-item panel and the HUD draw nothing.
void gameUiTick();
// Shows or hides the pause dimming and sprite: only for a pause that began
// while the item menu was closed, and not over a menu page, the system message
// or event mode. The message window's lines hide behind it.
void gamePauseOverlay(bool paused);
// Calls the installed 3D overlay draw hook, if any (none yet).
void itemsDrawOverlay(int width, int height, float blend);

// The in-game message window.
MessageWindow& itemsMessageWindow();

// What the interface knows of the current floor. The effective floor flags are
// (the Dungeon's flags AND NOT forcedOff) OR forcedOn; the game scene clears
// both masks at every floor load and scene leave.
struct FloorInfo {
    static constexpr uint32_t kWallSound = 0x1000000;  // touching a wall makes a sound

    int32_t floor = 0;
    uint32_t forcedOn = 0;   // floor flags forced on (bit 20: the map is revealed)
    uint32_t forcedOff = 0;  // floor flags forced off
    int32_t floorKind = 0;   // the floor's kind byte (the item rules' attribute byte)
    int32_t floorWord = 0;
    // Written by the event and talk code: 0 an event runs, 3 event mode, 2, 4 and 5 talk states.
    std::array<uint8_t, 6> stateBytes{};
};
FloorInfo& itemsFloorInfo();
// The floor's flags with the forced masks applied.
uint32_t itemsEffectiveFloorFlags(uint32_t dungeonFlags);
// The same for the current floor's Dungeon (only the forced flags without one).
uint32_t itemsCurrentFloorFlags();

// The status display; `chr` is the character it shows, null when none. For
// now the HUD draws nothing: it keeps the targets of the HP and VT gauges and
// of the depth display and the values a commit shows.
struct StatusHud {
    CharacterAccess* chr = nullptr;
    int32_t hpTarget = 0;
    int32_t vtTarget = 0;
    int32_t depthTarget = 0;
    int32_t hpShown = 0;
    int32_t vtShown = 0;
    int32_t depthShown = 0;
    int32_t shown = 0;
    bool menuLayout = false;
    // Copies targets to shown values: 0 all, bit 1 HP, bit 2 VT, bit 4 depth.
    void commit(uint32_t mask);
    // Frees the HUD's sprites (a menu page covers it).
    void releaseSprites();
};
StatusHud& itemsStatusHud();
void statusHudSetHp(int32_t hp);
void statusHudSetVt(int32_t vt);
// The depth shown for the player's height on a floor: 99999 on floor 99, else the
// floor's level x 100 minus a tenth of the height (rounded half away from zero,
// then divided truncating).
int32_t statusHudDepthFor(int32_t floor, float height);
// Sets the depth target for the player's height on the current floor and commits the depth.
void statusHudSetDepth(float height);
void statusHudCommit(uint32_t mask);
// Switches the HUD's item-menu layout; for now only kept.
void statusHudLayout(bool on);
// Copies the current Dungeon's floor number into FloorInfo (nothing without one).
void itemsFloorInfoRefresh();

struct SpriteNode;

// The pause overlay's state: armed by a tick unpaused with the item menu closed.
struct PauseOverlay {
    bool armed = false;
    SpriteNode* dimming = nullptr;
    SpriteNode* sprite = nullptr;
};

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
