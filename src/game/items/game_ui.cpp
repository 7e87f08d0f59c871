#include "game/items/game_ui.h"

#include "game/shell/game_session.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"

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
StatusHud& itemsStatusHud() { return gameSession().statusHud; }
void StatusHud::releaseSprites() { shown = 0; }
ItemMenu& itemsMenu() { return gameSession().itemMenu; }
bool itemMenuIsOpen() { return itemsMenu().open != 0; }
int32_t itemsBagCount() { return 0; }

bool miniMapIsShown() { return false; }
void miniMapShow() {}
void miniMapHide() {}

}  // namespace zimbrel::game
