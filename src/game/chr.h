// Characters as the rendering code of the 3D view sees them. For now only the
// fields and services that the shadow pass and the weapon trails read: the
// character record with its model, the list of live characters, the world and
// bone matrices and drawing one character; spawning, the tick, actions and the
// full model come with the characters' issue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::alchemy {
class IgbScene;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct ItemInstance;

// Plays ACT actions by name; for now only the name of the running action.
class ActRunner {
public:
    // The running action's name, or null when idle.
    const char* currentName() const { return current.empty() ? nullptr : current.c_str(); }

    std::string current;
};

struct ChrModelPart {
    alchemy::IgbScene* scene = nullptr;  // null when not loaded
};

class ChrModel {
public:
    static constexpr uint32_t kAnimated = 1u << 31;

    bool animated() const { return (flags & kAnimated) != 0; }
    // Brackets the drawing of this model; for now only the caster pass's
    // bookkeeping (which model is drawn, whether it is a non-character's).
    void bindLights(alchemy::SceneRenderer& renderer);

    uint32_t flags = 0;
    std::vector<ChrModelPart> parts;
    std::vector<alchemy::Mat4> poseMatrices;  // current bone matrices of the main skeleton
};

struct Chr {
    static constexpr uint32_t kRemoved = 0x10000000;
    enum Kind : int32_t { Player = 0, Npc = 1, Enemy = 2, Object = 3, Other = 4 };

    bool removed() const { return (flags & kRemoved) != 0; }

    uint32_t flags = 0;
    int32_t id = 0;
    int32_t kind = Player;
    uint32_t tag = 0;  // four characters, little-endian
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    alchemy::Vec3 right{1.0f, 0.0f, 0.0f};
    alchemy::Vec3 up{0.0f, 1.0f, 0.0f};
    alchemy::Vec3 forward{0.0f, 0.0f, 1.0f};
    alchemy::Vec3 position;
    ChrModel model;
    ItemInstance* wornItem = nullptr;
    ActRunner actRunner;
};

// All characters: the live list in update and draw order, and the player.
class CharacterList {
public:
    std::vector<Chr*> live;
    Chr* player = nullptr;

    bool isLive(const Chr* chr) const;
};

CharacterList& characterList();

// A four-character tag ("C00A") as its little-endian integer.
constexpr uint32_t chrTagFromText(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
std::string chrTagText(const Chr& chr);

// Rows 0 to 2: right, up and forward times the scale; row 3 the position.
alchemy::Mat4 chrWorldMatrix(const Chr& chr);
// The character's current bone matrices.
const std::vector<alchemy::Mat4>& chrBoneMatrices(const Chr& chr);
// Draws the character's model parts for the pass (factor 1: its current position).
void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float factor);

}  // namespace zimbrel::game
