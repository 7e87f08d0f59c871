// The scripted camera of an event: the camera task's matrix and the rotation
// helper shared by the camera and the movers.
#pragma once

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/chr/orient_frame.h"

namespace zimbrel::game {

struct EventState;

// Rows right, up, forward, eye of the event camera (fourth elements 0, 0, 0, 1).
void eventCameraCopy(const EventState& state, alchemy::Mat4& out);
// v M for the rotation about a unit axis (library sine and cosine).
alchemy::Vec3 eventRotate(const alchemy::Vec3& v, const alchemy::Vec3& axis, float radians);

}  // namespace zimbrel::game
