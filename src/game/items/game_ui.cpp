/*
 * Runs the in-game interface once per tick and gives the shell its way to the HUD values, floor
 * info, pause overlay and mini-map. The message window, floor info, status display and pause
 * overlay sit in the game session, so these functions share that state and keep none of their own.
 * HUD values travel in two steps: a setter writes a target and a commit copies it to the shown
 * value. The depth uses the floor number of the last refresh, which gameUiTick and miniMapShow
 * make.
 */
#include "game/items/game_ui.h"

#include <cmath>

#include "game/chr/chr.h"
#include "game/items/inventory.h"
#include "game/menus/menu_host.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_session.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_sprite.h"
#include "game/world/dungeon.h"
#include "game/world/floor_rules.h"
#include "game/world/mini_map.h"

namespace zimbrel::game {

void gameUiTick() {
    itemRulesInit();
    itemsFloorInfoRefresh();
    GameAdapter& game = itemsGame();
    game.syncItemEntities();
    game.runQueuedTraps(!FrameState::instance().isPausedOrSkipping());
    Chr* player = characterList().player;
    // chrAccessFor(null) would give the neutral access, so null is kept here to mean that there is
    // no player.
    itemsStatusHud().chr = player != nullptr ? chrAccessFor(player) : nullptr;
    const CharacterAccess* access = game.playerAccess();
    // The kind test matters: an access without a character answers kind -1 and not alive, and must
    // not count as a dead player.
    const bool blocked = access != nullptr && (access->kind() == 0 || access->kind() == 2) && !access->isAlive();
    itemsMenu().tick(itemsContext(), itemMenuContextNow(true), player != nullptr, blocked);
    mapView().draw(UiSprite2D::instance());
    MessageWindow& window = itemsMessageWindow();
    if (window.enabled == 0) return;
    window.drawCaption();
    // The scope starts after the caption, so the left anchor applies to the window's lines alone.
    SpriteAnchorScope left(1);
    window.draw();
}

void gamePauseOverlay(bool paused) {
    PauseOverlay& overlay = gameSession().pauseOverlay;
    MessageWindow& window = itemsMessageWindow();
    SpriteList& sprites = SpriteList::instance();
    const bool menuOpen = itemMenuIsOpen();
    if (paused) {
        // Opening the menu disarms the overlay for the rest of the pause; only an unpaused call
        // with the menu closed arms it again.
        if (menuOpen) overlay.armed = false;
        if (overlay.armed && ui::menuHost().open == 0 && SystemMessage::instance().isOpen == 0 &&
            itemsFloorInfo().stateBytes[3] == 0) {
            if (overlay.dimming == nullptr) {
                overlay.dimming = sprites.alloc(0, 0, 0, 512, 448, 0, 0, 0, 0, SpriteList::kUntextured, 3);
                if (overlay.dimming != nullptr) overlay.dimming->colour = 0x20000000;
            }
            if (overlay.sprite == nullptr) {
                overlay.sprite = sprites.alloc(225, 217, 5.1f, 64, 16, 0, 13, 64, 29, 41, 0);
                if (overlay.sprite != nullptr) overlay.sprite->colour = 0x407F7F7F;
            }
            window.visible = menuOpen ? 1 : 0;
            return;
        }
    } else if (!menuOpen) {
        overlay.armed = true;
    }
    sprites.free(overlay.sprite);
    sprites.free(overlay.dimming);
    overlay.sprite = overlay.dimming = nullptr;
    // Reads as (!paused || menuOpen): a pause hides the lines even when a menu page or event mode
    // keeps the overlay away.
    window.visible = !paused || menuOpen ? 1 : 0;
}
void itemsDrawOverlay(int, int, float) {}

MessageWindow& itemsMessageWindow() { return gameSession().messageWindow; }
FloorInfo& itemsFloorInfo() { return gameSession().floorInfo; }

uint32_t itemsEffectiveFloorFlags(uint32_t dungeonFlags) {
    // A bit in both masks ends up on: flags 6, forcedOff 2 and forcedOn 3 give 4 | 3 = 7.
    const FloorInfo& info = itemsFloorInfo();
    return (dungeonFlags & ~info.forcedOff) | info.forcedOn;
}

uint32_t itemsCurrentFloorFlags() {
    const Dungeon* dungeon = currentDungeon();
    return itemsEffectiveFloorFlags(dungeon != nullptr ? dungeon->flags : 0u);
}
StatusHud& itemsStatusHud() { return gameSession().statusHud; }
void statusHudSetHp(int32_t hp) { gameSession().statusHud.hpTarget = hp; }
void statusHudSetVt(int32_t vt) { gameSession().statusHud.vtTarget = vt; }

int32_t statusHudDepthFor(int32_t floor, float height) {
    if (floor == 99) return 99999;
    // With a floor level of 3, height -47 gives 300 + 4 = 304 and height 12.5 rounds to 13, giving
    // 299.
    const auto r = static_cast<int32_t>(std::lround(height));
    return floorLevel(floor) * 100 - r / 10;
}

void statusHudSetDepth(float height) {
    StatusHud& hud = gameSession().statusHud;
    hud.depthTarget = statusHudDepthFor(itemsFloorInfo().floor, height);
    hud.commit(4);
}

void StatusHud::commit(uint32_t mask) {
    if (mask == 0 || (mask & 1u) != 0) hpShown = hpTarget;
    if (mask == 0 || (mask & 2u) != 0) vtShown = vtTarget;
    if (mask == 0 || (mask & 4u) != 0) depthShown = depthTarget;
}

void StatusHud::releaseSprites() { shown = 0; }
void statusHudCommit(uint32_t mask) { gameSession().statusHud.commit(mask); }
void statusHudLayout(bool on) { gameSession().statusHud.menuLayout = on; }

void itemsFloorInfoRefresh() {
    if (const Dungeon* dungeon = currentDungeon()) itemsFloorInfo().floor = dungeon->floor;
}

int32_t itemsBagCount() { return itemsInventory().count; }

void miniMapOpen() { mapView().create(dungeonMapSource(), UiSprite2D::instance()); }
bool miniMapIsShown() { return mapView().isOpen != 0; }
void miniMapShow() {
    itemsFloorInfoRefresh();
    // The flag is set only when the map really opened.
    if (mapView().open(dungeonMapSource(), itemsFloorInfo().floor)) GameFlags::instance().set(99);
}
void miniMapHide() { mapView().close(); }
void miniMapClose() { mapView().destroy(UiSprite2D::instance()); }
void miniMapTick() { mapView().update(dungeonMapSource(), UiSprite2D::instance()); }

}  // namespace zimbrel::game
