#include "game/shell/game_config.h"

namespace zimbrel::game {

GameConfig& GameConfig::instance() {
    static GameConfig config;
    return config;
}

void GameConfig::reset() { initMarker = 255; }

}  // namespace zimbrel::game
