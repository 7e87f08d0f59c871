// Projectiles: the launch and step by kind, the table-driven kinds, the gun
// shot J030, and the pieces every kind shares.
#include "game/objects/obj_projectile.h"

#include <cmath>
#include <cstring>

#include "alchemy/portable_math.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/floor/game_camera.h"
#include "game/items/items.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_projectile_parts.h"
#include "game/objects/obj_spawn.h"
#include "game/player/gun_aim.h"
#include "game/player/player_control.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Effect rotations are built in degrees, while the angles given to fastSin and returned by
// portableAtan2 are radians.
constexpr float kRadToDeg = 57.29578f;

// One row per table-driven kind: tableLaunch reads the speed, flight effect, scale and
// faceShooter, tableTick the rest. A negative speed flies against the shooter's forward, as J057
// does at -10. For the two sounds and hitEffect -1 means none; wallEffect has no such test, so a
// row needs a real effect number there.
struct ProjectileKind {
    const char* code;
    float speed;
    int32_t flightEffect;
    Vec3 scale;
    int32_t faceShooter;
    int32_t wallSound;
    int32_t wallEffect;
    float radius;
    float power;
    uint32_t damageBits;
    uint32_t statusBits;
    uint32_t effectBits;
    int32_t hitSound;
    int32_t hitEffect;
    // 0 lets the projectile live on after striking a character, as J061 does; a wall ends it
    // either way.
    uint8_t endsOnHit;
    uint8_t killEffect;
};

// clang-format off
constexpr ProjectileKind kKinds[] = {
    {"J050", 5.0f,  27,  {100, 100, 100}, 1, 202, 15, 20.0f, 1.0f, 0, 0, 0x2000000, -1, -1, 1, 1},
    {"J057", -10.0f, 63, {100, 100, 100}, 1, 51,  15, 10.0f, 1.0f, 0, 0, 0,         51, 24, 1, 1},
    {"J058", 5.0f,  71,  {100, 100, 100}, 0, 127, 72, 20.0f, 1.0f, 4, 0, 0,         -1, -1, 1, 1},
    {"J059", 10.0f, 214, {100, 100, 100}, 1, 51,  15, 10.0f, 0.2f, 0, 0, 0x1000,    51, 22, 1, 1},
    {"J061", 10.0f, 76,  {200, 200, 400}, 1, -1,  15, 20.0f, 1.0f, 0, 0, 0x4000000, -1, -1, 0, 1},
    {"J069", 5.0f,  95,  {100, 100, 100}, 1, -1,  15, 20.0f, 1.0f, 0, 0, 0x4000000, -1, -1, 1, 1},
};
// clang-format on

const ProjectileKind* kindOf(uint32_t tag) {
    // J060 and J062 have no rows of their own and fly as J058. Only this local copy of the tag
    // changes.
    if (tag == fourCc("J060") || tag == fourCc("J062")) tag = fourCc("J058");
    // The tag's bytes are compared with the code text, so a tag must hold its characters in memory
    // in reading order.
    for (const ProjectileKind& k : kKinds)
        if (std::memcmp(k.code, &tag, 4) == 0) return &k;
    return nullptr;
}

void tableLaunch(Chr& p, Chr& shooter, const Vec3& point, const ProjectileKind& k) {
    ObjData& d = objData(p);
    projBind(p, shooter, true);
    projSetVelocity(d, shooter.frame.forward * k.speed);
    p.frame.position = point;
    const Vec3 rotation{0.0f, projHeadingDegrees(shooter.frame.forward), 0.0f};
    // tableTick moves and ends the flight effect through this handle. Without faceShooter, as for
    // J058, no rotation is passed.
    d.iwork[kProjEffect] =
        effectsWorld().spawn(0.0f, k.flightEffect, &point, k.faceShooter ? &rotation : nullptr, &k.scale);
    d.iwork[kProjSteps] = 0;
}

