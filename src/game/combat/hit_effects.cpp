/*
 * Turns the bit words of a hit into visible effects and sounds. combatHitEffects rolls one point
 * on the victim, walks the bit tables and the special cases with it, then passes the same point to
 * combatHitFeedback for the low damage bits. Everything drawn at the victim goes through
 * chrSpawnEffect, which refuses kinds from Item upward, while sounds are played separately and so
 * still sound for them. Weapon type, camera, stealing and hit power come from optional hooks that
 * are tested before use.
 */
#include "game/combat/hit_effects.h"

#include <array>

#include "game/chr/chr.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/combat_services.h"
#include "game/combat/prm_char_fields.h"
#include "game/floor/collision.h"

namespace zimbrel::game {

namespace {

// One effect with its sound, for the player's hits and for the others'.
struct BitEffect {
    uint32_t bit;
    float playerScale;
    int32_t playerEffect;
    float otherScale;
    int32_t otherEffect;
    int32_t sound;
};

// clang-format off
constexpr std::array<BitEffect, 6> kStrikeEffects = {{
    {0x2,     95.0f,  5, 100.0f, 22, 157},
    {0x4,     110.0f, 5, 100.0f, 23, 158},
    {0x8000,  95.0f,  0, 100.0f, 24, 161},
    {0x10000, 110.0f, 0, 90.0f,  25, 162},
    {0x20000, 95.0f,  7, 100.0f, 25, 163},
    {0x40000, 110.0f, 7, 110.0f, 25, 164},
}};
// Effect, sound at scale 100 for any attacker.
constexpr std::array<std::array<int32_t, 3>, 10> kSharedEffects = {{
    {0x80000, 22, 196},   {0x100000, 23, 197},  {0x200000, 24, 198},  {0x400000, 25, 199},
    {0x800000, 22, 200},  {0x1000000, 23, 201}, {0x2000000, 24, 202}, {0x4000000, 22, 203},
    {0x8000000, 234, 157}, {0x10000000, 5, 157},
}};
// clang-format on

constexpr int32_t kSoundSlash0 = 159;
constexpr int32_t kSoundSlash1 = 163;
// These numbers also stand in the 0x8000 to 0x40000 rows of kStrikeEffects, so a changed sound
// needs changing in both places.
constexpr int32_t kSoundSlashOther = 161;
constexpr int32_t kSoundHeavy0 = 160;
constexpr int32_t kSoundHeavy1 = 164;
constexpr int32_t kSoundHeavyOther = 162;

// Lives only during one combatHitEffects call: it refers to the victim and keeps the one rolled
// point, so all effects of a hit appear at the same place.
struct HitShow {
    Chr& victim;
    alchemy::Vec3 point;

