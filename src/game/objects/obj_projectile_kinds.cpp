// The projectile kinds with launches and steps of their own: icicle, bomb,
// homing shot, side throws, bouncer, elemental orb, wave, coin, blob, orbit
// pair, orbit ring, scatter orb, dash and bolt.
#include <cmath>

#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/chr/shooter_aim.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_projectile_parts.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// The turn, roll and wrap-around steps below work in radians; only effect rotations are in
// degrees.
constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.017453292f;

// The looks and damage bits of one orb variant, shared by J064 and J072.
struct Variant {
    int32_t effect;
    uint32_t damageBits;
};
// The variant chosen at launch indexes this table directly, so it must stay within 0 to 2, and
// orbImpact's branches follow the same order. Variant 2 has the flight effect and damage bits of
// the J058 row.
constexpr Variant kVariants[] = {{158, 1}, {160, 2}, {71, 4}};

float randomFraction() { return static_cast<float>(objRandomUpTo(32768)) / 32768.0f; }

Vec3 turnedY(const Vec3& v, float radians) {
    Vec3 out;
    vec3RotatedY(radians, v, out);
    return out;
}

// Spawns at the fixed scale of 100. The caller must store the returned handle, since the ticks
// move and end the effect through it.
int32_t flightEffect(int32_t number, const Vec3& at, const Vec3* rotation = nullptr) {
    return objEffectSpawn(number, &at, rotation, 100.0f);
}

// A negative number skips the sound or the effect; 0 counts as a real number.
void burstAt(Chr& p, int32_t sound, int32_t effect, float scale = 100.0f) {
    if (sound >= 0) objSoundAt(sound, p.frame.position, 1.0f);
    if (effect >= 0) objEffectSpawn(effect, &p.frame.position, nullptr, scale);
}

// The three ends of an orb on a wall or floor by its variant.
void orbImpact(Chr& p, int32_t variant, bool fixFlat) {
    // Only variant 2 is laid on the struck face, through the contacts of the last ray cast, so
    // this must run right after that cast.
    if (variant == 2) {
        objSoundAt(127, p.frame.position, 1.0f);
        projSurfaceEffect(72, p.frame.position, fixFlat);
    } else if (variant == 1) {
        burstAt(p, 190, 40);
    } else {
        burstAt(p, 209, 45);
    }
}

// The icicle's shift between its frame and the place it is drawn. Word meanings differ by kind:
// the wave keeps part of its start point in word 20.
Vec3 drawOffset(const ObjData& d) { return {d.fwork[20], d.fwork[21], d.fwork[22]}; }
void setDrawOffset(ObjData& d, const Vec3& v) {
    d.fwork[20] = v.x;
    d.fwork[21] = v.y;
    d.fwork[22] = v.z;
}

// One step along the velocity, which then drops by `fall`; the flight effect follows.
void projFlyFalling(Chr& p, Vec3 v, float fall, int base = 13) {
    p.frame.position = p.frame.position + v;
    // The move above used the old speed, so the fall shows from the next tick on. A bomb launched
    // with y speed 2 and fall 0.25 rises 2, 1.75 and so on down to 0.25, 9 units in 8 ticks,
    // before it sinks.
    v.y -= fall;
    projSetVelocity(objData(p), v, base);
    projEffectFollow(p);
}

// There is no flight effect to stop, because the icicle is a model and its launch stores -1 as the
// handle.
void icicleShatter(Chr& p) {
    objEffectSpawn(40, &p.frame.position, nullptr, 150.0f);
    objMarkRemoved(p);
}

void icicleGrow(Chr& p, ObjData& d) {
    // From 0.1 at launch, 0.025 a tick reaches full size after about 36 ticks, inside the 48 ticks
    // before flight.
    d.fwork[19] = std::min(d.fwork[19] + 0.025f, 1.0f);
    p.scale = {d.fwork[19], d.fwork[19], d.fwork[19]};
}

