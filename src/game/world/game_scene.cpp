#include "game/world/game_scene.h"

#include "game/shell/game_session.h"
#include "game/world/game_hooks.h"

namespace zimbrel::game {

GameRuntime& gameRuntime() { return gameSession().runtime; }
void gameRegisterScene() { installGameHooks(); }
void gameSetStartFloor(int32_t floor, int32_t) { gameSession().startFloor = floor; }
int32_t gameStartFloor() { return gameSession().startFloor; }
bool gameRender3D(int, int, float) { return false; }

}  // namespace zimbrel::game
