// The class behaviours of world objects (inside the objects area): the
// dispatch by class, the helpers all classes share, and each class's set-up,
// tick and hit steps. Classes keep their state in the object's work words;
// routine states are the console routine ids they replace.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ObjData;
struct OrientFrame;

// Object classes.
namespace obj_class {
inline constexpr uint8_t kItemHole = 1;
inline constexpr uint8_t kSwitch = 2;
inline constexpr uint8_t kWarpPlate = 3;
inline constexpr uint8_t kShotEmitter = 4;
inline constexpr uint8_t kPiston = 5;
inline constexpr uint8_t kJetVent = 6;
inline constexpr uint8_t kBeamPost = 7;
inline constexpr uint8_t kBeamPair = 8;
inline constexpr uint8_t kWall = 9;
inline constexpr uint8_t kDenGate = 10;
inline constexpr uint8_t kDoor = 11;
inline constexpr uint8_t kFallingBlock = 12;
inline constexpr uint8_t kDamageField = 13;
inline constexpr uint8_t kEruptionVent = 14;
inline constexpr uint8_t kDen = 15;
inline constexpr uint8_t kRisingWall = 16;
inline constexpr uint8_t kTimedBlade = 17;
inline constexpr uint8_t kClockedBlade = 18;
inline constexpr uint8_t kSinkingPlate = 19;
inline constexpr uint8_t kLever = 20;
inline constexpr uint8_t kProp = 21;
inline constexpr uint8_t kProjectile = 22;
inline constexpr uint8_t kTask = 23;
}  // namespace obj_class

// Task ids of class-23 objects.
inline constexpr uint32_t kTaskShotTrap = 0x1BB990;
inline constexpr uint32_t kTaskJetTrap = 0x1BC540;

// The model flags of map models placed as objects.
inline constexpr uint32_t kMapModelFlags = 0x40000011;

// The code of four characters of text, first in the low byte.
constexpr uint32_t objCode(const char* text) {
    uint32_t code = 0;
    for (int k = 0; k < 4; ++k) code |= static_cast<uint32_t>(static_cast<uint8_t>(text[k])) << (8 * k);
    return code;
}

// Dispatch (obj_behaviour.cpp).
// Starting work words, run by objSpawn (every class but 8).
void objInitState(Chr& chr);
void objSetupByClass(Chr& chr);
int32_t objHitByClass(Chr& chr, Chr* attacker, int32_t damageByte);
bool objSolidByClass(const Chr& chr);
void objTickByClass(Chr& chr);

// Shared helpers.
ObjData& objData(Chr& chr);
bool objFloorActive();
bool objPlayerInSameRoom(const alchemy::Vec3& point);
int32_t cellRoomIndex(const uint32_t* cell);
void objRelinkRoomWaypoints(const Chr& chr);
void objTurnFrame(OrientFrame& frame, float angle);
void objRollFrame(OrientFrame& frame, float angle);
void objTiltFrame(OrientFrame& frame, float angle);
void objCopyAxes(OrientFrame& frame, const alchemy::Vec3& forward, const alchemy::Vec3& up, const alchemy::Vec3& right);
// The collision shape of a box object (radius from the half extents, top from its height).
void objSetBoxShape(Chr& chr, float height, float halfX, float halfZ);
// The object clears its shape and leaves.
void objClearShapeAndLeave(Chr& chr);
// Rows: the axes x 100, then the position.
alchemy::Mat4 objEffectFrameMatrix(const Chr& chr, const alchemy::Vec3& position);
// An effect placed on the object's frame (at `position`).
int32_t objEffectOnFrame(int32_t number, const Chr& chr, const alchemy::Vec3& position);
// Axes (100, 0, 0), (0, 100, 0), (0, 0, 100) at the point.
alchemy::Mat4 objEffectPlainMatrix(const alchemy::Vec3& position);
// A player or enemy that is neither an object nor an item carrier, not removed.
bool objIsFighter(const Chr& chr);
// A random draw 0..n (inclusive) from the game's random state.
uint32_t objRandomUpTo(uint32_t n);
// A random angle of 0..359 degrees in radians.
float objRandomAngle();
// An item an active, not removed character carries, or null.
struct ItemInstance* objCarriedItem(const Chr& chr);
// Jet and eruption transmutations: category 3 -> HT02, category 4 -> MT03.
void objTransmuteNear(const alchemy::Vec3& centre, float halfX, float halfY, float halfZ, bool boxTest);

// Floor switches and their traps (obj_switches.cpp).
void objSwitchSetup(Chr& chr);
void objSwitchTick(Chr& chr);
void objPistonSetup(Chr& chr);
void objPistonTick(Chr& chr);
void objBeamPostTick(Chr& chr);
void objBeamPairSetup(Chr& chr);
void objBeamPairTick(Chr& chr);
void objTrapTick(Chr& chr);
void objActivateTarget(uint32_t code);
void objBeamStop(uint32_t code);
void objSwitchesOnRemove(Chr& chr);

// Doors, gates, levers and walls (obj_devices.cpp).
void objWallSetup(Chr& chr);
void objWallTick(Chr& chr);
void objGateSetup(Chr& chr);
void objGateTick(Chr& chr);
void objDoorSetup(Chr& chr);
void objDoorTick(Chr& chr);
void objRisingWallSetup(Chr& chr);
void objRisingWallTick(Chr& chr);
void objPlateSetup(Chr& chr);
void objPlateTick(Chr& chr);
void objLeverSetup(Chr& chr);
void objLeverTick(Chr& chr);
int32_t objOnHitDevice(Chr& chr, Chr* attacker, int32_t damageByte);
void objLeverEffects(Chr& lever, bool quiet);
uint32_t objLeverFlag(uint32_t code);

// Holes, warp plates and dens (obj_holes.cpp).
void objHoleSetup(Chr& chr);
void objHoleTick(Chr& chr);
void objWarpPlateTick(Chr& chr);
void objDenTick(Chr& chr);
void objDenSpawn(Chr& den);
float objHoleRadius(int32_t number);

// Hazards and props (obj_hazards.cpp).
void objHazardInit(Chr& chr);
void objBlockSetup(Chr& chr);
void objPropSetup(Chr& chr);
void objBlockTick(Chr& chr);
void objFieldTick(Chr& chr);
void objEruptionTick(Chr& chr);
void objTimedBladeTick(Chr& chr);
void objClockedBladeTick(Chr& chr);
void objBladeSweep(Chr& blade, int32_t attackId);

// Projectiles (obj_projectile.cpp, obj_projectile_kinds.cpp).
void projInit(Chr& projectile);
void projLaunch(Chr& projectile, Chr& shooter, const alchemy::Vec3& point);
void projTick(Chr& projectile);
void projOnRemove(Chr& projectile);

}  // namespace zimbrel::game
