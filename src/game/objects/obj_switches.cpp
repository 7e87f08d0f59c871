// Floor switches and the traps they trigger: shot emitters, pistons, jet
// vents and beam posts, the moving beam pairs, and the shot and jet traps
// (task objects) each activation makes.
#include <cmath>

#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr float kSwitchPi = 3.14159265f;
// Piston states as kept in iwork2[11], where 0 means at rest. They are compared for equality only.
constexpr int32_t kPistonExtending = 0x1BC300;
constexpr int32_t kPistonHolding = 0x1BC3B0;
constexpr int32_t kPistonRetracting = 0x1BC3F0;

// One switch row, matched by either number; -1 fills the second when there is just one. Targets
// not listed are null and the tick skips them. Switches 0 to 4 have no row and are handled in
// objSwitchTick.
struct TargetRow {
    int32_t number;
    int32_t second;
    const char* targets[8];
};

// clang-format off
constexpr TargetRow kTargets[] = {
    {50, -1, {"O02I"}}, {49, -1, {"O01I"}}, {48, -1, {"O00I"}},
    {47, -1, {"O10H", "O11H", "O12H"}}, {46, -1, {"O04H", "O05H", "O06H"}}, {45, -1, {"O00H", "O01H"}},
    {44, -1, {"O04G"}}, {43, -1, {"O03G"}}, {42, -1, {"O02G"}}, {41, -1, {"O01G"}}, {40, -1, {"O00G"}},
    {35, -1, {"O05F"}}, {34, -1, {"O04F"}}, {33, -1, {"O03F"}}, {32, -1, {"O02F"}}, {31, -1, {"O01F"}},
    {30, -1, {"O00F"}},
    {28, -1, {"O34E", "O35E", "O36E", "O37E", "O38E", "O39E"}},
    {27, -1, {"O26E", "O27E", "O28E", "O29E", "O30E", "O31E", "O32E", "O33E"}},
    {26, -1, {"O20E", "O21E", "O22E", "O23E", "O24E", "O25E"}},
    {25, -1, {"O08E", "O09E"}}, {24, -1, {"O06E", "O07E"}}, {23, -1, {"O04E", "O05E"}}, {22, -1, {"O03E"}},
    {21, -1, {"O02E"}}, {20, -1, {"O00E", "O01E"}},
    {97, 14, {"O17D", "O18D", "O19D"}}, {96, 13, {"O15D", "O16D"}}, {12, -1, {"O14D"}}, {11, -1, {"O13D"}},
    {10, -1, {"O12D"}}, {95, 9, {"O09D", "O10D", "O11D"}}, {94, 8, {"O07D", "O08D"}},
    {93, 7, {"O04D", "O05D", "O06D"}}, {6, -1, {"O03D"}}, {5, -1, {"O02D"}},
};
// clang-format on

const char* switchModel(int32_t number, int32_t& index) {
    // The comma sets the index on the way to returning the model. Numbers 93 to 97 miss these
    // ranges and end at the default, so 95 gets the same model as 9, its twin in kTargets.
    if (number >= 30 && number <= 39) return index = 1, "DATA/MAP/M02/MG02_01.IGB";
    if (number >= 40 && number <= 44) return index = 2, "DATA/MAP/M03/MG03_00.IGB";
    if (number >= 45 && number <= 47) return index = 3, "DATA/MAP/M07/MG07_04.IGB";
    if (number >= 48 && number <= 92) return index = 4, "DATA/MAP/M09/MG09_00.IGB";
    return index = 0, "DATA/MAP/M06/MG06_00.IGB";
}

uint32_t beamPartner(int32_t number) {
    switch (number) {
        case 0: return fourCc("O02H");
        case 1: return fourCc("O03H");
        case 4: return fourCc("O07H");
        case 5: return fourCc("O08H");
        case 6: return fourCc("O09H");
        case 10: return fourCc("O13H");
        case 11: return fourCc("O14H");
        default: return fourCc("O15H");
    }
}

uint32_t pairPartner(char third) {
    switch (third) {
        case '0': return fourCc("O01K");
        case '2': return fourCc("O03K");
        case '4': return fourCc("O05K");
        default: return fourCc("O07K");
    }
}

