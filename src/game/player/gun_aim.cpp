/*
 * Finds the point the orbit camera aims at and sends the player's stance-3 shot toward it.
 * gunAimCameraRay builds a ray, and gunAimFindTarget cuts it at the first wall, then settles on
 * the nearest hit volume, an enemy close to the ray, or the ray's end. gunAimAttackStart turns the
 * player to that point; gunAimSolveLaunch finds the point anew and converts it into a direction
 * and pitch from the spawn point, limited relative to the player's facing. gunAimPredictEnd steps
 * the shot forward for the log alone.
 */
#include "game/player/gun_aim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alchemy/portable_math.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/orient_frame.h"
#include "game/combat/attack_table.h"
#include "game/combat/move_hooks.h"
#include "game/floor/collision.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/aim_assist.h"
#include "game/player/player_control.h"
#include "game/shell/event_status.h"
#include "platform/log.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr float kGunAimPi = 3.14159265358979f;
constexpr float kRadians = kGunAimPi / 180.0f;
constexpr float kTiltAboveView = 4.0f;  // degrees above the view, clamped to 2..20
constexpr float kMarchStep = 200.0f;
constexpr float kMarchLength = 8000.0f;
constexpr float kMarchRadius = 1.0f;
// Nine samples leave eight gaps; the 8.0f in gunAimPickNearRay is this count less one and has to
// change with it.
constexpr int kAxisSamples = 9;
constexpr float kMinForward = 5.0f;
constexpr float kMinHorizontal = 1.0f;
constexpr float kMaxSide = 30.0f * kRadians;
constexpr float kMaxSlope = 0.42261826f;   // sin 25 degrees
constexpr float kClosePitch = 0.4363323f;  // 25 degrees
// Horizontal distance covered in the first simulated step of gunAimPredictEnd, which then speeds
// the shot up.
constexpr float kShotSpeed = 10.0f;
constexpr float kTiny = 1e-8f;

bool usable(const HitVolume& v, const Chr* shooter) {
    const Chr* owner = v.owner;
    // The null test must come first, as the later ones read the owner. The form !(radius > 0) also
    // refuses a NaN radius.
    if (owner == nullptr || owner == shooter || owner->removed() || !(v.radius > 0.0f)) return false;
    return owner->object != nullptr ? chrObjectSolid(*owner) : owner->active();
}

// The t range [lo, hi] in which the ray lies inside one slab |(x - c) . n| <= h; false when it never does.
bool clipSlab(const Vec3& o, const Vec3& d, const Vec3& c, const Vec3& n, float h, float& lo, float& hi) {
    // lo and hi come in holding the range left by earlier clips and are only ever narrowed. From
    // 50 before the centre, heading straight along n with h = 10, s is -50 and dn is 1, so the
    // slab covers t = 40 to 60.
    const float s = vec3Dot(o - c, n);
    const float dn = vec3Dot(d, n);
    // A ray parallel to the slab is inside it for its whole length or not at all, so the range
    // stays as it is and the division by dn is avoided.
    if (std::fabs(dn) < kTiny) return s > -h && s < h;
    float t0 = (-h - s) / dn;
    float t1 = (h - s) / dn;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    return lo <= hi;
}

// The height band owner y - r .. top + r.
bool clipHeight(const HitVolume& v, const Vec3& o, const Vec3& d, float r, float& lo, float& hi) {
    // v.top is a world height, not an offset from the owner, so only the bottom is taken from the
    // owner's position.
    const float bottom = v.owner->frame.position.y - r;
    const float top = v.top + r;
    if (std::fabs(d.y) < kTiny) return o.y > bottom && o.y < top;
    float t0 = (bottom - o.y) / d.y;
    float t1 = (top - o.y) / d.y;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    return lo <= hi;
}

// The player's facing on the ground, or +z.
Vec3 flatFacing(const Vec3& forward) {
    Vec3 f{forward.x, 0.0f, forward.z};
    if (!vec3FlattenNormalize(f)) f = {0.0f, 0.0f, 1.0f};
    return f;
}

// The conditions under which the gun aims with the camera.
bool aimConditions() {
    const PlayerControl* pc = playerControl();
    if (freeCameraState().active == 0 || !aimCameraRelativeAttacks() || pc == nullptr || pc->camera == nullptr)
        return false;
    if ((pc->flags & PlayerControl::kCameraMode) != 0 || pc->lockOnTarget != nullptr) return false;
    // The stance is read at each call, so the aim also stops applying if the weapon changes
    // between attack start and launch.
    if (characterList().player == nullptr || playerWeaponStance() != 3 || playerTalkCameraActive()) return false;
    return !eventScriptRunning() && !eventModeOn();
}

}  // namespace

