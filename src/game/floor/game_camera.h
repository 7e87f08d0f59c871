// The third-person follow camera of the in-dungeon game, and the camera record
// of one frame or tick. The camera keeps a look point that trails its target
// with a bounded lag, an eye at a fixed height and distance behind it, a yaw
// driven by the right stick, a side-probe assist and the target's turning, and
// a pitch that tilts the view without moving the eye. A blocked collision ray
// pulls the eye in; it eases back out over four ticks. Library sinf/cosf
// throughout, as the console's camera code used them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel {
struct PadState;
}

namespace zimbrel::game {

// Lag limit (units), height above the target, distance behind it, pitch (degrees; negative looks down).
struct CameraPreset {
    float lagLimit = 50.0f;
    float height = 185.0f;
    float distance = 300.0f;
    float pitch = -15.0f;
};

inline constexpr CameraPreset kCameraPresetStandard{50.0f, 185.0f, 300.0f, -15.0f};
inline constexpr CameraPreset kCameraPresetWide{30.0f, 145.0f, 400.0f, -6.0f};
inline constexpr CameraPreset kCameraPresetFirstPerson{1.0f, 120.0f, 10.0f, -2.0f};

// Control flag bits of the target that the camera reads.
inline constexpr uint32_t kCameraSideProbes = 0x10;
inline constexpr uint32_t kCameraFirstPerson = 0x20;

// What the camera follows; a member of the game runtime, refreshed by the camera task every tick.
struct CameraTarget {
    uint8_t valid = 1;
    alchemy::Vec3 position;
    alchemy::Vec3 facing{0.0f, 0.0f, 1.0f};  // the player's forward axis
    uint32_t eventRunning = 0;               // 1: the camera stands still
    uint8_t floorFlag = 1;                   // the camera follows only while set
    uint32_t controlFlags = 0;               // kCameraSideProbes, kCameraFirstPerson
    uint32_t controlState = 0;               // nonzero blocks turning the target in first-person mode
    uint8_t throwAiming = 0;                 // the player holds the throw aim
    uint8_t paused = 0;
    uint8_t ordinaryFloor = 0;  // the view direction is pushed to the lights while set
};

// Horizontal field of view (degrees, for a 4:3 frame), near and far plane.
struct CameraProjection {
    float fov = 48.0f;
    float nearZ = 10.0f;
    float farZ = 1500.0f;
};

struct CameraHooks {
    // Sweeps a sphere from start along vector; true on a hit, with the distance to it.
    std::function<bool(const float* start, const float* vector, float radius, float* hitDistance)> castRay;
    // Turns the player about its up axis and copies its new forward axis into the target.
    std::function<void(float radians)> turnTarget;
    // Asks for the short crossfade of a camera snap.
    std::function<void()> afterSnap;
    // The direction the current light set follows.
    std::function<void(const float* direction)> viewDirection;
    std::function<void()> unused;  // filled with a no-op; never called
};

class GameCamera {
public:
    static constexpr uint32_t kPitchChanged = 1u << 0;  // state flags: pitch steered this tick

    GameCamera(CameraTarget* target, CameraProjection* projection, CameraHooks hooks);

    void setFollowParams(const CameraPreset& preset);
    void reset();
    void applyPadInput(const PadState& pad);
    void addPitch(float degrees);
    void resetIfTargetTurned();
    // The per-tick step: follow, then the view matrix while in control.
    void update();

    void snapBehind();
    void buildAxes();
    void follow();
    void applyPitch();
    void writeMatrix();
    // -1, 0 or +1: the side with more room, from three rays behind the target.
    int probeSides();

    bool firstPerson() const { return (target->controlFlags & kCameraFirstPerson) != 0; }

    alchemy::Mat4 matrix = alchemy::kMat4Identity;  // rows X, Y, Z (w 0) and the eye (w 1)
    alchemy::Vec3 axisX;
    alchemy::Vec3 axisY;
    alchemy::Vec3 axisZ;  // from the look point toward the eye; the camera looks along -Z
    alchemy::Vec3 eye;
    alchemy::Vec3 look;
    alchemy::Vec3 direction;  // horizontal unit vector from the look point toward the eye
    alchemy::Vec3 rememberedFacing;
    float yawInput = 0.0f;      // radians
    float pitch = 0.0f;         // degrees
    float appliedPitch = 0.0f;  // radians, within +-0.43633232 (25 degrees)
    uint32_t stateFlags = 0;
    std::array<float, 3> assistHistory{};
    std::array<float, 3> yawHistory{};
    std::array<float, 4> distanceHistory{};
    float assistSpeed = 0.0f;
    CameraPreset preset = kCameraPresetStandard;
    CameraTarget* target;
    CameraProjection* projection;
    CameraHooks hooks;
    uint8_t inControl = 1;
    alchemy::Mat4 view = alchemy::kMat4Identity;
    int32_t serial = 1;

private:
    bool castRay(const alchemy::Vec3& start, const alchemy::Vec3& vector, float radius, float* hitDistance);
    void snap();
};

// fov unless it is -1, near 10, far.
void cameraSetProjection(CameraProjection& projection, float farZ, float fov);

// x' = z sin a + x cos a, z' = z cos a - x sin a.
void vec3RotateY(float angle, alchemy::Vec3& v);
// The 3 x 3 rotation for row vectors about a unit axis (upper-left block; the rest identity).
alchemy::Mat4 axisAngleMatrix3(float angle, const alchemy::Vec3& axis);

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
