// Counts the scenes entered since the program started (a scene entered again
// counts again); never reset, so that what outlives a session (the texture
// bank) can tell one scene from the next.
#pragma once

#include <cstdint>

namespace zimbrel::game {

uint64_t sceneEntrySerial();

}  // namespace zimbrel::game
