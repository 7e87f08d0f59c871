/*
 * Chooses the horizontal direction of a player's attack as it starts and turns the player to it.
 * aimAttackStart takes a base direction from the orbit camera or the player's facing, lets
 * pickTarget look for an enemy near that line, and bends the base toward it by a limited angle.
 * With camera-relative attacks on, the result goes into the shared aimLastAttack record, and
 * aimStoredDirection hands it back while the same player and conditions still hold. Level and
 * camera choice come from environment overrides read once, then from host hooks, then from
 * built-in defaults.
 */
#include "game/player/aim_assist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/chr/orient_frame.h"
#include "game/combat/move_hooks.h"
#include "game/floor/free_camera.h"
#include "game/player/player_control.h"
#include "game/shell/four_cc.h"
#include "platform/log.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.0f / kPi;
// Compared with the y difference of the two frame positions, up or down, so an enemy far above or
// below is not picked even when close on the map.
constexpr float kMaxHeightGap = 250.0f;

// One row per assist level: two angles in degrees from the base direction and a factor on
// baseRange. Row 0 is all zero and must not reach pickTarget, which divides by maxAngle and by the
// range; aimAttackStart skips the pick at level 0.
struct AimLimits {
    float maxAngle;
    float maxTurn;
    float rangeFactor;
};

// clang-format off
constexpr AimLimits kSwordLimits[3] = {{0, 0, 0}, {30, 20, 1.0f}, {45, 40, 1.25f}};
// maxTurn equals maxAngle here, so a gun attack turns all the way to the picked enemy, while a
// sword attack may stop short of it.
constexpr AimLimits kGunLimits[3]   = {{0, 0, 0}, {12, 12, 1.0f}, {25, 25, 1.25f}};
// clang-format on

float baseRange(int32_t stance) {
    // Reach before rangeFactor: stance 3 at level 2 looks as far as 1200 * 1.25 = 1500. An
    // unlisted stance gets the shortest reach.
    switch (stance) {
        case 0: return 190.0f;
        case 1: return 210.0f;
        case 2: return 170.0f;
        case 3: return 1200.0f;
        default: return 110.0f;
    }
}

// -1: no override.
int32_t assistOverride() {
    static std::once_flag once;
    static int32_t value = -1;
    // The variable is read at the first call and the result kept, so changing the environment
    // later has no effect.
    std::call_once(once, [] { value = aimParseAssistOverride(envString("ZIMBREL_AIM_ASSIST")); });
    return value;
}

// -1: no override, else 0 or 1.
int32_t cameraAttacksOverride() {
    static std::once_flag once;
    static int32_t value = -1;
    std::call_once(once, [] { value = aimParseCameraAttacksOverride(envString("ZIMBREL_CAMERA_ATTACKS")); });
    return value;
}

// The orbit camera is in charge and nothing else steers the attack.
bool orbitAttacksApply(const PlayerControl& control) {
    return freeCameraState().active != 0 && (control.flags & PlayerControl::kCameraMode) == 0 &&
           control.lockOnTarget == nullptr && !playerTalkCameraActive();
}

// Degrees from +z toward +x: (0, 1) gives 0 and (1, 0) gives 90. Camera yaw runs the same way, as
// its back axis is (sin yaw, cos yaw).
float bearing(float dx, float dz) { return alchemy::portableAtan2(dx, dz) * kDegrees; }

void logEnemies(const Chr& player, const Vec3& base) {
    char line[160];
    for (const Chr* c : characterList().live) {
        // Dead and out-of-range enemies are listed too, so the log also shows candidates that
        // pickTarget turns down.
        if (c == nullptr || c->kind != Chr::Enemy || c->removed()) continue;
        const Vec3& p = c->frame.position;
        std::snprintf(line, sizeof line, "aim:   enemy hp=%d pos=(%.0f,%.0f,%.0f) dist=%.0f bearing=%.1f", c->status.hp,
                      p.x, p.y, p.z, chrSurfaceDistance(player, *c),
                      bearing(p.x - player.frame.position.x, p.z - player.frame.position.z));
        logLine(line);
    }
    const Vec3& p = player.frame.position;
    std::snprintf(line, sizeof line, "aim:   player pos=(%.0f,%.0f,%.0f) fwd bearing=%.1f base bearing=%.1f", p.x, p.y,
                  p.z, bearing(player.frame.forward.x, player.frame.forward.z), bearing(base.x, base.z));
    logLine(line);
}