// One rule for both aim logs: ZIMBREL_AIM_LOG set and not empty.
bool gunAimLogEnabled() { return aimLogEnabled(); }

bool vec3NormalizeChecked(Vec3& v) {
    const float length = vec3Length(v);
    if (length <= 1e-6f) return false;
    v = v * (1.0f / length);
    return true;
}

bool gunAimActive() { return aimConditions(); }

bool gunAimRayCast(const Vec3& start, const Vec3& vector, float radius, float& distance) {
    // The cast overwrites the shared contact list, so a copy is put back afterwards. Without it,
    // even the casts made only for the log would change what the caller sees there. distance is
    // written only on a hit.
    const CollisionHits kept = collisionLastHits();
    float d = 0.0f;
    const bool hit = collisionRayCast(start, vector, radius, &d);
    collisionLastHits() = kept;
    if (hit) distance = d;
    return hit;
}

bool gunAimCameraRay(const Vec3& p, GunAimRay& out) {
    const PlayerControl* pc = playerControl();
    if (pc == nullptr || pc->camera == nullptr) return false;
    const CameraPreset& preset = pc->camera->preset;
    const FreeCameraState& orbit = freeCameraState();
    const float yaw = orbit.yaw;
    const float pitch = orbit.pitchOffset * kRadians;
    // A negative smoothedDistance means there is no smoothed value to use yet, and the preset's
    // distance stands in.
    const float d = orbit.smoothedDistance < 0.0f ? preset.distance : orbit.smoothedDistance;
    // Lowers the look-at point so that the view tilts down by the preset pitch. With pitch -10 and
    // distance 300 the drop is tan(10 degrees) * 300, about 53.
    const float drop = preset.pitch < 0.0f ? alchemy::portableTan(-preset.pitch * kRadians) * preset.distance : 0.0f;
    const Vec3 look{p.x, p.y + preset.height - drop, p.z};
    out.eye = {alchemy::portableCos(pitch) * alchemy::portableSin(yaw) * d + p.x,
               alchemy::portableSin(pitch) * d + p.y + preset.height,
               alchemy::portableCos(pitch) * alchemy::portableCos(yaw) * d + p.z};
    out.back = out.eye - look;
    // If eye and look-at point coincide there is no view line, and the yaw alone gives a level
    // one.
    if (!vec3NormalizeChecked(out.back)) out.back = {alchemy::portableSin(yaw), 0.0f, alchemy::portableCos(yaw)};
    out.right = {alchemy::portableCos(yaw), 0.0f, -alchemy::portableSin(yaw)};
    // The order matters: at yaw 0 back is +z and right is +x, and back x right is +y. Swapping
    // them would point up downward and tilt the aim ray the wrong way.
    out.up = vec3Cross(out.back, out.right);
    // Tilt of the aim ray above the view line. A preset pitch of -10 gives 10 - 4 = 6 degrees, so
    // a view 10 degrees down leaves the ray 4 degrees below level. A pitch of -6 or higher gives
    // the minimum of 2.
    const float k = std::clamp(-preset.pitch - kTiltAboveView, 2.0f, 20.0f) * kRadians;
    out.direction = out.up * alchemy::portableSin(k) - out.back * alchemy::portableCos(k);
    vec3NormalizeChecked(out.direction);
    // Starts the ray level with the look-at point instead of at the eye, so that things between
    // camera and player aren't aimed at. With the look-at point 300 away and a tilt of 6 degrees
    // it starts about 298 from the eye. The max keeps it from starting behind the eye.
    out.origin = out.eye + std::max(0.0f, vec3Dot(look - out.eye, out.direction)) * out.direction;
    return true;
}

