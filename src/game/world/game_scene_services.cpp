#include "game/world/game_scene_services.h"

namespace zimbrel::game {

// No game scene exists yet: never active, and the camera ignores mouse look.
bool gameSceneActive() { return false; }
void gameCameraMouseLook(float, float) {}

}  // namespace zimbrel::game