// Runs in three phases by the counter in word 16: below 32 the icicle rolls in front of the
// shooter, from 32 to 47 it rises and turns, and from 48 on it flies. Only the flight looks for
// walls and characters.
void icicleTick(Chr& p) {
    ObjData& d = objData(p);
    Chr* shooter = projShooter(p);
    int32_t& t = d.iwork[16];
    // Until release the icicle depends on its shooter, and it shatters when the shooter is gone or
    // leaves clip 4. This test also guarantees that the shooter is not null in the two phases
    // below.
    if (t < 48 && (shooter == nullptr || shooter->model.anim.currentClip != 4)) {
        icicleShatter(p);
        return;
    }
    if (t < 32) {
        t += 1;
        const Vec3 f = shooter->frame.forward;
        objRollFrame(p.frame, kPi / 4.0f);
        icicleGrow(p, d);
        p.frame.face(f);
        // Set afresh on each of these ticks, so the shooter's forward on the last of them fixes
        // the flight direction.
        projSetVelocity(d, {2.0f * f.x, -0.35f, 2.0f * f.z});
        setDrawOffset(d, f * 40.0f);
    } else if (t < 48) {
        t += 1;
        const Vec3 f = shooter->frame.forward;
        // On the last tick before flight the 40 units move from the draw offset into the position.
        // The icicle is still drawn in front of the shooter, and the ray cast and hit test then
        // start from where it is seen.
        if (t == 48) {
            p.frame.position = p.frame.position + f * 40.0f;
            setDrawOffset(d, {});
        } else {
            setDrawOffset(d, f * 40.0f);
        }
        // Turns 4.5 degrees a tick, 72 degrees over the 16 ticks.
        objTurnFrame(p.frame, -0.07853982f);
        // The rise starts at 10 and loses 0.5 a tick, so the 16 ticks add 10 + 9.5 + ... + 2.5 =
        // 100 units.
        p.frame.position.y += d.fwork[18];
        d.fwork[18] = std::max(d.fwork[18] - 0.5f, 0.0f);
        icicleGrow(p, d);
    } else {
        const Vec3 v = projVelocity(d);
        if (projRayCast(p, v, 10.0f, nullptr)) {
            objSoundAt(190, p.frame.position, 1.0f);
            icicleShatter(p);
            return;
        }
        if (projHit(p, 10.0f, 1.0f, 2, 0, 0x4000000)) {
            icicleShatter(p);
            return;
        }
        p.frame.position = p.frame.position + v;
        // Word 17 counts up to 20 steps. Scaling all three components keeps the path straight
        // while the speed grows to about 38 times its start.
        projAccelerate(d, 17, 13, true, 20);
    }
    // Reached only while the icicle lives; a shattered one returns earlier and stores no new draw
    // frame.
    objStoreFrameAt(p, p.frame.position + drawOffset(d));
}

// A small test of radius 10 decides whether the bomb goes off, and a second one of radius 100 then
// deals the blast, also when a wall set it off.
void bombTick(Chr& p) {
    ObjData& d = objData(p);
    Vec3 v = projVelocity(d);
    if (projRayCast(p, v, 10.0f, nullptr) || projHit(p, 10.0f, 1.0f, 1, 0, 0)) {
        burstAt(p, 209, 45, 200.0f);
        projHit(p, 100.0f, 1.0f, 1, 0, 0);
        effectsWorld().kill(d.iwork[kProjEffect]);
        objMarkRemoved(p);
        return;
    }
    projFlyFalling(p, v, 0.25f);
}

