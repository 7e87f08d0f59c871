/*
 * Turns four-character codes into world objects and routes their life events to the class
 * behaviours. A spawn derives a class number from the code, stores it in fresh ObjData and runs
 * the first set-up; ticks, hits, removal and solidity are later dispatched through that data.
 * objectsInstallChrKind hooks the entry points into the character kinds, and objInstall the
 * collision bodies. Task objects skip the code lookup: objSpawnTask builds one, the caller fills
 * its work words, and objAdoptTask hands it to the character list. Links between objects are kept
 * as ids in work words and looked up again at each use.
 */
#include "game/objects/obj_spawn.h"

#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_item_tasks.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_projectile.h"
#include "game/shell/four_cc.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// One exact code and its class. A J code can get a class only from this table, since the letter
// rule is applied to O codes alone.
struct ClassEntry {
    const char* code;
    uint8_t objClass;
};

// Searched in order by exact match, before the letter rule.
// clang-format off
constexpr ClassEntry kClassTable[] = {
    {"J017", 21}, {"J018", 21}, {"J019", 21}, {"J020", 21}, {"J021", 21}, {"J022", 21}, {"J023", 21},
    {"J046", 21}, {"J047", 21}, {"J039", 21}, {"J027", 21}, {"J028", 21},
    {"O00B", 20}, {"O01B", 20}, {"O02B", 19}, {"O03B", 20}, {"O04B", 20},
    {"O00J", 18}, {"O50J", 17}, {"O50N", 16},
    {"J030", 22}, {"J050", 22}, {"J051", 22}, {"J052", 22}, {"J054", 22}, {"J055", 22}, {"J056", 22},
    {"J057", 22}, {"J058", 22}, {"J059", 22}, {"J060", 22}, {"J061", 22}, {"J062", 22}, {"J063", 22},
    {"J064", 22}, {"J065", 22}, {"J066", 22}, {"J068", 22}, {"J069", 22}, {"J070", 22}, {"J071", 22},
    {"J072", 22}, {"J073", 22}, {"J074", 22},
};
// clang-format on

uint8_t classFromLetter(char letter, int32_t number) {
    // Two letters are split by number: O75C gives 3 and O10C gives 2, O41N gives 10 and O43N gives
    // 11. The 0 of an unlisted letter, B for one, means no class, so such codes need a table row.
    switch (letter) {
        case 'A': return 1;
        case 'C': return number >= 70 && number <= 92 ? 3 : 2;
        case 'D': return 4;
        case 'E': return 5;
        case 'F':
        case 'G':
        case 'I': return 6;
        case 'H': return 7;
        case 'K': return 8;
        case 'L': return 12;
        case 'M': return 9;
        case 'N': return number >= 40 && number <= 42 ? 10 : 11;
        case 'O': return 13;
        case 'P': return 14;
        case 'Q': return 15;
        default: return 0;
    }
}

// A fresh character with identity frame at the origin and its body.
std::unique_ptr<Chr> newObjectChr(std::shared_ptr<ObjData> data) {
    auto chr = std::make_unique<Chr>();
    chr->object = std::move(data);
    chr->scale = {1.0f, 1.0f, 1.0f};
    chr->frame.position = {};
    chr->frame.reset();
    chr->state = 0;
    // The body is handed addresses inside the Chr itself. They hold while ownership passes on,
    // because moving the unique_ptr leaves the heap object in place.
    physInit(chr->body, &chr->frame.position, &chr->collider, 0.0f);
    return chr;
}

// These are objRoutineId's results for classes 19, 9, 10, 11 and 16, in that order: 0x132C30 is
// 0x132BB0 + 16 x 8, hence class 9. A change to that formula has to be carried over here, or these
// classes lose their collision bodies.
bool collidingRoutine(uint32_t routineId) {
    return routineId == 0x12D440 || routineId == 0x132C30 || routineId == 0x132C40 || routineId == 0x132C50 ||
           routineId == 0x12D410;
}

}  // namespace

// Scans a two-character copy whose terminating zero ends the loops, so the result stays within
// -9..99. O17D gives 17; a tag without a digit there gives 0.
int32_t tagNumber(uint32_t tag) {
    const char text[3] = {fourCcChar(tag, 1), fourCcChar(tag, 2), '\0'};
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    return negative ? -value : value;
}

std::string tagToString(uint32_t tag) {
    std::string text(4, '\0');
    for (int k = 0; k < 4; ++k) text[static_cast<size_t>(k)] = fourCcChar(tag, k);
    return text;
}