// The limits are excluded: a fighter exactly 100 away in x or z, or 20 in height, does not count.
bool occupied(const Chr& sw) {
    const Vec3& p = sw.frame.position;
    for (const Chr* c : characterList().live) {
        if (!objIsFighter(*c)) continue;
        const Vec3& q = c->frame.position;
        if (std::fabs(q.x - p.x) < 100.0f && std::fabs(q.z - p.z) < 100.0f && std::fabs(q.y - p.y) < 20.0f) return true;
    }
    return false;
}

// Spheres every 100 from the post toward its partner.
void beamHits(Chr& post, const Chr& partner, int32_t counter) {
    Vec3 d = partner.frame.position - post.frame.position;
    const float length = alchemy::vec3Length(d);
    alchemy::vec3Normalize(d);
    const auto k = static_cast<int32_t>(length);
    // Posts less than 1 apart get no spheres. Without this test k = 0 would still let one through,
    // since (0 - 1) / 100 is 0.
    if (k <= 0) return;
    // A length of 250 gives i = 0, 1, 2 and spheres at 0, 100 and 200; 300 gives the same three,
    // so the last centre stays short of the partner. Masking the low three bits makes eight
    // successive counter values, such as 8 to 15, pass as one.
    for (int32_t i = 0; i <= (k - 1) / 100; ++i)
        attackTable().hitSphere(50.0f, 0.0f, &post, counter & ~7, post.frame.position + d * (100.0f * i), 4, 0, 0x1000,
                                0, nullptr);
}

// Resets each word to its empty mark, -1 for an effect and 0 for a sound, so a second call finds
// nothing to stop. Beam pairs keep these words one higher than beam posts and shot traps, hence
// the parameters.
void stopEffectAndSound(ObjData& d, int effectWord, int soundWord) {
    if (d.iwork[effectWord] != -1) {
        objEffectStop(d.iwork[effectWord]);
        d.iwork[effectWord] = -1;
    }
    if (d.iwork[soundWord] != 0) {
        objSoundStop(static_cast<uint32_t>(d.iwork[soundWord]));
        d.iwork[soundWord] = 0;
    }
}

// Word 9 counts down the delay set by objActivateTarget. From 45, the 45th tick starts the sounds
// and the flight effect, and the shot first moves on the 46th. Words 10 and 11 keep effect and
// flight sound for the later moves and for objSwitchesOnRemove.
void shotTrapTick(Chr& trap) {
    ObjData& d = objData(trap);
    const bool second = fourCcChar(trap.tag, 2) != '0';  // O01D
    if (d.iwork[9] > 0) {
        if (--d.iwork[9] == 0) {
            objSoundAt(12, trap.frame.position, 1.0f);
            d.iwork[10] = objEffectSpawn(second ? 160 : 158, &trap.frame.position, nullptr, 100.0f);
            d.iwork[11] = static_cast<int32_t>(objSoundAt(second ? 49 : 11, trap.frame.position, 101.0f));
        }
        return;
    }
    const Vec3 step = trap.frame.forward * 30.0f;
    // This tick's path is tested before the move, so a wall closer than one step is not jumped.
    // The hit sphere is tried only when the ray is free, at the position before the step.
    bool impact = collisionRayCast(trap.frame.position, step, 10.0f, nullptr);
    if (!impact)
        impact =
            attackTable().hitSphere(10.0f, 0.0f, &trap, 0, trap.frame.position, second ? 2u : 1u, 0, 0, 0, nullptr);
    if (impact) {
        objEffectOnFrame(second ? 40 : 45, trap, trap.frame.position);
        // The flight effect and sound still run at this point; objSwitchesOnRemove is what stops
        // them.
        objMarkRemoved(trap);
        return;
    }
    trap.frame.position = trap.frame.position + step;
    objEffectSetMatrix(d.iwork[10], objEffectFrameMatrix(trap, trap.frame.position));
    objSoundMove(static_cast<uint32_t>(d.iwork[11]), trap.frame.position);
}

