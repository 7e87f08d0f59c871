// The scripted camera of an event: the camera task's matrix and the rotation
// helper shared by the camera and the movers.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/chr/orient_frame.h"

namespace zimbrel::game {

struct EventState;

// Rows right, up, forward, eye of the event camera (fourth elements 0, 0, 0, 1).
void eventCameraCopy(const EventState& state, alchemy::Mat4& out);
// Frames from `from` to `to`: a script's frame words are any int32, so the difference is
// taken in 64 bits (an int32 difference of far-apart words would overflow).
float eventFrameSpan(int32_t from, int32_t to);
// v M for the rotation about a unit axis (library sine and cosine).
alchemy::Vec3 eventRotate(const alchemy::Vec3& v, const alchemy::Vec3& axis, float radians);

}  // namespace zimbrel::game
