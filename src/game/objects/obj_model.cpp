/*
 * Loads the models of object characters, remembers where they stand and draws them. objLoadModel
 * makes a single part from a scene file and joins it with texture packs, which are cached in
 * objectsState and shared between objects. A tick then copies the character's frame into its
 * ObjData with objStoreFrame, and drawing is skipped until that has happened once. objAnimate
 * turns the current animation into bone matrices for the scene.
 */
#include "game/objects/obj_model.h"

#include <set>
#include <vector>

#include "alchemy/anim_clip.h"
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/scene_render.h"
#include "game/chr/chr.h"
#include "game/objects/obj_data.h"
#include "platform/log.h"

namespace zimbrel::game {

// Defined here because the texture set is a complete type in this file, as its unique_ptr needs
// for destruction.
ObjTexturePack::ObjTexturePack() = default;
ObjTexturePack::~ObjTexturePack() = default;
ObjTexturePack::ObjTexturePack(ObjTexturePack&&) noexcept = default;
ObjTexturePack& ObjTexturePack::operator=(ObjTexturePack&&) noexcept = default;

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr uint32_t kNoShadowCast = 0x8000000;
constexpr uint32_t kNoShadowReceive = 0x4000000;

// The folder of a relative data path: without its last component and the separators before it.
std::string folderOf(const std::string& path) {
    // "DATA/MAP/M55/ME55_00.IGB" gives "DATA/MAP/M55"; a path without a separator gives an empty
    // string.
    size_t end = path.find_last_of("/\\");
    if (end == std::string::npos) return {};
    while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
    return path.substr(0, end);
}

// Reads the layout written by objStoreFrameAt: position in 0 to 2, then right, up and forward.
// Each axis becomes a row scaled by its own factor, and the position fills the last row.
Mat4 frameMatrix(const std::array<float, 12>& f, const std::array<float, 3>& s) {
    Mat4 m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = f[static_cast<size_t>(3 + r * 3 + c)] * s[static_cast<size_t>(r)];
        m[r * 4 + 3] = 0.0f;
    }
    m[12] = f[0];
    m[13] = f[1];
    m[14] = f[2];
    m[15] = 1.0f;
    return m;
}

void drawWith(Chr& chr, const Mat4& world, int64_t time, alchemy::SceneRenderer& renderer, int pass) {
    const ObjData& data = *chr.object;
    ChrModel& model = chr.model;
    model.bindLights(renderer);
    for (ChrModelPart& part : model.parts) {
        if (!part.scene || part.visible == 0) continue;
        // The scene time follows the caller for the animated class alone, and a negative time
        // counts as 0.
        if (data.objClass == ObjData::kClassAnimated) part.scene->sceneTime = time < 0 ? 0 : time;
        Mat4 m;
        alchemy::mat4Multiply(m, part.local, world);
        model.drawPart(part, m, renderer, pass);
    }
    // Lights bound for this object must not carry over to the next one drawn.
    renderer.clearLights();
}

}  // namespace

// Accepts a bare file name, so that joining it to a folder cannot lead out of that folder.
// Separators, a colon, two dots in a row, a NUL and an empty name are refused.
bool objSafePathName(std::string_view name) {
    const bool bad = name.empty() || name.find_first_of("/\\:") != std::string_view::npos ||
                     name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos;
    if (bad) logLine("obj: refused path name '" + std::string(name) + "' (outside the installed data)");
    return !bad;
}

// Loads a pack on first use and returns the cached set afterwards. A failed load is cached as
// null, so it is tried and logged once.
const alchemy::IgbTextureSet* objTexturePack(const std::string& path) {
    auto& cache = objectsState().texturePacks;
    if (auto it = cache.find(path); it != cache.end()) return it->second.textures.get();
    ObjTexturePack pack;
    auto file = alchemy::makeIgbFile();
    std::string error;
    if (file->load(characterList().dataRoot / path, &error)) {
        pack.textures = std::make_unique<alchemy::IgbTextureSet>();
        alchemy::igbLoadTextures(*pack.textures, *file, nullptr);
        pack.file = std::move(file);
    } else {
        logLine("obj: texture pack " + path + ": " + error);
    }
    // Taken before the pack is moved; the set itself stays at its address, so the pointer remains
    // good for as long as the cache keeps the entry.
    const alchemy::IgbTextureSet* set = pack.textures.get();
    cache.emplace(path, std::move(pack));
    return set;
}