// Flies 20 units a tick for 16 ticks, 320 in all, from a start that the launch puts 300 units from
// the player. It makes no ray cast, so walls do not stop it, and it strikes only once, in the
// burst at the end. A missing player brings the burst at once.
void homingTick(Chr& p) {
    ObjData& d = objData(p);
    if (projShooter(p) == nullptr) {
        projEnd(p);
        return;
    }
    const Chr* player = characterList().player;
    if (d.iwork[16] < 16 && player != nullptr) {
        const Vec3 v = p.frame.forward * 20.0f;
        projSetVelocity(d, v);
        p.frame.position = p.frame.position + v;
        // The height is left out, so the shot turns only in the flat and keeps the level its
        // forward gives it. The turn follows the move and takes effect on the next tick.
        Vec3 to{player->frame.position.x - p.frame.position.x, 0.0f, player->frame.position.z - p.frame.position.z};
        alchemy::vec3Normalize(to);
        OrientFrame::turnToward(30.0f, p.frame, to, true);
        effectsWorld().setPose(d.iwork[kProjEffect], p.frame.position,
                               Vec3{0.0f, projHeadingDegrees(p.frame.forward), 0.0f});
        d.iwork[16] += 1;
        return;
    }
    objEffectSpawn(50, &p.frame.position, nullptr, 100.0f);
    projHit(p, 20.0f, 1.0f, 0, 0, 0);
    projEnd(p);
}

// Serves J055 (left) and J056 (right), which differ only in sounds, effects and hit bits.
void sideThrowTick(Chr& p, bool left) {
    ObjData& d = objData(p);
    Vec3 v = projVelocity(d);
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) {
        projMoveToHit(p, v, distance);
        objSoundAt(left ? 54 : 184, p.frame.position, 1.0f);
        // projHitWall reads the contacts of the ray cast above, so the choice between the wall and
        // floor effects must be made before another cast.
        const int32_t effect = projHitWall() ? (left ? 229 : 230) : (left ? 56 : 58);
        objEffectSpawn(effect, &p.frame.position, nullptr, 100.0f);
        projEnd(p);
        return;
    }
    if (projHit(p, 10.0f, 1.0f, left ? 0u : 1u, 0, left ? 0x20u : 0u)) {
        if (left) burstAt(p, 363, 229);
        projEnd(p);
        return;
    }
    projFlyFalling(p, v, 0.5f);
}

void bouncerBurst(Chr& p) {
    burstAt(p, 363, 244);
    objMarkRemoved(p);
}

// Falls, bounces off floors and bursts on a wall or a character. Word 18 counts the bounces, word
// 16 holds the squash amount and word 17 the ticks since the last bounce.
void bouncerTick(Chr& p) {
    ObjData& d = objData(p);
    Vec3 v = projVelocity(d);
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) {
        projMoveToHit(p, v, distance);
        if (projHitWall()) {
            bouncerBurst(p);
            return;
        }
        // Stops the fall for this tick's move; the jump speed is set after it.
        v.y = 0.0f;
        d.iwork[18] += 1;
        const Vec3 rotation{90.0f, 0.0f, 0.0f};
        objEffectSpawn(70, &p.frame.position, &rotation, 100.0f);
        d.fwork[16] = 0.5f;
        d.iwork[17] = 0;
    }
    if (projHit(p, 10.0f, 1.0f, 0, 0, 0)) {
        bouncerBurst(p);
        return;
    }
    // The twentieth floor contact ends the bouncer quietly, without the burst.
    if (d.iwork[18] >= 20) {
        objMarkRemoved(p);
        return;
    }
    p.frame.position = p.frame.position + v;
    const float q = d.fwork[16];
    // The exact comparison works because only the bounce above stores 0.5, and every later value
    // is smaller. The new speed is 25 - 3 = 22 after the drop below, then 19, 16 and so on.
    if (q == 0.5f) v.y = 25.0f;
    // Even ticks flatten the model and odd ones stretch it, by less each time: a bounce gives
    // scale (1.5, 0.5, 1.5), and the next tick, with 0.5 / 1.5, about (0.67, 1.33, 0.67).
    if (d.iwork[17] % 2 == 0)
        p.scale = {1.0f + q, 1.0f - q, 1.0f + q};
    else
        p.scale = {1.0f - q, 1.0f + q, 1.0f - q};
    d.iwork[17] += 1;
    d.fwork[16] = q / 1.5f;
    v.y -= 3.0f;
    projSetVelocity(d, v);
    objStoreFrame(p);
}

