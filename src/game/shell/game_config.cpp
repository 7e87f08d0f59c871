#include "game/shell/game_config.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

GameConfig& GameConfig::instance() { return gameSession().config; }

void GameConfig::reset() { initMarker = 255; }

}  // namespace zimbrel::game
