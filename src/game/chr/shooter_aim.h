// The shooter direction hook: projectiles that steer by their shooter (the
// J074 bolt) ask it for their launch direction. Empty until the non-player
// characters' extras install their answer at start-up.
#pragma once

#include <functional>

namespace zimbrel::game {

struct Chr;

// (shooter, out direction as three floats) -> whether it answered.
using ObjAimFn = std::function<bool(const Chr&, float*)>;
ObjAimFn& objAimHook();

}  // namespace zimbrel::game
