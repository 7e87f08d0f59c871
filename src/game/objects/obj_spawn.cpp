#include "game/objects/obj_spawn.h"

#include "game/chr/chr.h"
#include "game/items/item_entity.h"

namespace zimbrel::game {

std::unique_ptr<Chr> objSpawn(uint32_t) {
    auto chr = std::make_unique<Chr>();
    chr->object = std::make_shared<ObjData>();
    return chr;
}

std::unique_ptr<Chr> objSpawnTask(uint32_t taskId) {
    auto chr = std::make_unique<Chr>();
    chr->object = std::make_shared<ObjData>();
    chr->object->objClass = ObjData::kClassTask;
    chr->object->taskId = taskId;
    chr->scale = {1.0f, 1.0f, 1.0f};
    chr->frame.position = {};
    chr->frame.reset();
    chr->state = 0;
    physInit(chr->body, &chr->frame.position, &chr->collider, 0.0f);
    return chr;
}

Chr* objAddPlaced(std::unique_ptr<Chr> object, const alchemy::Vec3& p) {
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

void objMarkRemoved(Chr& chr) {
    if (chr.flags & Chr::kFlagInWorld) chr.flags |= Chr::kFlagRemoved | Chr::kFlagStopped;
}

void objSetup(Chr&) {}

void objTick(Chr& chr) {
    if (chr.object && chr.object->objClass == ObjData::kClassTask) objTaskTick(chr);
}

void objOnRemove(Chr& chr) {
    if (chr.object && chr.object->objClass == ObjData::kClassTask) objTaskRemove(chr);
}

bool objOnTouch(Chr&, Chr*, int32_t) { return false; }
bool objIsSolid(const Chr& chr) { return chr.active(); }

}  // namespace zimbrel::game
