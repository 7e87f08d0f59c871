// The combat table: the one place where attacks meet bodies. Once per tick
// resolve() moves every sweep to where its joints are now and tests it, in
// steps of its radius, against the volumes (kept by the characters' own
// HitVolumeTable). The first contact of an attack with a volume applies the
// hit once; while the contact lasts it is not hit again; a contact broken for
// one tick lets the attack hit again.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"
#include "game/chr/hit_volumes.h"

namespace zimbrel::game {

struct Chr;

// How a new hit is applied (combatApplyHit in the game).
using HitApplyFn = int32_t (*)(float power, Chr& victim, Chr* attacker, uint32_t& damageBits, uint32_t& statusBits,
                               uint32_t& effectBits, uint32_t sourceTag, int32_t attackId, Chr* other);

class AttackTable : public HitVolumeTable {
public:
    // Tests one sphere against every volume and applies the new hits; true when one counted.
    bool hitSphere(float radius, float power, Chr* attacker, int32_t attackId, const alchemy::Vec3& centre,
                   uint32_t damageBits, uint32_t statusBits, uint32_t effectBits, uint32_t sourceTag, Chr* excluded);
    // Once per tick, after every character was updated.
    void resolve();
    // Tests the points strictly between `from` and `to` with the attack's spheres.
    void sweepPath(float radius, const AttackVolume& attack, const alchemy::Vec3& from, const alchemy::Vec3& to);

    HitApplyFn applyHit;  // combatApplyHit; tests put their own

    AttackTable();

private:
    void sweepSegment(AttackVolume& attack);
};

AttackTable& attackTable();

// The joint's world position; a joint out of range gives the world matrix's position.
alchemy::Vec3 chrJointWorldPosition(Chr& chr, int32_t joint);
// Marks the action's hit as landed when the previous resolve recorded a fresh hit by the character.
void chrMarkHitLanded(Chr& chr);

}  // namespace zimbrel::game