void jetTrapTick(Chr& trap) {
    ObjData& d = objData(trap);
    const char letter = fourCcChar(trap.tag, 3);
    // -1 means the jet has not started. Afterwards the effect sets the trap's life: the trap hits
    // on each tick until its effect is no longer alive.
    if (d.iwork[9] == -1) {
        int32_t effect = -1;
        int32_t sound = -1;
        if (letter == 'G') effect = 163, sound = 52;
        if (letter == 'I') effect = 165, sound = 186;
        if (letter == 'F') effect = 162, sound = 186;
        if (effect >= 0) {
            const Vec3 zero{};
            d.iwork[9] = objEffectSpawn(effect, &trap.frame.position, &zero, 100.0f);
            objSoundAt(sound, trap.frame.position, 1.0f);
        }
    }
    if (!objEffectAlive(d.iwork[9])) {
        objMarkRemoved(trap);
        return;
    }
    const bool wet = letter == 'F' || letter == 'I';
    attackTable().hitSphere(500.0f, 0.0f, &trap, 0, trap.frame.position, wet ? 1u : 0u, 0, 0x1000, 0, nullptr);
    if (wet) objTransmuteNear(trap.frame.position, 500.0f, 0.0f, 0.0f, false);
}

}  // namespace

void objSwitchSetup(Chr& chr) {
    ObjData& d = objData(chr);
    d.iwork[10] = tagNumber(chr.tag);
    int32_t index = 0;
    const char* model = switchModel(d.iwork[10], index);
    d.iwork[11] = index;
    objLoadModel(chr, model, 0, kMapModelFlags);
}

void objActivateTarget(uint32_t code) {
    const char letter = fourCcChar(code, 3);
    if (letter != 'D' && (letter < 'E' || letter > 'I')) return;
    // The trap tasks made below carry tags like those of emitters but are placed objects, so
    // asking for WorldObject keeps a flying shot from being taken for its emitter.
    Chr* t = objFindCharacter(code, Chr::WorldObject);
    if (t == nullptr) return;
    ObjData& d = objData(*t);
    if (letter == 'D') {
        std::unique_ptr<Chr> task = objSpawnTask(kTaskShotTrap);
        // 45 ticks of delay, no effect, no sound: a trap removed during the delay has nothing to
        // stop.
        task->object->iwork[9] = 45;
        task->object->iwork[10] = -1;
        task->object->iwork[11] = 0;
        // The tag picks the variant in shotTrapTick: an emitter O12D makes an O01D shot, O11D an
        // O00D one.
        objAdoptTask(std::move(task), tagNumber(t->tag) > 11 ? fourCc("O01D") : fourCc("O00D"), *t, true);
    } else if (letter == 'E') {
        // A moving piston ignores the switch. Otherwise a half-extended position would be stored
        // below as the base it returns to.
        if (d.iwork2[11] != 0) return;
        const Vec3& p = t->frame.position;
        d.fwork[14] = p.x;
        d.fwork[15] = p.y;
        d.fwork[16] = p.z;
        d.fwork[17] = 0.0f;
        d.iwork2[11] = kPistonExtending;
        objSoundAt(50, p, 1.0f);
    } else if (letter == 'H') {
        // A running beam is left alone; a second start would overwrite the effect id and sound
        // handle needed to stop the first.
        if (d.iwork[10] != -1) return;
        Chr* partner = objFindCharacter(beamPartner(tagNumber(t->tag)), Chr::WorldObject);
        objSetWorkChr(d, 9, partner);
        if (partner == nullptr) return;
        const Vec3 m = (t->frame.position + partner->frame.position) * 0.5f;
        d.iwork[11] = static_cast<int32_t>(objSoundAt(53, m, 1.0f));
        d.iwork[10] = effectsWorld().spawn(0.0f, 164, nullptr);
        objEffectSetMatrix(d.iwork[10], objEffectPlainMatrix(m));
    } else {
        std::unique_ptr<Chr> task = objSpawnTask(kTaskJetTrap);
        task->object->iwork[9] = -1;
        objAdoptTask(std::move(task), t->tag, *t, true);
    }
}

void objBeamStop(uint32_t code) {
    if (fourCcChar(code, 3) != 'H') return;
    Chr* t = objFindCharacter(code, Chr::WorldObject);
    if (t == nullptr) return;
    // The -1 left in word 10 also ends the hits in objBeamPostTick and lets objActivateTarget
    // start the beam again.
    stopEffectAndSound(objData(*t), 10, 11);
}

