#include "game/items/game_ui.h"

#include "game/shell/game_session.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/world/dungeon.h"

namespace zimbrel::game {

void gameUiTick() {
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
int32_t itemsBagCount() { return 0; }

bool miniMapIsShown() { return false; }
void miniMapShow() {}
void miniMapHide() {}

}  // namespace zimbrel::game
