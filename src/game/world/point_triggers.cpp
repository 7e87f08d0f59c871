#include "game/world/point_triggers.h"

namespace zimbrel::game {

PointTrigger* pointTriggerCreate(const char*) { return nullptr; }
void pointTriggersTick() {}
void pointTriggersClear() {}
bool pointTriggerLeaving() { return false; }

}  // namespace zimbrel::game
