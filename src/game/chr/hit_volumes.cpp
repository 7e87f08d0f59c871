/*
 * Keeps two fixed tables, damageable volumes and running attack sweeps, in which a null owner or
 * attacker marks a free entry. Slots are handed out first free first and given back by clearing
 * that pointer, so an index stays valid until its release. Each volume also remembers the attacks
 * that touched it, and victimsOf reads those memories.
 */
#include "game/chr/hit_volumes.h"

#include <cmath>

#include "game/chr/chr.h"

namespace zimbrel::game {

void HitVolumeTable::clear() {
    for (HitVolume& v : hitVolumes) {
        v.owner = nullptr;
        for (HitMemory& m : v.memories) m.attacker = nullptr;
    }
    for (AttackVolume& a : attackVolumes) a.attacker = nullptr;
    tick = 0;
}

int32_t HitVolumeTable::addVolume(float radius, float heightOffset, float halfX, float halfZ, Chr* owner, bool setTop) {
    for (size_t i = 0; i < hitVolumes.size(); ++i) {
        HitVolume& v = hitVolumes[i];
        if (v.owner != nullptr) continue;
        v.owner = owner;
        v.radius = radius;
        v.heightOffset = heightOffset;
        v.halfX = halfX;
        v.halfZ = halfZ;
        if (setTop && owner != nullptr) v.top = heightOffset + owner->frame.position.y;
        return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t HitVolumeTable::addBoxVolume(float heightOffset, float halfX, float halfZ, Chr* owner) {
    // The bounding radius is the half diagonal: half sizes 3 and 4 give 5.
    return addVolume(std::sqrt(halfX * halfX + halfZ * halfZ), heightOffset, halfX, halfZ, owner, true);
}

int32_t HitVolumeTable::addCylinderVolume(float radius, float heightOffset, Chr* owner) {
    // Negative half sizes mark the volume as a cylinder; a sphere also has a negative height
    // offset and gets no top here.
    return addVolume(radius, heightOffset, -1.0f, -1.0f, owner, true);
}

int32_t HitVolumeTable::addSphereVolume(float radius, Chr* owner) {
    return addVolume(radius, -1.0f, -1.0f, -1.0f, owner, false);
}

void HitVolumeTable::releaseVolume(int32_t slot) {
    // The unsigned cast turns -1 into a huge number, so the result of a full table can be passed
    // in without effect.
    if (static_cast<uint32_t>(slot) < static_cast<uint32_t>(kMaxVolumes))
        hitVolumes[static_cast<size_t>(slot)].owner = nullptr;
}

void HitVolumeTable::forgetChr(const Chr* chr) {
    for (AttackVolume& a : attackVolumes)
        if (a.attacker == chr) a.attacker = nullptr;
    for (HitVolume& v : hitVolumes) {
        if (v.owner == chr) v.owner = nullptr;
        for (HitMemory& m : v.memories)
            if (m.attacker == chr) m.attacker = nullptr;
    }
}

void HitVolumeTable::stopAttacksOf(const Chr* chr, int32_t which) {
    if (which != 0 && which != 1) return;
    for (AttackVolume& a : attackVolumes) {
        if (a.attacker != chr) continue;
        const bool act = (a.flags & AttackVolume::kFlagAct) != 0;
        if (act == (which == 1)) a.attacker = nullptr;
    }
}

std::vector<Chr*> HitVolumeTable::victimsOf(const Chr* attacker) const {
    std::vector<Chr*> victims;
    for (const HitVolume& v : hitVolumes) {
        if (v.owner == nullptr) continue;
        for (const HitMemory& m : v.memories) {
            // The hit must be fresh and not refused. The break lists a volume's owner once even
            // when several of its memories match.
            if (m.attacker == attacker && (m.state & (HitMemory::kFresh | HitMemory::kRefused)) == HitMemory::kFresh) {
                victims.push_back(v.owner);
                break;
            }
        }
    }
    return victims;
}

}  // namespace zimbrel::game
