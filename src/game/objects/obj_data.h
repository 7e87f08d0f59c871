// The per-object data of a world object: its class and console routine id,
// the work areas in which every class keeps its state, the draw frame the
// object stored for drawing, and the trap an item-placed trap object holds.
// The process-wide state of the objects (the texture-pack cache, the item
// holes' pull registry and the slots to the areas above) is a session member.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "alchemy/vec3.h"

namespace zimbrel::alchemy {
class IgbFile;
class IgbTextureSet;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct TrapObject;

struct ObjData {
    static constexpr uint8_t kClassAnimated = 18;  // carries an animation time of its own
    static constexpr uint8_t kClassProjectile = 22;
    static constexpr uint8_t kClassTask = 23;  // placed by another object or by an item
    static constexpr int kWorkWords = 128;

    uint8_t objClass = 0;
    uint32_t routineId = 0;
    uint32_t taskId = 0;  // class 23: the placed task's routine id
    std::array<int32_t, kWorkWords> iwork{};
    std::array<float, kWorkWords> fwork{};
    // Characters by id (never by address: they may be freed meanwhile), or 64-bit values.
    std::array<uint64_t, kWorkWords> pwork{};
    std::array<int32_t, kWorkWords> iwork2{};
    uint8_t frameStored = 0;  // drawing and the presentation skip the object until set
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    // The stored draw frame: position, right, up, forward.
    std::array<float, 12> frame{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    int64_t animClock = 0;
    int64_t animTime = -1;
    // Read by the run-result probe of the counter reset: bit 0 clear while the
    // object has not done its part. No class sets it yet.
    uint32_t flags = 0;
    std::shared_ptr<TrapObject> trap;  // an item trap's record, applied on its first tick
};

// One texture pack loaded for object models; a failed path keeps empty entries.
struct ObjTexturePack {
    std::unique_ptr<alchemy::IgbFile> file;
    std::unique_ptr<alchemy::IgbTextureSet> textures;
    ObjTexturePack();
    ~ObjTexturePack();
    ObjTexturePack(ObjTexturePack&&) noexcept;
    ObjTexturePack& operator=(ObjTexturePack&&) noexcept;
};

// What the objects ask of the areas above them. Wiring: the session's assembly
// fills the slots, so every slot is always filled.
struct ObjWorldHooks {
    void (*crossfade)(float value, int32_t frames) = nullptr;              // the event player's crossfade
    void (*mapToggle)(bool on) = nullptr;                                  // the floor map's toggle piece
    void (*addTrigger)(uint32_t code, const alchemy::Vec3& at) = nullptr;  // a point trigger
    // What the game adapter asks of the status HUD.
    void (*statusHudCommit)(uint32_t mask) = nullptr;
    void (*statusHudLayout)(bool maxOnly) = nullptr;
};

// The objects' process-wide state (a session member).
struct ObjectsState {
    std::unordered_map<std::string, ObjTexturePack> texturePacks;
    // Item -> the id of the hole that claimed it.
    std::unordered_map<const ItemInstance*, int32_t> pullRegistry;
    ObjWorldHooks hooks;
};

// The world objects' shared records of the running game.
ObjectsState& objectsState();
inline ObjWorldHooks& objWorldHooks() { return objectsState().hooks; }

}  // namespace zimbrel::game
