#include "game/world/game_hooks.h"

#include <algorithm>

#include "game/chr/chr.h"
#include "game/world/floor_load.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::game {

namespace {

// A pointer the stage spawn listed as a point trigger; every other entity is a character.
Chr* entityCharacter(void* entity) {
    const std::vector<void*>& triggers = gameRuntime().stageTriggers;
    if (entity == nullptr || std::find(triggers.begin(), triggers.end(), entity) != triggers.end()) return nullptr;
    return static_cast<Chr*>(entity);
}

}  // namespace

void installGameHooks() {}
void installGameSceneHooks() {}

EntityHooks entityHooks() {
    gameRuntime().stageTriggers.clear();
    EntityHooks hooks;
    hooks.spawn = [](unsigned tag) { return stageSpawn(tag); };
    hooks.setPosition = [](void* entity, const float position[3]) {
        if (Chr* chr = entityCharacter(entity)) {
            chr->frame.position = {position[0], position[1], position[2]};
            chr->previousPosition = chr->frame.position;
        }
    };
    hooks.resetFacing = [](void* entity) {
        if (Chr* chr = entityCharacter(entity)) chr->frame.reset();
    };
    hooks.rotate = [](void* entity, float radians) {
        if (Chr* chr = entityCharacter(entity)) chr->frame.rotate(radians, {0.0f, 1.0f, 0.0f});
    };
    hooks.turn = [](void* entity, float radians) {
        if (Chr* chr = entityCharacter(entity)) chr->frame.turn(radians);
    };
    hooks.code = [](void* entity) -> unsigned {
        Chr* chr = entityCharacter(entity);
        return chr != nullptr ? chr->tag : 0u;
    };
    return hooks;
}

}  // namespace zimbrel::game
