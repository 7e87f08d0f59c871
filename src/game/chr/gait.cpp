/*
 * Turns one tick of stick or pad input into a facing, a velocity and a named animation.
 * playerMoveStep first swaps the input while the player is confused, then builds a ground
 * direction from the camera axes and settles on standing, strafing or moving ahead. The velocity
 * lands in the body's extraVelocity and the clip name goes out through the GaitPlay callback.
 * Confusion choices stay in PlayerControl between ticks.
 */
#include "game/chr/gait.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "alchemy/portable_math.h"
#include "game/chr/orient_frame.h"
#include "game/chr/player_control_record.h"
#include "game/chr/status_block.h"
#include "game/floor/phys.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr uint32_t kDpad = 0xF000;
constexpr uint32_t kDpadUp = 0x1000;
constexpr uint32_t kDpadRight = 0x2000;
constexpr uint32_t kDpadDown = 0x4000;
constexpr uint32_t kDpadLeft = 0x8000;
constexpr uint32_t kStatusConfused = 1u << 1;
constexpr uint32_t kStatusStopped = 1u << 0;
constexpr int kConfusionTicks = 10;

// Steps the generator, then scales the 32-bit state to 0..n-1 by multiply and shift: state
// 0x80000000 with n = 360 gives 180.
uint32_t draw(uint32_t& state, uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint32_t>((static_cast<uint64_t>(state) * n) >> 32);
}

bool attacking(const MoveOutputs& o) { return o.action != nullptr && std::strncmp(o.action, "AT", 2) == 0; }

bool lowHp(const MoveOutputs& o) { return statusHpLow(o.hp, o.maxHp); }

Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

}  // namespace

const char* weaponAnimSuffix(int32_t stance) {
    switch (stance) {
        case 0: return "_S1";
        case 1: return "_S2";
        case 2: return "_S3";
        case 3: return "_G1";
        default: return "_H1";
    }
}

void chrPlayGait(const GaitPlay& play, const char* gait, const MoveOutputs& outputs) {
    if (!play) return;
    char name[16];
    // Makes names such as "WT01_S1". The callback gets a view of this local buffer, so it must
    // copy the name to keep it.
    std::snprintf(name, sizeof name, "%s%s", gait, weaponAnimSuffix(outputs.weaponStance));
    play(name);
}

void chrPlayIdle(Phys& body, const MoveOutputs& o, const GaitPlay& play) {
    const char* name = "WT01";
    if (o.statusBits & 0x3F)
        name = "WT03";
    else if (lowHp(o))
        name = "WT02";
    chrPlayGait(play, name, o);
    body.extraVelocity = {};
}

void playerMoveStep(PlayerControl& pc, OrientFrame& frame, Phys& body, const MoveOutputs& o, const GaitPlay& play,
                    uint32_t& randomState, bool turnOnly) {
    float x = o.stickX;
    float y = o.stickY;
    float m = o.stickMagnitude;
    uint32_t p = o.held;
    if (o.statusBits & kStatusConfused) {
        // A change in these pad bits drops the countdown to 0, so a new choice is drawn in this
        // same tick. Otherwise a choice lasts 11 ticks: the one that draws it and ten that count
        // down.
        if ((p & 0xFF000) != pc.confusionPad) {
            pc.confusionPad = p & 0xFF000;
            pc.confusionCountdown = 0;
        }
        if (pc.confusionCountdown != 0) {
            --pc.confusionCountdown;
        } else {
            pc.confusionCountdown = kConfusionTicks;
            const float angle = static_cast<float>(draw(randomState, 360)) * 3.14159265f / 180.0f;
            pc.confusionX = alchemy::portableSin(angle);
            pc.confusionZ = alchemy::portableCos(angle);
            pc.confusionMagnitude = m;
            static constexpr uint32_t kVertical[3] = {0, kDpadUp, kDpadDown};
            static constexpr uint32_t kSideways[3] = {0, kDpadLeft, kDpadRight};
            const uint32_t v = kVertical[draw(randomState, 3)];
            // Each axis gets none or one of its two directions; none on both, about one draw in
            // nine, leaves the player standing although the pad is held.
            pc.confusionPadWord = v | kSideways[draw(randomState, 3)];
        }
        if (m > 0.0f) {
            x = pc.confusionX;
            y = pc.confusionZ;
            m = pc.confusionMagnitude;
        } else if (p & kDpad) {
            p = pc.confusionPadWord;
        }
    }
    Vec3 a = o.useSecondAxes ? o.cameraA2 : o.cameraA;
    const Vec3 b = o.useSecondAxes ? o.cameraB2 : o.cameraB;
    a.y = 0.0f;
    vec3Normalize(a);
    const bool firstPerson = (pc.flags & PlayerControl::kFirstPerson) != 0;
    Vec3 dir;
    // 0 stands, 1 moves ahead at a gait set by the stick, -1 strafes with a clip chosen by the
    // facing.
    int g = 0;
    if (m > 0.0f) {
        dir = {a.x * y + b.x * x, 0.0f, a.z * y + b.z * x};
        vec3Normalize(dir);
        if (firstPerson) {
            g = !pc.turnLock() ? 1 : -1;
        } else {
            if (!pc.turnLock()) {
                OrientFrame::turnToward(45.0f, frame, dir, true);
                g = 1;
            } else {
                g = -1;
            }
            pc.flags |= PlayerControl::kCameraProbes;
        }
    } else if (p & kDpad) {
        Vec3 u = (p & kDpadUp) ? scaled(a, -1.0f) : (p & kDpadDown) ? a : Vec3{};
        Vec3 v = (p & kDpadLeft) ? scaled(b, -1.0f) : (p & kDpadRight) ? b : Vec3{};
        dir = {u.x + v.x, u.y + v.y, u.z + v.z};
        vec3Normalize(dir);
        g = -1;
    }
    if (turnOnly) return;
    if (g == 0 || (o.statusBits & kStatusStopped)) {
        body.extraVelocity = {};
        if (!(firstPerson && attacking(o))) chrPlayIdle(body, o, play);
        return;
    }
    const char* name;
    float base;
    if (g < 0) {
        const float f = vec3Dot(dir, frame.forward);
        // 0.8 is the cosine of about 37 degrees: within that angle of the facing the step is
        // forward, within it of the rear backward, else the side decides.
        name = f > 0.8f ? "MV02" : f < -0.8f ? "MV03" : vec3Dot(dir, frame.right) < 0.0f ? "MV04" : "MV05";
        base = 6.0f;
    } else if (m < 0.9f) {
        name = "MV02";
        base = 3.0f;
    } else {
        name = "MV01";
        base = 12.0f;
    }
    float k = 1.0f;
    // No gait is played for a first-person attack, so the attack's own clip keeps running while
    // the player moves slower.
    if (firstPerson && attacking(o))
        k = (pc.charge & 0xFFF) >= 11 ? 0.5f : 0.75f;
    else
        chrPlayGait(play, name, o);
    // A bonus of 255 adds half: a run then gives 1.5 * 12 = 18.
    const float speed = (static_cast<float>(o.moveSpeedBonus) / 255.0f * 0.5f + 1.0f) * base * k;
    body.extraVelocity = scaled(dir, speed);
}

}  // namespace zimbrel::game
