#include "game/player/player_hooks.h"

namespace zimbrel::game {

bool playerEventRunning() { return false; }

}  // namespace zimbrel::game
