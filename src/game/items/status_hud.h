// The values the status display shows. For now the display draws nothing, so
// there is nothing to tell it.
#pragma once

#include <cstdint>

namespace zimbrel::game {

void statusHudSetHp(int32_t hp);
void statusHudSetVt(int32_t vt);

}  // namespace zimbrel::game
