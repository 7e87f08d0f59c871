// Models in the shadow caster pass: the pass bracket, which model is being
// cast, and the cache of "sh" shadow skins that replace a live character's
// first part while it casts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zimbrel::alchemy {
class IgbFile;
class IgbObject;
class IgbScene;
class IgbTextureSet;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

class ChrModel;

// Around the shadow pass's caster drawing.
void shadowCasterPassBegin();
void shadowCasterPassEnd();
// Whether a model of a non-character kind was bound during the pass; cleared when asked.
bool shadowTakeNonCharacterDrawn(bool clear);

struct CasterPassState {
    bool active = false;
    uint64_t passCounter = 0;
    const ChrModel* casterModel = nullptr;
    bool usesShadowSkin = false;
    bool isPlayer = false;
    bool drewNonCharacter = false;
};
const CasterPassState& shadowCasterState();

// Called when a model binds its lights: during the caster pass it becomes the
// current caster model.
void shadowNoteBoundModel(const ChrModel& model);

struct ShadowSkinEntry {
    const alchemy::IgbFile* file = nullptr;  // null: dead
    uint64_t objectCount = 0;
    int32_t skinIndex = -1;
    const alchemy::IgbObject* skin = nullptr;
    std::unique_ptr<alchemy::IgbScene> scene;  // null: the file has no usable "sh" skin
    uint64_t lastUsed = 0;

    ShadowSkinEntry();
    ~ShadowSkinEntry();
    ShadowSkinEntry(ShadowSkinEntry&&) noexcept;
    ShadowSkinEntry& operator=(ShadowSkinEntry&&) noexcept;
};

// The file's shadow scene (built once from its "sh" skin), or null when it has none.
alchemy::IgbScene* shadowSkinScene(const alchemy::IgbFile& file, alchemy::IgbTextureSet* textures);
const std::vector<ShadowSkinEntry>& shadowSkinCache();
// Frees every cached shadow scene; for shutdown, while the GL context still exists.
void shadowSkinCacheClear();

CasterPassState& casterPassState();

}  // namespace zimbrel::game