// The volume's sign markers choose the shape: heightOffset below zero is a sphere around the
// owner's position, otherwise halfX below zero is an upright cylinder, and the rest are boxes
// turned with the owner's frame. d must be a unit vector, and the owner must not be null, which
// callers ensure through usable.
float gunAimRayVolume(const HitVolume& v, const Vec3& o, const Vec3& d, float r, float far) {
    const Vec3& c = v.owner->frame.position;
    if (v.heightOffset < 0.0f) {
        const float radius = v.radius + r;
        const Vec3 oc = o - c;
        const float b = vec3Dot(oc, d);
        // The quadratic with its leading factor dropped because d has length 1. From 100 away,
        // straight at a radius of 20, b is -100 and disc is 400, so the entry is at 100 - 20 = 80.
        const float disc = b * b - (vec3Dot(oc, oc) - radius * radius);
        if (disc < 0.0f) return -1.0f;
        const float s = std::sqrt(disc);
        // The far crossing lies behind the origin, so the whole sphere does. If only the near one
        // does, the origin is inside and the entry distance is 0.
        if (s - b < 0.0f) return -1.0f;
        const float t = std::max(0.0f, -b - s);
        return t <= far ? t : -1.0f;
    }
    float lo = 0.0f;
    float hi = far;
    if (!clipHeight(v, o, d, r, lo, hi)) return -1.0f;
    if (v.halfX < 0.0f) {
        const float radius = v.radius + r;
        const float dx = d.x, dz = d.z;
        const float ox = o.x - c.x, oz = o.z - c.z;
        const float a = dx * dx + dz * dz;
        // A vertical ray never crosses the cylinder's side, so it is either within the circle all
        // along or misses.
        if (a < kTiny) {
            if (ox * ox + oz * oz > radius * radius) return -1.0f;
        } else {
            const float b = ox * dx + oz * dz;
            // a stays in the formula because the horizontal part of d is shorter than 1; this way
            // the roots are distances along the full ray and can be compared with the height
            // range.
            const float disc = b * b - a * (ox * ox + oz * oz - radius * radius);
            if (disc < 0.0f) return -1.0f;
            const float s = std::sqrt(disc);
            lo = std::max(lo, (-b - s) / a);
            hi = std::min(hi, (-b + s) / a);
            if (lo > hi) return -1.0f;
        }
        return std::max(0.0f, lo);
    }
    const OrientFrame& f = v.owner->frame;
    if (!clipSlab(o, d, c, f.forward, v.halfZ + r, lo, hi)) return -1.0f;
    if (!clipSlab(o, d, c, f.right, v.halfX + r, lo, hi)) return -1.0f;
    return std::max(0.0f, lo);
}

// Uses the same shape markers as gunAimRayVolume, so a change to how they are read must be made in
// both. The owner must not be null here either.
bool gunAimSphereVolume(const HitVolume& v, const Vec3& q, float r) {
    const Vec3& c = v.owner->frame.position;
    if (v.heightOffset < 0.0f) return vec3Length(c - q) < v.radius + r;
    const bool height = v.top > q.y - r && c.y < q.y + r;
    if (v.halfX < 0.0f) {
        const float dx = q.x - c.x, dz = q.z - c.z;
        return std::sqrt(dx * dx + dz * dz) < v.radius + r && height;
    }
    const Vec3 off = q - c;
    return std::fabs(vec3Dot(off, v.owner->frame.forward)) <= r + v.halfZ &&
           std::fabs(vec3Dot(off, v.owner->frame.right)) <= v.halfX + r && height;
}

bool gunAimPickNearRay(const Vec3& o, const Vec3& d, float far, const Chr& shooter, Vec3& out) {
    const int32_t level = aimAssistLevel();
    if (level == 0) return false;
    // Extra distance allowed around the volume's radius: an enemy of radius 25 is taken up to 45
    // from the ray at level 1 and up to 70 at level 2.
    const float margin = level == 2 ? 45.0f : 20.0f;
    bool found = false;
    float bestT = 0.0f;
    for (const HitVolume& v : attackTable().hitVolumes) {
        if (!usable(v, &shooter) || v.owner->kind != Chr::Enemy || v.owner->status.hp <= 0) continue;
        const Vec3& c = v.owner->frame.position;
        // Height of the axis to sample. For a sphere it is 0, and all samples fall on the owner's
        // position.
        const float e = v.heightOffset >= 0.0f ? v.top - c.y : 0.0f;
        float bestM = 0.0f, t = 0.0f;
        Vec3 q;
        for (int k = 0; k < kAxisSamples; ++k) {
            const Vec3 sample{c.x, c.y + static_cast<float>(k) * e / 8.0f, c.z};
            // The nearest point on the ray, held at the origin for samples behind it, so their
            // distance is measured from the origin itself.
            const float ts = std::max(0.0f, vec3Dot(sample - o, d));
            const float m = vec3Length(sample - (o + d * ts));
            if (k == 0 || m < bestM) bestM = m, t = ts, q = sample;
        }
        // t beyond far means the enemy is past the wall that ended the ray.
        if (bestM > v.radius + margin || t > far) continue;
        // Among enemies within the margin, the first along the ray wins, not the one closest to
        // it. out is written only when one is found.
        if (!found || t < bestT) {
            found = true;
            bestT = t;
            out = q;
        }
    }
    return found;
}