    // The effect sits at the hit point, the sound at the victim's position. The null rotation
    // makes chrSpawnEffect roll a new angle for each effect.
    void show(float scale, int32_t effect, int32_t sound) const {
        chrSpawnEffect(scale, victim, effect, &point, nullptr);
        soundAt(sound, victim.frame.position);
    }
};

// Bits 0x8 and 0x10: the player's sword strikes by grip.
void swordStrike(const HitShow& hit, bool byPlayer, int32_t stance, bool heavy) {
    // Stance matters only for the player; others always get effect 24. For the player, any stance
    // but 0 and 1, including the -1 of an empty hook, takes the last branch. Example: stance 1
    // with heavy gives scale 110, effect 7, sound 164.
    if (!byPlayer) {
        hit.show(heavy ? 90.0f : 80.0f, 24, heavy ? kSoundHeavy0 : kSoundSlash0);
        return;
    }
    const float scale = heavy ? 110.0f : 95.0f;
    if (stance == 0)
        hit.show(scale, 7, heavy ? kSoundHeavy0 : kSoundSlash0);
    else if (stance == 1)
        hit.show(scale, 7, heavy ? kSoundHeavy1 : kSoundSlash1);
    else
        hit.show(scale, 8, heavy ? kSoundHeavyOther : kSoundSlashOther);
}

}  // namespace

// Builds a horizontal axis at right angles to the line towards the camera and spreads the point
// along it, so the spread shows across the screen rather than in depth.
alchemy::Vec3 chrRandomHitPoint(Chr& chr) {
    const alchemy::Vec3& at = chr.frame.position;
    // Must come before the prm reads below: these kinds give their bare position and use up no
    // random number.
    if (chr.kind >= Chr::Item) return at;
    const float w = prmBodyWidth(chr.status.prm);
    const float h = prmBodyHeight(chr.status.prm);
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const alchemy::Vec3 eye = hooks.cameraEye ? hooks.cameraEye() : at;
    alchemy::Vec3 d = eye - at;
    d.y = 0.0f;
    alchemy::vec3Normalize(d);
    alchemy::Vec3 side = alchemy::vec3Cross({0.0f, 1.0f, 0.0f}, d);
    alchemy::vec3Normalize(side);
    // The first roll is for the width, the second for the height. With body height 160, b = 0
    // gives 60 above the position and b = 1 gives 100, a band around the middle.
    const float a = rollFraction();
    const float b = rollFraction();
    return {a * 0.25f * w * side.x - 0.125f * w + at.x, b * 0.25f * h + (0.5f * h + at.y) - 0.125f * h,
            a * 0.25f * w * side.z - 0.125f * w + at.z};
}

void chrSpawnEffect(float scale, Chr& chr, int32_t effect, const alchemy::Vec3* point, const alchemy::Vec3* rotation) {
    if (chr.kind >= Chr::Item) return;
    alchemy::Vec3 at = chr.frame.position;
    if (point != nullptr)
        at = *point;
    else
        at.y = at.y + prmBodyHeight(chr.status.prm) * 0.5f + 0.0f;
    alchemy::Vec3 turn{};
    // A random number is drawn only when no rotation is given, so passing one also leaves the
    // random sequence untouched.
    if (rotation != nullptr)
        turn = *rotation;
    else
        turn.z = rollFraction() * 360.0f;
    spawnEffectAt(effect, at, &turn, scale);
}

void combatHitEffects(float power, Chr& victim, Chr* attacker, uint32_t damageBits, uint32_t, uint32_t effectBits,
                      uint32_t outFlags) {
    // Rolled even when no bit is set, so each call advances the random sequence for a victim below
    // Item.
    const HitShow hit{victim, chrRandomHitPoint(victim)};
    const bool byPlayer = chrIsPlayer(attacker);
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const int32_t stance = byPlayer && hooks.weaponType ? hooks.weaponType() : -1;
    for (const BitEffect& e : kStrikeEffects) {
        // The sword strikes go in ahead of the 0x8000 row to keep the effects in rising bit order.
        // They depend on their own bits, not on 0x8000, which is tested only afterwards.
        if (e.bit == 0x8000) {
            if (effectBits & 0x8) swordStrike(hit, byPlayer, stance, false);
            if (effectBits & 0x10) swordStrike(hit, byPlayer, stance, true);
        }
        if (!(effectBits & e.bit)) continue;
        hit.show(byPlayer ? e.playerScale : e.otherScale, byPlayer ? e.playerEffect : e.otherEffect, e.sound);
    }
    for (const std::array<int32_t, 3>& e : kSharedEffects)
        if (effectBits & static_cast<uint32_t>(e[0])) hit.show(100.0f, e[1], e[2]);
    if (outFlags & 1u) hit.show(100.0f, byPlayer ? 1 : 26, 169);
    // The hook stands last because calling it makes the attempt: it runs only with bit 0x40, a
    // victim up to Enemy and an attacker. The effect shows only when it returns true.
    if ((effectBits & 0x40) && victim.kind <= Chr::Enemy && attacker != nullptr && hooks.steal &&
        hooks.steal(attacker->status, victim.status))
        hit.show(100.0f, 227, 194);
    // An attacker of a kind above Enemy is reported as null, just like a missing one.
    if ((effectBits & 0x1) && hooks.hitPower)
        hooks.hitPower(attacker != nullptr && attacker->kind <= Chr::Enemy ? attacker : nullptr, saturate(power),
                       hit.point);
    // Either bit, or both, gives a single effect 14 without a sound.
    if (damageBits & 0x30000) chrSpawnEffect(100.0f, victim, 14, &hit.point, nullptr);
    combatHitFeedback(victim, attacker, damageBits, &hit.point);
}

// Bit 0x40000 chooses between effects on the floor and effects on the body. The three sounds at
// the end play in both cases.
void combatHitFeedback(Chr& victim, Chr* attacker, uint32_t bits, const alchemy::Vec3* point) {
    const alchemy::Vec3& at = victim.frame.position;
    if (bits & 0x40000) {
        // At the floor under the victim: a ray cast from just above its feet.
        alchemy::Vec3 q{at.x, at.y + 10.0f, at.z};
        float distance = 0.0f;
        // The ray starts 10 above the feet so that a floor level with them is still below its
        // start. On a miss, q stays at that start height.
        if (collisionRayCast(q, {0.0f, -300.0f, 0.0f}, 1.0f, &distance)) q.y -= distance;
        if (bits & 0x1) spawnEffectAt(132, q, nullptr, 100.0f);
        if (bits & 0x2) {
            const alchemy::Vec3 rotation{0.0f, static_cast<float>(chrRandomBelow(360)), 0.0f};
            spawnEffectAt(134, q, &rotation, 100.0f);
        }
        if (bits & 0x4) spawnEffectAt(133, q, nullptr, 100.0f);
    } else {
        // The fallback point is rolled once, before the loop, so several elements share it.
        const alchemy::Vec3 q = point != nullptr ? *point : chrRandomHitPoint(victim);
        const bool byPlayer = chrIsPlayer(attacker);
        const alchemy::Vec3 still{};
        for (uint32_t k = 0; k < 3; ++k) {
            if (!(bits & (1u << k))) continue;
            // Bit 0x4 is k = 2, which gives effect 4 for the player and 242 for others.
            const int32_t effect = byPlayer ? 2 + static_cast<int32_t>(k) : 240 + static_cast<int32_t>(k);
            // The player's effects get a random roll through the null rotation; the others are
            // held at zero rotation.
            chrSpawnEffect(100.0f, victim, effect, &q, byPlayer ? nullptr : &still);
        }
    }
    if (bits & 0x1) soundAt(171, at);
    if (bits & 0x2) soundAt(172, at);
    if (bits & 0x4) soundAt(173, at);
}

}  // namespace zimbrel::game
