/*
 * Moves a follow camera behind its target and turns the result into a world matrix and a view
 * matrix. Pad input gathers in yawInput and pitch; update then has follow drag the look point,
 * turn direction, place the eye, build the axes, tilt them and write the matrix, in that order.
 * Eye, look and direction carry over between ticks, so a tick starts from the last one's result,
 * while a snap rebuilds them from the target alone. Ray casts, turning the target and the light
 * direction go through hooks that may be empty.
 */
#include "game/floor/game_camera.h"

#include <cmath>
#include <utility>

#include "alchemy/portable_math.h"
#include "platform/pad_state.h"

namespace zimbrel::game {

using alchemy::Mat4;
using alchemy::Vec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kMaxAppliedPitch = 0.43633232f;  // 25 degrees
constexpr float kForceReset = 10000.0f;          // a remembered facing no target has
constexpr float kProbeAngle = 0.52359879f;       // 30 degrees
constexpr uint32_t kResetButton = 0x400;         // r3

float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Decays a yaw or assist speed: divided by 1.5, with small remainders dropped.
float decay(float v) {
    v /= 1.5f;
    // Division alone would only creep toward 0; with the cut-off 0.1 becomes 0.067 and then 0, so
    // the turning ends.
    if (v != 0.0f && std::fabs(v) < 0.075f) v = 0.0f;
    return v;
}

template <size_t N>
void pushNewest(std::array<float, N>& history, float value) {
    // Runs from the oldest slot down, so no value is overwritten before it has moved.
    for (size_t i = N - 1; i > 0; --i) history[i] = history[i - 1];
    history[0] = value;
}

}  // namespace

void vec3RotateY(float angle, Vec3& v) {
    float s = alchemy::portableSin(angle);
    float c = alchemy::portableCos(angle);
    float x = v.z * s + v.x * c;
    float z = v.z * c - v.x * s;
    v.x = x;
    v.z = z;
}

Mat4 axisAngleMatrix3(float angle, const Vec3& a) {
    float c = alchemy::portableCos(angle);
    float s = alchemy::portableSin(angle);
    float t = 1.0f - c;
    Mat4 r = alchemy::kMat4Identity;
    r[0] = t * a.x * a.x + c;
    r[1] = t * a.x * a.y + a.z * s;
    r[2] = t * a.x * a.z - a.y * s;
    r[4] = t * a.y * a.x - a.z * s;
    r[5] = t * a.y * a.y + c;
    r[6] = t * a.y * a.z + a.x * s;
    r[8] = t * a.z * a.x + a.y * s;
    r[9] = t * a.z * a.y - a.x * s;
    r[10] = t * a.z * a.z + c;
    return r;
}

void cameraSetProjection(CameraProjection& projection, float farZ, float fov) {
    if (fov != -1.0f) projection.fov = fov;
    projection.nearZ = 10.0f;
    projection.farZ = farZ;
}

// Both pointers are kept but not owned. snapBehind reads the target at once, so it must be valid
// and filled in before the camera is constructed.
GameCamera::GameCamera(CameraTarget* cameraTarget, CameraProjection* cameraProjection, CameraHooks cameraHooks)
    : target(cameraTarget), projection(cameraProjection), hooks(std::move(cameraHooks)) {
    pitch = preset.pitch;
    snapBehind();
    stateFlags = 0;
}

bool GameCamera::castRay(const Vec3& start, const Vec3& vector, float radius, float* hitDistance) {
    // Without a hook nothing blocks the view, and follow gives the eye its full preset distance.
    if (!hooks.castRay) return false;
    float s[3] = {start.x, start.y, start.z};
    float v[3] = {vector.x, vector.y, vector.z};
    float unused = 0.0f;
    return hooks.castRay(s, v, radius, hitDistance != nullptr ? hitDistance : &unused);
}

void GameCamera::snap() {
    // The new serial tells a holder of the old one that the view jumped; snapBehind alone does not
    // change it.
    ++serial;
    snapBehind();
    stateFlags = 0;
}

void GameCamera::setFollowParams(const CameraPreset& p) {
    preset = p;
    snap();
}

void GameCamera::reset() { snap(); }

// Casts no ray and leaves matrix and view as they were; they catch up in the next update that
// runs.
void GameCamera::snapBehind() {
    look = {target->position.x, target->position.y + preset.height, target->position.z};
    eye = look - preset.distance * target->facing;
    direction = {eye.x - look.x, 0.0f, eye.z - look.z};
    alchemy::vec3Normalize(direction);
    buildAxes();
    pitch = preset.pitch;
    yawInput = 0.0f;
}

