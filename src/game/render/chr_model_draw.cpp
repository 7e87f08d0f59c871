// Drawing a model's parts with its tint and shadow state.
#include "alchemy/igb_scene.h"
#include "alchemy/scene_render.h"
#include "game/chr/chr_model.h"
#include "game/render/model_shadow.h"

namespace zimbrel::game {

using alchemy::DrawOverrides;
using alchemy::IgbScene;
using alchemy::SceneRenderer;

namespace {

// An empty pose puts the skin back into its bind position, so a pose applied earlier does not
// linger in the scene.
void applyPose(IgbScene& scene, const std::vector<alchemy::Mat4>& pose) {
    if (pose.empty())
        scene.skinToBind();
    else
        scene.applyBoneMatrices(pose);
}

}  // namespace

int32_t ChrModel::startTint(uint32_t mode, int32_t frames, const ChrTint::Colour* startColour,
                            const ChrTint::Colour& target) {
    // The shadow goes off when a tint starts; resetTint brings it back unless it is locked.
    flags &= ~kFlagCastsShadow;
    return tint.start(mode, frames, startColour, target);
}

void ChrModel::updateTint() {
    if (tint.active && tint.step() == 1) resetTint();
}

void ChrModel::resetTint() {
    if ((flags & (kFlagCastsShadow | kFlagShadowLocked)) == 0) flags |= kFlagCastsShadow;
    tint.reset();
}

// With lock set, the shadow stays off through resetTint and through enableShadow, until
// enableShadow is called with unlock.
uint32_t ChrModel::disableShadow(bool lock) {
    flags &= ~kFlagCastsShadow;
    if (lock) flags |= kFlagShadowLocked;
    return flags;
}

void ChrModel::enableShadow(bool unlock) {
    // The lock must go first, since the next test refuses to turn the shadow on while it is set.
    if (unlock) flags &= ~kFlagShadowLocked;
    if ((flags & (kFlagCastsShadow | kFlagShadowLocked)) == 0) flags |= kFlagCastsShadow;
}

void ChrModel::drawPart(ChrModelPart& part, const alchemy::Mat4& world, SceneRenderer& renderer, int pass) {
    if (!part.scene) return;
    const CasterPassState& caster = shadowCasterState();
    // True only for the model that bindLights noted last during a caster pass.
    const bool currentCaster = caster.active && caster.casterModel == this;

    // The equipment's shared part only adds to the player's shadow.
    if (&part == extraPart) {
        if (currentCaster && caster.isPlayer && castsShadow()) {
            applyPose(*part.scene, pose);
            renderer.drawFiltered(*part.scene, world, pass, nullptr);
        }
        return;
    }

    // Compared by address, so the caller has to pass the element of parts itself and not a copy.
    const bool firstPart = !parts.empty() && &part == &parts.front();
    IgbScene* scene = part.scene.get();
    if (part.lodScene && firstPart && (caster.active ? lodPrevious : lodShown) != 0) scene = part.lodScene.get();

    if (caster.active) {
        if (!castsShadow()) return;
        if (currentCaster) {
            const bool carried = part.actor || !part.name.empty() || part.attachBone >= 0;
            // Of the player's own parts, only the first and the carried ones (with an actor, a
            // name or a bone index) cast a shadow.
            if (caster.isPlayer && !firstPart && !carried) return;
            if (firstPart && caster.usesShadowSkin && part.file) {
                if (IgbScene* shadow = shadowSkinScene(*part.file, part.textures.get())) {
                    // The shadow skin is cached per file and may be shared by several models, so
                    // it takes this model's pose right before it is drawn.
                    applyPose(*shadow, pose);
                    scene = shadow;
                }
            }
        }
    }

    // With a tint ready, the scene is drawn once for each of the two tint layers that is switched
    // on, so twice, once or not at all. Each layer is laid over the part's own overrides.
    auto drawWithTint = [&](const DrawOverrides* partOverrides) {
        if (!tint.active || !tint.overridesReady) {
            renderer.drawFiltered(*scene, world, pass, partOverrides);
            return;
        }
        const DrawOverrides base = partOverrides != nullptr ? *partOverrides : DrawOverrides{};
        DrawOverrides combined;
        if (tint.drawFirst) {
            tint.first.overlay(base, combined);
            renderer.drawFiltered(*scene, world, pass, &combined);
        }
        if (tint.drawSecond) {
            tint.second.overlay(base, combined);
            renderer.drawFiltered(*scene, world, pass, &combined);
        }
    };
    drawWithTint(part.useDrawA != 0 ? &part.drawA : nullptr);
    // The second draw needs both flags and lays drawB over drawA, or over empty overrides when
    // drawA is not in use.
    if (part.drawFlags[0] != 0 && part.drawFlags[1] != 0) {
        DrawOverrides second;
        part.drawB.overlay(part.useDrawA != 0 ? part.drawA : DrawOverrides{}, second);
        drawWithTint(&second);
    }
}

}  // namespace zimbrel::game
