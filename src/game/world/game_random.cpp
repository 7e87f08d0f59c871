#include "game/world/game_random.h"

namespace zimbrel::game {

}  // namespace zimbrel::game
