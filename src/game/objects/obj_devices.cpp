// The objects that change a floor's passages: breakable walls, den gates,
// doors, the rising wall, the sinking plate and the levers. Whenever a passage
// opens, the room's AI waypoints are linked again.
#include <cmath>

#include "audio/sound_manager.h"
#include "game/ai/ai_nav.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Runs breakable walls, gates, doors, rising walls, sinking plates and levers as small state
// machines kept in each object's work words. A player's hit arrives through objOnHitDevice, which
// starts a countdown or a movement state; the tick functions then advance it a fixed step at a
// time until it ends at a limit or the object leaves. For doors, rising walls, plates and levers
// iwork2[10] holds the state, with 0 meaning at rest. Levers also write game flags, and flag 72
// links them to the sinking plate. Apart from gates, these objects stand still while the floor is
// not active.
constexpr float kDeviceDegree = 0.017453292f;
constexpr int32_t kDoorOpening = 0x1BE450;
constexpr int32_t kDoorShakeUp = 0x1BE530;
constexpr int32_t kDoorShakeDown = 0x1BE5A0;
constexpr int32_t kRisingWaiting = 0x1BEA90;
constexpr int32_t kRisingUp = 0x1BEBC0;
constexpr int32_t kPlateStart = 0x1B90A0;
constexpr int32_t kPlateSinking = 0x1B9100;
constexpr int32_t kLeverStart = 0x1B8BE0;
constexpr int32_t kLeverOn = 0x1B8C40;
constexpr int32_t kLeverOff = 0x1B8D30;

// halfX serves both the collision box and the hit volume, so the two always agree in width.
struct WallRow {
    const char* model;
    float halfX;
    int32_t breakEffect;
};
// Indexed by the number in the wall's tag, so the order of the rows matters.
constexpr WallRow kWalls[] = {{"DATA/MAP/M06/MG06_05.IGB", 200.0f, 176},
                              {"DATA/MAP/M06/MG06_06.IGB", 400.0f, 177},
                              {"DATA/MAP/M04/MG04_01.IGB", 600.0f, 178},
                              {"DATA/MAP/M05/MG05_01.IGB", 600.0f, 178}};

// The null test comes first so that a missing attacker does not match a missing player.
bool byPlayer(const Chr* attacker) { return attacker != nullptr && attacker == characterList().player; }

// The spark appears 30 units in front of the player and 80 above its position: a player at the
// origin facing +z gives (0, 80, 30).
void hitSpark(const Chr& player) {
    const Vec3 p = player.frame.position + player.frame.forward * 30.0f + Vec3{0.0f, 80.0f, 0.0f};
    objEffectSpawn(5, &p, nullptr, 100.0f);
}

// Needed after a change of height because the top is a world height: a gate at y 150 with height
// 500 has its top at 650.
void refreshTop(Chr& chr) { chr.collider.top = chr.frame.position.y + chr.collider.heightOffset; }

// Takes the box away but leaves the door in place, so it can still be drawn while it moves.
void emptyDoorShape(Chr& door) {
    CollShape& s = door.collider;
    s.owner = &door;
    s.radius = s.heightOffset = s.halfX = s.halfZ = 0.0f;
    s.top = door.frame.position.y;
}

// Doors with these four tags answer a hit by shaking and do not open.
bool isLockedDoor(uint32_t tag) {
    return tag == fourCc("O33N") || tag == fourCc("O35N") || tag == fourCc("O36N") || tag == fourCc("O37N");
}

int32_t wallHit(Chr& wall, Chr* attacker, int32_t damageByte) {
    ObjData& d = objData(wall);
    // Strength at or below 0 means the wall is already breaking, so its sound, effect and
    // countdown start just once.
    if (!byPlayer(attacker) || d.iwork[13] <= 0) return 0;
    int32_t damage = attacker->status.attackPower(-1);
    if (wall.tag == fourCc("O03M") && (damageByte & 1) != 0) damage *= 2;
    // With 100 strength and an attack power of 40 the wall goes to 60, 20, then below 0 and breaks
    // on the third hit. On O03M, bit 0 of the damage byte doubles that to 80, so two hits do.
    d.iwork[13] -= damage;
    if (d.iwork[13] <= 0) {
        d.iwork[13] = 0;
        objSoundAt(55, wall.frame.position, 1.0f);
        objEffectOnFrame(kWalls[d.iwork[12]].breakEffect, wall, wall.frame.position);
        const ChrTint::Colour start{0.5f, 0.75f, 1.0f, 1.0f};
        wall.model.startTint(128, 10, &start, ChrTint::Colour{0.0f, 0.0f, 0.0f, 1.0f});
        // The wall stays in place for this countdown, which objWallTick runs down.
        d.iwork[14] = 10;
    }
    hitSpark(*attacker);
    return 1;
}

