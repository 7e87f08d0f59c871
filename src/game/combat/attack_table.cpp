/*
 * Tests the attack volumes against the hit volumes, one pass per resolve. A pass refreshes the hit
 * volumes' tops, places each attack at its joints and sends spheres along it through hitSphere,
 * which passes new contacts to applyHit. An attack keeps its last joint points, so that sweepPath
 * can fill the gap a fast motion leaves between two passes. Memories in each hit volume, keyed by
 * attacker and attack id, keep a lasting contact from striking again.
 */
#include "game/combat/attack_table.h"

#include <cmath>
#include <cstring>
#include <string>

#include "alchemy/igb_scene.h"
#include "alchemy/mat4.h"
#include "alchemy/ps2_float.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/damage.h"
#include "game/combat/joint_effects.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// A sweep never takes more steps than this, whatever its joints report.
constexpr int kMaxSweepSteps = 1024;
constexpr uint32_t kRunnerAttackIssued = 1u << 25;
constexpr int kSwordStances = 3;

bool ownerStrikeable(const Chr& owner) {
    if (owner.removed()) return false;
    if (owner.object) return chrObjectSolid(owner);
    return owner.active();
}

// p is the owner's position, c and r the attack sphere. A negative height offset adds a full
// sphere test around p; after that halfX picks the shape: below 0 an upright cylinder, above 0 a
// box turned with the owner, and at 0 there is nothing more to touch.
bool sphereTouches(const HitVolume& v, const Vec3& p, const Chr& owner, const Vec3& c, float r) {
    const float reach = v.radius + r;
    if (v.heightOffset < 0.0f) {
        const Vec3 d = p - c;
        if (reach * reach > alchemy::vec3Dot(d, d)) return true;
    }
    if (v.halfX < 0.0f) {
        const float dx = p.x - c.x;
        const float dz = p.z - c.z;
        if (dx * dx + dz * dz > reach * reach) return false;
        if (!(v.top > c.y - r)) return false;
        return p.y < c.y + r;
    }
    if (v.halfX > 0.0f) {
        const Vec3& forward = owner.frame.forward;
        const Vec3& right = owner.frame.right;
        // The box grows by r on its sides: halfZ 20 and r 5 let the centre lie up to 25 along
        // forward.
        if (std::abs(alchemy::vec3Dot(forward, c) - alchemy::vec3Dot(forward, p)) > r + v.halfZ) return false;
        if (std::abs(alchemy::vec3Dot(right, c) - alchemy::vec3Dot(right, p)) > r + v.halfX) return false;
        if (c.y - r >= v.top) return false;
        return c.y + r > p.y;
    }
    return false;
}

HitMemory* findMemory(HitVolume& v, const Chr* attacker, int32_t attackId) {
    for (HitMemory& m : v.memories)
        if (m.attacker == attacker && m.attackId == attackId) return &m;
    return nullptr;
}

HitMemory* freeMemory(HitVolume& v) {
    for (HitMemory& m : v.memories)
        if (m.attacker == nullptr) return &m;
    return nullptr;
}

bool playerInSwordStance(const Chr* attacker) {
    if (attacker == nullptr || attacker != characterList().player) return false;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    // The cast turns a negative type into a huge number, so types 0 to 2 pass.
    return hooks.weaponType && static_cast<unsigned>(hooks.weaponType()) < kSwordStances;
}

Vec3 translationOf(const alchemy::Mat4& m) { return {m[12], m[13], m[14]}; }

Vec3 unitTimes(Vec3 v, float length) {
    alchemy::vec3Normalize(v);
    return v * length;
}

}  // namespace

AttackTable::AttackTable() : applyHit(&combatApplyHit) {}

bool AttackTable::hitSphere(float radius, float power, Chr* attacker, int32_t attackId, const Vec3& centre,
                            uint32_t damageBits, uint32_t statusBits, uint32_t effectBits, uint32_t sourceTag,
                            Chr* excluded) {
    bool counted = false;
    for (HitVolume& v : hitVolumes) {
        Chr* owner = v.owner;
        if (owner == nullptr || owner == attacker || owner == excluded || !ownerStrikeable(*owner)) continue;
        if (!(v.radius > 0.0f)) continue;
        if (!sphereTouches(v, owner->frame.position, *owner, centre, radius)) continue;
        if (HitMemory* seen = findMemory(v, attacker, attackId)) {
            // A remembered contact does not hit again; it is renewed with the current tick and
            // loses its fresh mark on the first later tick.
            if (seen->tick != tick) {
                seen->state &= ~HitMemory::kFresh;
                seen->tick = tick;
            }
            continue;
        }
        HitMemory* m = freeMemory(v);
        if (m == nullptr) continue;  // all memories in use: the contact passes unnoticed
        *m = HitMemory{attacker, attackId, tick, damageBits, HitMemory::kFresh};
        if (playerInSwordStance(attacker)) m->state |= HitMemory::kSwordHit;
        // Copied for each victim, so changes applyHit makes to one set of words do not reach the
        // next.
        uint32_t damage = damageBits;
        uint32_t status = statusBits;
        uint32_t effect = effectBits;
        if (applyHit(power, *owner, attacker, damage, status, effect, sourceTag, attackId, excluded) == 1) {
            counted = true;
            m->hitWord = damage;
        } else {
            // A refused hit keeps its memory too, so it is not tried again while the contact
            // lasts.
            m->state |= HitMemory::kRefused;
        }
    }
    return counted;
}

