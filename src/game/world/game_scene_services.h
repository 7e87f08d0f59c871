// What the host and the tools ask of the game scene between ticks: whether a
// floor is being played, which floor load it is, and the mouse-look step of the
// game camera.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// True when the game runtime exists and the game scene has finished entering a floor.
bool gameSceneActive();
// The floor generation: one more at every floor load (0 before the first). What a
// cache keeps per floor is keyed on it, never on the address of a floor's record.
uint32_t gameFloorGeneration();
// One mouse-look step of the game camera (degrees); nothing when it may not be steered.
void gameCameraMouseLook(float yaw, float pitch);

}  // namespace zimbrel::game
