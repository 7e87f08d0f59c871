/*
 * Both setters ignore their value and leave no state behind.
 */
#include "game/items/status_hud.h"

namespace zimbrel::game {

void statusHudSetHp(int32_t) {}
void statusHudSetVt(int32_t) {}

}  // namespace zimbrel::game