uint8_t objClassForCode(uint32_t code) {
    // The table wins over the letter rule: O50N is 16 here where the letter rule would give 11,
    // and O02B is 19 although B has no class of its own.
    for (const ClassEntry& e : kClassTable)
        if (objCode(e.code) == code) return e.objClass;
    const char first = fourCcChar(code, 0);
    if (first != 'O' && first != 'J') return 0;
    const uint8_t cls = first == 'O' ? classFromLetter(fourCcChar(code, 3), tagNumber(code)) : 0;
    if (cls == 0) logLine("obj: no class for '" + tagToString(code) + "' (null in FUN_0012ce70 as well)");
    return cls;
}

uint32_t objRoutineId(uint8_t objClass) {
    if (objClass >= 1 && objClass <= 15) return 0x132BB0u + 16u * (objClass - 1u);
    if (objClass >= 16 && objClass <= 21) return 0x12D410u + 16u * (objClass - 16u);
    return 0;
}

std::unique_ptr<Chr> objSpawn(uint32_t tag) {
    const uint8_t cls = objClassForCode(tag);
    if (cls == 0) return nullptr;
    auto data = std::make_shared<ObjData>();
    data->objClass = cls;
    data->routineId = objRoutineId(cls);
    std::unique_ptr<Chr> chr = newObjectChr(std::move(data));
    chr->tag = tag;
    if (cls == obj_class::kBeamPair)
        objBeamPairSetup(*chr);
    else
        objInitState(*chr);
    return chr;
}

// The task is not listed yet: the caller owns it, writes the start values into its work words and
// then passes it to objAdoptTask.
std::unique_ptr<Chr> objSpawnTask(uint32_t taskId) {
    auto data = std::make_shared<ObjData>();
    data->objClass = ObjData::kClassTask;
    data->taskId = taskId;
    return newObjectChr(std::move(data));
}

// Takes ownership, and returns null when the list does not adopt the object. previousPosition is
// set to p as well, so the placing itself leaves no distance travelled.
Chr* objAddPlaced(std::unique_ptr<Chr> object, const Vec3& p) {
    CharacterList& list = characterList();
    Chr* chr = list.adopt(std::move(object));
    if (chr == nullptr) return nullptr;
    chr->kind = Chr::PlacedObject;
    chr->frame.position = p;
    chr->previousPosition = p;
    chr->flags |= Chr::kFlagInWorld;
    list.activate(chr);
    return chr;
}

// The code becomes the tag, which the trap ticks read to choose effects and sounds, so it selects
// behaviour as well as naming the task. Without copyAxes the task keeps its own axes.
Chr* objAdoptTask(std::unique_ptr<Chr> task, uint32_t code, const Chr& source, bool copyAxes) {
    CharacterList& list = characterList();
    Chr* chr = list.adopt(std::move(task));
    if (chr == nullptr) return nullptr;
    chr->kind = Chr::PlacedObject;
    chr->tag = code;
    chr->frame.position = source.frame.position;
    if (copyAxes) objCopyAxes(chr->frame, source.frame.forward, source.frame.up, source.frame.right);
    chr->previousPosition = chr->frame.position;
    chr->flags |= Chr::kFlagInWorld;
    list.activate(chr);
    return chr;
}

void objMarkRemoved(Chr& chr) {
    if (chr.flags & Chr::kFlagInWorld) chr.flags |= Chr::kFlagRemoved | Chr::kFlagStopped;
}

void objSetup(Chr& chr) {
    if (chr.object) objSetupByClass(chr);
}

void objTick(Chr& chr) {
    if (!chr.object) return;
    if (chr.object->objClass == ObjData::kClassTask) {
        // objTaskTick gets the first try; a false from it passes the task on to the traps, which
        // ignore ids other than their two.
        if (!objTaskTick(chr)) objTrapTick(chr);
        return;
    }
    objTickByClass(chr);
}

void objOnRemove(Chr& chr) {
    if (!chr.object) return;
    if (objTaskRemove(chr)) return;
    ObjData& data = *chr.object;
    switch (data.objClass) {
        case obj_class::kTask:
        case obj_class::kBeamPair: objSwitchesOnRemove(chr); break;
        case obj_class::kLever:
            if (data.iwork[16] != 0) objSoundStop(static_cast<uint32_t>(data.iwork[16]));
            break;
        case obj_class::kProjectile: projOnRemove(chr); break;
        default: break;
    }
}

