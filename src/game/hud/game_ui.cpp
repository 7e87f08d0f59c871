/*
 * Runs the in-game interface for one frame and gives other code small functions to steer it.
 * gameUiTick refreshes the floor info, takes one snapshot of the input and scene state, and passes
 * it through the item menu, the quick item panel, the map, the status display and the message
 * window in that order. The bag cursor exists in both the menu and the panel and has to be kept
 * equal. The remaining functions handle the pause overlay, the depth reading and the mini map, and
 * install the callbacks through which the status and system message code asks about this state.
 */
#include "game/hud/game_ui.h"

#include <algorithm>
#include <cmath>

#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/hud/item_menu_pointer.h"
#include "game/hud/mini_map.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_sprite.h"
#include "game/ui2d/ui_status.h"

namespace zimbrel::game {

// Reads the shared state once, so that everything in the same tick works from the same values.
// `paused` is also set while frames are being skipped.
UiStateSnapshot uiStateCapture() {
    UiStateSnapshot state;
    state.actionMask0 = 32;
    state.actionMask3 = 16;
    state.actionMask4 = 8;
    state.actionMask6 = 4;
    state.gameSceneCurrent = SceneManager::instance().currentId == sceneIdPack("Game....") ? 1 : 0;
    state.menuPageOpen = uiMenuPageOpen() ? 1 : 0;
    state.systemMessageOpen = SystemMessage::instance().isOpen != 0 ? 1 : 0;
    state.fadeActive = ScreenFade::instance().isIdle() ? 0 : 1;
    const FrameState& frame = FrameState::instance();
    state.paused = frame.isPausedOrSkipping() ? 1 : 0;
    state.skipCountdown = frame.skipCountdown;
    state.configMode = static_cast<int32_t>(GameConfig::instance().modeWord);
    const ButtonMap& map = ButtonMap::instance();
    state.actionMask0 = map.buttons[0];
    state.actionMask3 = map.buttons[3];
    state.actionMask4 = map.buttons[4];
    state.actionMask6 = map.buttons[6];
    return state;
}

// The bytes are identified by position alone, so their order must not change. Some come from the
// snapshot and others from the floor info, which has to be refreshed beforehand.
HudContext hudContextFor(const UiStateSnapshot& state) {
    const FloorInfo& info = floorInfo();
    HudContext context;
    context.bytes = {state.gameSceneCurrent, static_cast<uint8_t>(floorCurrentFlags() & 1u),
                     state.menuPageOpen,     info.stateBytes[0],
                     state.fadeActive,       info.stateBytes[1],
                     info.stateBytes[2],     state.paused,
                     info.stateBytes[3]};
    return context;
}

void gameUiTick() {
    itemRulesInit();
    floorInfoRefresh();
    GameAdapter& game = itemsGame();
    game.syncItemEntities();
    const UiStateSnapshot state = uiStateCapture();
    // Queued traps run only while the game is not paused.
    game.runQueuedTraps(state.paused == 0);
    StatusHud& hud = itemsStatusHud();
    QuickItemPanel& panel = itemsQuickPanel();
    hud.buttonMasks = panel.buttonMasks = {state.actionMask6, state.actionMask4, state.actionMask3, state.actionMask0};
    Chr* player = characterList().player;
    // Set again on each tick, so the display follows the current player and holds no old one;
    // without a player the owner is null.
    hud.owner = player != nullptr ? chrAccessFor(player) : nullptr;
    UiSprite2D& sprite2d = UiSprite2D::instance();
    sprite2d.clear();
    const HudContext context = hudContextFor(state);
    ItemMenu& menu = itemsMenu();
    const CharacterAccess* access = game.playerAccess();
    // A fallen character of kind 0 or 2 blocks the menu; other kinds never do.
    const bool blocked = access != nullptr && (access->kind() == 0 || access->kind() == 2) && !access->isAlive();
    const ItemMenuContext menuContext = itemMenuContextNow(true);
    // The menu ticks before the panel, which needs its page, open state and cursor from this
    // frame.
    menu.tick(itemsContext(), menuContext, hud.owner != nullptr, blocked);
    itemMenuPointerRegions(menu, itemsContext(), menuContext);
    // The panel's selection is the remembered bag cursor, shared with the item menu.
    panel.selected = menu.cursor[0];
    panel.tick(itemsContext(), context, menu.page, menu.open != 0, sprite2d);
    // Hands back a selection the panel may have changed; otherwise the next tick would overwrite
    // it with the old cursor.
    menu.cursor[0] = panel.selected;
    {
        // The braces end the anchor scope before the map is drawn.
        SpriteAnchorScope right(2);
        panel.draw(sprite2d);
    }
    mapView().draw(sprite2d);
    {
        SpriteAnchorScope left(1);
        hud.tick(context);
    }
    MessageWindow& window = gameMessageWindow();
    if (window.enabled == 0) return;
    window.drawCaption();
    SpriteAnchorScope left(1);
    window.draw();
}

// Shows or removes the pause picture. Opening the item menu disarms it, and only an unpaused call
// with the menu closed arms it again, so closing the menu while still paused does not bring the
// picture up.
void gamePauseOverlay(bool paused) {
    PauseOverlay& overlay = pauseOverlay();
    MessageWindow& window = gameMessageWindow();
    SpriteList& sprites = SpriteList::instance();
    const bool menuOpen = itemMenuIsOpen();
    if (paused) {
        if (menuOpen) overlay.armed = false;
        if (overlay.armed && !uiMenuPageOpen() && SystemMessage::instance().isOpen == 0 &&
            floorInfo().stateBytes[3] == 0) {
            // The sprites are kept from call to call while the pause lasts; one that could not be
            // allocated is tried again next time.
            if (overlay.dimming == nullptr) {
                overlay.dimming = sprites.alloc(0, 0, 0, 512, 448, 0, 0, 0, 0, SpriteList::kUntextured, 3);
                if (overlay.dimming != nullptr) overlay.dimming->colour = 0x20000000;
            }
            if (overlay.sprite == nullptr) {
                overlay.sprite = sprites.alloc(225, 217, 5.1f, 64, 16, 0, 13, 64, 29, 41, 0);
                if (overlay.sprite != nullptr) overlay.sprite->colour = 0x407F7F7F;
            }
            // An armed overlay implies a closed menu here, so the message window is hidden.
            window.visible = menuOpen ? 1 : 0;
            return;
        }
    } else if (!menuOpen) {
        overlay.armed = true;
    }
    sprites.free(overlay.sprite);
    sprites.free(overlay.dimming);
    // Cleared so that the next pause allocates new sprites instead of using freed ones.
    overlay.sprite = overlay.dimming = nullptr;
    window.visible = !paused || menuOpen ? 1 : 0;
}
void itemsDrawOverlay(int, int, float) {}

// Stores only the target; statusHudCommit is a separate call, whereas statusHudSetDepth commits by
// itself.
void statusHudSetHp(int32_t hp) { itemsStatusHud().hpTarget = hp; }
void statusHudSetVt(int32_t vt) { itemsStatusHud().vtTarget = vt; }

// A height beyond any floor's (a body far off it) counts as this far, and one that is
// not a number as 0: the rounding below then always fits an int32.
constexpr float kDepthHeightLimit = 1.0e6f;

// Each floor level counts 100 and every 10 units of height take off 1, with the division cutting
// towards zero. At level 3 a height of -47 gives 300 + 4 = 304, and 47 gives 296. Floor 99 has a
// fixed reading.
int32_t statusHudDepthFor(int32_t floor, float height) {
    if (floor == 99) return 99999;
    // The NaN test must come first, since std::clamp would let a NaN through to the rounding.
    const float h = std::isnan(height) ? 0.0f : std::clamp(height, -kDepthHeightLimit, kDepthHeightLimit);
    const auto r = static_cast<int32_t>(std::lround(h));
    return floorLevel(floor) * 100 - r / 10;
}

void statusHudSetDepth(float height) {
    StatusHud& hud = itemsStatusHud();
    hud.depthTarget = statusHudDepthFor(floorInfo().floor, height);
    hud.commit(4);
}

void statusHudCommit(uint32_t mask) { itemsStatusHud().commit(mask); }
void statusHudLayout(bool maxOnly) { itemsStatusHud().layoutGauges(maxOnly); }

int32_t itemsBagCount() { return itemsInventory().count; }
ItemInstance* itemsBagItem(int32_t i) { return itemsInventory().at(i); }

int32_t itemMenuCursor() { return itemsQuickPanel().selected; }
// Writes both copies, because gameUiTick loads the panel's selection from the menu cursor and
// would undo a change made to the panel alone.
void itemMenuSetCursor(int32_t index) {
    itemsQuickPanel().selected = index;
    itemsMenu().cursor[0] = index;
}

void quickItemCycle(bool forward) {
    itemRulesInit();
    QuickItemPanel& panel = itemsQuickPanel();
    if (forward) {
        panel.selectNext(itemsContext());
    } else {
        panel.selectPrevious(itemsContext());
    }
}

void miniMapOpen() { mapView().create(dungeonMapSource(), UiSprite2D::instance()); }
bool miniMapIsShown() { return mapView().isOpen != 0; }
void miniMapShow() {
    // Refreshed here so that the map opens for the current floor even when called outside
    // gameUiTick.
    floorInfoRefresh();
    // The flag is set only when the map really opened.
    if (mapView().open(dungeonMapSource(), floorInfo().floor)) GameFlags::instance().set(99);
}
void miniMapHide() { mapView().close(); }
void miniMapClose() { mapView().destroy(UiSprite2D::instance()); }
void miniMapTick() { mapView().update(dungeonMapSource(), UiSprite2D::instance()); }

namespace {

// Nobody on the status display, or a player or enemy there that has fallen.
bool statusOwnerDown() {
    const CharacterAccess* chr = itemsStatusHud().owner;
    if (!chr) return true;
    const int32_t kind = chr->kind();
    return (kind == 0 || kind == 2) && !chr->isAlive();
}

int32_t shownFloor() { return floorInfo().floor; }

}  // namespace

// The callbacks are plain function pointers, called when the answer is needed, so they report the
// state of that moment and not of installation.
void gameUiInstallStatus() {
    uiStatusHooks().itemMenuOpen = &itemMenuIsOpen;
    SystemMessageContext& message = systemMessageContext();
    message.statusOwnerDown = &statusOwnerDown;
    message.floor = &shownFloor;
    message.bagCount = &itemsBagCount;
    message.miniMapShown = &miniMapIsShown;
    message.miniMapShow = &miniMapShow;
    message.miniMapHide = &miniMapHide;
}

}  // namespace zimbrel::game
