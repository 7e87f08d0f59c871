#include "game/items/game_ui.h"

namespace zimbrel::game {

void gameUiTick() {}
void gamePauseOverlay(bool) {}
void itemsDrawOverlay(int, int, float) {}

}  // namespace zimbrel::game
