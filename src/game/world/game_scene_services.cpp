/*
 * Answers both queries directly from the session's runtime record, keeping no copy of its own.
 */
#include "game/world/game_scene_services.h"

#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::game {

bool gameSceneActive() { return gameRuntime().sceneActive != 0; }
uint32_t gameFloorGeneration() { return gameRuntime().floorGeneration; }

}  // namespace zimbrel::game
