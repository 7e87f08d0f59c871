/*
 * Prepares the post passes when the game scene starts and frees their textures and targets when it
 * ends; released targets are rebuilt on demand by ensure.
 */
#include "game/render/post/post_load.h"

#include "game/effects/effects_world.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/ui2d/texture_bank.h"
#include "rlgl.h"

namespace zimbrel::game::post {

namespace {
// Both slots must match the constants in post_bloom.cpp and post_overlay.cpp, which look the
// textures up.
constexpr int kPostLoadBloomThresholdSlot = 26;
constexpr int kOverlaySlot = 27;
}  // namespace

void postLoad() {
    // The result can be ignored: after a failure program stays 0 and the passes skip themselves.
    postShader().ready();
    TextureBank& bank = TextureBank::instance();
    bank.load(kPostLoadBloomThresholdSlot);
    bank.load(kOverlaySlot);
    // The overlay is tiled across the picture and scrolls.
    if (const Texture2D* overlay = bank.texture(kOverlaySlot)) {
        rlTextureParameters(overlay->id, RL_TEXTURE_MAG_FILTER, RL_TEXTURE_FILTER_LINEAR);
        rlTextureParameters(overlay->id, RL_TEXTURE_WRAP_S, RL_TEXTURE_WRAP_REPEAT);
        rlTextureParameters(overlay->id, RL_TEXTURE_WRAP_T, RL_TEXTURE_WRAP_REPEAT);
    }
}

void postUnload() {
    TextureBank& bank = TextureBank::instance();
    bank.unload(kOverlaySlot);
    bank.unload(kPostLoadBloomThresholdSlot);
    PostTargets& targets = postTargets();
    targets.screenCopy.release();
    targets.small1.release();
    targets.small2.release();
    targets.small3.release();
    targets.half.release();
    // The renderer must drop the texture id before the texture behind it is deleted.
    effectsRenderer().setExternalTexture(0, 0, 0);
    targets.exiScreen.release();
}

}  // namespace zimbrel::game::post
