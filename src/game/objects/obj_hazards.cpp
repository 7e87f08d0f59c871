// The floor's standing hazards (falling blocks, damage fields, eruption
// vents, timed and clocked blades) and its scenery props.
#include <cmath>

#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/effects/effects_world.h"
#include "game/floor/floor_rules.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// The three values are the states of a falling block, kept in iwork2[10]. objBlockTick compares
// them for equality and nothing else, so their order and size have no meaning here.
constexpr int32_t kBlockWaiting = 0x1BEE30;
constexpr int32_t kBlockFalling = 0x1BF0A0;
constexpr int32_t kBlockSettling = 0x1BF1F0;
// A thirtieth of a second in nanoseconds, the step by which a clocked blade's clock advances per
// tick.
constexpr int64_t kFrameNs = 33333333;

// One row per scenery prop: objPropSetup matches code against the character's tag and hands model,
// mode and flags to objLoadModel unchanged.
struct PropRow {
    const char* code;
    const char* model;
    int mode;
    uint32_t flags;
};
// clang-format off
constexpr PropRow kProps[] = {
    {"J017", "DATA/OBJ/OBJ017.IGB",        0, 0x40000031}, {"J018", "DATA/MAP/M51/MG51_00.IGB", 0, 0x40000031},
    {"J019", "DATA/MAP/M50/MG50_00.IGB",   0, 0x40000031}, {"J020", "DATA/MAP/M56/MG56_00.IGB", 0, 0x40000031},
    {"J021", "DATA/MAP/M56/MG56_01.IGB",   0, 0x40000031}, {"J046", "DATA/MAP/M55/MG55_00.IGB", 0, 0x40000031},
    {"J047", "DATA/MAP/M55/MG55_01.IGB",   0, 0x40000031}, {"J039", "DATA/CHR/C14/OBJ039.IGB",  1, 0x40000031},
    {"J027", "DATA/MAP/M51/MG51_01.IGB",   0, 0x48000031}, {"J028", "DATA/MAP/M02/MG02_03.IGB", 0, 0x48000031},
    {"J022", "DATA/MAP/M55/ME55_00.IGB",   0, 0x40000001}, {"J023", "DATA/MAP/M99/MR99_00.IGB", 0, 0x40000001},
};
// clang-format on

int32_t randomDelay() { return -30 * static_cast<int32_t>(objRandomUpTo(10)); }

// Dust or a burst flat on the floor under the point.
void floorEffect(int32_t number, float x, float z) {
    const Vec3 p{x, 0.1f, z};
    const Vec3 s{100.0f, 100.1f, 100.0f};
    effectsWorld().spawn(0.0f, number, &p, nullptr, &s);
}

// The damage is a tenth of the target's maximum HP plus the floor level, scaled by the element
// bonus and the incoming damage scale. With 200 HP, level 15, a bonus of 0.5 and a scale of 1 that
// is 35 * 1.5 = 52.5, cut to 52.
void eruptionDamage(Chr& chr, const Chr& vent) {
    StatusBlock& status = chr.status;
    const float m = static_cast<float>(status.maxHpValue());
    const auto level = static_cast<float>(floorLevel(objFloorNumber()));
    const float b = status.elementDamageBonus(1);
    const float s = status.incomingDamageScale(nullptr);
    int32_t d = static_cast<int32_t>((m * 0.1f + level) * ((b + 1.0f) * s));
    // Small or fully reduced damage still costs one point.
    if (d < 1) d = 1;
    status.applyDamage(nullptr, d, 0, nullptr, nullptr);
    combatHitFeedback(chr, nullptr, 1, nullptr);
    chrApplyKnockback(chr, 0, vent.frame.position, false);
}

}  // namespace

// Gives the hazards random first delays, so that those of one floor do not run in step. Blades
// start at a negative multiple of 30 and count up to zero: a draw of 4 means 120 ticks of waiting.
void objHazardInit(Chr& chr) {
    ObjData& d = objData(chr);
    switch (d.objClass) {
        case obj_class::kFallingBlock:
            d.iwork2[10] = kBlockWaiting;
            d.iwork[13] = static_cast<int32_t>(objRandomUpTo(60));
            break;
        case obj_class::kEruptionVent: d.iwork[9] = static_cast<int32_t>(objRandomUpTo(60)); break;
        case obj_class::kTimedBlade:
            d.iwork[9] = randomDelay();
            // -1 stands for no running effect. The tick tests it both to start the effect once and
            // to know whether there is one to end.
            d.iwork[10] = -1;
            break;
        case obj_class::kClockedBlade:
            d.animClock = randomDelay();
            d.iwork[12] = -1;
            objLoadModel(chr, "DATA/MAP/M00/MG00_00.IGB", 0, kMapModelFlags);
            break;
        default: break;
    }
}

