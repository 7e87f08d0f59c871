#include "game/world/game_random.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

uint32_t& gameRandomState() { return gameSession().randomState; }

}  // namespace zimbrel::game