// Has to run before each applyPitch, which tilts axisY and axisZ in place; otherwise the tilt
// would add up from tick to tick. Direction (0, 0, 1) gives X (1, 0, 0) and Y (0, 1, 0).
void GameCamera::buildAxes() {
    axisZ = direction;
    axisX = alchemy::vec3Cross(Vec3{0.0f, 1.0f, 0.0f}, axisZ);
    axisX.y = 0.0f;
    alchemy::vec3Normalize(axisX);
    axisY = alchemy::vec3Cross(axisZ, axisX);
    alchemy::vec3Normalize(axisY);
}

void GameCamera::addPitch(float degrees) {
    pitch += degrees;
    if (firstPerson()) {
        pitch = std::fmin(std::fmax(pitch, -25.0f), 25.0f);
    } else if (pitch > 5.0f) {
        pitch = 5.0f;
    } else if (pitch < -45.0f) {
        pitch = -45.0f;
    }
    stateFlags |= kPitchChanged;
    // Makes the next resetIfTargetTurned snap even though the target has not turned, since its
    // exact comparison can no longer match.
    rememberedFacing.x = kForceReset;
}

void GameCamera::resetIfTargetTurned() {
    const Vec3& f = target->facing;
    if (f.x == rememberedFacing.x && f.y == rememberedFacing.y && f.z == rememberedFacing.z) return;
    ++serial;
    snapBehind();
    projection->nearZ = 10.0f;
    stateFlags = 0;
    rememberedFacing = f;
    if (hooks.afterSnap) hooks.afterSnap();
}

void GameCamera::applyPadInput(const PadState& pad) {
    float rx = pad.rightStick.x;
    float ry = pad.rightStick.y;
    float m = pad.rightStick.magnitude;
    if (!firstPerson()) {
        if (std::fabs(rx) > 0.5f) {
            // The first half of the stick's travel is dead. Full deflection with magnitude 1 adds
            // 4 * 1 * 0.5 = 2, on top of what decay left of earlier input.
            yawInput += sgn(rx) * 4.0f * m * (std::fabs(rx) - 0.5f);
            rememberedFacing.x = kForceReset;
        } else if (std::fabs(ry) > 0.5f) {
            addPitch(-sgn(ry) * 2.0f * m * (std::fabs(ry) - 0.5f));
        } else if ((pad.pressed & kResetButton) != 0) {
            resetIfTargetTurned();
        }
        return;
    }
    if (std::fabs(rx) > 0.5f && target->controlState == 0) {
        float degrees = sgn(rx) * 8.0f * m * (std::fabs(rx) - 0.5f);
        if (hooks.turnTarget) hooks.turnTarget(degrees * kPi / 180.0f);
    }
    // Turn the view after the target's facing: Z turned a quarter to the side, against the facing.
    float s = alchemy::portableSin(-kPi / 2.0f);
    float c = alchemy::portableCos(-kPi / 2.0f);
    const Vec3& f = target->facing;
    // The dot product is about the sine of the angle the target has turned away from the view,
    // close to the angle itself while small: 0.1 radians gives 0.0998. follow applies it unscaled
    // in first person.
    yawInput += (axisZ.z * s + axisZ.x * c) * f.x + axisZ.y * f.y + (axisZ.z * c - axisZ.x * s) * f.z;
    rememberedFacing.x = kForceReset;
    if (std::fabs(ry) > 0.5f) addPitch(-sgn(ry) * 2.0f * m * (std::fabs(ry) - 0.5f));
}

void GameCamera::update() {
    if (target->eventRunning == 1) return;
    follow();
    if (inControl != 0) alchemy::mat4InverseConsole(view, matrix);  // kept when singular
}

