// The console-blend shader of the post passes: textured screen quads and
// triangles with the graphics synthesiser's colour arithmetic (colours in
// bytes where 128 is full intensity and full alpha, a fixed blend factor, a
// subtracting blend), with its draw call and the screen-quad helpers.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/mat4.h"

namespace zimbrel::game::post {

// 128 / 255: turns 1.0 into the console's full 128.
inline constexpr float kPostColourScale = 0.50196081f;

struct PostColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

struct PostVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    PostColour colour;
};

enum PostBlend : int32_t {
    kPostBlendOff = 0,
    kPostBlendAlpha = 1,           // source alpha, one minus source alpha, add
    kPostBlendAdd = 2,             // source alpha, one, add
    kPostBlendSubtract = 3,        // frame minus source
    kPostBlendSubtractFixed = 4,   // frame minus source, with the fix factor
};

struct PostDrawParams {
    uint32_t texture = 0;  // 0 draws untextured
    bool textureAlpha = false;  // otherwise texture alpha counts as 128
    float shiftX = 0.0f;  // sub-texel sampling shift, in screen-space texture steps
    float shiftY = 0.0f;
    int32_t blendMode = kPostBlendOff;
    int32_t fix = 0;  // blend mode 4's factor, in 1/128
    bool alphaTest = false;  // discard fully transparent results
    std::array<bool, 4> colourMask{true, true, true, true};
    bool depthTest = false;
    alchemy::Mat4 matrix{};  // model-view-projection, row vectors
};

class PostShader {
public:
    // Builds the program on first use; false (logged, tried again next call) when it fails.
    bool ready();
    // Draws count vertices (a multiple of 3) as triangles.
    void drawTriangles(const PostVertex* vertices, int32_t count, const PostDrawParams& params);

    uint32_t program = 0;
    int32_t locMvp = -1;
    int32_t locTexture0 = -1;
    int32_t locTexOn = -1;
    int32_t locTexAlpha8 = -1;
    int32_t locGsShift = -1;
    int32_t locFix = -1;
    int32_t locAlphaTest = -1;
    // Attribute locations for rlgl: 0 position, 1 texture coordinate, 5 colour, 15 "texture0".
    std::array<int, 16> locations{};
};

PostShader& postShader();
// Restores rlgl's state after a series of draws.
void postShaderFinish();

// A console colour from 0..1 values: colour bytes scaled (usually by 128 / 255),
// alpha halved and rounded up.
PostColour postColour(float red, float green, float blue, float alpha, float scale);
// The OpenGL orthographic projection laid out for row vectors.
alchemy::Mat4 postOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);

// {u scale, v scale, u offset, v offset}.
struct PostUvRect {
    float uScale = 1.0f;
    float vScale = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
};

// Six vertices of a quad over (-0.5..0.5)^2 at z -0.5.
void postQuadVertices(PostVertex out[6], const PostUvRect& uv, bool flipV, PostColour colour);
// Draws the texture over the whole bound viewport (y pointing down) with the
// parameters' blending, shift and masks.
void postDrawQuad(uint32_t texture, bool flipV, const PostUvRect& uv, PostColour colour, PostDrawParams params);

}  // namespace zimbrel::game::post
