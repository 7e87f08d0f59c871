#include "game/render/post/post_config.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/screen_fx.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game::post {

namespace {
constexpr int kPostOverlaySlot = 27;
}  // namespace

void postOverlay(PostTargets& /*targets*/, int32_t width, int32_t height) {
    const ScreenFxState::Published& fx = screenFx().published;
    const Texture2D* overlay = TextureBank::instance().texture(kPostOverlaySlot);
    if (!fx.overlayOn || postShader().program == 0 || overlay == nullptr || !postPassEnabled('k')) return;
    if (width <= 0 || height <= 0) return;

    PostScreenGeometry g = postScreenGeometry(width, height);
    // The repeating texture is tiled four times down the picture and as often
    // across as the aspect gives, scrolled in steps of 1/64.
    PostUvRect uv;
    uv.uScale = static_cast<float>(width) * 384.0f / static_cast<float>(height) * 4.0f / 512.0f;
    uv.vScale = 4.0f;
    uv.uOffset = fx.overlayScrollX / 64.0f;
    uv.vOffset = fx.overlayScrollY / 64.0f;
    PostDrawParams params;
    params.blendMode = kPostBlendAlpha;
    params.shiftX = g.scaleX;
    params.shiftY = g.scaleY;
    params.colourMask = {true, true, true, false};
    float level = fx.overlayLevel;
    postDrawQuad(overlay->id, false, uv, postColour(1, 1, 1, level, kPostColourScale), params);
    postShaderFinish();
}

}  // namespace zimbrel::game::post