// Looks for a wall first and for characters second, both from the position before this tick's
// move, so a wall within reach wins. Only a tick that strikes nothing moves the projectile, speeds
// it up and carries the flight effect along.
void tableTick(Chr& p, const ProjectileKind& k) {
    ObjData& d = objData(p);
    // Comes first because it clears a stale pointer, which projShooterTag below reads without
    // comparing the id.
    Chr* shooter = projShooter(p);
    Vec3 v = projVelocity(d);
    float distance = 0.0f;
    bool ended = false;
    if (projRayCast(p, v, 10.0f, &distance)) {
        projMoveToHit(p, v, distance);
        if (k.wallSound != -1) objSoundAt(k.wallSound, p.frame.position, 1.0f);
        // Reads the contacts left by the ray cast above, so no other ray cast may come between
        // them.
        projSurfaceEffect(k.wallEffect, p.frame.position, true);
        ended = true;
    } else if (attackTable().hitSphere(k.radius, k.power, &p, 0, p.frame.position, k.damageBits, k.statusBits,
                                       k.effectBits, projShooterTag(p), shooter)) {
        // The tick ends before the move, so on a tick with a hit the projectile stays in place and
        // gains no speed.
        if (k.endsOnHit == 0) return;
        if (k.hitSound != -1) objSoundAt(k.hitSound, p.frame.position, 1.0f);
        if (k.hitEffect != -1) objEffectSpawn(k.hitEffect, &p.frame.position, nullptr, 100.0f);
        ended = true;
    } else {
        p.frame.position = p.frame.position + v;
        projAccelerate(d, kProjSteps, 13, false);
        projEffectFollow(p);
    }
    if (!ended) return;
    if (k.killEffect != 0)
        effectsWorld().kill(d.iwork[kProjEffect]);
    else
        objEffectStop(d.iwork[kProjEffect]);
    objMarkRemoved(p);
}

// Takes a first velocity from the shooter's forward, with the camera's pitch in first person, and
// replaces it when gunAimSolveLaunch finds a direction. The start position must be set before that
// call, which takes it as input.
void gunLaunch(Chr& p, Chr& shooter, const Vec3& point) {
    ObjData& d = objData(p);
    // No tag is stored, because J030 uses the tag word for its flight effect's handle and the
    // effect word for its speed-up counter.
    projBind(p, shooter, false);
    const Vec3 forward = shooter.frame.forward;
    Vec3 v = forward * 10.0f;
    float pitch = 0.0f;
    const PlayerControl* control = playerControl();
    if (control != nullptr && (control->flags & PlayerControl::kFirstPerson) != 0 && control->camera != nullptr) {
        const float c = control->camera->appliedPitch;
        // Only the height follows the pitch; x and z keep their full speed. A pitch of 0.5236
        // radians (30 degrees) gives y of about 5 and a rotation of -30 degrees.
        v.y = fastSin(c) * 10.0f;
        pitch = -c * kRadToDeg;
    }
    projSetVelocity(d, v);
    Vec3 offset;
    // The shot starts 30 units out along the forward turned by 5 degrees (0.0873 radians), and 12
    // units up.
    vec3RotatedY(0.08726646f, forward, offset);
    p.frame.position = point + Vec3{0.0f, 12.0f, 0.0f} + offset * 30.0f;
    p.frame.face(forward);
    Vec3 rotation{pitch, projHeadingDegrees(forward), 0.0f};
    Vec3 direction;
    float solvedPitch = 0.0f;
    if (gunAimSolveLaunch(shooter, point, p.frame.position, direction, solvedPitch)) {
        projSetVelocity(d, Vec3{direction.x * 10.0f, fastSin(solvedPitch) * 10.0f, direction.z * 10.0f});
        rotation = Vec3{-solvedPitch * kRadToDeg, projHeadingDegrees(direction), 0.0f};
    }
    const Vec3 scale{100.0f, 100.0f, 100.0f};
    d.iwork[kProjShooterTag] = effectsWorld().spawn(0.0f, 20, &point, &rotation, &scale);
    d.iwork[kProjEffect] = 0;
}