bool gunAimFindTarget(const Chr& shooter, const Vec3& p, Vec3& aim, bool& isEnemy) {
    GunAimRay ray;
    if (!gunAimCameraRay(p, ray)) return false;
    // Stays at the full length when no wall is hit, so the aim point is then 8000 along the ray.
    float far = kMarchLength;
    for (float s = 0.0f; s < kMarchLength;) {
        const float step = std::min(kMarchStep, kMarchLength - s);
        float hit = 0.0f;
        if (gunAimRayCast(ray.origin + ray.direction * s, ray.direction * step, kMarchRadius, hit)) {
            // hit counts from the start of this segment: 130 into the third one gives 400 + 130 =
            // 530.
            far = s + hit;
            break;
        }
        s += step;
    }
    const HitVolume* best = nullptr;
    float bestT = 0.0f;
    for (const HitVolume& v : attackTable().hitVolumes) {
        if (!usable(v, &shooter)) continue;
        const float t = gunAimRayVolume(v, ray.origin, ray.direction, 0.0f, far);
        // Volumes behind the wall have already been refused by the far limit, so the smallest t is
        // what the camera ray meets first.
        if (t >= 0.0f && (best == nullptr || t < bestT)) best = &v, bestT = t;
    }
    // A direct hit on any volume, enemy or not, goes before the aim assist, so the assist can't
    // pull the aim off something the ray already meets.
    if (best != nullptr) {
        aim = ray.origin + ray.direction * bestT;
        isEnemy = best->owner->kind == Chr::Enemy;
    } else if (gunAimPickNearRay(ray.origin, ray.direction, far, shooter, aim)) {
        isEnemy = true;
    } else {
        aim = ray.origin + ray.direction * far;
        isEnemy = false;
    }
    return true;
}

bool gunAimLaunchDirection(const Vec3& s, const Vec3& a, const Vec3& facing, Vec3& dir, float& pitch) {
    const Vec3 f = flatFacing(facing);
    const float dx = a.x - s.x, dz = a.z - s.z;
    const float hd = std::sqrt(dx * dx + dz * dz);
    const float dy = a.y - s.y;
    // With the aim point almost above the spawn point, beside it or behind it, the angle to it is
    // useless or too wide. The shot then follows the facing, with a fixed pitch up or down, and
    // this counts as limited.
    if (hd < kMinHorizontal || dx * f.x + dz * f.z <= kMinForward) {
        dir = f;
        pitch = dy < 0.0f ? -kClosePitch : dy > 0.0f ? kClosePitch : 0.0f;
        return true;
    }
    const Vec3 h{dx / hd, 0.0f, dz / hd};
    float r = vec3Dot(h, f);
    bool clamped = false;
    if (r < alchemy::portableCos(kMaxSide)) {
        // The sign tells which side the target is on. Facing +z with a target 50 degrees toward
        // +x, w is +30 degrees and dir becomes (sin 30, 0, cos 30) = (0.5, 0, 0.866).
        const float w = (h.x * f.z - h.z * f.x) >= 0.0f ? kMaxSide : -kMaxSide;
        dir = {alchemy::portableCos(w) * f.x + alchemy::portableSin(w) * f.z, 0.0f,
               alchemy::portableCos(w) * f.z - alchemy::portableSin(w) * f.x};
        r = alchemy::portableCos(kMaxSide);
        clamped = true;
    } else {
        dir = h;
    }
    float slope = dy / std::max(r * hd, 1.0f);
    // A rise of 60 over 100 gives a slope of 0.6, which is cut to 0.4226 and yields a pitch of
    // about 22.9 degrees.
    if (slope > kMaxSlope || slope < -kMaxSlope) {
        slope = std::clamp(slope, -kMaxSlope, kMaxSlope);
        clamped = true;
    }
    pitch = alchemy::portableAtan(slope);
    return clamped;
}

