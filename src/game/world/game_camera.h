// The game camera. For now only the pitch that the weapon trails read and the
// point triggers tilt, the world matrix the sound listener reads, and the
// record of a frame's camera that the effects step and draw with; the follow
// camera itself, and the frame camera built from it, come with the game world's
// issue.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"

namespace zimbrel::game {

class GameCamera {
public:
    static constexpr float kPitchLimit = 0.43633232f;  // 25 degrees

    // Tilts the view (the point triggers' leaving sequence); clamped to the limit.
    void addPitch(float degrees) {
        pitch += degrees * 0.017453292f;
        if (pitch > kPitchLimit) pitch = kPitchLimit;
        if (pitch < -kPitchLimit) pitch = -kPitchLimit;
    }

    float pitch = 0.0f;  // radians, kept within +-0.43633232 (25 degrees)
    // Rows: X axis, Y axis, Z axis (look point toward eye), eye; what the sound
    // listener and the camera's hooks read.
    alchemy::Mat4 world = alchemy::kMat4Identity;
};

// The camera of one frame or tick: view (the inverse of the camera's world
// matrix), projection, the 512 x 448 viewport and the floor's fog range, at
// which effects fade out.
struct CameraMatrices {
    alchemy::Mat4 view = alchemy::kMat4Identity;
    alchemy::Mat4 projection = alchemy::kMat4Identity;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 512;
    int32_t viewportHeight = 448;
    float fadeNear = 0.0f;
    float fadeFar = 0.0f;
};

}  // namespace zimbrel::game
