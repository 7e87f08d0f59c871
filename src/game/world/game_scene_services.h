// What the host asks of the game scene between ticks: whether a floor is being
// played, and the mouse-look step of the game camera.
#pragma once

namespace zimbrel::game {

// True when the game runtime exists and the game scene has finished entering a floor.
bool gameSceneActive();
// One mouse-look step of the game camera (degrees); nothing when it may not be steered.
void gameCameraMouseLook(float yaw, float pitch);

}  // namespace zimbrel::game
