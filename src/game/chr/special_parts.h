// The extras of nine enemy families (body groups 8 to 16): an extra model part,
// bone overrides or a whole second model with its own frame and animation. They
// are set up once when the main model has loaded and animated every tick from
// the state of the main animation; the second model of group 13 is posed,
// placed and drawn here too. Every other group goes to the non-player extras or
// to the default set-up.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel::alchemy {
struct Mat4;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;

// Once per character, when its main model has loaded; the character becomes active.
void chrInitSpecialParts(Chr& chr);
// Every tick of an active character, before its update.
void chrTickSpecialParts(Chr& chr);
// Loads a part under the data root and appends it to the main model (specialPart
// = its index): at the named joint, or skinned by the main pose with copySkeleton.
bool chrAddSpecialPart(Chr& chr, const std::string& path, const char* joint, bool copySkeleton);

// The second model of body group 13; nothing for other groups.
void chrPoseAuxModel(Chr& chr);
void chrDrawAuxModel(Chr& chr, alchemy::SceneRenderer& renderer, int pass);
void chrDrawAuxModelAt(Chr& chr, const alchemy::Mat4& world, alchemy::SceneRenderer& renderer, int pass);

}  // namespace zimbrel::game