// The variant is in word 17 and the speed-up counter in word 16; J072 keeps its variant in word 16
// instead, as it never speeds up.
void orbTick(Chr& p) {
    ObjData& d = objData(p);
    const int32_t variant = d.iwork[17];
    const Vec3 v = projVelocity(d);
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) {
        projMoveToHit(p, v, distance);
        orbImpact(p, variant, true);
        projEnd(p);
        return;
    }
    if (projHit(p, 20.0f, 1.0f, kVariants[variant].damageBits, 0, 0)) {
        projEnd(p);
        return;
    }
    p.frame.position = p.frame.position + v;
    projAccelerate(d, 16, 13, false);
    projEffectFollow(p);
}

// Passes through walls and characters, since it makes no ray cast and ignores the hit result. Word
// 17 is 0 while it can strike; afterwards it keeps moving harmlessly until its effect is no longer
// alive.
void waveTick(Chr& p) {
    ObjData& d = objData(p);
    if (d.iwork[17] == 0) {
        const Vec3 start{d.fwork[18], d.fwork[19], d.fwork[20]};
        // Measured from the launch point, while the wave itself starts 80 units above it, so the
        // height counts towards the 800 too.
        if (alchemy::vec3Length(p.frame.position - start) > 800.0f) {
            objEffectSetLoop(d.iwork[kProjEffect], 0, 65535, -1);
            d.iwork[17] = 1;
        }
        projHit(p, 80.0f, 1.0f, 0, 0, 0x8000);
    } else if (!objEffectAlive(d.iwork[kProjEffect])) {
        objMarkRemoved(p);
        return;
    }
    p.frame.position = p.frame.position + projVelocity(d);
    projAccelerate(d, 16, 13, false);
    projEffectFollow(p);
}

void coinTick(Chr& p) {
    ObjData& d = objData(p);
    // This kind keeps its velocity from word 14 on, so the read, the speed-up and the launch must
    // all name that base.
    const Vec3 v = projVelocity(d, 14);
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) {
        projMoveToHit(p, v, distance);
        objSoundAt(177, p.frame.position, 1.0f);
        projSurfaceEffect(15, p.frame.position, true);
        projEnd(p);
        return;
    }
    if (projHit(p, 10.0f, 1.0f, 0, 0, 0)) {
        burstAt(p, 177, 23);
        projEnd(p);
        return;
    }
    p.frame.position = p.frame.position + v;
    projAccelerate(d, 18, 14, false);
    objStoreFrame(p);
    projEffectFollow(p);
}

// Word 13 tells the two states apart: 0 while flying, and above 0 the ticks left as a pool on the
// floor, which returns before any flight code runs.
void blobTick(Chr& p) {
    ObjData& d = objData(p);
    if (d.iwork[13] > 0) {
        const int32_t left = d.iwork[13]--;
        // A pool started at 120 strikes on 119 ticks, while `left` goes from 120 to 2, and is
        // removed on the tick where it is 1.
        if (left != 1) {
            projHit(p, 30.0f, 1.0f, 0, 32, 0);
        } else {
            objEffectSetLoop(d.iwork[kProjEffect], 0, 65535, -1);
            objMarkRemoved(p);
        }
        return;
    }
    Vec3 v = projVelocity(d, 14);
    float distance = 0.0f;
    if (projRayCast(p, v, 10.0f, &distance)) {
        // The flight effect must stop before the pool effect takes over its handle word, or
        // nothing could reach it any more.
        objEffectStop(d.iwork[kProjEffect]);
        projMoveToHit(p, v, distance);
        objSoundAt(54, p.frame.position, 1.0f);
        if (!projHitWall()) {
            d.iwork[kProjEffect] = objEffectSpawn(78, &p.frame.position, nullptr, 100.0f);
            d.iwork[13] = 120;
            return;
        }
        objEffectSpawn(231, &p.frame.position, nullptr, 100.0f);
        projEnd(p);
        return;
    }
    if (projHit(p, 10.0f, 1.0f, 0, 32, 0)) {
        burstAt(p, 363, 231);
        projEnd(p);
        return;
    }
    projFlyFalling(p, v, 0.5f, 14);
}

