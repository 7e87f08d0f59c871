/*
 * Tracks which model is being drawn into the shadow map and keeps the simplified skins used there.
 * A pass runs from shadowCasterPassBegin to shadowCasterPassEnd; in between, each bindLights
 * reports its model through shadowNoteBoundModel, and drawPart reads that state and asks
 * shadowSkinScene for a skin. The pass counter also serves as the clock by which unused skins are
 * freed at the end of a pass.
 */
#include "game/render/model_shadow.h"

#include <algorithm>
#include <string_view>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "game/chr/chr.h"

namespace zimbrel::game {

namespace {

constexpr std::string_view kShadowSkinName = "sh";
// Shadow scenes unused for this many caster passes are freed.
constexpr uint64_t kSkinIdlePasses = 300;

CasterPassState& casterState() { return casterPassState(); }

// Shadow skins are built scenes with GPU buffers: a renderer resource, not game state.
std::vector<ShadowSkinEntry>& cache() {
    static std::vector<ShadowSkinEntry> entries;
    return entries;
}

const alchemy::IgbObject* findShadowSkin(const alchemy::IgbFile& file) {
    for (const alchemy::IgbObject* database : file.objectsOfClass("igAnimationDatabase")) {
        const alchemy::IgbObject* list = file.objectAt(database->getRef("_skinList"));
        if (list == nullptr) continue;
        for (const alchemy::IgbObject* skin : file.refList(list)) {
            if (skin->getString("_name") == kShadowSkinName) return skin;
        }
    }
    return nullptr;
}

// A file is known only by its address, which a later file may reuse. The number of objects and the
// skin found at its old index tell them apart; for a file without a shadow skin only the number is
// compared.
bool entryStillValid(const ShadowSkinEntry& e) {
    const alchemy::IgbFile& file = *e.file;
    if (file.slots.size() != e.objectCount) return false;
    return e.skinIndex == -1 || file.objectAt(e.skinIndex) == e.skin;
}

}  // namespace

// Defaulted here, where IgbScene is a complete type, as destroying the owned scene requires.
ShadowSkinEntry::ShadowSkinEntry() = default;
ShadowSkinEntry::~ShadowSkinEntry() = default;
ShadowSkinEntry::ShadowSkinEntry(ShadowSkinEntry&&) noexcept = default;
ShadowSkinEntry& ShadowSkinEntry::operator=(ShadowSkinEntry&&) noexcept = default;

const CasterPassState& shadowCasterState() { return casterState(); }

void shadowCasterPassBegin() {
    CasterPassState& s = casterState();
    s.passCounter += 1;
    s.active = true;
    s.casterModel = nullptr;
}

void shadowCasterPassEnd() {
    CasterPassState& s = casterState();
    s.active = false;
    s.casterModel = nullptr;
    const uint64_t now = s.passCounter;
    std::vector<ShadowSkinEntry>& entries = cache();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [now](const ShadowSkinEntry& e) {
                                     // A skin last used in pass 100 survives the end of pass 400
                                     // and goes at the end of 401. Entries whose file was set to
                                     // null go at once.
                                     return e.file == nullptr || now - e.lastUsed > kSkinIdlePasses;
                                 }),
                  entries.end());
}

// The mark outlasts the pass: neither its begin nor its end resets it, only a call with clear set.
bool shadowTakeNonCharacterDrawn(bool clear) {
    CasterPassState& s = casterState();
    const bool drew = s.drewNonCharacter;
    if (clear) s.drewNonCharacter = false;
    return drew;
}

void shadowNoteBoundModel(const ChrModel& model) {
    CasterPassState& s = casterState();
    if (!s.active) return;
    s.casterModel = &model;
    // Reset before the search, so a model that belongs to no live character keeps both marks
    // false.
    s.usesShadowSkin = false;
    s.isPlayer = false;
    const CharacterList& list = characterList();
    for (const Chr* chr : list.live) {
        if (chr == nullptr || &chr->model != &model) continue;
        s.usesShadowSkin = !chr->removed() && chr->kind <= Chr::Enemy && model.animated();
        s.isPlayer = chr == list.player;
        if (chr->kind > Chr::Enemy) s.drewNonCharacter = true;
        break;
    }
}

// The cache owns the scene, so the pointer must not be kept beyond the end of the pass. Null means
// there is no shadow skin, and drawPart then stays with the scene it had chosen.
alchemy::IgbScene* shadowSkinScene(const alchemy::IgbFile& file, alchemy::IgbTextureSet* textures) {
    std::vector<ShadowSkinEntry>& entries = cache();
    const uint64_t now = casterState().passCounter;
    for (ShadowSkinEntry& e : entries) {
        if (e.file != &file) continue;
        if (entryStillValid(e)) {
            e.lastUsed = now;
            return e.scene.get();
        }
        // Another file now lives at this address.
        e.file = nullptr;
    }
    ShadowSkinEntry entry;
    entry.file = &file;
    entry.objectCount = file.slots.size();
    entry.lastUsed = now;
    if (const alchemy::IgbObject* skin = findShadowSkin(file)) {
        entry.skinIndex = skin->slotIndex;
        entry.skin = skin;
        auto scene = std::make_unique<alchemy::IgbScene>();
        std::vector<const alchemy::IgbTextureSet*> sets;
        if (textures != nullptr) sets.push_back(textures);
        if (scene->buildSkin(file, kShadowSkinName, sets, nullptr)) entry.scene = std::move(scene);
    }
    // Stored even without a scene, so a file that has no shadow skin is not searched again on each
    // draw.
    entries.push_back(std::move(entry));
    return entries.back().scene.get();
}

const std::vector<ShadowSkinEntry>& shadowSkinCache() { return cache(); }

// Frees the scenes, so pointers handed out by shadowSkinScene are invalid afterwards.
void shadowSkinCacheClear() { cache().clear(); }

}  // namespace zimbrel::game
