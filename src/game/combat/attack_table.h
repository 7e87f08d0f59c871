// The combat table of hit volumes and attack sweeps. For now the least the
// character code needs: damageable volumes are added, released and forgotten
// by character; attack sweeps, hit memories and the resolution of hits come
// with the combat issue.
#pragma once

#include <cstdint>
#include <vector>

namespace zimbrel::game {

struct Chr;

struct HitVolume {
    bool used = false;
    bool box = false;
    float a = 0.0f;  // box: half height; cylinder: radius
    float b = 0.0f;  // box: half width; cylinder: height
    float c = 0.0f;  // box: half depth
    Chr* owner = nullptr;
};

class AttackTable {
public:
    static constexpr int kMaxVolumes = 64;

    int32_t addBoxVolume(float b, float a, float c, Chr* owner);
    int32_t addCylinderVolume(float a, float b, Chr* owner);
    void releaseVolume(int32_t slot);
    // Drops the character from every volume, hit memory and attack.
    void forgetChr(const Chr* chr);
    // Ends the character's attack volumes of the flagged kind (which = 1: those flagged 0x100).
    static void stopAttacksOf(AttackTable& table, const Chr* chr, int32_t which);
    void clear();
    // Once per tick after every character's tick, outside events.
    void resolve();

    std::vector<HitVolume> volumes;
};

AttackTable& attackTable();

}  // namespace zimbrel::game
