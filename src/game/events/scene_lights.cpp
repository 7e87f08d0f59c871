#include "game/events/scene_lights.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

SceneLights& sceneLights() { return gameSession().lights; }

}  // namespace zimbrel::game