// Carries two effects on opposite sides of the shooter and lasts until the shooter is gone;
// neither hits nor walls end it. The object's own frame stays put, so the hit tests pass their
// points directly instead of using projHit.
void orbitPairTick(Chr& p) {
    ObjData& d = objData(p);
    Chr* shooter = projShooter(p);
    if (shooter == nullptr) {
        objEffectStop(d.iwork[12]);
        objEffectStop(d.iwork[13]);
        objMarkRemoved(p);
        return;
    }
    const Vec3 c = shooter->frame.position;
    float& r = d.fwork[17];
    if (r < 80.0f) {
        // Closes a sixteenth of the gap to 84 each tick: 0, 5.25, about 10.2 and so on. Aiming
        // past the cap of 80 lets the radius reach it, after about 48 ticks, instead of only
        // creeping closer.
        r -= (r - 84.0f) / 16.0f;
        if (r >= 80.0f) r = 80.0f;
    }
    const float a = d.fwork[14];
    // The drawn orbit is 0.6 of the radius word, so it grows to 48 units.
    const Vec3 o{0.6f * r * alchemy::portableSin(a), 0.0f, 0.6f * r * alchemy::portableCos(a)};
    const Vec3 up{0.0f, 90.0f, 0.0f};
    const Vec3 hitA{c.x + o.x, c.y + 90.0f, c.z + o.z};
    const Vec3 hitB{c.x - o.x, c.y + 90.0f, c.z - o.z};
    effectsWorld().setPosition(d.iwork[12], c + o + up);
    Chr* bound = objWorkChr(d, kProjShooter);
    attackTable().hitSphere(10.0f, 1.0f, &p, 0, hitA, 4, 2, 0, bound != nullptr ? bound->tag : 0u, bound);
    effectsWorld().setPosition(d.iwork[13], c - o + up);
    attackTable().hitSphere(10.0f, 1.0f, &p, 0, hitB, 4, 2, 0, bound != nullptr ? bound->tag : 0u, bound);
    // 4.8 degrees a tick, a full turn in 75 ticks; the wrap below keeps the angle from growing
    // without end.
    d.fwork[14] = a + 0.0837758f;
    if (d.fwork[14] > kPi) d.fwork[14] -= 2.0f * kPi;
}

// Circles up to four effects around the shooter and makes no hit test itself. A handle of 0 marks
// a spent slot, and the object stays until the shooter is gone, even with no effect left.
void orbitRingTick(Chr& p) {
    ObjData& d = objData(p);
    Chr* shooter = projShooter(p);
    if (shooter == nullptr) {
        for (int i = 12; i <= 15; ++i) objEffectStop(d.iwork[i]);
        objMarkRemoved(p);
        return;
    }
    // The shooter's value says how many effects remain. With 2, slots 2 and 3 burst and slots 0
    // and 1 go on; a negative value counts as 0 and bursts them all.
    const auto k = static_cast<int32_t>(shooter->ai.value(0x1000003));
    for (int32_t i = std::max(k, 0); i <= 3; ++i) {
        int32_t& effect = d.iwork[static_cast<size_t>(12 + i)];
        if (effect == 0) continue;
        Vec3 at;
        // The place must be read before the effect is stopped, as the sound and the burst need it.
        effectsWorld().instancePosition(effect, at);
        objSoundAt(54, at, 1.0f);
        objEffectSpawn(86, &at, nullptr, 50.0f);
        objEffectStop(effect);
        effect = 0;
    }
    float& r = d.fwork[17];
    if (r < 60.0f) {
        // The same easing as the orbit pair, from 10 towards 64 and capped at 60.
        r -= (r - 64.0f) / 16.0f;
        if (r >= 60.0f) r = 60.0f;
    }
    const float a = d.fwork[16];
    const Vec3 A{r * alchemy::portableSin(a), 0.0f, r * alchemy::portableCos(a)};
    // At right angles to A, so the four points stay a quarter turn apart: at angle 0, A is (0, 0,
    // r) and B is (r, 0, 0).
    const Vec3 B{r * alchemy::portableCos(a), 0.0f, -r * alchemy::portableSin(a)};
    const Vec3 c = shooter->frame.position + Vec3{0.0f, 100.0f, 0.0f};
    const Vec3 at[4] = {c + A, c - A, c + B, c - B};
    for (int i = 0; i < 4; ++i)
        if (d.iwork[static_cast<size_t>(12 + i)] != 0) effectsWorld().setPosition(d.iwork[12 + i], at[i]);
    // 6 degrees a tick, a full turn in 60 ticks, against the direction of the orbit pair.
    d.fwork[16] = a - 0.10471976f;
    if (d.fwork[16] < -kPi) d.fwork[16] += 2.0f * kPi;
}

