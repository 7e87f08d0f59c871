// Per-tag special parts, non-player character extras and the extended ACT
// commands. For now the least: the per-group set-up is the default one for
// every group (the character becomes active), the extras do nothing and the
// extended commands decline every command; each comes with its own issue.
#pragma once

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::alchemy {
struct Mat4;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;
class ActRunner;

// The per-group set-up at the end of loading (sets the active state bit).
void chrInitSpecialParts(Chr& chr);
void chrTickSpecialParts(Chr& chr);
void chrPoseAuxModel(Chr& chr);
void chrDrawAuxModel(Chr& chr, alchemy::SceneRenderer& renderer, int pass);
void chrDrawAuxModelAt(Chr& chr, const alchemy::Mat4& world, alchemy::SceneRenderer& renderer, int pass);

void npcApplyLook(Chr& chr);
void npcRemoveExtras(Chr& chr);
bool npcPlayPartAnim(Chr& chr, const char* clipName, double start, double speed);

// The ACT commands that the command executor does not handle; false when declined.
bool actExtraCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& command);
void chrReleaseActionExtras(Chr& chr);
void chrHideHeldItem(Chr& chr, unsigned runnerFlags);
void nturnTick(Chr& chr);

}  // namespace zimbrel::game