int32_t doorHit(Chr& door, Chr* attacker) {
    ObjData& d = objData(door);
    if (!byPlayer(attacker)) return 0;
    hitSpark(*attacker);
    // Bit 0 marks a door that has been struck; later hits give a spark but do not restart the
    // movement.
    if ((d.iwork[15] & 1) != 0) return 1;
    d.iwork[15] |= 1;
    // Remembers the offset at the moment of the hit, since the limits in objDoorTick are measured
    // from it.
    d.fwork[16] = d.fwork[17];
    objSoundAt(15, door.frame.position, 1.0f);
    if (isLockedDoor(door.tag)) {
        d.iwork2[10] = kDoorShakeUp;
        return 1;
    }
    d.iwork2[10] = kDoorOpening;
    // The box is empty just while the waypoints are linked, then put back. Characters therefore
    // still collide with the door until objDoorTick has raised it far enough.
    emptyDoorShape(door);
    objRelinkRoomWaypoints(door);
    objSetBoxShape(door, 500.0f, 200.0f, 10.0f);
    if (door.hitVolume >= 0) attackTable().releaseVolume(door.hitVolume);
    // Marks the volume as released, so it is not given back twice.
    door.hitVolume = -1;
    return 1;
}

int32_t leverHit(Chr& lever, Chr* attacker) {
    ObjData& d = objData(lever);
    // A lever that is swinging, or has not had its first active tick, ignores hits.
    if (!byPlayer(attacker) || d.iwork2[10] != 0) return 0;
    const uint32_t f = objLeverFlag(lever.tag);
    GameFlags& flags = GameFlags::instance();
    // Flag 72 works one way: once set, the lever cannot be pulled back. The other levers toggle by
    // the present value of their flag, which changes only when the swing ends in objLeverTick.
    if (f == 72) {
        if (flags.test(72)) return 0;
        d.iwork2[10] = kLeverOn;
    } else {
        d.iwork2[10] = flags.test(f) ? kLeverOff : kLeverOn;
    }
    objSoundAt(43, lever.frame.position, 1.0f);
    return 0;
}

}  // namespace

// O00B and O01B share flag 72, so pulling one also moves the other through objLeverTick. Codes not
// listed give 0.
uint32_t objLeverFlag(uint32_t code) {
    if (code == fourCc("O00B") || code == fourCc("O01B")) return 72;
    if (code == fourCc("O03B")) return 73;
    if (code == fourCc("O04B")) return 74;
    return 0;
}

int32_t objOnHitDevice(Chr& chr, Chr* attacker, int32_t damageByte) {
    switch (objData(chr).objClass) {
        case obj_class::kWall: return wallHit(chr, attacker, damageByte);
        case obj_class::kDoor: return doorHit(chr, attacker);
        case obj_class::kLever: return leverHit(chr, attacker);
        default: return 0;
    }
}

void objWallSetup(Chr& chr) {
    ObjData& d = objData(chr);
    const int32_t number = tagNumber(chr.tag);
    d.iwork[12] = number;
    // A number outside the table leaves the wall without model, shape or hit volume.
    if (number < 0 || number > 3) {
        logLine("obj: " + tagToString(chr.tag) + " number out of the O??M tables");
        return;
    }
    const WallRow& row = kWalls[number];
    objLoadModel(chr, row.model, 1, 0x44000011);
    chr.model.disableShadow(true);
    objSetBoxShape(chr, 500.0f, row.halfX, 50.0f);
    chr.hitVolume = attackTable().addBoxVolume(500.0f, row.halfX, 50.0f, &chr);
}

void objWallTick(Chr& wall) {
    if (!objFloorActive()) return;
    ObjData& d = objData(wall);
    // wallHit sets 10, so the wall leaves on the tenth active tick after the break. At 0 the test
    // fails before the decrement, so an unbroken wall stays.
    if (d.iwork[14] > 0 && --d.iwork[14] == 0) {
        objClearShapeAndLeave(wall);
        return;
    }
    refreshTop(wall);
    objStoreFrame(wall);
}

void objGateSetup(Chr& chr) {
    ObjData& d = objData(chr);
    const char third = fourCcChar(chr.tag, 2);
    const char* model = "DATA/MAP/M00/MG00_01.IGB";
    d.iwork[11] = 0;
    // The third character of the tag picks the model, and slot 11 records which variant was taken;
    // other characters keep variant 0.
    if (third == '1') model = "DATA/MAP/M02/MG02_02.IGB", d.iwork[11] = 1;
    if (third == '2') model = "DATA/MAP/M04/MG04_05.IGB", d.iwork[11] = 2;
    objLoadModel(chr, model, 0, kMapModelFlags);
    objSetBoxShape(chr, 500.0f, 100.0f, chr.tag == fourCc("O42N") ? 10.0f : 15.0f);
}

