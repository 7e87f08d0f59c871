// The game world's entry points that the host calls. For now there is no game
// scene: "Game...." stays the placeholder and nothing is drawn in 3D
// (gameSceneActive and mouse look are in game_scene_services.h).
#pragma once

#include <cstdint>

#include "game/world/game_random.h"  // gameRandomState, which callers of the scene reach through here

namespace zimbrel::game {

struct GameRuntime;

// The game's runtime record (one per session).
GameRuntime& gameRuntime();
// Registers the game scene under "Game...." and installs the game hooks.
void gameRegisterScene();
// The floor to enter next; switchNow 0 requests no scene.
void gameSetStartFloor(int32_t floor, int32_t switchNow);
int32_t gameStartFloor();
// Draws the 3D view; true when it drew.
bool gameRender3D(int width, int height, float blend);

}  // namespace zimbrel::game
