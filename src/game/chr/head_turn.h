// Head turning: a bone override on the "Head" joint that eases toward a point
// or another character's joint, within the neck's limits, and eases back to
// rest when released. One entry per character that ever turned its head.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

struct NTurnState {
    int32_t ownerId = 0;
    bool active = false;
    int32_t overrideIndex = -1;
    int32_t headBone = -1;
    int32_t targetBone = -1;   // -1: the target is a fixed point
    Chr* targetChr = nullptr;  // checked against the live list and targetId before use
    int32_t targetId = 0;
    alchemy::Vec3 target;
    std::array<alchemy::Vec3, 4> hist{};  // local head angles, newest first
    int32_t release = 0;
    int32_t ending = 0;
};

// Keyed by character address; an entry whose ownerId differs is re-initialised on use.
using NTurnStates = std::unordered_map<const Chr*, NTurnState>;
NTurnStates& nturnStates();

NTurnState& nturnEntry(Chr& chr);
NTurnState& nturnActivate(Chr& chr);
// Once per tick, before the action runner's tick.
void nturnTick(Chr& chr);
// Starts the return to rest when the character's head is turned.
void nturnRelease(Chr& chr);

}  // namespace zimbrel::game