// An orb on a falling arc. It bursts where it is, without being moved up to the wall first.
void scatterTick(Chr& p) {
    ObjData& d = objData(p);
    const int32_t variant = d.iwork[16];
    Vec3 v = projVelocity(d);
    if (projRayCast(p, v, 10.0f, nullptr)) {
        orbImpact(p, variant, false);
        projEnd(p);
        return;
    }
    if (projHit(p, 20.0f, 1.0f, kVariants[variant].damageBits, 0, 0)) {
        projEnd(p);
        return;
    }
    projFlyFalling(p, v, 1.0f);
}

// An unseen strike zone with no flight effect: it moves 19 times at 35 units, 665 in all. Neither
// walls nor hits stop it, so it can strike on several ticks.
void dashTick(Chr& p) {
    ObjData& d = objData(p);
    if (d.iwork[16] >= 19) {
        objMarkRemoved(p);
        return;
    }
    if (projHit(p, 20.0f, 1.0f, 0, 0, 0)) burstAt(p, 197, 23);
    p.frame.position = p.frame.position + projVelocity(d);
    d.iwork[16] += 1;
}

void boltTick(Chr& p) {
    ObjData& d = objData(p);
    const Vec3 v = projVelocity(d);
    // The hit test runs only when the ray cast finds nothing, and both outcomes end the bolt in
    // the same way.
    if (projRayCast(p, v, 10.0f, nullptr) || projHit(p, 20.0f, 0.0f, 0, 0, 0x800)) {
        objSoundAt(127, p.frame.position, 1.0f);
        const Vec3 rotation{0.0f, projHeadingDegrees(v), 0.0f};
        objEffectSpawn(148, &p.frame.position, &rotation, 100.0f);
        effectsWorld().kill(d.iwork[kProjEffect]);
        objMarkRemoved(p);
        return;
    }
    p.frame.position = p.frame.position + v;
    projAccelerate(d, 16, 13, false);
    projEffectFollow(p);
}

// Model paths with a character of the shooter's tag, refused when it could leave the data folder.
bool loadTagModel(Chr& p, const char* format, char c) {
    if (!objSafePathName(std::string(1, c))) return false;
    // The format must contain "%c", since replace throws when find comes back empty-handed. 'A'
    // turns the J063 format into "DATA/CHR/E22/OBJ063A.IGB".
    std::string path(format);
    path.replace(path.find("%c"), 2, 1, c);
    return objLoadModel(p, path, 1, 0x40000001);
}

}  // namespace

