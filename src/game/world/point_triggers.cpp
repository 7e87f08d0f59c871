#include "game/world/point_triggers.h"

namespace zimbrel::game {

void pointTriggersTick() {}
void pointTriggersClear() {}

}  // namespace zimbrel::game
