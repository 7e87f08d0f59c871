/*
 * Draws the post passes' triangles through rlgl with colour arithmetic in which 128 means full.
 * PostShader::ready builds the program once, drawTriangles sets the draw state, uploads the
 * uniforms and flushes the batch, and postDrawQuad wraps it for a quad that fills the bound
 * viewport. Callers bind their target first and call postShaderFinish after their last draw,
 * because drawTriangles leaves its blending, masks and depth state in place. Until ready has
 * succeeded, program is 0 and draws do nothing.
 */
#include "game/render/post/post_shader.h"

#include <algorithm>

#include "alchemy/uniform_matrix.h"
#include "game/render/post/post_target.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::game::post {

namespace {

// Colours are worked in bytes where 128 is full, as the console's texture
// modulation does; the output divides alpha by 128 so that 128 blends fully.
const char* const kPostFragmentShader = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform int uTexOn;
uniform int uTexAlpha8;
uniform vec2 uGsShift;
uniform float uFix;
uniform int uAlphaTest;
out vec4 finalColor;
void main() {
    vec4 cf = floor(fragColor * 255.0 + 0.5);
    vec3 colour;
    float alpha;
    if (uTexOn == 1) {
        vec2 uv = fragTexCoord + uGsShift.x * dFdx(fragTexCoord) + uGsShift.y * dFdy(fragTexCoord);
        vec4 texel = texture(texture0, uv);
        vec3 ct = floor(texel.rgb * 255.0 + 0.5);
        float at = uTexAlpha8 == 1 ? floor(texel.a * 255.0 + 0.5) : 128.0;
        colour = min(floor(ct * cf.rgb / 128.0), vec3(255.0));
        alpha = min(floor(at * cf.a / 128.0), 255.0);
    } else {
        colour = min(cf.rgb, vec3(255.0));
        alpha = cf.a;
    }
    if (uAlphaTest == 1 && alpha == 0.0) discard;
    if (uFix > 0.0) colour = ceil(colour * uFix / 128.0);
    finalColor = vec4(colour / 255.0, min(alpha / 128.0, 1.0));
}
)";

// rlgl's matrices are uploaded element by element: a transposed row-vector
// matrix gives the column-vector product the shader computes.
void setInt(int32_t location, int value) { rlSetUniform(location, &value, RL_SHADER_UNIFORM_INT, 1); }

void applyBlend(int32_t mode) {
    switch (mode) {
        case kPostBlendOff:
            rlDisableColorBlend();
            break;
        case kPostBlendAlpha:
            rlEnableColorBlend();
            // Factors go in before the mode, because rlgl applies them when custom mode is set.
            rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD);
            rlSetBlendMode(RL_BLEND_CUSTOM);
            break;
        case kPostBlendAdd:
            rlEnableColorBlend();
            rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE, RL_FUNC_ADD);
            rlSetBlendMode(RL_BLEND_CUSTOM);
            break;
        case kPostBlendSubtract:
        case kPostBlendSubtractFixed:
            rlEnableColorBlend();
            // The result is target minus source, cut off at 0, and source alpha has no part in the
            // colour. The fixed variant differs in the shader alone, where uFix has already scaled
            // the colour.
            rlSetBlendFactors(RL_ONE, RL_ONE, RL_FUNC_REVERSE_SUBTRACT);
            rlSetBlendMode(RL_BLEND_CUSTOM);
            break;
        default:
            break;  // other values leave the blending as it is
    }
}

}  // namespace

PostShader& postShader() {
    static PostShader shader;
    return shader;
}

bool PostShader::ready() {
    if (program != 0) return true;
    unsigned int id = rlLoadShaderCode(rlDefaultVertexShaderCode(), kPostFragmentShader);
    // rlgl falls back to its default program when a custom one fails.
    if (id == 0 || id == rlGetShaderIdDefault()) {
        logLine("post: shader failed");
        return false;
    }
    program = id;
    locMvp = rlGetLocationUniform(id, "mvp");
    locTexture0 = rlGetLocationUniform(id, "texture0");
    locTexOn = rlGetLocationUniform(id, "uTexOn");
    locTexAlpha8 = rlGetLocationUniform(id, "uTexAlpha8");
    locGsShift = rlGetLocationUniform(id, "uGsShift");
    locFix = rlGetLocationUniform(id, "uFix");
    locAlphaTest = rlGetLocationUniform(id, "uAlphaTest");
    // Slots left at -1 are ignored. That includes the one for the matrix: rlgl uploads its own
    // when the batch is drawn, and with a valid location there it would replace the one set in
    // drawTriangles.
    locations.fill(-1);
    locations[RL_SHADER_LOC_VERTEX_POSITION] = rlGetLocationAttrib(id, "vertexPosition");
    locations[RL_SHADER_LOC_VERTEX_TEXCOORD01] = rlGetLocationAttrib(id, "vertexTexCoord");
    locations[RL_SHADER_LOC_VERTEX_COLOR] = rlGetLocationAttrib(id, "vertexColor");
    locations[RL_SHADER_LOC_MAP_DIFFUSE] = locTexture0;
    return true;
}

