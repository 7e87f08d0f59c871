// The character record and the list that owns every character. For now only
// the fields that drawing, lights and the presentation snapshots read, and the
// list with its live order and player; spawning by tag, ticks and removal come
// with the characters themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_model.h"
#include "game/objects/obj_data.h"

namespace zimbrel::game {

struct ItemInstance;

struct OrientFrame {
    alchemy::Vec3 position;
    alchemy::Vec3 right{1.0f, 0.0f, 0.0f};
    alchemy::Vec3 up{0.0f, 1.0f, 0.0f};
    alchemy::Vec3 forward{0.0f, 0.0f, 1.0f};
};

struct Chr {
    static constexpr uint32_t kFlagInWorld = 1u << 0;
    static constexpr uint32_t kFlagRemoved = 1u << 28;

    enum Kind : uint32_t { Player = 0, Npc = 1, Enemy = 2, Item = 3, WorldObject = 4 };

    uint32_t flags = 0;
    int32_t id = 0;
    uint32_t kind = 0;
    uint32_t tag = 0;  // four characters, first in the low byte
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    OrientFrame frame;
    uint32_t modelFlags = 0x40000010;
    std::unique_ptr<ChrModel> auxModel;  // the second model of body group 13
    std::array<float, 3> auxScale{1.0f, 1.0f, 1.0f};
    OrientFrame auxFrame;
    uint8_t auxTiny = 0;
    ChrModel model;
    // The room cell word under the character (type 1 floor cells are 0x1000 + room index).
    uint32_t* cell = nullptr;
    uint8_t overrideActive = 0;
    alchemy::Vec3 overridePosition;
    alchemy::Vec3 previousPosition;
    std::shared_ptr<ObjData> object;  // world objects only
    ItemInstance* wornItem = nullptr;
    ActRunner actRunner;

    bool removed() const { return (flags & kFlagRemoved) != 0; }
};

class CharacterList {
public:
    // Takes ownership; gives the next id when the character has none.
    Chr* adopt(std::unique_ptr<Chr> chr);
    // Appends to the live list (update and draw order).
    void activate(Chr* chr);
    // Removes every character, the player included.
    void clear();

    std::vector<std::unique_ptr<Chr>> owners;
    std::vector<Chr*> live;
    Chr* player = nullptr;
    int32_t nextId = 1;
};

CharacterList& characterList();

// Rows 0 to 2 the right, up and forward axes times the scale, row 3 the
// position (the override position while the override is active).
alchemy::Mat4 chrWorldMatrix(const Chr& chr);
// The aux model's world matrix, for characters whose aux model is animated and
// has a first part with a scene.
bool chrAuxModelMatrix(const Chr& chr, alchemy::Mat4& out);
// The part animation player of a non-player character's attachment slot, or null.
alchemy::ActorAnim* npcPartActor(Chr& chr, int32_t partIndex);

}  // namespace zimbrel::game
