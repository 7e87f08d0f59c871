// The dispatch of the object classes and the helpers they share.
#include <cmath>

#include "game/ai/ai_nav.h"
#include "game/chr/chr.h"
#include "game/chr/chr_reaction.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_projectile.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;
namespace oc = obj_class;

// Routes an object's starting state, set-up, hits, ticks and solidity to code chosen by its
// objClass, and holds the frame, shape, effect and random helpers that class code calls.
// objInitState seeds the work words, objSetupByClass then adds models and shapes where a class
// needs them, and objTickByClass advances the object from there. The state shared between these
// steps sits in ObjData and in the character's frame and collider. The frame helpers rebuild the
// turned axes with cross products, so repeated small rotations do not skew them.
Vec3 normalised(Vec3 v) {
    alchemy::vec3Normalize(v);
    return v;
}

}  // namespace

// Dereferences chr.object without a test, so the character must carry object data. objHitByClass
// and objSolidByClass may meet one that does not, and test the pointer themselves.
ObjData& objData(Chr& chr) { return *chr.object; }

bool objFloorActive() { return (objFloorFlags() & 1u) != 0; }

// A cell counts as a room when bits 12 to 15 hold 1; the low four bits are then its index, 0 to
// 15. For example 0x1003 gives 3, while 0x2003 and a null cell give -1.
int32_t cellRoomIndex(const uint32_t* cell) {
    if (cell == nullptr || ((*cell >> 12) & 0xF) != 1) return -1;
    return static_cast<int32_t>(*cell & 0xF);
}

bool objPlayerInSameRoom(const Vec3& point) {
    const Chr* player = characterList().player;
    Dungeon* dungeon = currentDungeon();
    if (player == nullptr || player->cell == nullptr || dungeon == nullptr) return false;
    const int32_t room = cellRoomIndex(player->cell);
    // Without this test a player outside a room would match a point outside a room, as both would
    // have index -1.
    if (room < 0) return false;
    int32_t cx = 0;
    int32_t cz = 0;
    const float p[3] = {point.x, point.y, point.z};
    const uint32_t* cell = dungeon->cellAt(p, cx, cz);
    return cell != nullptr && cellRoomIndex(cell) == room;
}

// Passes -1 on when there is no dungeon or the character does not stand in a room cell.
void objRelinkRoomWaypoints(const Chr& chr) {
    Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr) {
        aiLinkWaypoints(-1);
        return;
    }
    int32_t cx = 0;
    int32_t cz = 0;
    const float p[3] = {chr.frame.position.x, chr.frame.position.y, chr.frame.position.z};
    aiLinkWaypoints(cellRoomIndex(dungeon->cellAt(p, cx, cz)));
}

// Turns about the right axis, which stays as it is. The second cross product takes forward from
// right and up again, so the three axes end perpendicular.
void objTurnFrame(OrientFrame& f, float angle) {
    Mat3 m;
    axisAngleMatrix(m, angle, f.right);
    Vec3 forward;
    rotateByMatrix(forward, f.forward, m);
    f.forward = normalised(forward);
    f.up = normalised(alchemy::vec3Cross(f.forward, f.right));
    f.forward = normalised(alchemy::vec3Cross(f.right, f.up));
}

// The same scheme as objTurnFrame about the forward axis: forward is kept, and right and up are
// rebuilt around it.
void objRollFrame(OrientFrame& f, float angle) {
    Mat3 m;
    axisAngleMatrix(m, angle, f.forward);
    Vec3 up;
    rotateByMatrix(up, f.up, m);
    f.up = normalised(up);
    f.right = normalised(alchemy::vec3Cross(f.up, f.forward));
    f.up = normalised(alchemy::vec3Cross(f.forward, f.right));
}

// Sets an absolute tilt instead of adding to the present one: it starts from the level forward
// that belongs to the right axis, so right (1, 0, 0) starts from (0, 0, 1). Calling it again with
// the same angle changes nothing. The right axis must not be vertical, or the starting vector is
// zero.
void objTiltFrame(OrientFrame& f, float angle) {
    Mat3 m;
    axisAngleMatrix(m, angle, f.right);
    Vec3 forward;
    rotateByMatrix(forward, Vec3{-f.right.z, 0.0f, f.right.x}, m);
    f.forward = normalised(forward);
    f.up = normalised(alchemy::vec3Cross(f.forward, f.right));
    f.forward = normalised(alchemy::vec3Cross(f.right, f.up));
}

void objCopyAxes(OrientFrame& f, const Vec3& forward, const Vec3& up, const Vec3& right) {
    f.forward = forward;
    f.up = up;
    f.right = right;
}