// Places spheres one radius apart on the way from one point to the other, leaving the start to the
// caller. A length of 10 with radius 3 gives spheres at 3, 6 and 9; a path no longer than the
// radius needs none.
void AttackTable::sweepPath(float radius, const AttackVolume& attack, const Vec3& from, const Vec3& to) {
    Vec3 d = to - from;
    const float length = alchemy::vec3Normalize(d);
    if (!(length > radius) || !(radius > 0.0f)) return;
    for (int k = 1; k <= kMaxSweepSteps && length - static_cast<float>(k - 1) * radius > radius; ++k) {
        const Vec3 at = from + d * (static_cast<float>(k) * radius);
        hitSphere(attack.radius, attack.power, attack.attacker, attack.attackId, at, attack.damageBits,
                  attack.statusBits, attack.effectBits, 0, nullptr);
    }
}

void AttackTable::sweepSegment(AttackVolume& a) {
    // The ends of the last pass, saved before they are overwritten below.
    const Vec3 oldA = a.pointA;
    const Vec3 oldB = a.pointB;
    if (a.joint2 >= 0) {
        a.pointA = chrJointWorldPosition(*a.attacker, a.joint1);
        a.pointB = chrJointWorldPosition(*a.attacker, a.joint2);
    } else {
        const alchemy::Mat4 m = chrJointMatrix(*a.attacker, a.joint1);
        a.pointA = translationOf(m);
        Vec3 turned;
        // The offset turns with the joint but is not moved by it, hence the joint's position is
        // added.
        alchemy::mat4RotateVector(turned, a.offset, m);
        a.pointB = a.pointA + turned;
    }
    const Vec3 oldStep = unitTimes(oldB - oldA, a.radius);
    const Vec3 newStep = unitTimes(a.pointB - a.pointA, a.radius);
    float remaining = alchemy::vec3Length(a.pointB - a.pointA);
    Vec3 n = a.pointA;
    Vec3 o = oldA;
    // With length 10 and radius 3 the spheres lie at 0, 3 and 6 along the segment; even a zero
    // length tests one.
    for (int step = 0; step < kMaxSweepSteps; ++step) {
        hitSphere(a.radius, a.power, a.attacker, a.attackId, n, a.damageBits, a.statusBits, a.effectBits, 0, nullptr);
        // On an attack's first pass the old points mean nothing yet, so there is no path to fill.
        if (a.flags & AttackVolume::kFlagTested) sweepPath(a.radius, a, n, o);
        o = o + oldStep;
        remaining -= a.radius;
        n = n + newStep;
        // Also ends on a length that is not a number.
        if (!(remaining > a.radius)) break;
    }
}

void AttackTable::resolve() {
    alchemy::Ps2FloatScope scope;
    // The tops follow their owners' heights and must be current before sphereTouches compares with
    // them.
    for (HitVolume& v : hitVolumes)
        if (v.owner != nullptr) v.top = v.heightOffset + v.owner->frame.position.y;
    for (size_t i = 0; i < attackVolumes.size(); ++i) {
        AttackVolume& a = attackVolumes[i];
        if (a.attacker == nullptr) continue;
        if (!(a.radius > 0.0f)) {
            // Such a sweep would never end (an attack command with too few operands makes one).
            if (!(a.flags & AttackVolume::kFlagTested))
                logLine("combat: attack " + std::to_string(a.attackId) + " with radius 0 or less skipped");
            // Also keeps the message to once per attack.
            a.flags |= AttackVolume::kFlagTested;
            continue;
        }
        if (a.joint2 == AttackVolume::kPoint) {
            const Vec3 old = a.pointA;
            a.pointA = chrJointWorldPosition(*a.attacker, a.joint1);
            hitSphere(a.radius, a.power, a.attacker, a.attackId, a.pointA, a.damageBits, a.statusBits, a.effectBits, 0,
                      nullptr);
            if (a.flags & AttackVolume::kFlagTested) sweepPath(a.radius, a, a.pointA, old);
        } else if (a.joint2 >= 0 || a.joint2 == AttackVolume::kOffset) {
            sweepSegment(a);
        }
        a.flags |= AttackVolume::kFlagTested;
    }
    // Memories not renewed in this tick are freed, so the same attack can hit again after one tick
    // without contact.
    for (HitVolume& v : hitVolumes) {
        if (v.owner == nullptr) continue;
        for (HitMemory& m : v.memories)
            if (m.attacker != nullptr && m.tick != tick) m.attacker = nullptr;
    }
    // Comes last, so that the whole pass shares one number.
    ++tick;
}

Vec3 chrJointWorldPosition(Chr& chr, int32_t joint) { return translationOf(chrJointMatrix(chr, joint)); }

// Marks the runner once its attack has victims in the table; without an issued attack, or with the
// mark already set, the table is not searched.
void chrMarkHitLanded(Chr& chr) {
    uint32_t& flags = chr.runner.flags;
    if ((flags & kRunnerAttackIssued) == 0 || (flags & ActRunner::kHitLanded) != 0) return;
    if (!attackTable().victimsOf(&chr).empty()) flags |= ActRunner::kHitLanded;
}

}  // namespace zimbrel::game