void objSwitchTick(Chr& sw) {
    if (!objFloorActive()) return;
    ObjData& d = objData(sw);
    const bool pressed = (d.iwork[12] & 1) != 0;
    // A pressed switch is checked even when the player is in another room, so its release is still
    // noticed.
    if (pressed || objPlayerInSameRoom(sw.frame.position)) {
        const bool on = occupied(sw);
        const int32_t number = d.iwork[10];
        // Bit 0 of word 12 remembers the press, so the targets fire once however long a fighter
        // stays on the switch.
        if (on && !pressed) {
            d.iwork[12] |= 1;
            objSoundAt(29, sw.frame.position, 1.0f);
            objEffectOnFrame(217, sw, sw.frame.position + Vec3{0.0f, 11.0f, 0.0f});
            objTurnFrame(sw.frame, kSwitchPi);
            const TargetRow* row = nullptr;
            for (const TargetRow& r : kTargets)
                if (r.number == number || r.second == number) {
                    row = &r;
                    break;
                }
            if (row != nullptr) {
                for (const char* target : row->targets)
                    if (target != nullptr) objActivateTarget(objCode(target));
            } else if (number >= 1 && number <= 4) {
                objActivateTarget(fourCc("O01D"));
            } else if (number == 0) {
                objActivateTarget(fourCc("O00D"));
            }
        } else if (!on && pressed) {
            d.iwork[12] &= ~1;
            objTurnFrame(sw.frame, kSwitchPi);
            // Only beam switches act on their targets at release. These lists repeat rows 45 to 47
            // of kTargets and have to change with them, or a beam started by the press would stay
            // on.
            const char* const* stops = nullptr;
            static constexpr const char* k47[] = {"O10H", "O11H", "O12H", nullptr};
            static constexpr const char* k46[] = {"O04H", "O05H", "O06H", nullptr};
            static constexpr const char* k45[] = {"O00H", "O01H", nullptr};
            if (number == 47) stops = k47;
            if (number == 46) stops = k46;
            if (number == 45) stops = k45;
            for (; stops != nullptr && *stops != nullptr; ++stops) objBeamStop(objCode(*stops));
        }
    }
    objStoreFrame(sw);
}

void objPistonSetup(Chr& chr) {
    ObjData& d = objData(chr);
    d.iwork[10] = tagNumber(chr.tag);
    // 4.712389 is one and a half pi. The tick moves the piston against its right axis, so the roll
    // changes its direction of travel.
    if (d.iwork[10] >= 20 && d.iwork[10] <= 39) objRollFrame(chr.frame, 4.712389f);
}

void objPistonTick(Chr& piston) {
    ObjData& d = objData(piston);
    const Vec3 base{d.fwork[14], d.fwork[15], d.fwork[16]};
    const int32_t state = d.iwork2[11];
    // The reach grows 30, 60 and so on to 180, then 210 is cut to 200 on the 7th tick. After 30
    // ticks of holding, retracting by 20 reaches 0 on its 10th tick but ends on the 11th, when the
    // value first falls below 0.
    if (state == kPistonExtending) {
        d.fwork[17] += 30.0f;
        if (d.fwork[17] > 200.0f) {
            d.fwork[17] = 200.0f;
            d.iwork[18] = 30;
            d.iwork2[11] = kPistonHolding;
        }
        piston.frame.position = base - piston.frame.right * d.fwork[17];
    } else if (state == kPistonHolding) {
        if (--d.iwork[18] == 0) d.iwork2[11] = kPistonRetracting;
    } else if (state == kPistonRetracting) {
        d.fwork[17] -= 20.0f;
        if (d.fwork[17] < 0.0f) {
            d.fwork[17] = 0.0f;
            d.iwork2[11] = 0;
        }
        piston.frame.position = base - piston.frame.right * d.fwork[17];
    }
    // Uses the state read at the top, so the tick that ends a phase still hits. The sphere sits
    // 200 beyond the piston, 400 from the base at full reach.
    if (state == kPistonExtending || state == kPistonHolding || state == kPistonRetracting)
        attackTable().hitSphere(80.0f, 0.0f, &piston, 0, piston.frame.position - piston.frame.right * 200.0f, 0, 0,
                                0x1002, 0, nullptr);
    objStoreFrame(piston);
}

