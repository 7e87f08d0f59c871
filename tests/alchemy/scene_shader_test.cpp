// The scene program's lighting uniforms (computed on the CPU) and its build.
#include <gtest/gtest.h>

#include "alchemy/scene_shader.h"
#include "platform/gl_test_window.h"
#include "rlgl.h"

namespace {

using zimbrel::alchemy::computeSceneLighting;
using zimbrel::alchemy::LightList;
using zimbrel::alchemy::LightRecord;
using zimbrel::alchemy::SceneLighting;
using zimbrel::alchemy::SceneMaterial;
using zimbrel::alchemy::sceneTrackingCode;
using zimbrel::alchemy::Vec3;

// Builds light lists and materials by hand, passes them to computeSceneLighting and compares the
// uniform values it returns, so those cases need no graphics context. Two small builders supply
// directional and point records, and the expect helpers compare vectors component by component.
// The cases go from unlit, through directional lights only, to lists with point lights, which fill
// a different set of fields. The last test needs a hidden window, because it builds the real
// program and looks up its uniforms.
LightRecord directional(Vec3 direction, std::array<float, 4> diffuse, std::array<float, 4> ambient = {0, 0, 0, 1}) {
    LightRecord light;
    light.point = 0;
    light.direction = direction;
    light.diffuse = diffuse;
    light.ambient = ambient;
    return light;
}

// The three attenuation terms differ from one another, so a swapped component would show up in the
// pAtt check.
LightRecord pointLight(Vec3 position, std::array<float, 4> diffuse, std::array<float, 4> ambient = {0, 0, 0, 1}) {
    LightRecord light;
    light.point = 1;
    light.position = position;
    light.diffuse = diffuse;
    light.ambient = ambient;
    light.attenuation = Vec3{1.0f, 0.5f, 0.25f};
    return light;
}

// EXPECT_FLOAT_EQ tolerates a few units in the last place and treats -0 and +0 as equal, so the
// zero components of a negated direction still match.
void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void expectVec4(const std::array<float, 4>& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
    EXPECT_FLOAT_EQ(v[3], w);
}

TEST(SceneLighting, TrackingCodeOfEachMaterialMode) {
    const int expected[] = {0, 1, 4, 5, 3, 2};
    // Mode and code are not in the same order: mode 3 gives 5 and mode 4 gives 3. Modes outside 0
    // to 5 give 0.
    for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(sceneTrackingCode(mode), expected[mode]) << mode;
    EXPECT_EQ(sceneTrackingCode(6), 0);
    EXPECT_EQ(sceneTrackingCode(-1), 0);
}

TEST(SceneLighting, NoListOrLightingOffIsUnlit) {
    SceneMaterial material;
    EXPECT_EQ(computeSceneLighting(nullptr, material).lit, 0);
    LightList lights;
    // A usable light is in the list, so the unlit result below comes from the material's switch
    // and not from a lack of lights.
    lights.records.push_back(directional({0, 0, -1}, {1, 1, 1, 1}));
    material.lightingOn = false;
    EXPECT_EQ(computeSceneLighting(&lights, material).lit, 0);
    // An empty list still lights (with nothing but the material's base).
    material.lightingOn = true;
    lights.records.clear();
    EXPECT_EQ(computeSceneLighting(&lights, material).lit, 1);
}

TEST(SceneLighting, DefaultModeTracksVertexColourWithFactorColours) {
    LightList lights;
    // The direction has length 2 so that normalising is visible: (0, 0, -2) is negated and halved
    // to (0, 0, 1).
    lights.records.push_back(directional({0, 0, -2}, {1, 0.5f, 0.25f, 0.75f}, {0.1f, 0.2f, 0.3f, 1}));
    SceneMaterial material;  // mode 3: ambient and diffuse track the vertex colour
    material.emission = {0.5f, 0.25f, 0, 1};
    SceneLighting l = computeSceneLighting(&lights, material);
    EXPECT_EQ(l.lit, 1);
    EXPECT_EQ(l.litMode, 5);
    expectVec(l.lDir[0], 0, 0, 1);  // toward the light, normalised
    expectVec(l.lDir[1], 0, 0, 0);
    expectVec4(l.lCol[0], 1, 0.5f, 0.25f, 0.75f);
    expectVec4(l.lCol[1], 0, 0, 0, 128);  // material diffuse alpha 1 x 128
    // With ambient tracked, the base stays the light's plain factor, while emission is kept apart
    // and scaled to bytes, 0.5 giving 127.5.
    expectVec(l.lBase, 0.1f, 0.2f, 0.3f);
    expectVec(l.lEmis, 0.5f * 255, 0.25f * 255, 0);
    EXPECT_FLOAT_EQ(l.lAlpha, 0.75f);
}

TEST(SceneLighting, MaterialModeZeroUsesMaterialColoursInBytes) {
    LightList lights;
    lights.records.push_back(directional({1, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}));
    SceneMaterial material;
    material.materialMode = 0;
    material.diffuse = {0.8f, 0.8f, 0.8f, 0.5f};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    material.emission = {0.1f, 0.1f, 0.1f, 1};
    SceneLighting l = computeSceneLighting(&lights, material);
    EXPECT_EQ(l.litMode, 0);
    // (G x A + E) x 255 + A x 255 x La with G = 0.
    EXPECT_NEAR(l.lBase.x, 0.1f * 255 + 0.5f * 255 * 0.2f, 1e-3);
    // Each colour channel is 0.8 x 255 x 0.5 = 102, and the alpha is the material's 0.5 x 128 =
    // 64. An empty slot keeps that alpha with black colour.
    expectVec4(l.lCol[0], 0.8f * 255 * 0.5f, 0.8f * 255 * 0.5f, 0.8f * 255 * 0.5f, 64);
    expectVec4(l.lCol[3], 0, 0, 0, 64);
    // Emission is already part of lBase in this mode, so a value here as well would count it
    // twice.
    expectVec(l.lEmis, 0, 0, 0);
    EXPECT_FLOAT_EQ(l.lAlpha, 64);
    expectVec(l.lDir[0], -1, 0, 0);
}

TEST(SceneLighting, BaseIsLimitedTo255AndExtraDirectionalLightsDropped) {
    LightList lights;
    // Each light's ambient alone gives 1 x 255 x 1, so the sum over several lights must be cut
    // back to 255.
    for (int i = 0; i < 6; ++i) lights.records.push_back(directional({0, -1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}));
    SceneMaterial material;
    material.materialMode = 0;
    material.ambient = {1, 1, 1, 1};
    SceneLighting l = computeSceneLighting(&lights, material);
    EXPECT_EQ(l.lit, 1);
    expectVec(l.lBase, 255, 255, 255);
    expectVec(l.lDir[3], 0, 1, 0);
}

TEST(SceneLighting, PointLightsTakeTheSeparatePath) {
    LightList lights;
    lights.records.push_back(directional({0, 0, -1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}));
    lights.records.push_back(pointLight({1, 2, 3}, {0.9f, 0.8f, 0.7f, 1}, {0.1f, 0.2f, 0.3f, 1}));
    lights.records.push_back(pointLight({4, 5, 6}, {1, 1, 1, 1}));
    SceneMaterial material;
    material.diffuse = {0.5f, 0.5f, 0.5f, 0.5f};
    SceneLighting l = computeSceneLighting(&lights, material);
    EXPECT_EQ(l.lit, 2);
    EXPECT_EQ(l.litMode, 5);
    expectVec4(l.lCol[0], 0.5f, 0.5f, 0.5f, 0);
    // Only the directional light's ambient is summed; adding the first point light's 0.1 would
    // make x 0.35. Point lights carry their own ambient in pAmb.
    expectVec(l.aSum, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(l.pCount, 2);
    expectVec(l.pPos[0], 1, 2, 3);
    expectVec(l.pAtt[0], 1, 0.5f, 0.25f);
    expectVec(l.pDif[0], 0.9f, 0.8f, 0.7f);
    expectVec(l.pAmb[0], 0.1f, 0.2f, 0.3f);
    expectVec4(l.mD, 0.5f * 255, 0.5f * 255, 0.5f * 255, 64);
    EXPECT_EQ(l.track, (std::array<int32_t, 3>{1, 1, 0}));
    EXPECT_EQ(l.pSingle, 0);
}

TEST(SceneLighting, TrackFlagsAndSinglePointLight) {
    struct Case {
        int mode;
        std::array<int32_t, 3> track;
        int32_t litMode;  // the tracking code when it is 1, 2, 4 or 5
    };
    // The flags add 1, 4 and 2 to litMode in that order, so mode 3 gives 1 + 4 = 5. Mode 4 has
    // tracking code 3 but sets no flag, and its litMode is 0.
    const Case cases[] = {{0, {0, 0, 0}, 0}, {1, {1, 0, 0}, 1}, {2, {0, 1, 0}, 4},
                          {3, {1, 1, 0}, 5}, {4, {0, 0, 0}, 0}, {5, {0, 0, 1}, 2}};
    LightList lights;
    lights.records.push_back(pointLight({0, 0, 0}, {1, 1, 1, 1}));
    for (const Case& c : cases) {
        SceneMaterial material;
        material.materialMode = c.mode;
        SceneLighting l = computeSceneLighting(&lights, material);
        EXPECT_EQ(l.track, c.track) << "mode " << c.mode;
        EXPECT_EQ(l.litMode, c.litMode) << "mode " << c.mode;
        EXPECT_EQ(l.pSingle, 1);
    }
}

TEST(SceneLighting, AtMostEightPointLights) {
    LightList lights;
    // The x position records each light's place in the list, so x = 7 in the last slot shows that
    // the first eight were kept in order.
    for (int i = 0; i < 10; ++i) lights.records.push_back(pointLight({float(i), 0, 0}, {1, 1, 1, 1}));
    SceneLighting l = computeSceneLighting(&lights, SceneMaterial{});
    EXPECT_EQ(l.pCount, 8);
    expectVec(l.pPos[7], 7, 0, 0);
}

TEST(SceneProgram, CompilesAndExposesEveryUniform) {
    // rlgl calls need a current GL context, so the window comes first and outlives the program.
    zimbrel::test::HiddenWindow window;
    ASSERT_TRUE(window.ready());
    unsigned int program =
        rlLoadShaderCode(zimbrel::alchemy::kSceneVertexShader, zimbrel::alchemy::kSceneFragmentShader);
    ASSERT_NE(program, 0u);
    // rlLoadShaderCode falls back to the default shader when the build fails, so a nonzero id
    // alone does not prove success.
    ASSERT_NE(program, rlGetShaderIdDefault());
    for (const char* name : zimbrel::alchemy::kSceneUniformNames) {
        // GL also reports -1 for a uniform that is declared but has no effect on the output, so
        // each listed name must really be used by the shaders.
        EXPECT_NE(rlGetLocationUniform(program, name), -1) << name;
    }
    rlUnloadShaderProgram(program);
}

}  // namespace