struct AimPick {
    const Chr* target = nullptr;
    Vec3 toward;  // unit horizontal direction to the target
    float angle = 0.0f;
    float distance = 0.0f;
};

// The lowest sum of angle and distance, each as a share of its limit, wins. With limits of 30
// degrees and 190, an enemy at 15 degrees and 95 away scores 0.5 + 0.5 = 1.0 and loses to one at 3
// degrees and 152 away, with 0.1 + 0.8 = 0.9.
AimPick pickTarget(const Chr& player, const Vec3& base, const AimLimits& limits, float range) {
    AimPick best;
    float bestScore = 0.0f;
    for (const Chr* c : characterList().live) {
        if (c == nullptr || c->kind != Chr::Enemy || c == &player || c->removed() || c->status.hp <= 0) continue;
        if (std::fabs(c->frame.position.y - player.frame.position.y) > kMaxHeightGap) continue;
        const float d = chrSurfaceDistance(player, *c);
        if (d > range) continue;
        Vec3 g{c->frame.position.x - player.frame.position.x, 0.0f, c->frame.position.z - player.frame.position.z};
        // An enemy straight above or below has no horizontal direction to turn to.
        if (!vec3FlattenNormalize(g)) continue;
        // Rounding can push the dot product of two unit vectors just past 1, where the arc cosine
        // is undefined.
        const float angle = alchemy::portableAcos(std::clamp(vec3Dot(base, g), -1.0f, 1.0f)) * kDegrees;
        if (angle > limits.maxAngle) continue;
        const float score = angle / limits.maxAngle + d / range;
        // On equal scores the enemy earlier in the live list stays.
        if (best.target != nullptr && !(score < bestScore)) continue;
        best = {c, g, angle, d};
        bestScore = score;
    }
    return best;
}

}  // namespace

int32_t aimParseAssistOverride(const std::string& v) {
    if (v.empty()) return -1;
    // Any other non-empty text, such as "on" or "OFF", means level 1.
    return v == "off" || v == "0" ? 0 : v == "strong" || v == "2" ? 2 : 1;
}

int32_t aimParseCameraAttacksOverride(const std::string& v) {
    if (v.empty()) return -1;
    return v == "0" || v == "off" ? 0 : 1;
}