void GameCamera::follow() {
    if (target->floorFlag == 0) {
        writeMatrix();
        return;
    }
    const Vec3& t = target->position;
    if (firstPerson()) {
        eye.x = t.x;
        eye.z = t.z;
        look.x = t.x - preset.distance * direction.x;
        look.z = t.z - preset.distance * direction.z;
    }
    // Taken before look moves, so the drag below does not change the radius at which the eye is
    // first set.
    float r = alchemy::vec3Length(look - eye);

    float dx = t.x - look.x;
    float dz = t.z - look.z;
    float h = std::sqrt(dx * dx + dz * dz);
    // The target moves freely within lagLimit. At 80 units with a limit of 50, look moves 30 and
    // stays 50 away.
    if (h > preset.lagLimit) {
        look.x += dx / h * (h - preset.lagLimit);
        look.z += dz / h * (h - preset.lagLimit);
    }
    look.y = t.y + preset.height;

    int side = (target->controlFlags & kCameraSideProbes) != 0 ? probeSides() : 0;
    if (side == 0) {
        assistSpeed = decay(assistSpeed);
    } else if (side < 0) {
        if (assistSpeed > 0.0f) {
            // The old side's speeds in the history would otherwise keep turning the view the wrong
            // way for three more ticks.
            assistSpeed = 0.0f;
            assistHistory = {};
        }
        if (assistSpeed > -4.0f) assistSpeed -= 0.5f;
    } else {
        if (assistSpeed < 0.0f) {
            assistSpeed = 0.0f;
            assistHistory = {};
        }
        if (assistSpeed < 4.0f) assistSpeed += 0.5f;
    }

    if (firstPerson()) {
        vec3RotateY(yawInput, direction);
        yawInput = 0.0f;
    } else if (target->paused == 0) {
        float assist = assistSpeed + assistHistory[0] + assistHistory[1] + assistHistory[2];
        float yaw = yawInput + yawHistory[0] + yawHistory[1] + yawHistory[2];
        // Each sum spans four ticks, so a change of speed is spread out. Here yawInput counts
        // roughly in degrees (0.0175 radians each), unlike the radians of first person.
        vec3RotateY(0.015f * assist / 4.0f + 0.0175f * yaw / 4.0f, direction);
        pushNewest(assistHistory, assistSpeed);
        pushNewest(yawHistory, yawInput);
        yawInput = decay(yawInput);
    }

    eye = {look.x + r * direction.x, look.y, look.z + r * direction.z};
    Vec3 v = eye - look;
    alchemy::vec3Normalize(v);
    float hit = 0.0f;
    float d = castRay(look, v * preset.distance, 5.0f, &hit) ? std::fmax(hit, 1.0f) : preset.distance;
    pushNewest(distanceHistory, d);
    float mean = (distanceHistory[0] + distanceHistory[1] + distanceHistory[2] + distanceHistory[3]) / 4.0f;
    // The smaller value pulls the eye in at once but lets it out slowly: after four ticks at 100,
    // a free 300 gives 150, 200, 250 and then 300.
    eye = look + std::fmin(d, mean) * v;

    buildAxes();
    applyPitch();
    writeMatrix();
}

void GameCamera::applyPitch() {
    if (target->paused == 0 && (stateFlags & kPitchChanged) == 0) {
        if (pitch < preset.pitch) {
            pitch = std::fmin(pitch + 2.0f, preset.pitch);
        } else if (pitch > preset.pitch) {
            pitch = std::fmax(pitch - 2.0f, preset.pitch);
        }
    }
    stateFlags &= ~kPitchChanged;
    // Third-person pitch may reach -45, but the view tilts by 25 at most, so drifting back from
    // -45 takes ten ticks before the view starts to move.
    appliedPitch = std::fmin(std::fmax(pitch * kDegToRad, -kMaxAppliedPitch), kMaxAppliedPitch);
    Mat4 r = axisAngleMatrix3(appliedPitch, axisX);
    alchemy::mat4RotateVector(axisY, axisY, r);
    alchemy::mat4RotateVector(axisZ, axisZ, r);
}

void GameCamera::writeMatrix() {
    matrix = {{axisX.x, axisX.y, axisX.z, 0.0f, axisY.x, axisY.y, axisY.z, 0.0f, axisZ.x, axisZ.y, axisZ.z, 0.0f, eye.x,
               eye.y, eye.z, 1.0f}};
    if (target->ordinaryFloor != 0 && hooks.viewDirection) {
        float viewing[3] = {-axisZ.x, -axisZ.y, -axisZ.z};
        hooks.viewDirection(viewing);
    }
}

int GameCamera::probeSides() {
    // Done even when no ray is cast: look has just been dragged while eye has not, so this swings
    // the camera around after the target.
    direction = {eye.x - look.x, 0.0f, eye.z - look.z};
    alchemy::vec3Normalize(direction);
    if (!(yawInput > -0.01f && yawInput < 0.01f)) return 0;
    const Vec3& t = target->position;
    Vec3 origin{t.x, eye.y + 20.0f, t.z};
    Vec3 v{eye.x - t.x, 0.0f, eye.z - t.z};
    Vec3 unit = v;
    float length = alchemy::vec3Normalize(unit);
    // Covers two thirds of the way to the eye, 200 of 300 units. While that is free, no side is
    // preferred.
    if (!castRay(origin, unit * (length / 1.5f), 20.0f, nullptr)) return 0;
    Vec3 left = v;
    vec3RotateY(kProbeAngle, left);
    Vec3 right = v;
    vec3RotateY(-kProbeAngle, right);
    float d2 = 0.0f;
    float d3 = 0.0f;
    bool hit2 = castRay(origin, left, 20.0f, &d2);
    bool hit3 = castRay(origin, right, 20.0f, &d3);
    if (hit2 && hit3) {
        // Nearly equal room on both sides gives no preference, so the assist does not flip back
        // and forth. A result of -1 turns toward the right ray, +1 toward the left.
        if (std::fabs(d3 - d2) < 50.0f) return 0;
        return d3 > d2 ? -1 : 1;
    }
    if (hit2) return -1;
    if (hit3) return 1;
    return 0;
}

}  // namespace zimbrel::game
