// One logic tick of one character: the reaction state machine, the AI step or
// the player control, the per-group extras and the character update.
#pragma once

namespace zimbrel::game {

struct Chr;

void chrTick(Chr* chr);
// The per-tick work of the current reaction state.
void chrStateStep(Chr* chr);
// "WD" floor codes damage only while game flag 73 is set.
bool wdCodeAllowed(const char* code);
void chrDamagingSurface(Chr& chr);
void chrStatusSurface(Chr& chr);

}  // namespace zimbrel::game
