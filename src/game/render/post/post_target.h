// The small off-screen render targets of the post passes and the shadow map,
// the frame-size geometry they are sized from, and binding, copying and
// dumping them. Colour only: no target has a depth attachment.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel::game::post {

class PostTarget {
public:
    // (Re)creates the target when it has no framebuffer or another size; an
    // 8-bit RGBA texture, one level, clamped, linear or nearest filtering.
    void ensure(int32_t newWidth, int32_t newHeight, bool linear);
    // Frees both ids and zeroes the target.
    void release();
    // Clears to the byte colour and leaves the target bound with its viewport.
    void clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Binds this target and draws the screen copy into it, scaled to fill it.
    void drawScreenCopy();

    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct PostTargets {
    PostTarget screenCopy;  // frame size: a copy of the frame
    PostTarget small1;      // small width x 128: depth-of-field blur, bloom work target
    PostTarget small2;      // small width x 128: bloom ring-blur source
    PostTarget small3;      // small width x 128: bloom downsample
    PostTarget half;        // half width x 256: depth-of-field downsample
    PostTarget exiScreen;   // 512 x 512: the frame's 4:3 centre for effects
    PostTarget shadow;      // 256 x 256: the shadow map
};

PostTargets& postTargets();

// Sizes derived from the frame; a 4:3 frame gives small width 128 and half width 256.
struct PostScreenGeometry {
    int32_t width = 0;
    int32_t height = 0;
    float scaleX = 0.0f;  // height / 384
    float scaleY = 0.0f;  // height / 448
    int32_t smallWidth = 1;
    int32_t halfWidth = 1;
};

PostScreenGeometry postScreenGeometry(int32_t width, int32_t height);
// The screen copy, the three small targets and the half target, all linear.
void postEnsureTargets(const PostScreenGeometry& geometry);

// Flushes the batch, makes the framebuffer the draw target, viewport (0, 0, w, h).
void postBindTarget(uint32_t framebuffer, int32_t width, int32_t height);
// Copies the colour of (0, 0, w, h) from the source framebuffer into the
// target at the same place; the source framebuffer is current afterwards.
void postBlit(uint32_t sourceFramebuffer, const PostTarget& target, int32_t width, int32_t height);
// The framebuffer bound for drawing.
uint32_t postActiveFramebuffer();

// With ZIMBREL_POST_DUMP set, writes the target as "<folder>/<name>.png", top row first.
void postDump(const PostTarget& target, const std::string& name);

}  // namespace zimbrel::game::post
