// World objects as characters: making an object from its four-character code
// (the class table and the letter rule), task objects placed by other objects
// or by items, the hit, removal and solid answers, the collision bodies the
// objects contribute, and the small services the class behaviours use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/objects/obj_data.h"  // what its spawns carry

namespace zimbrel::game {

struct Chr;
struct CollBody;
struct ItemInstance;
struct ObjData;

// The class of a code (1..22), 0 for none. An "O" or "J" code without a class
// logs the refusal; other first letters give 0 silently.
uint8_t objClassForCode(uint32_t code);
// The console routine id of a class (0 for 22, 23 and out of range).
uint32_t objRoutineId(uint8_t objClass);

std::unique_ptr<Chr> objSpawn(uint32_t tag);
// A class-23 object for the task id: identity frame at the origin, no model.
std::unique_ptr<Chr> objSpawnTask(uint32_t taskId);
// Lists a placed object (kind 5) at p, active; returns it.
Chr* objAddPlaced(std::unique_ptr<Chr> object, const alchemy::Vec3& p);
// Hands a task object to the list as a placed object with the code, at the
// source's position (and with its axes when asked); returns it.
Chr* objAdoptTask(std::unique_ptr<Chr> task, uint32_t code, const Chr& source, bool copyAxes);
// An object ends its own life: removed and destroyed, when it is in the world.
void objMarkRemoved(Chr& chr);
// The second set-up step of a spawned object (per-class models, shapes, volumes).
void objSetup(Chr& chr);
void objTick(Chr& chr);
void objOnRemove(Chr& chr);
// The object's answer to a hit: 1 when it counts.
int32_t objOnHit(Chr& chr, Chr* attacker, int32_t damageByte);
// Whether the object can be struck and blocks bodies.
bool objIsSolid(const Chr& chr);

// The collision-body provider: doors, gates, walls, the rising wall and the sinking plate.
void objCollisionBodies(std::vector<CollBody>& list);
// Registers the provider with the collision (the session's assembly).
void objInstall();
// Fills the world-object row of the character kinds ("J" and "O" codes): the
// session's assembly calls it.
void objectsInstallChrKind();

// The character an object work word names (by id), or null once it is gone.
Chr* objWorkChr(const ObjData& data, int word);
void objSetWorkChr(ObjData& data, int word, const Chr* chr);

// Services of the behaviours.
// The first live character of the kind and tag that is not removed; a player or
// enemy only with object data, a special-part link or HP above 0.
Chr* objFindCharacter(uint32_t tag, uint32_t kind);
uint32_t objFloorFlags();
int32_t objFloorNumber();
bool objEffectAlive(int32_t id);
bool objEffectSetLoop(int32_t id, int32_t repeat, int32_t atFrame, int32_t toFrame);
void objEffectSetMatrix(int32_t id, const alchemy::Mat4& m);
int32_t objEffectSpawn(int32_t number, const alchemy::Vec3* position, const alchemy::Vec3* rotation, float scale);
void objEffectStop(int32_t id);
uint32_t objSoundAt(int32_t id, const alchemy::Vec3& position, float volume);
void objSoundMove(uint32_t handle, const alchemy::Vec3& position);
void objSoundStop(uint32_t handle);
// Through the slots of objWorldHooks(): the event crossfade toward a value over
// some frames, the floor map's toggle piece, a point trigger of the code at a place.
void objRequestCrossfade(float value, int32_t frames);
void objSetMapToggle(bool on);
void objAddTrigger(uint32_t code, const alchemy::Vec3& at);

// The second and third characters of the tag as a decimal number (blanks and
// tabs skipped, an optional sign, digits until the first non-digit).
int32_t tagNumber(uint32_t tag);
// Exactly four characters.
std::string tagToString(uint32_t tag);

// The item holes' pull registry: an item is forgotten when it is destroyed,
// the whole registry at a floor change.
void objPullForget(const ItemInstance* item);
void objPullRegistryClear();

}  // namespace zimbrel::game
