/*
 * Every body is empty, so a call changes neither the character nor the player.
 */
#include "game/ai/chr_routines.h"

namespace zimbrel::game {

void chrPickPostEventRoutine(Chr&) {}
void chrRunPostEventRoutine(Chr&) {}
void chrArmApproachRoutine(Chr&) {}
void chrRunApproachRoutine(Chr&) {}
void chrStartLeaveRoutine(Chr&) {}
void playerControlUnlock() {}

}  // namespace zimbrel::game