// Moves before it tests, unlike tableTick, and acts on a wall one tick late: the ray cast sets
// word 16, and the next tick moves and tries characters once more before ending the shot. A
// character in front of the wall is therefore still struck.
void gunTick(Chr& p) {
    ObjData& d = objData(p);
    Chr* shooter = projShooter(p);
    Vec3 v = projVelocity(d);
    p.frame.position = p.frame.position + v;
    if (attackTable().hitSphere(10.0f, 1000.0f, &p, 0, p.frame.position, 0, 0, 0, 0, shooter)) {
        // The flight effect is left running here; projOnRemove stops it.
        objMarkRemoved(p);
        return;
    }
    if (d.iwork[16] == 1) {
        gunAimLogWallEnd(p.frame.position);
        objEffectSpawn(17, &p.frame.position, nullptr, 100.0f);
        objSoundAt(179, p.frame.position, 1.0f);
        objMarkRemoved(p);
        return;
    }
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) d.iwork[16] = 1;
    // The effect word is the counter here, zeroed at launch. Scaling y as well keeps the shot on
    // its line.
    projAccelerate(d, kProjEffect, 13, true);
    effectsWorld().setPosition(d.iwork[kProjShooterTag], p.frame.position);
}

}  // namespace

// Stores the id beside the pointer so that projShooter can tell when the pointer leads to another
// character.
void projBind(Chr& p, const Chr& shooter, bool withTag) {
    ObjData& d = objData(p);
    objSetWorkChr(d, kProjShooter, &shooter);
    d.iwork[kProjShooterId] = shooter.id;
    if (withTag) d.iwork[kProjShooterTag] = static_cast<int32_t>(shooter.tag);
}

Chr* projShooter(Chr& p) {
    ObjData& d = objData(p);
    Chr* shooter = objWorkChr(d, kProjShooter);
    // Clearing the pointer on a mismatch also makes later reads by projHit and projShooterTag find
    // no shooter.
    if (shooter == nullptr || shooter->id != d.iwork[kProjShooterId]) {
        d.pwork[kProjShooter] = 0;
        return nullptr;
    }
    return shooter;
}

uint32_t projShooterTag(Chr& p) {
    const Chr* shooter = objWorkChr(objData(p), kProjShooter);
    return shooter != nullptr ? shooter->tag : 0u;
}

Vec3 projVelocity(const ObjData& d, int base) {
    return {d.fwork[static_cast<size_t>(base)], d.fwork[static_cast<size_t>(base + 1)],
            d.fwork[static_cast<size_t>(base + 2)]};
}

void projSetVelocity(ObjData& d, const Vec3& v, int base) {
    d.fwork[static_cast<size_t>(base)] = v.x;
    d.fwork[static_cast<size_t>(base + 1)] = v.y;
    d.fwork[static_cast<size_t>(base + 2)] = v.z;
}

bool projRayCast(Chr& p, const Vec3& velocity, float radius, float* distance) {
    return collisionRayCast(p.frame.position, velocity, radius, distance);
}

// Goes 9 units beyond the measured distance: with velocity (0, 0, 5) and distance 3, z grows by
// 12.
void projMoveToHit(Chr& p, const Vec3& velocity, float distance) {
    Vec3 n = velocity;
    alchemy::vec3Normalize(n);
    p.frame.position = p.frame.position + n * (distance + 9.0f);
}

// False only when the last ray cast left contacts and each lies on a known face of a type other
// than 'W'. No contact, a missing mesh or a face index out of range counts as a wall.
bool projHitWall() {
    const CollisionHits& hits = collisionLastHits();
    if (hits.count == 0) return true;
    for (uint32_t i = 0; i < hits.count; ++i) {
        const CollisionContact& c = hits[i];
        if (c.mesh == nullptr || c.face < 0 || static_cast<size_t>(c.face) >= c.mesh->triangles.size()) return true;
        if (c.mesh->triangles[static_cast<size_t>(c.face)].type == 'W') return true;
    }
    return false;
}

