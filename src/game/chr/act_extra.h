// The ACT commands 32 to 63 that deal with what a character carries or shows
// while it acts: objects and items thrown or dropped from a joint, the held
// item, the two weapon trails, head turning and the C12A's weapon; and the two
// release steps of every runner reset.
#pragma once

#include <cstdint>

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;
class ActRunner;

// False when the code is not one of these commands (the executor tries ThrowItm).
bool actExtraCommand(Chr& self, ActRunner& runner, const data::ActCmnd& command);
void actObjThrow(Chr& self, ActRunner& runner, const data::ActCmnd& command);
void actDropItem(Chr& self, ActRunner& runner, const data::ActCmnd& command);
void actShowItem(Chr& self, ActRunner& runner, const data::ActCmnd& command);
// First release step of a runner reset: trails fade, the head returns to rest.
void chrReleaseActionExtras(Chr& chr);
// Second step: a shown held item leaves the world; item pick-up is switched off.
void chrHideHeldItem(Chr& chr, uint32_t runnerFlags);

}  // namespace zimbrel::game
