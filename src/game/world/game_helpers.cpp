#include "game/world/game_helpers.h"

namespace zimbrel::game {

void playerCancelReaction() {}

}  // namespace zimbrel::game
