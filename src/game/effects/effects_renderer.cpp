/*
 * Draws batches of effect vertices with a shader and buffers of its own, outside raylib's
 * batching. After init, a pass sets the matrix and constant uniforms, each batch sets depth,
 * blending and texture, and drawVertices then uploads and draws under that state. One vertex
 * buffer and one index buffer are refilled for each draw. The drawable flag links the steps:
 * beginBatch decides it and drawVertices obeys it.
 */
#include "game/effects/effects_renderer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "alchemy/uniform_matrix.h"
#include "base_folders.h"
#include "game/ui2d/texture_bank.h"
#include "path_text.h"
#include "platform/log.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel::game {

namespace {

constexpr int kVertexBytes = static_cast<int>(sizeof(EffectVertex));
// A triangle starting exactly here still fits and fills the last three indices.
constexpr int32_t kLastTriangleStart = kEffectIndexBudget - 3;  // no triangle once this many indices are exceeded
constexpr float kTexSize = 512.0f;
// As a mask with offset 0 it wraps coordinates over the full 512 texels.
constexpr int32_t kWholeWindow = 511;
// The console's colour scale: colours as they are, alpha halved; the alpha
// reference is the integer part of 0.015686275 x 128.
constexpr float kColorScale[4] = {1.0f, 1.0f, 1.0f, 0.5f};
// The shader keeps a fragment only when its alpha in 128ths is greater than this, so 2/128 is
// discarded and 3/128 is drawn.
constexpr float kAlphaRef = 2.0f;

// Texels are fetched as the console addresses them: each coordinate masked
// into a power-of-two window and moved to the object's rectangle, then
// filtered bilinearly by hand.
const char* const kFragmentShader = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D tex;
uniform int texEnabled;
uniform ivec4 region;
uniform vec2 texSize;
uniform ivec2 texReal;
uniform vec4 colorScale;
uniform float alphaRef;
out vec4 finalColor;

vec4 fetchTexel(ivec2 p) {
    int x = clamp((p.x & region.x) | region.y, 0, texReal.x - 1);
    int y = clamp((p.y & region.z) | region.w, 0, texReal.y - 1);
    return texelFetch(tex, ivec2(x, y), 0);
}

void main() {
    vec3 cf = fragColor.rgb * 255.0 * colorScale.rgb;
    float af = fragColor.a * colorScale.a;
    vec3 rgb;
    float a;
    if (texEnabled == 1) {
        vec2 st = fragTexCoord * texSize - 0.5;
        vec2 base = floor(st);
        ivec2 i0 = ivec2(base);
        vec2 f = st - base;
        vec4 t00 = fetchTexel(i0);
        vec4 t10 = fetchTexel(i0 + ivec2(1, 0));
        vec4 t01 = fetchTexel(i0 + ivec2(0, 1));
        vec4 t11 = fetchTexel(i0 + ivec2(1, 1));
        vec4 texel = mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
        rgb = min(texel.rgb * cf / 128.0, vec3(1.0));
        a = (texel.a * 255.0 / 128.0) * af;
    } else {
        rgb = min(cf, vec3(255.0)) / 255.0;
        a = af;
    }
    if (!(floor(a * 128.0 + 0.001) > alphaRef)) discard;
    finalColor = vec4(rgb, min(a, 1.0));
}
)";

}  // namespace

// Gives the largest power of two not above span, minus one, for use as a wrap mask: 64 and 100
// both give 63, and 63 gives 31. A span of 0 or 1 gives 0, which pins the coordinate to a single
// texel. Comparing with half the span keeps the shift from overflowing.
uint32_t exiRegionMask(uint32_t span) {
    if (span < 2) return 0;
    uint32_t power = 1;
    while (power <= span / 2) power <<= 1;
    return power - 1;
}

int32_t exiBatchIndices(const ExiBatchState& state, int32_t count, uint16_t* out) {
    count = std::min(count, kEffectVertexBudget);
    int32_t n = 0;
    if (state.triangleList) {
        // Leftover vertices that do not fill a triangle are dropped: 8 vertices give 6 indices.
        for (int32_t i = 0; i < count - count % 3; ++i) out[n++] = static_cast<uint16_t>(i);
        return n;
    }
    const int32_t c = state.vertexCount;
    // Shorter strips hold no triangle, and this also keeps a zero from reaching the division
    // below.
    if (c < 3) return 0;
    // Unrolls the strips into separate triangles so that one draw call covers many particles. With
    // 4 vertices a strip and a count of 10, it gives 0 1 2, 1 2 3, 4 5 6, 5 6 7 and ignores the
    // last two vertices. Every second triangle winds the other way, which is harmless because
    // beginPass turns culling off.
    for (int32_t strip = 0; strip < count / c; ++strip) {
        const int32_t base = strip * c;
        for (int32_t k = 0; k + 2 < c; ++k) {
            if (n > kLastTriangleStart) return n;
            out[n++] = static_cast<uint16_t>(base + k);
            out[n++] = static_cast<uint16_t>(base + k + 1);
            out[n++] = static_cast<uint16_t>(base + k + 2);
        }
    }
    return n;
}

