/*
 * Supplies the ownership rules of a model and its parts, and turns single bones of an evaluated
 * pose. The first part is the main one: its skeleton names the bones and gives the parent links
 * that the overrides follow. Overrides work on a pose that was already computed, so they must be
 * applied after computeBones and before skinning.
 */
#include "game/chr/chr_model.h"

#include <algorithm>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"

namespace zimbrel::game {

ChrModelPart::ChrModelPart() { alchemy::mat4Identity(local); }
// The scenes point into the texture set and the file: they go first.
ChrModelPart::~ChrModelPart() {
    lodScene.reset();
    scene.reset();
    textures.reset();
    file.reset();
}
// Defined here because the header only declares the IGB classes, and destroying or moving their
// owners needs the full types.
ChrModelPart::ChrModelPart(ChrModelPart&&) noexcept = default;
ChrModelPart& ChrModelPart::operator=(ChrModelPart&&) noexcept = default;

ChrModel::ChrModel() = default;
ChrModel::~ChrModel() = default;

const alchemy::SceneSkeleton* ChrModel::mainSkeleton() const {
    if (parts.empty() || !parts.front().scene) return nullptr;
    return &parts.front().scene->skeleton;
}

void ChrModel::applyBoneOverrides(std::vector<alchemy::Mat4>& bones) const {
    const alchemy::SceneSkeleton* skeleton = mainSkeleton();
    if (boneOverrides.empty() || skeleton == nullptr) return;
    const size_t count = std::min(skeleton->bones.size(), bones.size());
    // True for the bone itself as well as for everything that hangs below it.
    auto below = [&](size_t i, size_t b) {
        // Walks i's parent chain; bounded so a malformed chain cannot loop.
        for (size_t steps = 0; steps <= count; ++steps) {
            if (i == b) return true;
            const int32_t parent = skeleton->bones[i].parent;
            if (parent < 0 || static_cast<size_t>(parent) >= count) return false;
            i = static_cast<size_t>(parent);
        }
        return false;
    };
    for (const BoneOverride& o : boneOverrides) {
        if (o.bone < 0 || static_cast<size_t>(o.bone) >= count) continue;
        const size_t b = static_cast<size_t>(o.bone);
        // With d = inverse(p) * o * p, the bone p becomes o * p and a child c * p becomes c * o *
        // p, so the sub-tree follows rigidly. Overrides run in list order, and a later one reads
        // bones already turned by earlier ones. A matrix without an inverse skips its override.
        const alchemy::Mat4 p = bones[b];
        alchemy::Mat4 inverse;
        if (!alchemy::mat4Inverse(inverse, p)) continue;
        alchemy::Mat4 d;
        alchemy::mat4Multiply(d, inverse, o.matrix);
        alchemy::mat4Multiply(d, d, p);
        for (size_t i = 0; i < count; ++i) {
            if (below(i, b)) alchemy::mat4Multiply(bones[i], bones[i], d);
        }
    }
}

}  // namespace zimbrel::game
