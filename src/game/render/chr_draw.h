// Drawing characters: as the frame presents them, and in the shadow pass
// between their previous and current position.
#pragma once

#include <vector>

#include "alchemy/mat4.h"

namespace zimbrel::alchemy {
class SceneRenderer;
}

namespace zimbrel::game {

struct Chr;
class ChrModel;
struct ChrModelPart;
struct PresentedObject;

// Draws the character as the frame presents it, and in the shadow pass between
// its previous and current position.
void chrDrawPresented(Chr& chr, const PresentedObject& presented, alchemy::SceneRenderer& renderer, int pass);
void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float t);
// The matrix a part is drawn with (a named part on its bone, an attached part
// at its bone index, others with their local matrix); false when not drawn.
bool chrPartMatrix(const ChrModel& model, const ChrModelPart& part, const alchemy::Mat4& world,
                   const std::vector<alchemy::Mat4>& pose, alchemy::Mat4& out);
// The world matrix at t between the previous and the current position (the
// override position, when active, unchanged).
alchemy::Mat4 chrLerpMatrix(const Chr& chr, float t);

}  // namespace zimbrel::game
