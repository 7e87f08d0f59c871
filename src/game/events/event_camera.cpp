/*
 * Moves an event's scripted camera from key to key and publishes it as a matrix. startCameraSpan
 * derives the motion state for the pair of keys at keyIndex; cameraStep then advances eye, angles
 * and target by one frame and rebuilds the axes from the angles or from the look-at target. Much
 * of the motion is added to the last frame's values, so a span has to be stepped frame by frame
 * from its first key. EventCameraTask::run turns the state into a matrix and keeps the one before
 * it, and eventCameraMatrix blends the two.
 */
#include "game/events/event_camera.h"

#include <cmath>

#include "alchemy/portable_math.h"
#include "game/events/event_mode.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr float kDegToRad = 0.017453292f;

Vec3 normalized(Vec3 v) {
    vec3Normalize(v);
    return v;
}

void setRow(alchemy::Mat4& m, int row, const Vec3& v, float w) {
    m[row * 4 + 0] = v.x;
    m[row * 4 + 1] = v.y;
    m[row * 4 + 2] = v.z;
    m[row * 4 + 3] = w;
}

// The wrap flag picks the direction: 0 turns upward through 360, anything else downward through 0.
// From 350 to 10 over 20 frames gives (360 - 350 + 10) / 20 = 1 degree a frame without the flag,
// and -340 / 20 = -17 with it.
float angleRate(float from, float to, int32_t wrap, float span) {
    if (from == to) return 0.0f;
    if (wrap != 0) return from < to ? (to - from - 360.0f) / span : (to - from) / span;
    return from < to ? (to - from) / span : (360.0f - from + to) / span;
}

}  // namespace

float eventFrameSpan(int32_t from, int32_t to) { return static_cast<float>(int64_t{to} - from); }

Vec3 eventRotate(const Vec3& v, const Vec3& axis, float radians) {
    Mat3 m;
    axisAngleMatrix(m, radians, axis);
    Vec3 out;
    rotateByMatrix(out, v, m);
    return out;
}

void eventCameraCopy(const EventState& s, alchemy::Mat4& out) {
    setRow(out, 0, s.cameraRight, 0.0f);
    setRow(out, 1, s.cameraUp, 0.0f);
    setRow(out, 2, s.cameraForward, 0.0f);
    setRow(out, 3, s.cameraEye, 1.0f);
}

void EventCameraTask::run() {
    // Saved before the copy overwrites current, so the two matrices stay one run apart for the
    // blend.
    previous = current;
    EventState& s = eventState();
    eventCameraCopy(s, current);
    s.listenerPosition = {s.cameraEye.x, s.cameraEye.y, s.cameraEye.z};
    s.listenerAxis = {s.cameraRight.x, s.cameraRight.y, s.cameraRight.z};
}

bool eventCameraActive() {
    const EventState& s = eventState();
    return s.cameraTask && s.cameraTask->active && s.cameraMatrix != nullptr;
}

// Blends element by element, t 0 giving the previous matrix and 1 the current one; the axes are
// not normalized again. Without an active camera it returns false and leaves out untouched.
bool eventCameraMatrix(alchemy::Mat4& out, float t) {
    if (!eventCameraActive()) return false;
    const EventCameraTask& task = *eventState().cameraTask;
    for (int i = 0; i < 16; ++i) out[i] = task.previous[i] + (task.current[i] - task.previous[i]) * t;
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
    return true;
}

void EventState::startCameraSpan() {
    const EventCameraKey& a = keys[static_cast<size_t>(keyIndex)];
    const EventCameraKey& b = keys[static_cast<size_t>(keyIndex) + 1];
    const float span = eventFrameSpan(a.frame, b.frame);
    // A span of one frame or less is a cut: no motion state to derive.
    if (span <= 1.0f) {
        cameraAcceleration = {};
        cameraVelocity = {};
        return;
    }
    // From rest, this acceleration covers the distance in span frames (half a t squared). For 100
    // units in 10 frames it is 2; mode 3 starts at speed 20 and brakes, the other modes start at
    // 0.
    cameraAcceleration = (b.position - a.position) * (2.0f / (span * span));
    cameraVelocity = a.mode == 3 ? cameraAcceleration * span : Vec3{};
}