// Idle until objActivateTarget has stored an effect in word 10 and a partner in word 9. Word 12
// counts the active ticks for beamHits.
void objBeamPostTick(Chr& post) {
    ObjData& d = objData(post);
    const Chr* partner = objWorkChr(d, 9);
    if (d.iwork[10] == -1 || partner == nullptr) return;
    beamHits(post, *partner, d.iwork[12]);
    d.iwork[12] += 1;
}

void objBeamPairSetup(Chr& chr) {
    ObjData& d = objData(chr);
    objLoadModel(chr, "DATA/MAP/M07/MG07_02.IGB", 0, kMapModelFlags);
    objSetWorkChr(d, 10, nullptr);
    d.iwork[11] = -1;
    d.iwork[12] = 0;
    d.iwork[13] = 0;
}

void objBeamPairTick(Chr& post) {
    if (!objFloorActive()) return;
    ObjData& d = objData(post);
    const char third = fourCcChar(post.tag, 2);
    // Odd posts only store their frame: the even post of the pair runs the beam and writes the
    // height of both.
    if (third == '1' || third == '3' || third == '5' || third == '7') {
        objStoreFrame(post);
        return;
    }
    // Leaving the room stops effect and sound but keeps the height offset, so the motion goes on
    // from there on return.
    if (!objPlayerInSameRoom(post.frame.position)) {
        if (d.iwork[11] != -1) {
            objEffectStop(d.iwork[11]);
            d.iwork[11] = -1;
        }
        if (d.iwork[12] != 0) {
            objSoundStop(static_cast<uint32_t>(d.iwork[12]));
            d.iwork[12] = 0;
        }
        objStoreFrame(post);
        return;
    }
    Chr* partner = objWorkChr(d, 10);
    // Tried again on each tick until the partner is found. The present height becomes the base,
    // and the motion starts on the next tick.
    if (partner == nullptr) {
        partner = objFindCharacter(pairPartner(third), Chr::WorldObject);
        objSetWorkChr(d, 10, partner);
        d.fwork[14] = post.frame.position.y;
        d.fwork[15] = 0.0f;
        d.fwork[16] = 2.0f;
        return;
    }
    const float travel = third == '0' || third == '2' || third == '4' ? 950.0f : 500.0f;
    d.fwork[15] += d.fwork[16];
    // At 2 per tick the offset reaches 950 after 475 ticks; the next one gives 952, which is cut
    // back to 950 and flips the sign. Each limit is tested only while moving toward it.
    if (d.fwork[16] < 0.0f && d.fwork[15] < 0.0f) {
        d.fwork[15] = 0.0f;
        d.fwork[16] = -d.fwork[16];
    } else if (d.fwork[16] >= 0.0f && d.fwork[15] > travel) {
        d.fwork[15] = travel;
        d.fwork[16] = -d.fwork[16];
    }
    post.frame.position.y = partner->frame.position.y = d.fwork[14] + d.fwork[15];
    beamHits(post, *partner, d.iwork[13]);
    d.iwork[13] += 1;
    if (d.iwork[11] == -1) {
        d.iwork[11] = effectsWorld().spawn(0.0f, 166, nullptr);
        d.iwork[12] = static_cast<int32_t>(objSoundAt(53, post.frame.position, 1.0f));
    }
    const Vec3 m = (post.frame.position + partner->frame.position) * 0.5f;
    objSoundMove(static_cast<uint32_t>(d.iwork[12]), m);
    objEffectSetMatrix(d.iwork[11], objEffectPlainMatrix(m));
    objStoreFrame(post);
}

void objTrapTick(Chr& chr) {
    switch (objData(chr).taskId) {
        case kTaskShotTrap: shotTrapTick(chr); break;
        case kTaskJetTrap: jetTrapTick(chr); break;
        default: break;
    }
}

void objSwitchesOnRemove(Chr& chr) {
    ObjData& d = objData(chr);
    // The word pairs follow each owner's layout. Odd posts of a beam pair still hold the empty
    // marks from objBeamPairSetup, so nothing is stopped for them.
    if (d.objClass == obj_class::kBeamPair) stopEffectAndSound(d, 11, 12);
    if (d.objClass == obj_class::kTask && d.taskId == kTaskShotTrap) stopEffectAndSound(d, 10, 11);
}

}  // namespace zimbrel::game
