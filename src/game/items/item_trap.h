// Area effects set off by item uses: a burst around a point, an effect on a
// room or on the whole floor. A TrapObject says where, how far, what it does
// to characters and to items lying in the world; it is filled and shown once
// (init) and applied once (apply), by a placed trap object or by the game
// access's queue.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

class CharacterAccess;
class ItemContext;

enum class TrapKind : int32_t {
    Burst = 0,      // radius 200
    WideBurst = 1,  // radius 600
    Room = 2,       // the room at the position (600 around it outside every room)
    Floor = 3,      // the whole floor
};

struct TrapObject {
    static constexpr uint32_t kElementTransmutesFood = 0x1;
    static constexpr uint32_t kElementRoom = 0x40000;
    static constexpr uint32_t kStatusAll = 127;
    static constexpr uint32_t kStatusScatterItems = 0x1000;
    static constexpr uint32_t kReactionAlways = 0x800;

    alchemy::Vec3 position;
    float radius = -1.0f;  // below 0: by room, or by floor when room is negative
    int32_t room = -1;
    uint32_t elementBits = 0;
    uint32_t trapStatus = 0;
    uint32_t reactionBits = 0;
    int32_t strength = 0;  // 0: no damage
    // The character that placed the trap. Kept only until the trap is applied,
    // which happens before the next purge (the object's first tick or the
    // same frame's queue run); apply drops it when the character died.
    CharacterAccess* source = nullptr;
    uint32_t sourceCode = 0;
    uint32_t includeSource = 0;

    // Fills the record and shows the placement.
    static void init(TrapObject& trap, const alchemy::Vec3& position, int32_t kind, uint32_t elementBits,
                     uint32_t trapStatus, uint32_t reactionBits, int32_t strength, CharacterAccess* source,
                     uint32_t sourceCode, ItemContext& context);
    static void apply(TrapObject& trap, ItemContext& context);
    static void applyTo(TrapObject& trap, CharacterAccess& chr, ItemContext& context);
};

// Whether a character or an item position lies in the trap's reach.
bool trapReachesCharacter(const TrapObject& trap, CharacterAccess& chr, ItemContext& context);
bool trapReachesPoint(const TrapObject& trap, const alchemy::Vec3& p, ItemContext& context);

}  // namespace zimbrel::game