void objBlockSetup(Chr& chr) { objLoadModel(chr, "DATA/MAP/M05/MG05_02.IGB", 0, kMapModelFlags); }

// Loads the model of the first row whose code matches the tag; a tag without a row gets no model.
void objPropSetup(Chr& chr) {
    for (const PropRow& row : kProps) {
        if (objCode(row.code) != chr.tag) continue;
        objLoadModel(chr, row.model, row.mode, row.flags);
        // J022 brings two companions, which have rows of their own in the table and spawn nothing
        // further.
        if (chr.tag == fourCc("J022")) {
            characterList().spawn(fourCc("J046"), true);
            characterList().spawn(fourCc("J047"), true);
        }
        return;
    }
}

// Runs the block through waiting, falling and settling. The breaks inside the cases leave the
// switch, so the frame is still stored at the end, even on a tick in which the block does not
// move.
void objBlockTick(Chr& block) {
    if (!objFloorActive()) return;
    ObjData& d = objData(block);
    Vec3& p = block.frame.position;
    switch (d.iwork2[10]) {
        case kBlockWaiting: {
            if (!objPlayerInSameRoom(p)) break;
            if (d.iwork[13] > 0) {
                d.iwork[13] -= 1;
            } else {
                // Until the next dust puff pass at least 30 ticks; a draw of 10 gives 50. The puff
                // is shifted by up to 10 units from the block on both axes, hence the - 10.0f
                // below.
                d.iwork[13] = 30 + 2 * static_cast<int32_t>(objRandomUpTo(30));
                const auto a = static_cast<float>(objRandomUpTo(20));
                const auto b = static_cast<float>(objRandomUpTo(20));
                floorEffect(167, p.x + a - 10.0f, p.z + b - 10.0f);
            }
            for (const Chr* c : characterList().live) {
                if (!objIsFighter(*c)) continue;
                const float dx = c->frame.position.x - p.x;
                const float dz = c->frame.position.z - p.z;
                // 22500 is 150 squared: a fighter closer than 150 units on the ground plane sets
                // the block off, whatever the height between them.
                if (dx * dx + dz * dz < 22500.0f) {
                    d.iwork2[10] = kBlockFalling;
                    // The resting height is saved because the fall changes p.y and settling must
                    // find its way back. The fall begins after 30 ticks of warning, from zero
                    // speed.
                    d.fwork[14] = p.y;
                    d.iwork[15] = 30;
                    d.fwork[16] = 0.0f;
                    break;
                }
            }
            break;
        }
        case kBlockFalling: {
            if (d.iwork[15] > 0) {
                d.iwork[15] -= 1;
                break;
            }
            // The speed grows by 1 per tick, so the block drops 1, 2, 3 and so on. From a height
            // of 200 it has gone 190 after 19 ticks and passes zero on the 20th, unless it strikes
            // something earlier.
            d.fwork[16] -= 1.0f;
            p.y += d.fwork[16];
            const bool struck = attackTable().hitSphere(30.0f, 0.0f, &block, 0, p, 2, 0, 0, 0, nullptr);
            if (struck || p.y < 0.0f) {
                objEffectSpawn(40, &p, nullptr, 100.0f);
                d.iwork2[10] = kBlockSettling;
                // The block reappears 100 above its resting height and sinks by 0.1 per tick, so
                // it takes about 1000 ticks before it can be triggered again.
                p.y = d.fwork[14] + 100.0f;
            }
            break;
        }
        case kBlockSettling:
            p.y -= 0.1f;
            if (p.y < d.fwork[14]) {
                // Snapping to the saved height keeps the overshoot of the last step from adding up
                // over many falls.
                p.y = d.fwork[14];
                d.iwork2[10] = kBlockWaiting;
            }
            break;
        default: break;
    }
    objStoreFrame(block);
}

void objFieldTick(Chr& field) {
    if (!objFloorActive()) return;
    attackTable().hitSphere(20.0f, 0.0f, &field, 0, field.frame.position, 2, 0, 0x1000, 0, nullptr);
}