// Does not test objFloorActive, so a gate keeps rising while the other devices stand still.
void objGateTick(Chr& gate) {
    ObjData& d = objData(gate);
    // Bit 0 of slot 12 keeps the gate rising. From y 0 it reaches 300 after 30 ticks, passes it on
    // the next, is set back to 300 and clears the bit, so the waypoints are linked once.
    if ((d.iwork[12] & 1) != 0) {
        gate.frame.position.y += 10.0f;
        if (gate.frame.position.y > 300.0f) {
            gate.frame.position.y = 300.0f;
            d.iwork[12] &= ~1;
            objRelinkRoomWaypoints(gate);
        }
    }
    refreshTop(gate);
    objStoreFrame(gate);
}

void objDoorSetup(Chr& chr) {
    objLoadModel(chr, "DATA/MAP/M07/MG07_00.IGB", 0, kMapModelFlags);
    objSetBoxShape(chr, 500.0f, 200.0f, 10.0f);
    chr.hitVolume = attackTable().addBoxVolume(500.0f, 200.0f, 10.0f, &chr);
    objData(chr).fwork[17] = 0.0f;
}

void objDoorTick(Chr& door) {
    if (!objFloorActive()) return;
    ObjData& d = objData(door);
    // The offset moves just the drawn door; frame.position stays, so the collision box does not
    // rise with it.
    float& offset = d.fwork[17];
    const float struck = d.fwork[16];
    switch (d.iwork2[10]) {
        case kDoorOpening:
            offset += 10.0f;
            // For a door struck at offset 0 the box goes on the tenth tick, at offset 100. Bit 1
            // makes this happen once.
            if ((d.iwork[15] & 2) == 0 && offset > struck + 90.0f) {
                emptyDoorShape(door);
                d.iwork[15] |= 2;
            }
            // From offset 0 the door passes 415 on the 42nd tick, is held there for its last frame
            // and marked removed.
            if (offset > struck + 415.0f) {
                offset = struck + 415.0f;
                d.iwork2[10] = 0;
                objMarkRemoved(door);
            }
            break;
        case kDoorShakeUp:
            offset += 10.0f;
            if (offset > struck + 100.0f) {
                offset = struck + 100.0f;
                d.iwork2[10] = kDoorShakeDown;
            }
            break;
        case kDoorShakeDown:
            // Falls twice as fast as it rose: from 100 it reaches -40 after seven ticks and is set
            // to -30, where it rests. The two effects appear 30 units in front of and behind the
            // door.
            offset -= 20.0f;
            if (offset < -30.0f) {
                offset = -30.0f;
                d.iwork2[10] = 0;
                const Vec3 f = door.frame.forward * 30.0f;
                objEffectOnFrame(161, door, door.frame.position + f);
                objEffectOnFrame(161, door, door.frame.position - f);
            }
            break;
        default: break;
    }
    refreshTop(door);
    const Vec3& p = door.frame.position;
    objStoreFrameAt(door, Vec3{p.x, p.y + offset, p.z});
}

void objRisingWallSetup(Chr& chr) {
    objLoadModel(chr, "DATA/MAP/M02/MG02_00.IGB", 0, kMapModelFlags);
    objSetBoxShape(chr, 500.0f, 100.0f, 6.0f);
    objData(chr).fwork[14] = 0.0f;
}

void objRisingWallTick(Chr& wall) {
    if (!objFloorActive()) return;
    ObjData& d = objData(wall);
    if (d.iwork2[10] == kRisingWaiting) {
        const GameFlags& flags = GameFlags::instance();
        const Chr* player = characterList().player;
        // The wall starts when flags 83 and 84 are clear, flag 201 is set and the player is near.
        // Nearness is measured along the world x and z axes, whichever way the wall faces, and
        // height is not looked at.
        if (!flags.test(83) && !flags.test(84) && flags.test(201) && player != nullptr &&
            std::fabs(player->frame.position.x - wall.frame.position.x) <= 100.0f &&
            std::fabs(player->frame.position.z - wall.frame.position.z) <= 150.0f) {
            objSoundAt(15, wall.frame.position, 1.0f);
            d.iwork2[10] = kRisingUp;
        }
    } else if (d.iwork2[10] == kRisingUp) {
        d.fwork[14] += 10.0f;
        // At 10 units a tick, the lift is 480 after 48 ticks and the wall leaves on the 49th.
        if (d.fwork[14] > 480.0f) {
            objClearShapeAndLeave(wall);
            return;
        }
    }
    refreshTop(wall);
    const Vec3& p = wall.frame.position;
    // The model is drawn 175 above the object's position even before it rises.
    objStoreFrameAt(wall, Vec3{p.x, p.y + d.fwork[14] + 175.0f, p.z});
}

