// World objects as characters. For now the least the character list needs and
// what the objects placed by items use: a world object is a character with its
// object data; task objects (class 23) are made by task id and added to the
// list in place; their tick and removal go to the item task objects. The
// classes, their set-up, tick, touch and removal come with the world objects
// issue.
#pragma once

#include <cstdint>
#include <memory>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

std::unique_ptr<Chr> objSpawn(uint32_t tag);
// A class-23 object for the task id: identity frame at the origin, no model.
std::unique_ptr<Chr> objSpawnTask(uint32_t taskId);
// Lists a placed object (kind 5) at p, active; returns it.
Chr* objAddPlaced(std::unique_ptr<Chr> object, const alchemy::Vec3& p);
// An object ends its own life: removed and destroyed, when it is in the world.
void objMarkRemoved(Chr& chr);
void objSetup(Chr& chr);
void objTick(Chr& chr);
void objOnRemove(Chr& chr);
// The object's answer to a hit.
bool objOnTouch(Chr& chr, Chr* attacker, int32_t value);
// Whether the object can be struck and blocks bodies; for now while it is active.
bool objIsSolid(const Chr& chr);

}  // namespace zimbrel::game