// The countdown stands still while the floor is inactive or the player is in another room, because
// the return comes before it. A reset to 150 gives 150 waiting ticks, and the next eruption comes
// on the 151st.
void objEruptionTick(Chr& vent) {
    if (!objFloorActive() || !objPlayerInSameRoom(vent.frame.position)) return;
    ObjData& d = objData(vent);
    if (d.iwork[9] > 0) {
        d.iwork[9] -= 1;
        return;
    }
    const Vec3& p = vent.frame.position;
    d.iwork[9] = 150;
    floorEffect(171, p.x, p.z);
    objSoundAt(73, p, 1.0f);
    const std::vector<Chr*>& live = characterList().live;
    // The index and the fresh size() keep the loop valid should the damage add characters to the
    // list, where an iterator could dangle.
    for (size_t i = 0; i < live.size(); ++i) {
        Chr* c = live[i];
        if (!objIsFighter(*c)) continue;
        const Vec3 q = c->frame.position - p;
        // The reach is a box, not a circle: under 200 on x and z and under 20 in height.
        if (std::fabs(q.x) < 200.0f && std::fabs(q.z) < 200.0f && std::fabs(q.y) < 20.0f) eruptionDamage(*c, vent);
    }
    objTransmuteNear(p, 200.0f, 20.0f, 200.0f, true);
}

// Places six hit spheres along the blade's forward axis, at 30, 60 and so on to 180 units, all
// under the same attack id.
void objBladeSweep(Chr& blade, int32_t attackId) {
    for (int k = 1; k <= 6; ++k)
        attackTable().hitSphere(30.0f, 0.0f, &blade, attackId, blade.frame.position + blade.frame.forward * (30.0f * k),
                                0, 0, 0x1000, 0, nullptr);
}

// One cycle of the counter: idle up to 50, blade out from 51 to 150, pause up to 300, then back to
// 0. A negative counter is the starting delay.
void objTimedBladeTick(Chr& blade) {
    if (!objFloorActive()) return;
    ObjData& d = objData(blade);
    // The player's absence stops the counter only while no effect runs. A blade that is already
    // out goes on to 151, where its effect is ended.
    if (d.iwork[10] == -1 && !objPlayerInSameRoom(blade.frame.position)) return;
    int32_t& counter = d.iwork[9];
    counter += 1;
    if (counter < 0) return;
    if (counter > 300) {
        counter = 0;
    } else if (counter > 150) {
        if (d.iwork[10] != -1) {
            objEffectSetLoop(d.iwork[10], 0, 65535, -1);
            d.iwork[10] = -1;
        }
    } else if (counter > 50) {
        if (d.iwork[10] == -1) {
            d.iwork[10] = objEffectOnFrame(169, blade, blade.frame.position);
            objSoundAt(44, blade.frame.position, 1.0f);
        }
        // The counter serves as attack id, so the six spheres of one tick share an id and the next
        // tick has a new one.
        objBladeSweep(blade, counter);
    }
}

// The same cycle as objTimedBladeTick, but driven by animClock, which also supplies the model's
// animation time.
void objClockedBladeTick(Chr& blade) {
    if (!objFloorActive()) return;
    ObjData& d = objData(blade);
    if (d.iwork[12] != -1 || objPlayerInSameRoom(blade.frame.position)) {
        // animClock has two units: below zero it counts waiting ticks, from zero on it holds
        // nanoseconds.
        if (d.animClock < 0) {
            d.animClock += 1;
        } else {
            d.animTime = d.animClock;
            const int64_t old = d.animClock;
            d.animClock += kFrameNs;
            // The limit is 300 frames and the amount taken off is 299 frames, applied to the old
            // value. A clock at frame 300 therefore goes on at frame 1, not 0.
            if (d.animClock > 9999999900LL) d.animClock = old - 9966666567LL;
            const int64_t frame = d.animClock / kFrameNs;
            if (frame > 150) {
                if (d.iwork[12] != -1) {
                    objEffectSetLoop(d.iwork[12], 0, 65535, -1);
                    d.iwork[12] = -1;
                }
            } else if (frame >= 51) {
                if (d.iwork[12] == -1) {
                    d.iwork[12] = objEffectOnFrame(157, blade, blade.frame.position);
                    objSoundAt(44, blade.frame.position, 1.0f);
                }
                // The clock no longer fits a signed 32-bit value from frame 65 on (2166666645), so
                // the attack id is its low 32 bits.
                objBladeSweep(blade, static_cast<int32_t>(static_cast<uint32_t>(d.animClock)));
            }
        }
    }
    objStoreFrame(blade);
}

}  // namespace zimbrel::game
