// Per-tag special parts and non-player character extras. For now the least:
// the per-group set-up is the default one for every group (the character
// becomes active) and the extras do nothing.
#pragma once

namespace zimbrel::alchemy {
struct Mat4;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;

// The per-group set-up at the end of loading (sets the active state bit).
void chrInitSpecialParts(Chr& chr);
void chrTickSpecialParts(Chr& chr);
void chrPoseAuxModel(Chr& chr);
void chrDrawAuxModel(Chr& chr, alchemy::SceneRenderer& renderer, int pass);
void chrDrawAuxModelAt(Chr& chr, const alchemy::Mat4& world, alchemy::SceneRenderer& renderer, int pass);

void npcApplyLook(Chr& chr);
void npcRemoveExtras(Chr& chr);
bool npcPlayPartAnim(Chr& chr, const char* clipName, double start, double speed);
// The held weapon of body group 5 shown or hidden.
void npcShowWeapon(Chr& chr, bool show);

}  // namespace zimbrel::game
