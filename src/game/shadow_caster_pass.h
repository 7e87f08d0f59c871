// The bracket around the shadow map's caster drawing: which models are drawn
// as casters, and whether a model of a non-character (a world object) was
// bound during the pass. For now only that bookkeeping; the shadow skins and
// the shadow flags of the models come with the model lights' issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class ChrModel;

void shadowCasterPassBegin();
void shadowCasterPassEnd();
bool shadowCasterPassActive();
// Whether a non-character's model was bound since the flag was last cleared;
// cleared when asked.
bool shadowTakeNonCharacterDrawn(bool clear);

}  // namespace zimbrel::game
