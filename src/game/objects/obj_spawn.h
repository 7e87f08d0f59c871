// World objects as characters. For now the least the character list needs: a
// world object is a character with its object data; the classes, their set-up,
// tick, touch and removal come with the world objects issue.
#pragma once

#include <cstdint>
#include <memory>

namespace zimbrel::game {

struct Chr;

std::unique_ptr<Chr> objSpawn(uint32_t tag);
void objSetup(Chr& chr);
void objTick(Chr& chr);
void objOnRemove(Chr& chr);
// The object's answer to a hit.
bool objOnTouch(Chr& chr, Chr* attacker, int32_t value);
// Whether the object can be struck and blocks bodies; for now while it is active.
bool objIsSolid(const Chr& chr);

}  // namespace zimbrel::game