void EventState::cameraStep(float span) {
    const EventCameraKey& a = keys[static_cast<size_t>(keyIndex)];
    const EventCameraKey& b = keys[static_cast<size_t>(keyIndex) + 1];
    const float d = eventFrameSpan(a.frame, frame);
    // Keys one frame apart, or out of order, are a cut.
    if (span <= 1.0f) {
        cameraCut += 2;  // the eye and the angles each jump
        cameraEye = b.position;
        cameraAngles = b.angles;
        // The target is carried over only by a span of exactly one frame; keys out of order leave
        // it where it was.
        if (span == 1.0f && a.targetFlag == 1 && b.targetFlag == 1) cameraTarget += b.target - a.target;
    } else {
        if (a.arcMode != 0) {
            // Half the way back from b to a, so b.position + half is the midpoint the arc turns
            // about. The angle runs from 0 at key a to 180 at key b, and arcMode 1 bends to the
            // other side.
            const Vec3 half = (a.position - b.position) * 0.5f;
            float angle = d / span * 180.0f;
            if (a.arcMode == 1) angle = -angle;
            angle *= kDegToRad;
            if (a.arcFlag != 0) {
                cameraEye.x += (b.position.x - a.position.x) / span;
                cameraEye.y =
                    alchemy::portableCos(angle) * half.y + alchemy::portableSin(angle) * half.x + b.position.y + half.y;
                // This equals a.position.z: the upright arc keeps the first key's depth while x
                // moves evenly.
                cameraEye.z = b.position.z + 2.0f * half.z;
            } else {
                const float c = alchemy::portableCos(angle);
                const float sn = alchemy::portableSin(angle);
                const Vec3 v{half.z * sn + half.x * c, half.y, half.z * c - half.x * sn};
                cameraEye.x = v.x + b.position.x + half.x;
                cameraEye.z = v.z + b.position.z + half.z;
                cameraEye.y += (b.position.y - a.position.y) / span;
            }
        } else {
            // Mode 0 is even, 1 speeds up and then slows down, 2 speeds up, 3 slows down. Mode 1
            // changes speed at twice the rate because it has half the span for each part.
            switch (a.mode) {
                case 0: cameraEye += (b.position - a.position) * (1.0f / span); break;
                case 1:
                    if (span * 0.5f > d) {
                        cameraVelocity += cameraAcceleration * 2.0f;
                    } else {
                        cameraVelocity -= cameraAcceleration * 2.0f;
                    }
                    cameraEye += cameraVelocity;
                    break;
                case 2:
                    cameraVelocity += cameraAcceleration;
                    cameraEye += cameraVelocity;
                    break;
                case 3:
                    cameraVelocity -= cameraAcceleration;
                    cameraEye += cameraVelocity;
                    break;
                default: cameraEye += cameraVelocity; break;
            }
            if (a.curvePercent != 0.0f && frame > 0 && d > 0.0f) curveOffset(span, d);
        }
        // The angles follow the same modes through a factor on the even rate; in mode 1 it climbs
        // from 0 to 2 at half way and falls back.
        const float h = d / span;
        for (size_t i = 0; i < 3; ++i) {
            const float rate = angleRate(a.angles[i], b.angles[i], a.wrapFlags[i], span);
            float& angle = cameraAngles[i];
            switch (a.mode) {
                case 0: angle += rate; break;
                case 2: angle += rate * h * 2.0f; break;
                case 3: angle += rate * (2.0f - 2.0f * h); break;
                case 1: angle += h <= 0.5f ? rate * h * 4.0f : rate * (4.0f - 4.0f * h); break;
                default: break;
            }
            if (rate > 0.0f && angle > 360.0f) angle -= 360.0f;
            if (rate <= 0.0f && angle < 0.0f) angle += 360.0f;
        }
        if (a.targetFlag == 1 && b.targetFlag == 1) cameraTarget += (b.target - a.target) * (1.0f / span);
    }
    // The switch between angles and look-at happens one frame before key b, not on it.
    const bool nextIsNow = b.frame == frame + 1;
    const bool lookAt = (a.targetFlag == 1 && !(nextIsNow && b.targetFlag == 0)) ||
                        (a.targetFlag == 0 && nextIsNow && b.targetFlag == 1);
    if (!lookAt) {
        basisFromAngles(cameraAngles[0], cameraAngles[1], cameraAngles[2]);
        return;
    }
    Vec3 f = cameraEye - cameraTarget;
    // The eye on the target, or straight above or below it, has no defined
    // axes: the previous basis stays.
    if (vec3Normalize(f) == 0.0f) return;
    // The world's up axis crossed with f; having no y part, it keeps the look-at view free of
    // roll.
    Vec3 right{f.z, 0.0f, -f.x};
    if (vec3Normalize(right) == 0.0f) return;
    cameraForward = f;
    cameraRight = right;
    cameraUp = normalized(vec3Cross(f, right));
}

// Here s falls from 1 at key a through 0 at half way to -1 at key b, so the eye is pushed toward
// the curve point and then back. With span 10, d 2 and 100 percent, the step is 0.6 / 10 = 0.06 of
// the way from midpoint to curve point.
void EventState::curveOffset(float span, float d) {
    const EventCameraKey& a = keys[static_cast<size_t>(keyIndex)];
    const EventCameraKey& b = keys[static_cast<size_t>(keyIndex) + 1];
    const float s = 2.0f * (0.5f * span - d) / span;
    const Vec3 mid = (a.position + b.position) * 0.5f;
    cameraEye += (a.curvePoint - mid) * (a.curvePercent / 100.0f * s / span);
}

// Order matters: y turns about the world's up axis, x about the right axis already turned, z about
// the resulting forward axis.
void EventState::basisFromAngles(float x, float y, float z) {
    Vec3 right{-1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, -1.0f};
    if (y != 0.0f) {
        const Vec3 axis{0.0f, 1.0f, 0.0f};
        right = eventRotate(right, axis, -y * kDegToRad);
        forward = eventRotate(forward, axis, -y * kDegToRad);
    }
    if (x != 0.0f) {
        const Vec3 axis = right;
        up = eventRotate(up, axis, x * kDegToRad);
        forward = eventRotate(forward, axis, x * kDegToRad);
    }
    if (z != 0.0f) {
        const Vec3 axis = forward;
        up = eventRotate(up, axis, z * kDegToRad);
        right = eventRotate(right, axis, z * kDegToRad);
    }
    forward = normalized(forward);
    // Rebuilding right and up by cross products removes the rounding of the separate rotations and
    // keeps the axes perpendicular.
    right = normalized(vec3Cross(up, forward));
    up = normalized(vec3Cross(forward, right));
    cameraForward = forward;
    cameraRight = right;
    cameraUp = up;
}

}  // namespace zimbrel::game