void PostShader::drawTriangles(const PostVertex* vertices, int32_t count, const PostDrawParams& params) {
    if (program == 0 || count <= 0 || vertices == nullptr) return;
    // Leftover vertices are dropped: 7 become 6.
    count -= count % 3;
    // Vertices already queued must be drawn under the old state before any of it changes.
    rlDrawRenderBatchActive();
    rlColorMask(params.colourMask[0], params.colourMask[1], params.colourMask[2], params.colourMask[3]);
    if (params.depthTest) rlEnableDepthTest();
    else rlDisableDepthTest();
    rlDisableDepthMask();
    rlDisableBackfaceCulling();
    applyBlend(params.blendMode);

    // Uniforms go to the bound program, so it is bound before they are set; rlSetShader below
    // makes the batch draw with it.
    rlEnableShader(program);
    rlSetUniformMatrix(locMvp, alchemy::mat4ForUniform(params.matrix));
    setInt(locTexOn, params.texture != 0 ? 1 : 0);
    setInt(locTexAlpha8, params.textureAlpha ? 1 : 0);
    // A shift of 1 moves the sample by half a pixel step of the target, left in x and up in y.
    float shift[2] = {params.shiftX * -0.5f, params.shiftY * 0.5f};
    rlSetUniform(locGsShift, shift, RL_SHADER_UNIFORM_VEC2, 1);
    // Zero turns the step off in the shader. In mode 4 a fix of 64 turns colour 201 into
    // ceil(100.5) = 101.
    float fix = params.blendMode == kPostBlendSubtractFixed ? static_cast<float>(params.fix) : 0.0f;
    rlSetUniform(locFix, &fix, RL_SHADER_UNIFORM_FLOAT, 1);
    setInt(locAlphaTest, params.alphaTest ? 1 : 0);
    rlSetShader(program, locations.data());

    rlBegin(RL_TRIANGLES);
    // After rlBegin: a change of primitive mode resets the draw call's texture.
    rlSetTexture(params.texture);
    for (int32_t i = 0; i < count; ++i) {
        const PostVertex& v = vertices[i];
        rlColor4ub(v.colour.red, v.colour.green, v.colour.blue, v.colour.alpha);
        rlTexCoord2f(v.u, v.v);
        rlVertex3f(v.x, v.y, v.z);
    }
    rlEnd();
    // Draws now, while the uniforms and state still belong to this call.
    rlDrawRenderBatchActive();
    rlSetTexture(0);
    rlSetShader(rlGetShaderIdDefault(), rlGetShaderLocsDefault());
}

// The depth test stays off and alpha blending on, as raylib has them for 2D drawing; a later 3D
// draw has to enable the test itself.
void postShaderFinish() {
    rlDrawRenderBatchActive();
    rlColorMask(true, true, true, true);
    rlEnableColorBlend();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlDisableDepthTest();
    rlEnableDepthMask();
    rlEnableBackfaceCulling();
}

// Each value becomes a clamped byte first. 1.0 gives 255, which scales to 128 with
// kPostColourScale; alpha ignores scale and goes from 255 to (255 + 1) / 2 = 128.
PostColour postColour(float red, float green, float blue, float alpha, float scale) {
    auto byte = [](float value) {
        int c = static_cast<int>(value * 255.0f + 0.5f);
        return std::clamp(c, 0, 255);
    };
    auto scaled = [&](float value) {
        int c = static_cast<int>(static_cast<float>(byte(value)) * scale);
        return static_cast<uint8_t>(std::min(c, 255));
    };
    int a = byte(alpha);
    return PostColour{scaled(red), scaled(green), scaled(blue), static_cast<uint8_t>((a + 1) / 2)};
}

// The translation sits in elements 12 to 14. The two bounds of each pair must differ, since their
// differences are divisors; a bottom greater than top turns y downward.
alchemy::Mat4 postOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    alchemy::Mat4 m;
    m.m.fill(0.0f);
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (farZ - nearZ);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1.0f;
    return m;
}

void postQuadVertices(PostVertex out[6], const PostUvRect& uv, bool flipV, PostColour colour) {
    float leftU = uv.uOffset;
    float rightU = uv.uOffset + uv.uScale;
    float lowV = uv.vOffset;
    float highV = uv.vOffset + uv.vScale;
    // Render targets have v 1 at their top row, so flipping puts the top of the picture at y -0.5.
    // The offset is added before the flip and therefore works in the opposite direction in v.
    if (flipV) {
        lowV = 1.0f - lowV;
        highV = 1.0f - highV;
    }
    auto vertex = [&](float x, float y, float u, float v) { return PostVertex{x, y, -0.5f, u, v, colour}; };
    out[0] = vertex(-0.5f, -0.5f, leftU, lowV);
    out[1] = vertex(-0.5f, 0.5f, leftU, highV);
    out[2] = vertex(0.5f, -0.5f, rightU, lowV);
    out[3] = vertex(0.5f, -0.5f, rightU, lowV);
    out[4] = vertex(-0.5f, 0.5f, leftU, highV);
    out[5] = vertex(0.5f, 0.5f, rightU, highV);
}

void postDrawQuad(uint32_t texture, bool flipV, const PostUvRect& uv, PostColour colour, PostDrawParams params) {
    // y runs downward: the quad's top edge (-0.5) is the viewport's top.
    static const alchemy::Mat4 kQuadMatrix = postOrtho(-0.5f, 0.5f, 0.5f, -0.5f, 0.0f, 1.0f);
    PostVertex vertices[6];
    postQuadVertices(vertices, uv, flipV, colour);
    // Whatever texture and matrix the caller put into params is replaced.
    params.texture = texture;
    params.matrix = kQuadMatrix;
    postShader().drawTriangles(vertices, 6, params);
}

// Reads the shared screenCopy, which must have been filled by postBlit, and leaves this target
// bound. With blending off the old contents are replaced, so no clear is needed.
void PostTarget::drawScreenCopy() {
    postBindTarget(framebuffer, width, height);
    PostDrawParams params;
    params.blendMode = kPostBlendOff;
    // The console's sampling rectangle: a hair inside the copy on every side.
    const PostUvRect uv{0.999267578125f, 1.0f, 0.0013427734375f, 0.0011160714784637094f};
    postDrawQuad(postTargets().screenCopy.texture, true, uv, PostColour{128, 128, 128, 128}, params);
}

}  // namespace zimbrel::game::post