void objSetBoxShape(Chr& chr, float height, float halfX, float halfZ) {
    CollShape& s = chr.collider;
    s.owner = &chr;
    s.heightOffset = height;
    s.halfX = halfX;
    s.halfZ = halfZ;
    // The radius reaches the corners of the box: half extents 100 and 100 give about 141.4.
    s.radius = std::sqrt(halfX * halfX + halfZ * halfZ);
    // The top is a world height, so code that moves the object up or down must work it out again.
    s.top = chr.frame.position.y + height;
    chr.body.shape = &chr.collider;
}

void objClearShapeAndLeave(Chr& chr) {
    CollShape& s = chr.collider;
    s.owner = &chr;
    s.radius = 0.0f;
    s.heightOffset = 0.0f;
    s.halfX = -1.0f;
    s.halfZ = -1.0f;
    s.top = chr.frame.position.y;
    // The shape is emptied before the waypoints are linked, so the linking runs with the object's
    // box already gone.
    objRelinkRoomWaypoints(chr);
    objMarkRemoved(chr);
}

alchemy::Mat4 objEffectFrameMatrix(const Chr& chr, const Vec3& position) {
    const OrientFrame& f = chr.frame;
    // Rows run right, up, forward. For an object aligned with the world axes this equals
    // objEffectPlainMatrix at the same point.
    return alchemy::Mat4{f.right.x * 100.0f,   f.right.y * 100.0f,   f.right.z * 100.0f,   0.0f,
                         f.up.x * 100.0f,      f.up.y * 100.0f,      f.up.z * 100.0f,      0.0f,
                         f.forward.x * 100.0f, f.forward.y * 100.0f, f.forward.z * 100.0f, 0.0f,
                         position.x,           position.y,           position.z,           1.0f};
}

int32_t objEffectOnFrame(int32_t number, const Chr& chr, const Vec3& position) {
    const int32_t id = effectsWorld().spawn(0.0f, number, nullptr);
    objEffectSetMatrix(id, objEffectFrameMatrix(chr, position));
    return id;
}

alchemy::Mat4 objEffectPlainMatrix(const Vec3& p) {
    return alchemy::Mat4{100.0f, 0.0f, 0.0f,   0.0f, 0.0f, 100.0f, 0.0f, 0.0f,
                         0.0f,   0.0f, 100.0f, 0.0f, p.x,  p.y,    p.z,  1.0f};
}

bool objIsFighter(const Chr& chr) {
    return (chr.kind == Chr::Player || chr.kind == Chr::Enemy) && !chr.object && chr.itemLink == nullptr &&
           !chr.removed();
}

// The bound passed on is n + 1 so that n itself can be drawn; n must stay below the largest
// uint32_t, where the sum would wrap to 0.
uint32_t objRandomUpTo(uint32_t n) { return randomBelow(gameRandomState(), n + 1); }

float objRandomAngle() {
    // The draw includes 32768, so the fraction covers 0 to 1 with both ends. A draw of 16384 gives
    // 0.5, which is 179.5 degrees or about 3.13 radians.
    const float fraction = static_cast<float>(objRandomUpTo(32768)) / 32768.0f;
    return fraction * 359.0f * 0.017453292f;
}

ItemInstance* objCarriedItem(const Chr& chr) {
    if ((chr.flags & Chr::kFlagInWorld) == 0 || chr.removed()) return nullptr;
    return chr.itemLink;
}

void objTransmuteNear(const Vec3& c, float halfX, float halfY, float halfZ, bool boxTest) {
    for (Chr* chr : characterList().live) {
        ItemInstance* item = objCarriedItem(*chr);
        if (item == nullptr) continue;
        const Vec3 d = chr->frame.position - c;
        // The box test compares each axis with its own half extent. The other test is a sphere of
        // radius halfX and ignores halfY and halfZ. Both are strict: with halfX 100, an item
        // exactly 100 away is left alone.
        const bool inside = boxTest ? std::fabs(d.x) < halfX && std::fabs(d.z) < halfZ && std::fabs(d.y) < halfY
                                    : alchemy::vec3Dot(d, d) < halfX * halfX;
        if (!inside) continue;
        // An item that already has the target code is skipped, so a repeated call does not
        // transmute it again.
        if (item->category == kCatHT && item->code != itemCode("HT02"))
            item->transmute(itemsContext(), itemCode("HT02"));
        else if (item->category == kCatMT && item->code != itemCode("MT03"))
            item->transmute(itemsContext(), itemCode("MT03"));
    }
}

