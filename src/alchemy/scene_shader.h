// The scene program: one GLSL 330 vertex and fragment shader pair that carries
// the console's per-vertex lighting stages, its texture modulation in colour
// units where 128 is full, its integer alpha test and linear fog, plus the PC's
// see-through of walls in front of the player. Also the conversion of a light
// list and a material into the program's lighting uniforms.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/light_list.h"
#include "alchemy/vec3.h"

namespace zimbrel::alchemy {

extern const char* const kSceneVertexShader;
extern const char* const kSceneFragmentShader;

// The program's uniforms in the order the renderer fetches their locations.
enum class SceneUniform : int {
    Mvp, ModelView, TexMatrix, TexMatrixEnabled, Tex, TexEnabled, ColorScale, AlphaTest, AlphaFunc, AlphaRef,
    FogEnabled, FogColor, FogRange, Model, Lit, LitMode, LDir, LCol, LBase, LEmis, LAlpha, PCount, PPos, PAtt,
    PDif, PAmb, MA, MD, ME, Track, ASum, PSingle, CutMode, CutStrength, CutDepth, CutFloorY, CutDotPx, CutNear,
    CutMask, CutMaskSize, MaskMode, CutDither, CutChrNear, CutAlpha, CutPart,
    Count
};
constexpr int kSceneUniformCount = static_cast<int>(SceneUniform::Count);
// GLSL names, indexed by SceneUniform.
extern const std::array<const char*, kSceneUniformCount> kSceneUniformNames;

constexpr int kMaxDirectionalLights = 4;
constexpr int kMaxPointLights = 8;

// The material side of a draw state (after overrides) that lighting reads.
struct SceneMaterial {
    bool lightingOn = true;
    int32_t materialMode = 3;
    std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> emission{0.0f, 0.0f, 0.0f, 1.0f};
};

// Values of the lighting uniforms for one draw. Colours are in vertex byte
// units (0..255, alpha 0..128). Only `lit` matters when it is 0; the lBase
// group is for lit 1, the point-light group for lit 2.
struct SceneLighting {
    int32_t lit = 0;
    int32_t litMode = 0;
    std::array<Vec3, kMaxDirectionalLights> lDir{};
    std::array<std::array<float, 4>, kMaxDirectionalLights> lCol{};
    Vec3 lBase;
    Vec3 lEmis;
    float lAlpha = 0.0f;
    int32_t pCount = 0;
    std::array<Vec3, kMaxPointLights> pPos{};
    std::array<Vec3, kMaxPointLights> pAtt{};
    std::array<Vec3, kMaxPointLights> pDif{};
    std::array<Vec3, kMaxPointLights> pAmb{};
    std::array<float, 4> mA{};
    std::array<float, 4> mD{};
    Vec3 mE;
    Vec3 aSum;
    std::array<int32_t, 3> track{};
    int32_t pSingle = 0;
};

// The console's colour-tracking code for a material mode: which material
// colours the vertex colour stands in for.
int32_t sceneTrackingCode(int32_t materialMode);

// Lighting uniforms from the model's light list (may be null) and the material.
SceneLighting computeSceneLighting(const LightList* lights, const SceneMaterial& material);

}  // namespace zimbrel::alchemy