EffectsRenderer& effectsRenderer() {
    static EffectsRenderer renderer;
    return renderer;
}

bool EffectsRenderer::init() {
    // A compiled program marks the setup as done, so later calls create no second set of buffers.
    if (program != 0) return true;
    // rlgl's default vertex shader supplies the mvp uniform and the fragTexCoord and fragColor
    // outputs that the fragment shader reads.
    program = rlLoadShaderCode(rlDefaultVertexShaderCode(), kFragmentShader);
    if (program == 0) return false;
    locations.mvp = rlGetLocationUniform(program, "mvp");
    locations.tex = rlGetLocationUniform(program, "tex");
    locations.texEnabled = rlGetLocationUniform(program, "texEnabled");
    locations.region = rlGetLocationUniform(program, "region");
    locations.texSize = rlGetLocationUniform(program, "texSize");
    locations.texReal = rlGetLocationUniform(program, "texReal");
    locations.colorScale = rlGetLocationUniform(program, "colorScale");
    locations.alphaRef = rlGetLocationUniform(program, "alphaRef");

    vertexArray = rlLoadVertexArray();
    // The vertex array must be bound before the buffers are created and the attributes set,
    // because it records those bindings for every later draw.
    rlEnableVertexArray(vertexArray);
    vertexBuffer = rlLoadVertexBuffer(nullptr, kEffectVertexBudget * kVertexBytes, true);
    // The byte offsets 0, 12 and 20 must match the layout of EffectVertex. Colour bytes arrive in
    // the shader as 0..1, which is why it multiplies them by 255 again.
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, 3, RL_FLOAT, false, kVertexBytes, 0);
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 2, RL_FLOAT, false, kVertexBytes, 12);
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 4, RL_UNSIGNED_BYTE, true, kVertexBytes, 20);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR);
    indices.fill(0);
    // Allocated at full size once; each draw then overwrites only the front part it needs.
    indexBuffer = rlLoadVertexBufferElement(indices.data(), static_cast<int>(sizeof(indices)), true);
    // Released first, since the element buffer binding belongs to the vertex array and would be
    // lost from it if cleared while the array is bound.
    rlDisableVertexArray();
    rlDisableVertexBuffer();
    rlDisableVertexBufferElement();

    const std::filesystem::path path = assetsDir() / "DATA" / "EXI" / "ZM.PNG";
    // Read as every other picture of the game: a header that announces more than a
    // texture can hold is refused before anything is decoded.
    std::string reason;
    Image image = textureLoadPng(path, &reason);
    if (image.data == nullptr) {
        logLine(reason.starts_with(kNotAPictureText) ? "effects: " + utf8Text(path) + " is " + reason
                                                     : "effects: cannot open " + utf8Text(path) + ": " + reason);
        return false;
    }
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    atlasTexture = rlLoadTexture(image.data, image.width, image.height, image.format, 1);
    atlasWidth = image.width;
    atlasHeight = image.height;
    UnloadImage(image);
    return atlasTexture != 0;
}

void EffectsRenderer::beginPass(const alchemy::Mat4& view, const alchemy::Mat4& projection) {
    // Flushes what raylib has queued, so earlier drawing lands before the effects and under its
    // own state.
    rlDrawRenderBatchActive();
    rlEnableShader(program);
    alchemy::Mat4 mvp;
    alchemy::mat4Multiply(mvp, view, projection);
    rlSetUniformMatrix(locations.mvp, alchemy::mat4ForUniform(mvp));
    const int unit = 0;
    rlSetUniform(locations.tex, &unit, RL_SHADER_UNIFORM_INT, 1);
    rlSetUniform(locations.colorScale, kColorScale, RL_SHADER_UNIFORM_VEC4, 1);
    rlSetUniform(locations.alphaRef, &kAlphaRef, RL_SHADER_UNIFORM_FLOAT, 1);
    rlDisableBackfaceCulling();
    // Nothing can be drawn until beginBatch has chosen a texture or an untextured batch.
    drawable = false;
}

