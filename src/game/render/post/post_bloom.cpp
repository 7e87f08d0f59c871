/*
 * Adds a glow to the frame: the frame is shrunk into small3, its bright part is isolated in
 * small1, spread there by repeated shifted additions and drawn back over the full frame. postBloom
 * checks the conditions, sizes the targets and binds them; the two helpers work in small1 and use
 * small3 and small2 as scratch copies. The targets argument has to be the set from postTargets(),
 * since postEnsureTargets and drawScreenCopy work on that one.
 */
#include <cmath>

#include "alchemy/portable_math.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/screen_fx.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game::post {

namespace {

// Must equal the slot that post_load.cpp loads.
constexpr int kBloomThresholdSlot = 26;

PostDrawParams bloomParams(int32_t blend, std::array<bool, 4> mask) {
    PostDrawParams params;
    params.shiftX = 1.0f;
    params.shiftY = 1.0f;
    params.blendMode = blend;
    params.colourMask = mask;
    return params;
}

// What lies above the threshold, at half intensity: the threshold texture is
// subtracted from the downsampled frame, then copied channel by channel.
void isolateHighlights(PostTargets& targets, uint32_t thresholdTexture, float strength) {
    PostTarget& small1 = targets.small1;
    PostTarget& small3 = targets.small3;
    const std::array<bool, 4> rgb{true, true, true, false};
    postDrawQuad(small3.texture, true, PostUvRect{}, PostColour{128, 128, 128, 128},
                 bloomParams(kPostBlendOff, rgb));
    // Each channel becomes frame minus texel times strength, cut off at zero: strength 0.5 gives
    // colour byte 64, so half of the threshold texel is taken off.
    PostDrawParams threshold = bloomParams(kPostBlendSubtract, rgb);
    threshold.textureAlpha = true;
    postDrawQuad(thresholdTexture, false, PostUvRect{},
                 postColour(strength, strength, strength, strength, kPostColourScale), threshold);

    postDump(small3, "bloom_tex6");
    postDump(small1, "bloom_sub");
    postBlit(small1.framebuffer, small3, small1.width, small1.height);
    // The alpha draws below weigh each channel by 64 / 128 and need black underneath: a value of
    // 200 ends as 100.
    small1.clear(0, 0, 0, 255);

    const std::array<bool, 4> masks[3] = {
        {false, false, true, true}, {false, true, false, true}, {true, false, false, true}};
    for (const std::array<bool, 4>& mask : masks) {
        postDrawQuad(small3.texture, true, PostUvRect{}, postColour(1, 1, 1, 0.5f, kPostColourScale),
                     bloomParams(kPostBlendAlpha, mask));
    }
}

// 18 taps on three rings, each adding a shifted copy of what has accumulated.
void ringBlur(PostTargets& targets) {
    PostTarget& small1 = targets.small1;
    const float smallWidth = static_cast<float>(small1.width);
    // The bytes come out as 95 with alpha 32, so a tap adds 95/128 * 32/128, about 0.19, of the
    // accumulated picture.
    const PostColour tap = postColour(0.75f, 0.75f, 0.75f, 0.25f, kPostColourScale);
    const PostDrawParams params = bloomParams(kPostBlendAdd, {true, true, true, true});
    for (int r = 0; r < 3; ++r) {
        float radius = 1.5f * static_cast<float>(r + 1);
        // Each ring is turned by about 20 degrees against the previous one, so its taps fall
        // between the earlier ones.
        float phase = static_cast<float>(r) * 0.3488889f;
        for (int j = 0; j < 6; ++j) {
            float angle = static_cast<float>(j) * 1.0466667f + phase;
            PostUvRect uv;
            uv.uOffset = (alchemy::portableSin(angle) * radius + 1.0f) / smallWidth;
            uv.vOffset = (alchemy::portableCos(angle) * radius + 0.5f) / 128.0f;
            // A target cannot be sampled while it is drawn into, so every tap reads a fresh copy
            // in small2.
            postBlit(small1.framebuffer, targets.small2, small1.width, small1.height);
            postBindTarget(small1.framebuffer, small1.width, small1.height);
            postDrawQuad(targets.small2.texture, true, uv, tap, params);
        }
    }
}

}  // namespace

void postBloom(PostTargets& targets, int32_t width, int32_t height) {
    const ScreenFxState::Published& fx = screenFx().published;
    const Texture2D* threshold = TextureBank::instance().texture(kBloomThresholdSlot);
    if (!fx.bloomOn || postShader().program == 0 || threshold == nullptr || !postPassEnabled('i')) return;
    if (width <= 0 || height <= 0) return;

    uint32_t frame = postActiveFramebuffer();
    PostScreenGeometry g = postScreenGeometry(width, height);
    postEnsureTargets(g);
    postBlit(frame, targets.screenCopy, width, height);
    targets.small3.drawScreenCopy();
    postBindTarget(targets.small1.framebuffer, targets.small1.width, targets.small1.height);
    isolateHighlights(targets, threshold->id, fx.bloomStrength);
    ringBlur(targets);

    postDump(targets.small1, "bloom_rt");
    postBindTarget(frame, width, height);
    PostDrawParams add;
    add.blendMode = kPostBlendAdd;
    add.shiftX = g.scaleX;
    add.shiftY = g.scaleY;
    add.colourMask = {true, true, true, false};
    // Gain enters both colour and alpha, so its effect is squared: 0.5 adds a quarter of the
    // blurred picture.
    float gain = fx.bloomGain;
    postDrawQuad(targets.small1.texture, true, PostUvRect{}, postColour(gain, gain, gain, gain, kPostColourScale),
                 add);
    postShaderFinish();
}

}  // namespace zimbrel::game::post
