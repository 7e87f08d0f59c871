/*
 * Manages the off-screen textures that the post passes draw into, with helpers for binding,
 * copying and dumping them. ensure allocates a target on first use or when its size changes, so
 * passes can call postEnsureTargets every frame at little cost. rlgl queues vertices, so
 * postBindTarget, postBlit, clear and postDump flush the batch before they act. Passes ask for the
 * active framebuffer before their first bind, to find their way back.
 */
#include "game/render/post/post_target.h"

#include <algorithm>
#include <cmath>

#include "game/render/post/post_config.h"
#include "platform/log.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel::game::post {

namespace {
constexpr int kColourBufferBit = 0x00004000;  // GL_COLOR_BUFFER_BIT
}  // namespace

PostTargets& postTargets() {
    static PostTargets targets;
    return targets;
}

void PostTarget::ensure(int32_t newWidth, int32_t newHeight, bool linear) {
    // The filter is fixed when the target is built; a change of linear alone does not rebuild it.
    if (framebuffer != 0 && width == newWidth && height == newHeight) return;
    // Creating and unloading framebuffers in rlgl changes the binding, so the active one is noted
    // before release and restored at the end.
    uint32_t previous = postActiveFramebuffer();
    release();
    texture = rlLoadTexture(nullptr, newWidth, newHeight, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    int filter = linear ? RL_TEXTURE_FILTER_LINEAR : RL_TEXTURE_FILTER_NEAREST;
    if (texture != 0) {
        rlTextureParameters(texture, RL_TEXTURE_MAG_FILTER, filter);
        rlTextureParameters(texture, RL_TEXTURE_MIN_FILTER, filter);
        // Blur taps sample beyond the edge; clamping repeats the border there and keeps the
        // opposite side from bleeding in.
        rlTextureParameters(texture, RL_TEXTURE_WRAP_S, RL_TEXTURE_WRAP_CLAMP);
        rlTextureParameters(texture, RL_TEXTURE_WRAP_T, RL_TEXTURE_WRAP_CLAMP);
    }
    framebuffer = rlLoadFramebuffer();
    rlFramebufferAttach(framebuffer, texture, RL_ATTACHMENT_COLOR_CHANNEL0, RL_ATTACHMENT_TEXTURE2D, 0);
    if (!rlFramebufferComplete(framebuffer)) logLine("post: incomplete framebuffer");
    width = newWidth;
    height = newHeight;
    rlEnableFramebuffer(previous);
}

// Resetting the members lets a second call do nothing and makes ensure rebuild.
void PostTarget::release() {
    if (framebuffer != 0) rlUnloadFramebuffer(framebuffer);
    if (texture != 0) rlUnloadTexture(texture);
    *this = PostTarget{};
}

void PostTarget::clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    rlDrawRenderBatchActive();
    // A mask left by an earlier draw would limit the clear too.
    rlColorMask(true, true, true, true);
    rlClearColor(red, green, blue, alpha);
    postBindTarget(framebuffer, width, height);
    rlClearScreenBuffers();
}

// height must be positive. A frame of 1920 x 1080 gives scaleX 2.8125, smallWidth 171 (from
// 170.67) and halfWidth 341 (from 341.33).
PostScreenGeometry postScreenGeometry(int32_t width, int32_t height) {
    PostScreenGeometry g;
    g.width = width;
    g.height = height;
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    g.scaleX = h / 384.0f;
    g.scaleY = h / 448.0f;
    // Evaluated left to right in floats; lroundf rounds halves away from zero.
    g.smallWidth = std::max(1L, std::lroundf(w * 384.0f / h * 128.0f / 512.0f));
    g.halfWidth = std::max(1L, std::lroundf(w * 384.0f / h * 256.0f / 512.0f));
    return g;
}

// The small heights are fixed and their widths follow the aspect alone, so a resize with the same
// aspect rebuilds just screenCopy.
void postEnsureTargets(const PostScreenGeometry& g) {
    PostTargets& t = postTargets();
    t.screenCopy.ensure(g.width, g.height, true);
    t.small1.ensure(g.smallWidth, 128, true);
    t.small2.ensure(g.smallWidth, 128, true);
    t.small3.ensure(g.smallWidth, 128, true);
    t.half.ensure(g.halfWidth, 256, true);
}

void postBindTarget(uint32_t framebuffer, int32_t width, int32_t height) {
    rlDrawRenderBatchActive();
    rlEnableFramebuffer(framebuffer);
    rlViewport(0, 0, width, height);
}

// Copies width x height pixels from the lower left corner without scaling, then makes the source
// active again. The viewport is left alone, so drawing at another size needs postBindTarget.
void postBlit(uint32_t sourceFramebuffer, const PostTarget& target, int32_t width, int32_t height) {
    rlDrawRenderBatchActive();
    rlBindFramebuffer(RL_READ_FRAMEBUFFER, sourceFramebuffer);
    rlBindFramebuffer(RL_DRAW_FRAMEBUFFER, target.framebuffer);
    rlBlitFramebuffer(0, 0, width, height, 0, 0, width, height, kColourBufferBit);
    rlEnableFramebuffer(sourceFramebuffer);
}

uint32_t postActiveFramebuffer() { return rlGetActiveFramebuffer(); }

void postDump(const PostTarget& target, const std::string& name) {
    const std::string& folder = postDumpFolder();
    if (folder.empty() || target.texture == 0 || target.width <= 0 || target.height <= 0) return;
    rlDrawRenderBatchActive();
    void* pixels = rlReadTexturePixels(target.texture, target.width, target.height,
                                       RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    if (pixels == nullptr) return;
    Image image{pixels, target.width, target.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    // OpenGL returns the bottom row first, while image files start at the top.
    ImageFlipVertical(&image);
    std::string path = folder + "/" + name + ".png";
    ExportImage(image, path.c_str());
    UnloadImage(image);
}

}  // namespace zimbrel::game::post
