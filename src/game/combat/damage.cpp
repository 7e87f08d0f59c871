#include "game/combat/damage.h"

namespace zimbrel::game {

int combatApplyHit(float, Chr*, Chr*, uint32_t*, uint32_t*, uint32_t*, uint32_t, int32_t, Chr*) { return 1; }

}  // namespace zimbrel::game