void objPlateSetup(Chr& chr) {
    objLoadModel(chr, "DATA/MAP/M06/MG06_04.IGB", 0, kMapModelFlags);
    objSetBoxShape(chr, 490.0f, 100.0f, 100.0f);
}

void objPlateTick(Chr& plate) {
    if (!objFloorActive()) return;
    ObjData& d = objData(plate);
    // Sinking starts only from a height of exactly 0. The first step moves the plate to -3, so
    // this test fails afterwards and the sound plays once.
    if (plate.frame.position.y == 0.0f && GameFlags::instance().test(72)) {
        d.iwork2[10] = kPlateSinking;
        objSoundAt(17, plate.frame.position, 1.0f);
    }
    if (d.iwork2[10] == kPlateStart) {
        objStoreFrame(plate);
        d.iwork2[10] = 0;
    } else if (d.iwork2[10] == kPlateSinking) {
        plate.frame.position.y -= 3.0f;
        // At 3 units a tick the plate passes -500 on the 167th step and is held there. Its top,
        // 490 above it, is then at -10.
        if (plate.frame.position.y < -500.0f) {
            plate.frame.position.y = -500.0f;
            d.iwork2[10] = 0;
            objRelinkRoomWaypoints(plate);
        }
        objStoreFrame(plate);
    }
    refreshTop(plate);
}

void objLeverSetup(Chr& chr) {
    ObjData& d = objData(chr);
    objLoadModel(chr, "DATA/MAP/M06/MG06_07.IGB", 0, kMapModelFlags);
    chr.hitVolume = attackTable().addSphereVolume(80.0f, &chr);
    // The pose comes from the game flag, so a lever pulled earlier appears at 45 degrees at once,
    // without a swing or its effects.
    d.iwork[15] = GameFlags::instance().test(objLeverFlag(chr.tag)) ? 1 : 0;
    d.fwork[14] = d.iwork[15] != 0 ? 45.0f : -30.0f;
    objTiltFrame(chr.frame, d.fwork[14] * kDeviceDegree);
}

void objLeverEffects(Chr& lever, bool quiet) {
    ObjData& d = objData(lever);
    const uint32_t f = objLeverFlag(lever.tag);
    const bool on = d.iwork[15] != 0;
    if (f == 73) {
        if (!quiet) objRequestCrossfade(0, 10);
        // The map toggle gets the opposite of the lever: lever on turns it off. A quiet call
        // leaves out the crossfade but still does this.
        objSetMapToggle(!on);
        // Slot 16 holds the id of the running sound, with 0 for none, so the sound is not started
        // twice and can be stopped later.
        if (on && d.iwork[16] == 0) {
            d.iwork[16] = static_cast<int32_t>(soundManager().playSe(1.0f, 18));
        } else if (!on && d.iwork[16] != 0) {
            objSoundStop(static_cast<uint32_t>(d.iwork[16]));
            d.iwork[16] = 0;
        }
    } else if (f == 74 && on) {
        soundManager().playSe(1.0f, 48);
    }
}

void objLeverTick(Chr& lever) {
    if (!objFloorActive()) return;
    ObjData& d = objData(lever);
    const uint32_t f = objLeverFlag(lever.tag);
    GameFlags& flags = GameFlags::instance();
    // Makes a lever at rest follow when flag 72 was set elsewhere, such as by the other lever that
    // shares it.
    if (f == 72 && d.iwork[15] == 0 && d.iwork2[10] == 0 && flags.test(72)) d.iwork2[10] = kLeverOn;
    switch (d.iwork2[10]) {
        case 0: return;
        case kLeverStart:
            objStoreFrame(lever);
            d.iwork2[10] = 0;
            return;
        case kLeverOn:
            d.fwork[14] += 10.0f;
            // From -30 the eighth step gives 50, which is cut to 45 and ends the swing.
            if (d.fwork[14] > 45.0f) {
                d.fwork[14] = 45.0f;
                d.iwork2[10] = 0;
                // Must be set before objLeverEffects, which reads slot 15 to learn which way the
                // lever went.
                d.iwork[15] = 1;
                flags.set(f);
                objLeverEffects(lever, false);
            }
            break;
        case kLeverOff:
            d.fwork[14] -= 10.0f;
            if (d.fwork[14] < -30.0f) {
                d.iwork2[10] = 0;
                d.iwork[15] = 0;
                flags.clear(f);
                objLeverEffects(lever, false);
            }
            break;
        default: return;
    }
    // The whole angle can be passed on every tick because objTiltFrame starts from the level pose
    // each time.
    objTiltFrame(lever.frame, d.fwork[14] * kDeviceDegree);
    objStoreFrame(lever);
}

}  // namespace zimbrel::game