void EffectsRenderer::beginBatch(const ExiBatchState& state) {
    if (state.depthTest)
        rlEnableDepthTest();
    else
        rlDisableDepthTest();
    if (state.depthWrite)
        rlEnableDepthMask();
    else
        rlDisableDepthMask();
    rlEnableColorBlend();
    // Blend values without a case of their own are added to the frame. Subtract takes colour times
    // alpha away: a frame value of 0.8 with effect 0.5 at alpha 0.4 leaves 0.6.
    switch (static_cast<ExiBlend>(state.blend)) {
        case ExiBlend::Mix: rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD); break;
        case ExiBlend::Subtract:  // the frame minus the effect
            rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE, RL_FUNC_REVERSE_SUBTRACT);
            break;
        default: rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE, RL_FUNC_ADD); break;
    }
    // rlgl only stores the custom factors; selecting the custom mode is what applies them, so it
    // must come after.
    rlSetBlendMode(RL_BLEND_CUSTOM);
    // Changing the blend mode can flush rlgl's batch, which unbinds the program, and the uniforms
    // below go to whichever program is bound.
    rlEnableShader(program);

    int texEnabled = state.untextured ? 0 : 1;
    float texSize[2] = {kTexSize, kTexSize};
    int region[4] = {kWholeWindow, 0, kWholeWindow, 0};
    // A size of 1 by 1 keeps the shader's clamp range valid when no texture is chosen.
    int texReal[2] = {1, 1};
    uint32_t texture = 0;
    if (!state.untextured) {
        if (state.textureSource == static_cast<int32_t>(ExiTextureSource::External)) {
            // Coordinates keep the 512-texel addressing and the whole window; the real size only
            // limits the fetch.
            texture = externalTexture;
            texReal[0] = externalWidth;
            texReal[1] = externalHeight;
        } else if (state.textureSource == static_cast<int32_t>(ExiTextureSource::Atlas)) {
            texture = atlasTexture;
            texReal[0] = atlasWidth;
            texReal[1] = atlasHeight;
            texSize[0] = static_cast<float>(atlasWidth);
            texSize[1] = static_cast<float>(atlasHeight);
            // The shader computes (x & mask) | min. With uMin 64 and uMax 128 the mask is 63, so
            // texel 130 wraps to 2 and lands on 66. The OR equals an addition only where min
            // shares no bits with the mask.
            region[0] = static_cast<int>(exiRegionMask(static_cast<uint32_t>(state.uMax - state.uMin)));
            region[1] = state.uMin;
            region[2] = static_cast<int>(exiRegionMask(static_cast<uint32_t>(state.vMax - state.vMin)));
            region[3] = state.vMin;
        }
    }
    // A texture source that is neither of the two, or one whose texture is still 0, makes the
    // batch's draws do nothing.
    drawable = state.untextured || texture != 0;

    rlSetUniform(locations.texEnabled, &texEnabled, RL_SHADER_UNIFORM_INT, 1);
    rlSetUniform(locations.region, region, RL_SHADER_UNIFORM_IVEC4, 1);
    rlSetUniform(locations.texSize, texSize, RL_SHADER_UNIFORM_VEC2, 1);
    rlSetUniform(locations.texReal, texReal, RL_SHADER_UNIFORM_IVEC2, 1);
    rlActiveTextureSlot(0);
    if (texture != 0)
        rlEnableTexture(texture);
    else
        rlDisableTexture();
}

void EffectsRenderer::drawVertices(const ExiBatchState& state, const EffectVertex* vertices, int32_t count) {
    if (!drawable || count <= 0) return;
    // The same limit as in exiBatchIndices, so no index points past the vertices uploaded here.
    count = std::min(count, kEffectVertexBudget);
    rlUpdateVertexBuffer(vertexBuffer, vertices, count * kVertexBytes, 0);
    const int32_t n = exiBatchIndices(state, count, indices.data());
    rlEnableVertexArray(vertexArray);
    if (n > 0) {
        rlUpdateVertexBufferElements(indexBuffer, indices.data(), n * static_cast<int>(sizeof(uint16_t)), 0);
        // The null pointer means the start of the index buffer recorded in the vertex array.
        rlDrawVertexArrayElements(0, n, nullptr);
    }
    rlDisableVertexArray();
}

// Only stores the handle and size; beginBatch reads them, so a change takes effect from the next
// batch on.
void EffectsRenderer::setExternalTexture(uint32_t texture, int32_t width, int32_t height) {
    externalTexture = texture;
    externalWidth = width;
    externalHeight = height;
}

}  // namespace zimbrel::game
