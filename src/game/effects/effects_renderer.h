// The effects renderer: draws the effect vertices that the replay of the batch
// list hands it, batch by batch, with a GLSL 330 program of its own that keeps
// the console's texture and blend behaviour: texel fetches wrapped inside a
// power-of-two window of the effect atlas ZM.PNG, colours in console units
// (0x80 full), an alpha test against a fixed reference, and source-alpha
// blending that adds, subtracts or mixes. Objects may sample the post passes'
// copy of the frame instead of the atlas.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/mat4.h"

namespace zimbrel::game {

// One effect vertex, as uploaded: world position, texture coordinates, colour
// in console units (0x80 full intensity).
struct EffectVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(EffectVertex) == 24);

inline constexpr int32_t kEffectVertexBudget = 5120;  // vertices one walk may fill
inline constexpr int32_t kEffectIndexBudget = 15360;

enum class ExiBlend : int32_t { Add = 0, Subtract = 1, Mix = 2 };  // other values add
enum class ExiTextureSource : int32_t { Atlas = 0, External = 1, None = 0xffff };

// The draw state of one effect object.
struct ExiBatchState {
    int32_t objectIndex = -1;
    bool depthTest = false;
    bool depthWrite = false;
    int32_t blend = 0;  // ExiBlend
    bool untextured = false;
    int32_t textureSource = 0;                       // ExiTextureSource
    int32_t uMin = 0, uMax = 0, vMin = 0, vMax = 0;  // the object's texel rectangle
    bool triangleList = false;                       // else strips of vertexCount vertices
    int32_t vertexCount = 0;                         // vertices per object
};

// Where the batch walk sends its draw states and vertex runs.
class ExiBatchSink {
public:
    virtual ~ExiBatchSink() = default;
    virtual void beginBatch(const ExiBatchState& state) = 0;
    virtual void drawVertices(const ExiBatchState& state, const EffectVertex* vertices, int32_t count) = 0;
};

// The wrap window of one texel axis: 0 for a span below 2, else the largest
// power of two not above the span, minus 1 (the span taken unsigned).
uint32_t exiRegionMask(uint32_t span);
// The triangle indices of a run of count vertices: a list, or strips of the
// state's vertex count without alternating winding; at most 15360 indices.
int32_t exiBatchIndices(const ExiBatchState& state, int32_t count, uint16_t* out);

class EffectsRenderer : public ExiBatchSink {
public:
    // Shader, buffers and atlas; once (a later call returns true at once).
    // False when the program cannot be made or the atlas is missing or bad.
    bool init();
    // Before the replay of a frame: the program, mvp = view x projection,
    // the console's colour scale and alpha reference.
    void beginPass(const alchemy::Mat4& view, const alchemy::Mat4& projection);
    void beginBatch(const ExiBatchState& state) override;
    void drawVertices(const ExiBatchState& state, const EffectVertex* vertices, int32_t count) override;
    // The texture that effects asking for the external texture draw with
    // (the post passes' copy of the frame); texture 0 clears it.
    void setExternalTexture(uint32_t texture, int32_t width, int32_t height);

    uint32_t program = 0;
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t atlasTexture = 0;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    uint32_t externalTexture = 0;
    int32_t externalWidth = 0;
    int32_t externalHeight = 0;
    struct Locations {
        int mvp = -1, tex = -1, texEnabled = -1, region = -1, texSize = -1, texReal = -1, colorScale = -1,
            alphaRef = -1;
    } locations;
    std::array<uint16_t, kEffectIndexBudget> indices{};
    bool drawable = false;
};

// The one renderer; a GPU resource, not game state.
EffectsRenderer& effectsRenderer();

}  // namespace zimbrel::game