std::string envString(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool aimLogEnabled() {
    static std::once_flag once;
    static bool on = false;
    // Only emptiness is tested, so the value "0" turns the log on as well.
    std::call_once(once, [] { on = !envString("ZIMBREL_AIM_LOG").empty(); });
    return on;
}

int32_t aimAssistLevel() {
    // A set override hides the hook's value completely, including one just stored with
    // aimSetAssistLevel.
    if (const int32_t v = assistOverride(); v >= 0) return v;
    const PlayerAimHooks& hooks = playerAimHooks();
    const int32_t level = hooks.settingsAssistLevel ? hooks.settingsAssistLevel() : 1;
    return level >= 0 && level <= 2 ? level : 1;
}

bool aimCameraRelativeAttacks() {
    if (const int32_t v = cameraAttacksOverride(); v >= 0) return v != 0;
    const PlayerAimHooks& hooks = playerAimHooks();
    return hooks.settingsCameraAttacks ? hooks.settingsCameraAttacks() : true;
}

void aimSetAssistLevel(int32_t level, bool save) {
    // With no hook filled in, the new level is dropped silently.
    if (const auto& set = playerAimHooks().settingsSetAssistLevel) set(level, save);
}

void aimSetCameraRelativeAttacks(bool on, bool save) {
    if (const auto& set = playerAimHooks().settingsSetCameraAttacks) set(on, save);
}

void freeCameraAxes(Vec3& back, Vec3& right) {
    const float yaw = freeCameraState().yaw;
    // At yaw 0, back is +z and right is +x, so the camera looks along -z.
    back = {alchemy::portableSin(yaw), 0.0f, alchemy::portableCos(yaw)};
    right = {alchemy::portableCos(yaw), 0.0f, -alchemy::portableSin(yaw)};
}

bool vec3FlattenNormalize(Vec3& v) {
    v.y = 0.0f;
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // Leaving before the division keeps a zero or vertical vector from turning into infinities or
    // NaN.
    if (length <= 1e-4f) return false;
    v.x /= length;
    v.z /= length;
    return true;
}

void aimAttackStart(PlayerControl& control, Chr& player, int32_t stance) {
    AimLastAttack& last = aimLastAttack();
    // Cleared before the first early return, so an attack that isn't steered can't leave the
    // previous attack's direction in force.
    last.valid = false;
    if (!orbitAttacksApply(control)) return;
    const bool camRel = aimCameraRelativeAttacks();
    const int32_t level = aimAssistLevel();
    Vec3 base;
    if (camRel) {
        const float yaw = freeCameraState().yaw;
        // The camera looks along the negative of its back axis, hence both minus signs.
        base = {-alchemy::portableSin(yaw), 0.0f, -alchemy::portableCos(yaw)};
    } else {
        // With neither camera direction nor assist there is nothing to turn to, and the player
        // keeps the present facing.
        if (level == 0) return;
        base = {player.frame.forward.x, 0.0f, player.frame.forward.z};
    }
    if (!vec3FlattenNormalize(base)) return;

    Vec3 dir = base;
    AimPick pick;
    float turn = 0.0f;
    if (level != 0) {
        // level is 1 or 2 here, which keeps the index inside the three rows.
        const AimLimits& limits = (stance == 3 ? kGunLimits : kSwordLimits)[level];
        pick = pickTarget(player, base, limits, baseRange(stance) * limits.rangeFactor);
        if (pick.target != nullptr) {
            turn = std::min(pick.angle, limits.maxTurn);
            if (pick.angle > 0.01f) {
                // Spherical interpolation from the base toward the target by `turn` degrees.
                const float th = pick.angle / kDegrees;
                // Share of the way to the enemy. With a sword at level 1 and an enemy 25 degrees
                // off, turn is 20 and t is 0.8, so the attack ends 5 degrees short of the enemy.
                // Angles of 0.01 or less skip this, since sin(th) would be close to zero as a
                // divisor.
                const float t = turn / pick.angle;
                dir = (base * alchemy::portableSin((1.0f - t) * th) + pick.toward * alchemy::portableSin(t * th)) *
                      (1.0f / alchemy::portableSin(th));
                if (!vec3FlattenNormalize(dir)) dir = base;
            } else {
                dir = pick.toward;
            }
        }
    }
    if (aimLogEnabled()) {
        char line[320];
        const Vec3& f = player.frame.forward;
        std::snprintf(line, sizeof line,
                      "aim: attack start w=%d camRel=%d level=%d fwd=(%.3f,%.3f) base=(%.3f,%.3f) target=%s "
                      "ang=%.1f turn=%.1f dir=(%.3f,%.3f)",
                      stance, camRel ? 1 : 0, level, f.x, f.z, base.x, base.z,
                      pick.target != nullptr ? "enemy" : "none", pick.angle, turn, dir.x, dir.z);
        std::string text(line);
        if (pick.target != nullptr)
            text += " id=" + fourCcText(pick.target->tag) + " dist=" + std::to_string(static_cast<int>(pick.distance));
        logLine(text);
        // Read afresh for each logged attack; the value "2" adds the list of enemies.
        if (envString("ZIMBREL_AIM_LOG") == "2") logEnemies(player, base);
    }
    // This changes player.frame, so the base and the pick have to be worked out from the old
    // facing beforehand.
    if (!OrientFrame::turnToward(180.0f, player.frame, dir, false))
        OrientFrame::turnToward(180.0f, player.frame, dir, false);
    if (aimLogEnabled()) {
        char line[128];
        const Vec3& f = player.frame.forward;
        std::snprintf(line, sizeof line, "aim:   turned: fwd=(%.3f,%.3f) bearing=%.1f", f.x, f.z, bearing(f.x, f.z));
        logLine(line);
    }
    // Left invalid when the base was the player's own facing, so an assisted turn alone never
    // steers later ticks. The id is stored beside the pointer to tell apart a different Chr found
    // at the same address.
    if (camRel) last = {&player, player.id, dir, true};
}

bool aimStoredDirection(PlayerControl& control, Chr& player, Vec3& out) {
    const AimLastAttack& last = aimLastAttack();
    if (!last.valid || last.player != &player || last.playerId != player.id) return false;
    // Checked again on each call, so a lock-on or a camera mode change after the attack began ends
    // the steering at once.
    if (!orbitAttacksApply(control) || !aimCameraRelativeAttacks()) return false;
    out = {last.dir.x, 0.0f, last.dir.z};
    return true;
}

}  // namespace zimbrel::game