void objInitState(Chr& chr) {
    ObjData& d = objData(chr);
    switch (d.objClass) {
        case oc::kPiston:
            objLoadModel(chr, "DATA/MAP/M06/MG06_02.IGB", 0, kMapModelFlags);
            d.iwork2[11] = 0;
            break;
        case oc::kBeamPost:
            objSetWorkChr(d, 9, nullptr);
            d.iwork[10] = -1;
            d.iwork[11] = 0;
            break;
        case oc::kWall:
            // Slot 13 is the strength that hits wear down, and slot 14 the countdown to leaving
            // once the wall is broken, where 0 means not broken.
            d.iwork[13] = 100;
            d.iwork[14] = 0;
            // -1 stands for no hit volume; the set-up replaces it once a volume has been added.
            chr.hitVolume = -1;
            break;
        case oc::kDoor:
            d.iwork2[10] = 0;
            chr.hitVolume = -1;
            break;
        case oc::kDen: d.iwork[25] = -1; break;
        // The state numbers here and in the plate and lever cases must equal kRisingWaiting,
        // kPlateStart and kLeverStart in obj_devices.cpp, or the ticks would not recognise the
        // starting state.
        case oc::kRisingWall: d.iwork2[10] = 0x1BEA90; break;
        case oc::kSinkingPlate: d.iwork2[10] = 0x1B90A0; break;
        case oc::kLever:
            d.iwork2[10] = 0x1B8BE0;
            d.iwork[16] = 0;
            chr.hitVolume = -1;
            break;
        case oc::kFallingBlock:
        case oc::kEruptionVent:
        case oc::kTimedBlade:
        case oc::kClockedBlade: objHazardInit(chr); break;
        case oc::kProjectile: projInit(chr); break;
        default: break;
    }
}

// Must run after objInitState, which would otherwise overwrite the hitVolume that walls, doors and
// levers receive here with -1.
void objSetupByClass(Chr& chr) {
    switch (objData(chr).objClass) {
        case oc::kItemHole: objHoleSetup(chr); break;
        case oc::kSwitch: objSwitchSetup(chr); break;
        case oc::kPiston: objPistonSetup(chr); break;
        case oc::kWall: objWallSetup(chr); break;
        case oc::kDenGate: objGateSetup(chr); break;
        case oc::kDoor: objDoorSetup(chr); break;
        case oc::kFallingBlock: objBlockSetup(chr); break;
        case oc::kRisingWall: objRisingWallSetup(chr); break;
        case oc::kSinkingPlate: objPlateSetup(chr); break;
        case oc::kLever: objLeverSetup(chr); break;
        case oc::kProp: objPropSetup(chr); break;
        default: break;
    }
}

int32_t objHitByClass(Chr& chr, Chr* attacker, int32_t damageByte) {
    // A character without object data gets class 0, which matches no device and so takes the story
    // flag path.
    const uint8_t cls = chr.object ? chr.object->objClass : 0;
    if (cls == oc::kWall || cls == oc::kDoor || cls == oc::kLever) return objOnHitDevice(chr, attacker, damageByte);
    return chrHitStoryFlags(&chr, attacker) ? 1 : 0;
}

bool objSolidByClass(const Chr& chr) {
    switch (chr.object ? chr.object->objClass : 0) {
        case oc::kItemHole:
        case oc::kWarpPlate:
        case oc::kShotEmitter:
        case oc::kJetVent:
        case oc::kBeamPost:
        case oc::kDamageField:
        case oc::kEruptionVent:
        case oc::kDen:
        case oc::kTimedBlade:
        case oc::kProjectile:
        case oc::kTask: return true;
        // Classes not listed, and characters without object data, count as solid according to
        // whether their model is animated.
        default: return chr.model.animated();
    }
}

// Shot emitters, jet vents and class 23 tasks have no case, so this call leaves them unchanged. A
// prop has no state to advance and just stores its frame for drawing.
void objTickByClass(Chr& chr) {
    switch (objData(chr).objClass) {
        case oc::kItemHole: objHoleTick(chr); break;
        case oc::kSwitch: objSwitchTick(chr); break;
        case oc::kWarpPlate: objWarpPlateTick(chr); break;
        case oc::kPiston: objPistonTick(chr); break;
        case oc::kBeamPost: objBeamPostTick(chr); break;
        case oc::kBeamPair: objBeamPairTick(chr); break;
        case oc::kWall: objWallTick(chr); break;
        case oc::kDenGate: objGateTick(chr); break;
        case oc::kDoor: objDoorTick(chr); break;
        case oc::kFallingBlock: objBlockTick(chr); break;
        case oc::kDamageField: objFieldTick(chr); break;
        case oc::kEruptionVent: objEruptionTick(chr); break;
        case oc::kDen: objDenTick(chr); break;
        case oc::kRisingWall: objRisingWallTick(chr); break;
        case oc::kTimedBlade: objTimedBladeTick(chr); break;
        case oc::kClockedBlade: objClockedBladeTick(chr); break;
        case oc::kSinkingPlate: objPlateTick(chr); break;
        case oc::kLever: objLeverTick(chr); break;
        case oc::kProp: objStoreFrame(chr); break;
        case oc::kProjectile: projTick(chr); break;
        default: break;
    }
}

void objLaunchProjectile(Chr& chr, Chr& shooter, const Vec3& point, int32_t) {
    // Characters that are not projectile objects are ignored, so projLaunch can rely on the class.
    if (chr.object && chr.object->objClass == oc::kProjectile) projLaunch(chr, shooter, point);
}

}  // namespace zimbrel::game