// Binds the shooter and sets the position for every tag, then each case sets its velocity and the
// words its tick reads. A kind without a flight effect stores -1 as the handle. False means an
// unknown tag, though the binding and position are already written by then.
bool projKindLaunch(Chr& p, Chr& s, const Vec3& point) {
    ObjData& d = objData(p);
    const Vec3 f = s.frame.forward;
    const float heading = projHeadingDegrees(f);
    projBind(p, s, true);
    p.frame.position = point;
    switch (p.tag) {
        case fourCc("J051"):
            projSetVelocity(d, {2.0f * f.x, -0.35f, 2.0f * f.z});
            p.frame.position = point + Vec3{0.0f, 100.0f, 0.0f};
            p.frame.face(f);
            d.fwork[19] = 0.1f;
            p.scale = {0.1f, 0.1f, 0.1f};
            d.iwork[16] = d.iwork[17] = 0;
            d.fwork[18] = 10.0f;
            d.iwork[kProjEffect] = -1;
            return true;
        case fourCc("J052"):
            projSetVelocity(d, {30.0f * f.x, 2.0f, 30.0f * f.z});
            d.iwork[kProjEffect] = flightEffect(44, point);
            return true;
        case fourCc("J054"): {
            // Stored before the early return, so that the tick's projEnd finds a defined handle
            // when there is no player.
            d.iwork[kProjEffect] = -1;
            const Chr* player = characterList().player;
            if (player == nullptr) return true;
            Vec3 to{player->frame.position.x - point.x, 0.0f, player->frame.position.z - point.z};
            alchemy::vec3Normalize(to);
            OrientFrame::turnToward(30.0f, p.frame, to, true);
            p.frame.face(to);
            // Rolls by a random -15 to 15 degrees; a fraction of 0.5 gives none.
            objRollFrame(p.frame, (randomFraction() * 30.0f - 15.0f) * kDegree);
            // Works back from the player along the turned forward, so the start is 300 units from
            // the player and not at the launch point. The frame faces the shooter's forward only
            // afterwards, because this line needs the other direction.
            p.frame.position = player->frame.position - p.frame.forward * 300.0f;
            d.iwork[kProjEffect] = flightEffect(47, point);
            p.frame.face(f);
            d.iwork[16] = 0;
            return true;
        }
        case fourCc("J055"):
        case fourCc("J056"): {
            const bool left = p.tag == fourCc("J055");
            Vec3 v = turnedY(f * 5.0f, (left ? 90.0f : -90.0f) * kDegree);
            v.y = 4.0f;
            projSetVelocity(d, v);
            d.iwork[kProjEffect] = flightEffect(left ? 55 : 57, point);
            return true;
        }
        case fourCc("J063"):
            projSetVelocity(d, {15.0f * f.x, -25.0f, 15.0f * f.z});
            p.frame.face(f);
            d.fwork[16] = 0.0f;
            d.iwork[18] = 0;
            d.iwork[kProjEffect] = -1;
            loadTagModel(p, "DATA/CHR/E22/OBJ063%c.IGB", fourCcChar(s.tag, 3));
            return true;
        case fourCc("J064"):
            projSetVelocity(d, f * 5.0f);
            d.iwork[17] = static_cast<int32_t>(objRandomUpTo(2));
            d.iwork[kProjEffect] = flightEffect(kVariants[d.iwork[17]].effect, point);
            d.iwork[16] = 0;
            return true;
        case fourCc("J065"): {
            projSetVelocity(d, f * 5.0f);
            p.frame.position = point + Vec3{0.0f, 80.0f, 0.0f};
            // The tick measures its range from this point, so it is stored without the 80 units
            // added above.
            d.fwork[18] = point.x;
            d.fwork[19] = point.y;
            d.fwork[20] = point.z;
            const Vec3 rotation{0.0f, heading, 0.0f};
            d.iwork[kProjEffect] = flightEffect(93, point, &rotation);
            d.iwork[16] = d.iwork[17] = 0;
            return true;
        }
        case fourCc("J066"):
            loadTagModel(p, "DATA/CHR/E27/E27%c_COIN.IGB", fourCcChar(s.tag, 3));
            projSetVelocity(d, f * 5.0f, 14);
            p.frame.face(f);
            d.iwork[kProjEffect] = flightEffect(218, point);
            d.iwork[18] = 0;
            return true;
        case fourCc("J068"):
            projSetVelocity(d, {8.0f * f.x, 4.0f, 8.0f * f.z}, 14);
            d.iwork[kProjEffect] = flightEffect(77, point);
            d.iwork[13] = 0;
            return true;
        case fourCc("J070"):
            d.iwork[12] = flightEffect(71, point);
            d.iwork[13] = flightEffect(71, point);
            // Angle and radius start at 0, so both effects begin on the shooter's axis and spiral
            // outwards.
            d.fwork[14] = d.fwork[15] = d.fwork[16] = d.fwork[17] = 0.0f;
            return true;
        case fourCc("J071"):
            for (int i = 12; i <= 15; ++i) d.iwork[static_cast<size_t>(i)] = flightEffect(205, point);
            // The last two effects start halfway through their length, out of step with the first
            // two.
            for (int i = 14; i <= 15; ++i) effectsWorld().setFrame(d.iwork[i], effectsWorld().length(d.iwork[i]) / 2);
            d.fwork[16] = 0.0f;
            d.fwork[17] = 10.0f;
            return true;
        case fourCc("J072"): {
            // Speeds run from 5 to 30 units a tick.
            const float speed = 5.0f + 25.0f * randomFraction();
            // Turning back 30 degrees and then forward by up to 60 spreads the orbs over -30 to 30
            // degrees around the forward; a fraction of 0.5 goes straight ahead.
            Vec3 v = turnedY(f * speed, -30.0f * kDegree);
            v = turnedY(v, 60.0f * randomFraction() * kDegree);
            projSetVelocity(d, {v.x, 8.0f, v.z});
            d.iwork[16] = static_cast<int32_t>(objRandomUpTo(2));
            d.iwork[kProjEffect] = flightEffect(kVariants[d.iwork[16]].effect, point);
            return true;
        }
        case fourCc("J073"):
            projSetVelocity(d, f * 35.0f);
            d.iwork[16] = 0;
            d.iwork[kProjEffect] = -1;
            return true;
        case fourCc("J074"): {
            Vec3 dir = f;
            float answer[3];
            // The answer is read only when the hook returns true, as it holds nothing before that;
            // otherwise the bolt follows the shooter's forward. Normalizing afterwards keeps the
            // speed at 5 whatever length the hook gives.
            if (const ObjAimFn& aim = objAimHook(); aim && aim(s, answer)) dir = {answer[0], answer[1], answer[2]};
            alchemy::vec3Normalize(dir);
            projSetVelocity(d, dir * 5.0f);
            d.iwork[kProjEffect] = flightEffect(147, point);
            d.iwork[16] = 0;
            return true;
        }
        default: return false;
    }
}