// Lays an effect on the first face of the last ray cast, using two tangents and the normal as
// axes, each scaled by 100. Without a contact or a known face nothing is spawned.
void projSurfaceEffect(int32_t effect, const Vec3& position, bool fixFlat) {
    const CollisionHits& hits = collisionLastHits();
    if (hits.count == 0) return;
    const CollisionContact& c = hits[0];
    if (c.mesh == nullptr || c.face < 0 || static_cast<size_t>(c.face) >= c.mesh->triangles.size()) return;
    const CollisionTriangle& face = c.mesh->triangles[static_cast<size_t>(c.face)];
    const Vec3 n = face.normal;
    // The reference must not be parallel to the normal, or the cross product is zero. For a floor
    // normal (0, 1, 0) the z axis gives a = (1, 0, 0) and b = (0, 0, 1).
    const Vec3 ref = face.type == 'W' ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    Vec3 a = alchemy::vec3Cross(n, ref);
    alchemy::vec3Normalize(a);
    Vec3 b = alchemy::vec3Cross(a, n);
    alchemy::vec3Normalize(b);
    Vec3 shown = n;
    // Alters only the normal put in the matrix; a and b come from the exact one.
    if (fixFlat && shown.y == 0.0f) shown.y = 0.001f;
    const int32_t id = effectsWorld().spawn(0.0f, effect, nullptr);
    objEffectSetMatrix(
        id, alchemy::Mat4{a.x * 100, a.y * 100, a.z * 100, 0, shown.x * 100, shown.y * 100, shown.z * 100, 0, b.x * 100,
                          b.y * 100, b.z * 100, 0, position.x, position.y, position.z, 1});
}

bool projHit(Chr& p, float radius, float power, uint32_t damageBits, uint32_t statusBits, uint32_t effectBits) {
    Chr* shooter = objWorkChr(objData(p), kProjShooter);
    return attackTable().hitSphere(radius, power, &p, 0, p.frame.position, damageBits, statusBits, effectBits,
                                   shooter != nullptr ? shooter->tag : 0u, shooter);
}

// Gives 0 along +z, 90 along +x and -90 along -x.
float projHeadingDegrees(const Vec3& v) { return alchemy::portableAtan2(v.x, v.z) * kRadToDeg; }

void projEffectFollow(Chr& p) { effectsWorld().setPosition(objData(p).iwork[kProjEffect], p.frame.position); }

void projEnd(Chr& p) {
    objEffectStop(objData(p).iwork[kProjEffect]);
    objMarkRemoved(p);
}

// Each call below the limit multiplies by 1.2, so 20 calls give about 38 times the first speed.
// The launch must zero the counter. Without `all` the height speed stays as it is.
void projAccelerate(ObjData& d, int counterWord, int base, bool all, int32_t limit) {
    if (d.iwork[static_cast<size_t>(counterWord)] >= limit) return;
    d.iwork[static_cast<size_t>(counterWord)] += 1;
    d.fwork[static_cast<size_t>(base)] *= 1.2f;
    if (all) d.fwork[static_cast<size_t>(base + 1)] *= 1.2f;
    d.fwork[static_cast<size_t>(base + 2)] *= 1.2f;
}

void projInit(Chr& p) {
    ObjData& d = objData(p);
    if (p.tag == fourCc("J030")) {
        GameFlags& flags = GameFlags::instance();
        flags.set(83);
        flags.set(84);
        // A shot lowers the counter of the item in the sword slot by one, except on floor 99 while
        // flag 33 is set.
        if (!(objFloorNumber() == 99 && flags.test(33))) {
            if (ItemInstance* weapon = itemsInventory().equipment[Inventory::kSlotSword]) weapon->counter -= 1;
        }
        d.iwork[16] = 0;
    } else if (p.tag == fourCc("J051")) {
        objLoadModel(p, "DATA/CHR/E05/E05_ICICLE.IGB", 1, 0x40000001);
    }
}

// projTick sorts tags in this same order, so a kind moved from one group to another must move in
// both.
void projLaunch(Chr& p, Chr& shooter, const Vec3& point) {
    if (const ProjectileKind* k = kindOf(p.tag)) {
        tableLaunch(p, shooter, point, *k);
        return;
    }
    if (p.tag == fourCc("J030")) {
        gunLaunch(p, shooter, point);
        return;
    }
    projKindLaunch(p, shooter, point);
}

void projTick(Chr& p) {
    if (const ProjectileKind* k = kindOf(p.tag)) {
        tableTick(p, *k);
        return;
    }
    if (p.tag == fourCc("J030")) {
        gunTick(p);
        return;
    }
    projKindTick(p);
}

void projOnRemove(Chr& p) {
    if (p.tag == fourCc("J030")) objEffectStop(objData(p).iwork[kProjShooterTag]);
}

}  // namespace zimbrel::game