// Returns false if the file cannot be loaded. The old parts then stay, but modelFlags and the
// shadow settings have already been changed.
bool objLoadModel(Chr& chr, const std::string& path, int mode, uint32_t flags) {
    ChrModel& model = chr.model;
    chr.modelFlags |= flags;
    if (mode != 0) {
        model.enableShadow(false);
        if ((flags & (kNoShadowCast | kNoShadowReceive)) != 0) model.flags &= ~ChrModel::kFlagCastsShadow;
    } else {
        model.disableShadow(true);
    }
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / path, "")) return false;
    // The model's own textures come first, followed by those of the packs it names.
    std::vector<const alchemy::IgbTextureSet*> sets{part.textures.get()};
    std::set<std::string> seen;
    const std::string folder = folderOf(path);
    for (const alchemy::IgbExternalEntry* entry : part.file->externals) {
        if (entry == nullptr) continue;
        const std::string name(entry->nameToken());
        // A pack named by several entries is added once.
        if (name.empty() || !seen.insert(name).second) continue;
        if (!objSafePathName(name)) continue;
        const std::string packPath = folder.empty() ? name : folder + "/" + name;
        if (const alchemy::IgbTextureSet* set = objTexturePack(packPath)) sets.push_back(set);
    }
    // The scene is built again only if a pack was found; otherwise the one made by the load is
    // kept.
    if (sets.size() > 1) {
        part.scene = std::make_unique<alchemy::IgbScene>();
        part.scene->build(*part.file, sets, nullptr);
    }
    model.parts.clear();
    model.parts.push_back(std::move(part));
    ChrModelPart& main = model.parts.front();
    if (main.scene && main.scene->skeleton.valid) {
        model.clips = alchemy::igbLoadAnimations(*main.file, alchemy::igbFindSkeleton(*main.file));
        model.anim.init(&model.clips, &main.scene->skeleton);
    }
    // Set for models without a skeleton or clips as well.
    model.flags |= ChrModel::kFlagAnimated;
    return true;
}

// Saves the frame with a position of the caller's choice, so an object can be drawn away from
// where it stands. It has no effect on a character without a model.
void objStoreFrameAt(Chr& chr, const Vec3& position) {
    if (!chr.object || !chr.model.animated()) return;
    chr.model.updateTint();
    ObjData& data = *chr.object;
    data.frameStored = 1;
    const OrientFrame& f = chr.frame;
    data.frame = {position.x, position.y, position.z, f.right.x,   f.right.y,   f.right.z,
                  f.up.x,     f.up.y,     f.up.z,     f.forward.x, f.forward.y, f.forward.z};
    data.scale = chr.scale;
}

void objStoreFrame(Chr& chr) { objStoreFrameAt(chr, chr.frame.position); }

// Needs a character with object data; objDrawScaled checks that before calling.
Mat4 objStoredMatrix(const Chr& chr) { return frameMatrix(chr.object->frame, chr.object->scale); }

void objDrawScaled(Chr& chr, alchemy::SceneRenderer& renderer, int pass) {
    if (!chr.object || chr.object->frameStored == 0 || chr.model.parts.empty()) return;
    drawWith(chr, objStoredMatrix(chr), chr.object->animTime, renderer, pass);
}

void objDraw(Chr& chr, const Mat4& world, int64_t time, alchemy::SceneRenderer& renderer, int pass) {
    if (!chr.object || chr.object->frameStored == 0 || chr.model.parts.empty()) return;
    // A negative time asks for the object's own animation time.
    drawWith(chr, world, time >= 0 ? time : chr.object->animTime, renderer, pass);
}

void objAnimate(Chr& chr) {
    ChrModel& model = chr.model;
    if (!model.animated() || model.parts.empty() || model.mainSkeleton() == nullptr || model.clips.empty()) return;
    model.anim.computeBones(model.pose);
    // Parts of a model with bone overrides do not receive the computed pose.
    for (ChrModelPart& part : model.parts)
        if (part.scene && model.boneOverrides.empty()) part.scene->applyBoneMatrices(model.pose);
}

}  // namespace zimbrel::game
