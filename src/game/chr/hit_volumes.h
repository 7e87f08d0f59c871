// What characters show the combat table: every character and world object that
// can be struck owns a damageable volume, and every running attack a sweep that
// follows one or two joints of its attacker. The character list takes a
// volume when it sets a character up and gives it back, with every reference
// to the character, before the character goes; combat (AttackTable) resolves
// the sweeps against the volumes once per tick.
//
// Characters are held by plain pointers: the character list calls forgetChr
// before a character goes, which clears every reference to it here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// One attack touching a volume.
struct HitMemory {
    // state bits
    static constexpr uint32_t kFresh = 1u << 0;      // began in the current resolve, not seen again since
    static constexpr uint32_t kRefused = 1u << 1;    // the hit did not count
    static constexpr uint32_t kSwordHit = 1u << 16;  // the player's hit in a sword stance

    Chr* attacker = nullptr;  // null: free
    int32_t attackId = 0;
    int32_t tick = 0;  // the table tick of the last contact
    uint32_t hitWord = 0;
    uint32_t state = 0;
};

// A damageable volume: a sphere (heightOffset < 0), a cylinder (halfX < 0) or a
// box oriented by the owner's axes (halfX > 0).
struct HitVolume {
    static constexpr int kMemories = 32;

    Chr* owner = nullptr;  // null: free slot
    float radius = 0.0f;   // a box's bounding radius
    float heightOffset = 0.0f;
    float halfX = -1.0f;
    float halfZ = -1.0f;
    float top = 0.0f;  // world height of the top, refreshed by every resolve
    std::array<HitMemory, kMemories> memories{};
};

// A running attack's sweep.
struct AttackVolume {
    static constexpr uint32_t kFlagTested = 1u << 0;  // from now on the path from the last position is swept too
    static constexpr uint32_t kFlagAct = 0x100;       // made by an ACT attack command
    static constexpr int32_t kPoint = -1;             // joint2: a point at joint1
    static constexpr int32_t kOffset = -2;            // joint2: a segment from joint1 along offset

    Chr* attacker = nullptr;  // null: free slot
    int32_t attackId = 0;
    uint32_t flags = 0;
    float radius = 0.0f;  // every test sphere's radius and every sweep's step
    int32_t joint1 = 0;
    int32_t joint2 = kPoint;
    alchemy::Vec3 offset;
    alchemy::Vec3 pointA;
    alchemy::Vec3 pointB;
    uint32_t damageBits = 0;
    uint32_t statusBits = 0;
    uint32_t effectBits = 0;
    float power = 0.0f;
};

// The volumes and sweeps with their owners.
class HitVolumeTable {
public:
    static constexpr int kMaxVolumes = 64;
    static constexpr int kMaxAttacks = 32;

    // Frees every volume, memory and attack; tick 0.
    void clear();
    // The first free slot (0..63), or -1 when all are taken.
    int32_t addBoxVolume(float heightOffset, float halfX, float halfZ, Chr* owner);
    int32_t addCylinderVolume(float radius, float heightOffset, Chr* owner);
    int32_t addSphereVolume(float radius, Chr* owner);
    void releaseVolume(int32_t slot);
    // Drops the character from every volume, hit memory and attack.
    void forgetChr(const Chr* chr);
    // Frees the character's attacks made by ACT attack commands (which = 1) or the others (which = 0).
    void stopAttacksOf(const Chr* chr, int32_t which);
    // The owners of the volumes this attacker hit freshly (and the hit counted), in slot order.
    std::vector<Chr*> victimsOf(const Chr* attacker) const;

    int32_t tick = 0;
    std::array<HitVolume, kMaxVolumes> hitVolumes{};
    std::array<AttackVolume, kMaxAttacks> attackVolumes{};

private:
    int32_t addVolume(float radius, float heightOffset, float halfX, float halfZ, Chr* owner, bool setTop);
};

// The session's table (the combat table's own).
HitVolumeTable& hitVolumeTable();

}  // namespace zimbrel::game
