// The player-control record: the one record that turns the pad into the
// player's behaviour once per logic tick, and the per-tick movement inputs it
// hands to the gait. The record lives in the game runtime; the camera, the
// combat and status rules, the aim hooks, the scripted routines, point triggers
// and the character code read and write its fields. Its per-tick work lives
// with player control (game/player).
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
class GameCamera;

struct PlayerControl {
    static constexpr int kArcVertices = 60;
    static constexpr int kSteerTicks = 6;  // attack ticks during which the player may still steer
    static constexpr float kLockOnRange = 300.0f;

    // Control flags (`flags`).
    static constexpr uint32_t kItemMenuOpen = 1u << 0;  // the item menu is open (the world steps set it)
    // The throw aim may not start again before the item button is released.
    static constexpr uint32_t kAimCancelled = 1u << 1;
    static constexpr uint32_t kTurned = 1u << 4;         // the stick steered the player this tick (camera side probes)
    static constexpr uint32_t kCameraMode = 1u << 5;     // camera option on: the camera-mode preset (first-person view)
    static constexpr uint32_t kLocked = 1u << 16;        // control locked: player control does nothing
    static constexpr uint32_t kFloor95Event = 1u << 20;  // also set by the "C10A" hit: a floor-95 event is pending
    static constexpr uint32_t kKnockFlag = 1u << 28;
    static constexpr uint32_t kKnockedBack = 1u << 29;
    // The older names of two bits.
    static constexpr uint32_t kCameraProbes = kTurned;
    static constexpr uint32_t kFirstPerson = kCameraMode;

    // `charge`: bit 28 while the charge action has not reached its hold point,
    // then the ticks held (at most 200); bit 29 released after charging, bit 31
    // released before the charge action started. Bits 29 and 31 end charging.
    static constexpr uint32_t kChargeStarting = 1u << 28;
    static constexpr uint32_t kChargeReleased = 1u << 29;
    static constexpr uint32_t kChargeRefused = 1u << 31;
    static constexpr uint32_t kChargeMax = 200;

    uint32_t flags = 0;
    GameCamera* camera = nullptr;  // the game camera; null: no hand-over
    // 1.0 while a lock-on target is held (the camera's "control state": non-zero blocks its turning).
    float lockOnActive = 0.0f;
    // The lock-on target, only ever followed after it was found again in the
    // live list with `lockOnTargetId`. Held: the stick strafes instead of
    // turning (the gait's "turn lock") and the item menu stays shut ("menu lock").
    Chr* lockOnTarget = nullptr;
    int32_t lockOnTargetId = 0;
    int32_t comboCount = 0;  // combo presses caught by the action's pad windows
    // Ticks of the running attack in which the player may still steer; 0 at
    // every attack start and every caught combo press (the runner's "combo step").
    int32_t steerTicks = 0;
    uint32_t charge = 0;
    float throwPitch = 0.0f;       // degrees, -60..60
    alchemy::Vec3 throwDirection;  // the throw's direction; the hand throw reads it (its "aim vector")
    int32_t itemGuard = 0;         // ticks the item button is ignored after a flinch
    int32_t swayState = 0;         // direction of the aiming pose's sway
    float swaySpeed = 0.0f;        // the aiming pose's time scale, -0.4..0.4
    int32_t miniMapWanted = 0;     // the player wants the mini-map shown
    uint32_t cameraOption = 0;     // the camera option bit last seen
    // The gait's confusion state (owned by playerMoveStep): the d-pad bits last
    // seen, ticks left of the random direction, that direction with the stick
    // magnitude it was drawn at, and the direction as d-pad bits.
    uint32_t confusionPad = 0;
    int32_t confusionCountdown = 0;
    float confusionX = 0.0f;
    float confusionZ = 0.0f;
    float confusionMagnitude = 0.0f;
    uint32_t confusionPadWord = 0;
    uint8_t throwAiming = 0;  // the aiming pose is held
    std::array<alchemy::Vec3, kArcVertices> arc{};
    std::array<uint32_t, kArcVertices> arcColours{};  // R, G, B, A from the low byte up, console units
    uint8_t arcValid = 0;
    int32_t holeTicks = 0;      // ticks in the inner hole box (logged)
    int32_t holeTicksWide = 0;  // ticks in the hole fall box

    // The per-tick entry, through the player-control hook.
    void update(Chr& player);
    void updateLockOn(Chr& player, uint32_t held);
    alchemy::Vec3 lockOnDirection(const Chr& player) const;
    void updateCameraMode(Chr& player, const char* name, const alchemy::Vec3& dir);
    int updateItemsCameraMode(Chr& player);
    void updateMiniMap();

    bool turnLock() const { return lockOnTarget != nullptr; }
    bool menuLock() const { return lockOnTarget != nullptr; }
    // The word the camera target copies.
    uint32_t controlState() const { return lockOnActive != 0.0f ? 1u : 0u; }
};

// The player's movement inputs of one tick (player control calls them its
// MoveInput): the stick and pad, the camera's back (a) and right (b) axes, the
// status, HP and action the gait picks its walk and idle by.
struct MoveOutputs {
    float stickX = 0.0f;
    float stickY = 0.0f;
    float stickMagnitude = 0.0f;
    uint32_t held = 0;
    alchemy::Vec3 cameraA;  // the camera's horizontal axis from its target toward its eye
    alchemy::Vec3 cameraB;  // its right axis
    bool useSecondAxes = false;
    alchemy::Vec3 cameraA2;
    alchemy::Vec3 cameraB2;
    uint8_t talkCamera = 0;
    alchemy::Vec3 talkEye;
    alchemy::Vec3 talkTarget;
    uint32_t statusBits = 0;
    int32_t moveSpeedBonus = 0;  // run bonus sum 0, 0..255
    int32_t hp = 0;
    int32_t maxHp = 0;
    const char* action = nullptr;  // the player's playing action, or null
    int32_t weaponStance = -1;
};

}  // namespace zimbrel::game
