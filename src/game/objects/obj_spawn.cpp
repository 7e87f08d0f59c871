#include "game/objects/obj_spawn.h"

#include "game/chr/chr.h"

namespace zimbrel::game {

std::unique_ptr<Chr> objSpawn(uint32_t) {
    auto chr = std::make_unique<Chr>();
    chr->object = std::make_shared<ObjData>();
    return chr;
}

void objSetup(Chr&) {}
void objTick(Chr&) {}
void objOnRemove(Chr&) {}
bool objOnTouch(Chr&, Chr*, int32_t) { return false; }
bool objIsSolid(const Chr& chr) { return chr.active(); }

}  // namespace zimbrel::game