// Moves the shot in up to 150 steps and reports where it would meet a volume or a wall. If it
// meets neither, the result is false and end is left alone.
bool gunAimPredictEnd(const Vec3& s, const Vec3& dir, float pitch, const Chr& shooter, Vec3& end) {
    Vec3 pos = s;
    Vec3 v{dir.x * kShotSpeed, fastSin(pitch) * kShotSpeed, dir.z * kShotSpeed};
    bool wallFound = false;
    Vec3 wall;
    for (int step = 0; step < 150; ++step) {
        pos = pos + v;
        for (const HitVolume& volume : attackTable().hitVolumes) {
            if (usable(volume, &shooter) && gunAimSphereVolume(volume, pos, 10.0f)) {
                end = pos;
                return true;
            }
        }
        // A wall found in the last step counts only now, after the volumes were tested at the new
        // position, so a volume reached in that step goes first.
        if (wallFound) {
            end = wall;
            return true;
        }
        float hit = 0.0f;
        if (gunAimRayCast(pos, v, 10.0f, hit)) {
            Vec3 u = v;
            vec3NormalizeChecked(u);
            wall = pos + u * hit;
            float more = 0.0f;
            // The first cast is 10 wide and stops early; a thin one carries the point up to 60
            // further, onto the surface itself.
            if (gunAimRayCast(wall, u * 60.0f, 1.0f, more)) wall = wall + u * more;
            wallFound = true;
        }
        // Ten increases of 1.2 bring the horizontal speed from 10 to about 62 per step, constant
        // from then on.
        if (step < 10) v = v * 1.2f;
    }
    return false;
}

bool gunAimSolveLaunch(const Chr& shooter, const Vec3& l, const Vec3& s, Vec3& dir, float& pitch) {
    if (&shooter != characterList().player) return false;
    if (!gunAimActive()) return false;
    const Vec3 f = flatFacing(shooter.frame.forward);
    const Vec3 rel = l - shooter.frame.position;
    // The launch point in the player's own axes: x sideways, z along the facing. It serves the log
    // line and has no influence on the shot.
    const Vec3 local{f.z * rel.x - f.x * rel.z, rel.y, f.x * rel.x + f.z * rel.z};
    Vec3 aim;
    bool isEnemy = false;
    if (!gunAimFindTarget(shooter, shooter.frame.position, aim, isEnemy)) return false;
    // The aim point comes from the camera, but the direction is measured from the spawn point s,
    // so the shot heads for that point and does not just run parallel to the view. dir and pitch
    // are untouched on the false returns above.
    const bool clamped = gunAimLaunchDirection(s, aim, f, dir, pitch);
    if (gunAimLogEnabled()) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "gun aim: launch at local (%.1f,%.1f,%.1f) spawn (%.0f,%.0f,%.0f) aim (%.0f,%.0f,%.0f)%s pitch "
                      "%.2f deg hdir (%.3f,%.3f)%s",
                      local.x, local.y, local.z, s.x, s.y, s.z, aim.x, aim.y, aim.z, isEnemy ? " enemy" : "",
                      pitch / kRadians, dir.x, dir.z, clamped ? " clamped" : "");
        logLine(line);
        Vec3 end;
        if (gunAimPredictEnd(s, dir, pitch, shooter, end)) {
            std::snprintf(line, sizeof line, "gun aim:   predicted end (%.0f,%.0f,%.0f)", end.x, end.y, end.z);
            logLine(line);
        }
    }
    return true;
}

// Turns the player fully, without the 30 degree side limit. gunAimLaunchDirection later measures
// that limit from the facing set here, so without this turn a shot to the side would be cut short.
void gunAimAttackStart(PlayerControl& control, Chr& player, int32_t stance) {
    if (stance != 3 || &player != characterList().player || !gunAimActive() || control.lockOnTarget != nullptr) return;
    Vec3 aim;
    bool isEnemy = false;
    if (!gunAimFindTarget(player, player.frame.position, aim, isEnemy)) return;
    Vec3 d{aim.x - player.frame.position.x, 0.0f, aim.z - player.frame.position.z};
    // With the aim point straight above or below there is nothing to turn to, and the facing
    // stays.
    if (!vec3NormalizeChecked(d)) return;
    if (!OrientFrame::turnToward(180.0f, player.frame, d, false))
        OrientFrame::turnToward(180.0f, player.frame, d, false);
    if (gunAimLogEnabled()) {
        char line[160];
        std::snprintf(line, sizeof line, "gun aim: attack start aim (%.0f,%.0f,%.0f)%s facing (%.3f,%.3f)", aim.x,
                      aim.y, aim.z, isEnemy ? " enemy" : "", player.frame.forward.x, player.frame.forward.z);
        logLine(line);
    }
}

void gunAimLogWallEnd(const Vec3& point) {
    if (!gunAimLogEnabled()) return;
    char line[96];
    // Rounded the same way as the predicted end, so the two log lines can be compared.
    std::snprintf(line, sizeof line, "gun aim: J030 wall end at (%.0f,%.0f,%.0f)", point.x, point.y, point.z);
    logLine(line);
}

}  // namespace zimbrel::game
