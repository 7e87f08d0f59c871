/*
 * Blurs the distance and hands a copy of the frame to the effects renderer. postDepthOfField
 * shrinks the frame into half, blurs that into small1 and draws the result on six planes standing
 * in the scene, where the depth test decides which pixels each plane covers; it expects targets to
 * be the set from postTargets(). postExiScreen then copies the frame again, so its picture
 * contains the blur. Both note the active framebuffer first and bind it again afterwards.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/effects/effects_world.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/screen_fx.h"

namespace zimbrel::game::post {

namespace {

// Gives colour byte 140 where 128 is neutral, so each draw with it brightens by about 9 percent.
constexpr float kDofColourScale = 0.55f;

struct BlurTap {
    float alpha;
    bool shiftU;
    bool shiftV;
};

// Depth (as a fraction of the focus distance, in front of the camera) and
// opacity of the blurred layers: the farther the scene, the more layers cover it.
struct DofPlane {
    float k;
    float alpha;
};
constexpr DofPlane kPlanes[] = {{-0.98f, 0.5f}, {-0.9f, 0.4f}, {-0.8f, 0.3f},
                                {-0.7f, 0.2f},  {-0.6f, 0.1f}, {-0.5f, 0.05f}};

void blurIntoSmall(PostTargets& targets, const PostScreenGeometry& g) {
    PostTarget& small1 = targets.small1;
    postBindTarget(small1.framebuffer, small1.width, small1.height);
    PostDrawParams params;
    params.shiftX = 1.0f;
    params.shiftY = 1.0f;
    params.blendMode = kPostBlendOff;
    postDrawQuad(targets.half.texture, true, PostUvRect{}, postColour(1, 1, 1, 1, kPostColourScale), params);

    const BlurTap taps[] = {{0.5f, false, false}, {0.4f, true, false}, {0.3f, false, true}, {0.2f, true, true}};
    params.blendMode = kPostBlendAlpha;
    for (const BlurTap& tap : taps) {
        PostUvRect uv;
        // Two texels of half, which is about one pixel of small1.
        uv.uOffset = tap.shiftU ? 2.0f / static_cast<float>(g.halfWidth) : 0.0f;
        uv.vOffset = tap.shiftV ? 2.0f / 256.0f : 0.0f;
        postDrawQuad(targets.half.texture, true, uv, postColour(1, 1, 1, tap.alpha, kDofColourScale), params);
    }
}

void drawPlanes(const PostTarget& blurred, const PostScreenGeometry& g, const alchemy::Mat4& projection,
                float fieldOfView, float distance) {
    const float pi = std::numbers::pi_v<float>;
    // This is the cotangent of half the field of view, so s below is |z| * tan(fov / 2) * 3 / 4.
    // At 90 degrees and a distance of 100, the plane at -0.5 has z -50 and s 37.5, and in a 16:9
    // frame a half-width of 66.7.
    float t = alchemy::portableTan((180.0f - fieldOfView) * 0.5f * pi / 180.0f);
    float a = static_cast<float>(g.width) / static_cast<float>(g.height);
    PostDrawParams params;
    params.texture = blurred.texture;
    params.blendMode = kPostBlendAlpha;
    params.shiftX = g.scaleX;
    params.shiftY = g.scaleY;
    params.colourMask = {true, true, true, false};
    // Needs the scene's depth still in the frame's depth buffer; drawTriangles writes no depth, so
    // the planes do not hide one another.
    params.depthTest = true;
    params.matrix = projection;
    for (const DofPlane& plane : kPlanes) {
        float z = plane.k * distance;
        float s = -(z / t / (4.0f / 3.0f));  // the half-height of the view at that depth
        PostColour c = postColour(1, 1, 1, plane.alpha, kDofColourScale);
        const PostVertex vertices[6] = {
            {-s * a, s, z, 0, 1, c}, {-s * a, -s, z, 0, 0, c}, {s * a, s, z, 1, 1, c},
            {s * a, s, z, 1, 1, c},  {-s * a, -s, z, 0, 0, c}, {s * a, -s, z, 1, 0, c},
        };
        postShader().drawTriangles(vertices, 6, params);
    }
}

}  // namespace

void postDepthOfField(PostTargets& targets, int32_t width, int32_t height, const alchemy::Mat4& projection,
                      float fieldOfView) {
    const ScreenFxState::Published& fx = screenFx().published;
    if (!fx.dofOn || postShader().program == 0 || !postPassEnabled('e')) return;
    if (width <= 0 || height <= 0) return;

    uint32_t frame = postActiveFramebuffer();
    PostScreenGeometry g = postScreenGeometry(width, height);
    postEnsureTargets(g);
    postBlit(frame, targets.screenCopy, width, height);
    targets.half.drawScreenCopy();
    blurIntoSmall(targets, g);

    postDump(targets.screenCopy, "dof_screen");
    postDump(targets.half, "dof_tex7");
    postDump(targets.small1, "dof_rt");
    postBindTarget(frame, width, height);

    drawPlanes(targets.small1, g, projection, fieldOfView, fx.dofDistance);
    postShaderFinish();
}

void postExiScreen(PostTargets& targets, int32_t width, int32_t height) {
    if (postShader().program == 0 || width <= 0 || height <= 0) return;
    uint32_t frame = postActiveFramebuffer();
    // Depth of field may have been skipped for this frame, so the size is ensured here too.
    targets.screenCopy.ensure(width, height, true);
    targets.exiScreen.ensure(512, 512, true);
    postBlit(frame, targets.screenCopy, width, height);
    targets.exiScreen.clear(0, 0, 0, 128);

    // The part of the width that a 4:3 picture takes, centred.
    float c = std::min(static_cast<float>(height) * 4.0f / 3.0f / static_cast<float>(width), 1.0f);
    // At 1920 x 1080 c is 0.75 and u runs from 0.125 to 0.875; a frame narrower than 4:3 uses its
    // full width.
    float leftU = 0.5f - c / 2.0f;
    float rightU = 0.5f + c / 2.0f;
    const PostColour full{128, 128, 128, 128};
    // y runs up from 0 here and v is 1 at y 0, so the frame's top lands in row 0; rows 448 to 511
    // keep the clear colour.
    const PostVertex vertices[6] = {
        {0, 0, 0, leftU, 1, full},     {512, 0, 0, rightU, 1, full}, {0, 448, 0, leftU, 0, full},
        {0, 448, 0, leftU, 0, full},   {512, 0, 0, rightU, 1, full}, {512, 448, 0, rightU, 0, full},
    };
    PostDrawParams params;
    params.texture = targets.screenCopy.texture;
    params.blendMode = kPostBlendOff;
    params.colourMask = {true, true, true, false};
    params.matrix = postOrtho(0, 512, 0, 512, -1, 1);
    postShader().drawTriangles(vertices, 6, params);

    postShaderFinish();
    postDump(targets.exiScreen, "exi_screen");
    postBindTarget(frame, width, height);
    effectsRenderer().setExternalTexture(targets.exiScreen.texture, 512, 512);
}

void postDofAndExiScreen(PostTargets& targets, int32_t width, int32_t height, const alchemy::Mat4& projection,
                         float fieldOfView) {
    postDepthOfField(targets, width, height, projection, fieldOfView);
    postExiScreen(targets, width, height);
}

}  // namespace zimbrel::game::post
