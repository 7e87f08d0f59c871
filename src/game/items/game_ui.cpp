#include "game/items/game_ui.h"

#include "game/items/inventory.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_session.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/ui_sprite.h"
#include "game/world/dungeon.h"
#include "game/world/mini_map.h"

namespace zimbrel::game {

void gameUiTick() {
    mapView().draw(UiSprite2D::instance());
    MessageWindow& window = itemsMessageWindow();
    if (window.enabled == 0) return;
    window.drawCaption();
    SpriteAnchorScope left(1);
    window.draw();
}

void gamePauseOverlay(bool) {}
void itemsDrawOverlay(int, int, float) {}

MessageWindow& itemsMessageWindow() { return gameSession().messageWindow; }
FloorInfo& itemsFloorInfo() { return gameSession().floorInfo; }

uint32_t itemsEffectiveFloorFlags(uint32_t dungeonFlags) {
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
void statusHudSetDepth(float height) { gameSession().statusHud.depth = height; }
void StatusHud::releaseSprites() { shown = 0; }
void statusHudCommit(uint32_t mask) { gameSession().statusHud.committed |= mask; }
void statusHudLayout(bool on) { gameSession().statusHud.menuLayout = on; }
void ItemMenu::beginClose() { open = innerOpen = actionListOpen = fadedIn = 0; }
ItemMenu& itemsMenu() { return gameSession().itemMenu; }
bool itemMenuIsOpen() { return itemsMenu().open != 0; }
int32_t itemsBagCount() { return itemsInventory().count; }

void miniMapOpen() { mapView().create(dungeonMapSource(), UiSprite2D::instance()); }
bool miniMapIsShown() { return mapView().isOpen != 0; }
void miniMapShow() {
    if (mapView().open(dungeonMapSource(), itemsFloorInfo().floor)) GameFlags::instance().set(99);
}
void miniMapHide() { mapView().close(); }
void miniMapClose() { mapView().destroy(UiSprite2D::instance()); }
void miniMapTick() { mapView().update(dungeonMapSource(), UiSprite2D::instance()); }

}  // namespace zimbrel::game
