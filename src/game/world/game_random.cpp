#include "game/world/game_random.h"

#include "game/app/game_session.h"

namespace zimbrel::game {

uint32_t& gameRandomState() { return gameSession().randomState; }

}  // namespace zimbrel::game