int32_t objOnHit(Chr& chr, Chr* attacker, int32_t damageByte) { return objHitByClass(chr, attacker, damageByte); }

bool objIsSolid(const Chr& chr) { return objSolidByClass(chr); }

void objCollisionBodies(std::vector<CollBody>& list) {
    for (Chr* chr : characterList().live) {
        if (!chr->object || chr->kind != Chr::WorldObject || !collidingRoutine(chr->object->routineId)) continue;
        CollBody body = collBodyOf(*chr);
        // A non-solid or removed object still gets an entry, marked inactive or excluded, instead
        // of being left out.
        body.active = objIsSolid(*chr) ? 1 : 0;
        body.excluded = chr->removed() ? 1 : 0;
        body.pushable = 0;
        list.push_back(body);
    }
}

void objInstall() { collisionSetBodyProvider(&objCollisionBodies); }

void objectsInstallChrKind() {
    ChrKindOps& row = chrKindOps(Chr::WorldObject);
    // Claims by the first character alone, the low byte of the tag. A claimed code can still have
    // no class, and objSpawn then returns null.
    row.claims = [](uint32_t tag) {
        const char first = static_cast<char>(tag & 0xff);
        return first == 'J' || first == 'O';
    };
    row.spawn = &objSpawn;
    row.setup = &objSetup;
    row.removed = &objOnRemove;
    row.hit = &objOnHit;
    row.animate = &objAnimate;
    row.solid = &objIsSolid;
}

// The word holds an id, not a pointer, so a destroyed character gives null instead of a dangling
// address. The owners are searched rather than the live list, so being live is not required.
Chr* objWorkChr(const ObjData& data, int word) {
    const auto id = static_cast<int32_t>(data.pwork[static_cast<size_t>(word)]);
    if (id == 0) return nullptr;
    for (const std::unique_ptr<Chr>& owned : characterList().owners)
        if (owned->id == id) return owned.get();
    return nullptr;
}

void objSetWorkChr(ObjData& data, int word, const Chr* chr) {
    data.pwork[static_cast<size_t>(word)] = chr != nullptr ? static_cast<uint32_t>(chr->id) : 0u;
}

Chr* objFindCharacter(uint32_t tag, uint32_t kind) {
    for (Chr* chr : characterList().live) {
        if (chr->kind != kind || chr->tag != tag || chr->removed()) continue;
        // The HP test applies to players and enemies alone; other kinds are found whatever their
        // HP says.
        if ((kind == Chr::Player || kind == Chr::Enemy) && !chr->object && chr->specialPart < 0 && chr->status.hp <= 0)
            continue;
        return chr;
    }
    return nullptr;
}

uint32_t objFloorFlags() { return currentDungeon() != nullptr ? floorCurrentFlags() : 0u; }

int32_t objFloorNumber() { return currentDungeon() != nullptr ? currentDungeon()->floor : 0; }

bool objEffectAlive(int32_t id) { return effectsWorld().findInstance(id) != nullptr; }

bool objEffectSetLoop(int32_t id, int32_t repeat, int32_t atFrame, int32_t toFrame) {
    return effectsWorld().setLoop(id, repeat, atFrame, toFrame);
}

void objEffectSetMatrix(int32_t id, const alchemy::Mat4& m) { effectsWorld().setMatrix(id, m); }

int32_t objEffectSpawn(int32_t number, const Vec3* position, const Vec3* rotation, float scale) {
    const Vec3 s{scale, scale, scale};
    return effectsWorld().spawn(0.0f, number, position, rotation, &s);
}

void objEffectStop(int32_t id) { effectsWorld().stop(id); }

// The position goes over as a pointer to its first float, so x, y and z must lie together in Vec3.
uint32_t objSoundAt(int32_t id, const Vec3& position, float volume) {
    return soundManager().playSe3D(volume, id, &position.x);
}

void objSoundMove(uint32_t handle, const Vec3& position) { soundManager().moveSe3D(handle, &position.x); }

void objSoundStop(uint32_t handle) { soundManager().stopSe(handle, 2); }

void objRequestCrossfade(float value, int32_t frames) { objWorldHooks().crossfade(value, frames); }

void objSetMapToggle(bool on) { objWorldHooks().mapToggle(on); }

void objAddTrigger(uint32_t code, const Vec3& at) { objWorldHooks().addTrigger(code, at); }

void objPullForget(const ItemInstance* item) { objectsState().pullRegistry.erase(item); }

void objPullRegistryClear() { objectsState().pullRegistry.clear(); }

}  // namespace zimbrel::game