bool projKindTick(Chr& p) {
    // J051, J070 and J071 are stepped at once because they check the shooter themselves. The other
    // kinds go through the shared check below first, since projHit uses the stored pointer without
    // comparing the id. A new kind needs a case in both switches.
    switch (p.tag) {
        case fourCc("J051"): icicleTick(p); return true;
        case fourCc("J052"):
        case fourCc("J054"):
        case fourCc("J055"):
        case fourCc("J056"):
        case fourCc("J063"):
        case fourCc("J064"):
        case fourCc("J065"):
        case fourCc("J066"):
        case fourCc("J068"):
        case fourCc("J072"):
        case fourCc("J073"):
        case fourCc("J074"): break;
        case fourCc("J070"): orbitPairTick(p); return true;
        case fourCc("J071"): orbitRingTick(p); return true;
        default: return false;
    }
    projShooter(p);  // drops a stale binding
    switch (p.tag) {
        case fourCc("J052"): bombTick(p); break;
        case fourCc("J054"): homingTick(p); break;
        case fourCc("J055"): sideThrowTick(p, true); break;
        case fourCc("J056"): sideThrowTick(p, false); break;
        case fourCc("J063"): bouncerTick(p); break;
        case fourCc("J064"): orbTick(p); break;
        case fourCc("J065"): waveTick(p); break;
        case fourCc("J066"): coinTick(p); break;
        case fourCc("J068"): blobTick(p); break;
        case fourCc("J072"): scatterTick(p); break;
        case fourCc("J073"): dashTick(p); break;
        case fourCc("J074"): boltTick(p); break;
        default: break;
    }
    return true;
}

}  // namespace zimbrel::game
