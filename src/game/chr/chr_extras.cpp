/*
 * Finishes a character's set-up through chrFinishSetup; the other entry points have no effect, and
 * npcPlayPartAnim returns false for every clip.
 */
#include "game/chr/chr_extras.h"

#include "game/chr/chr_model.h"

namespace zimbrel::game {

void chrInitSpecialParts(Chr& chr) { chrFinishSetup(chr); }
void chrTickSpecialParts(Chr&) {}
void chrPoseAuxModel(Chr&) {}
void chrDrawAuxModel(Chr&, alchemy::SceneRenderer&, int) {}
void chrDrawAuxModelAt(Chr&, const alchemy::Mat4&, alchemy::SceneRenderer&, int) {}

void npcApplyLook(Chr&) {}
void npcRemoveExtras(Chr&) {}
bool npcPlayPartAnim(Chr&, const char*, double, double) { return false; }
void npcShowWeapon(Chr&, bool) {}

}  // namespace zimbrel::game
