// The scene renderer drawing real built scenes into a render target, read back.
// Expected pixels are worked out here from the console's colour rules, not
// taken from the renderer.
#include "alchemy/scene_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fixtures/render_quad.h"
#include "fixtures/scene_build_fixture.h"
#include "platform/gl_test_window.h"
#include "raylib.h"
#include "rlgl.h"

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

constexpr int kSize = 64;
constexpr Color kBlack{0, 0, 0, 255};
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int unlit(IgbBuilder& b) { return unlitAttribute(b); }

std::vector<int> blendAttributes(IgbBuilder& b, int32_t src, int32_t dst) {
    return {b.object("igBlendStateAttr", {{"_enabled", igbBool(true)}}),
            b.object("igBlendFunctionAttr", {{"_src", igbEnum(src)}, {"_dst", igbEnum(dst)}})};
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One grey point light straight above the picture, without attenuation.
LightList grayPointLightAbove() {
    LightList lights;
    LightRecord point;
    point.point = 1;
    point.position = Vec3{0, 0, 1000};
    point.attenuation = Vec3{1, 0, 0};
    point.diffuse = {0.5f, 0.5f, 0.5f, 1};
    point.ambient = {0.25f, 0.25f, 0.25f, 1};
    lights.records.push_back(point);
    return lights;
}

class SceneRender : public SceneBuildTest {
protected:
    void SetUp() override {
        SceneBuildTest::SetUp();
        renderer_ = std::make_unique<SceneRenderer>();
        ASSERT_TRUE(renderer_->init());
        target_ = LoadRenderTexture(kSize, kSize);
        ASSERT_NE(target_.id, 0u);
    }
    void TearDown() override {
        UnloadRenderTexture(target_);
        if (renderer_ && renderer_->program() != 0) rlUnloadShaderProgram(renderer_->program());
    }

    // Builds a scene whose root holds the given geometry nodes.
    BuiltScene sceneOf(IgbBuilder& b, const std::vector<int>& geometries) {
        igbSceneInfo(b, igbNode(b, "igGroup", "root", geometries));
        BuiltScene s = build(b);
        EXPECT_TRUE(s.warnings.empty());
        return s;
    }

    // Clears the target, runs the draws inside one renderer frame and reads back.
    std::unique_ptr<Readback> render(const std::function<void(SceneRenderer&)>& draws, Color clear = kBlack) {
        BeginTextureMode(target_);
        ClearBackground(clear);
        renderer_->beginFrame(kMat4Identity, depthProjection());
        draws(*renderer_);
        renderer_->endFrame();
        EndTextureMode();
        return std::make_unique<Readback>(target_);
    }

    std::unique_ptr<SceneRenderer> renderer_;
    RenderTexture2D target_{};
};

// ---------------------------------------------------------------------------
// Colour units

TEST_F(SceneRender, InitAfterSuccessKeepsTheProgram) {
    // The frame code may ask again; a made program answers at once.
    const unsigned int program = renderer_->program();
    EXPECT_TRUE(renderer_->init());
    EXPECT_EQ(renderer_->program(), program);
}

TEST_F(SceneRender, UnlitVertexColour128WithWhiteTexelGives128) {
    IgbBuilder b;
    const int image = igbImage(b, {.name = "white", .width = 1, .height = 1, .bitsDepth = 32,
                                   .pixels = {255, 255, 255, 0x80}});
    const int texture = igbTextureAttr(b, {.image = image});
    const int bind = b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}});
    const int enable = b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}});
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.texCoords = true}, {bind, enable, unlit(b)})});
    ASSERT_NE(s.scene->meshes[0].drawState.texture, nullptr);

    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    // 128 / 255 x 255 / 128 x 128 / 255: an unlit byte c ends as c / 255.
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{128, 128, 128, 128}));
    EXPECT_TRUE(colorNear(px->at(0, 0), Color{128, 128, 128, 128}));
}

TEST_F(SceneRender, UnlitColoursWithoutTextureAndMissingStreams) {
    IgbBuilder b;
    BuiltScene withBytes = sceneOf(b, {quadGeometry(b, {.color = {200, 60, 10, 255}}, {unlit(b)})});
    IgbBuilder c;
    const int color2 = c.object("igColorAttr", {{"_color", igbVec4(0.25f, 0.5f, 1.0f, 1.0f)}});
    BuiltScene constant = sceneOf(c, {quadGeometry(c, {.colors = false}, {color2, unlit(c)})});

    auto px = render([&](SceneRenderer& r) { r.draw(*withBytes.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(10, 10), Color{200, 60, 10, 255}));
    // Without a colour stream the state's colour stands in for the normalised bytes.
    px = render([&](SceneRenderer& r) { r.draw(*constant.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(10, 10), Color{uint8_t(toByte(0.25)), uint8_t(toByte(0.5)), 255, 255}));
    // A state colour of transparent black stands in too, in place of the one the last draw left.
    IgbBuilder d;
    const int none = d.object("igColorAttr", {{"_color", igbVec4(0, 0, 0, 0)}});
    BuiltScene transparent = sceneOf(d, {quadGeometry(d, {.colors = false}, {none, unlit(d)})});
    px = render([&](SceneRenderer& r) { r.draw(*transparent.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(10, 10), Color{0, 0, 0, 0}));

    // Without texture coordinates every fragment reads the texel at (0, 0): the first of the first stored row.
    IgbBuilder e;
    const int image = igbImage(
        e,
        {.width = 2, .height = 2, .pixels = {255, 0, 0, 0x80, 0, 255, 0, 0x80, 0, 0, 255, 0x80, 255, 255, 255, 0x80}});
    const int texture = igbTextureAttr(e, {.image = image, .wrapS = 0, .wrapT = 0});
    const int bind = e.object("igTextureBindAttr", {{"_texture", igbRef(texture)}});
    const int enable = e.object("igTextureStateAttr", {{"_enabled", igbBool(true)}});
    BuiltScene untextured = sceneOf(e, {quadGeometry(e, {}, {bind, enable, unlit(e)})});
    px = render([&](SceneRenderer& r) { r.draw(*untextured.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(10, 10), Color{128, 0, 0, 128}));
    EXPECT_TRUE(colorNear(px->at(50, 50), Color{128, 0, 0, 128}));
}

// One draw of three meshes side by side, each with its own texture, colour
// source and blending: every mesh is drawn with its own state, not with what the
// mesh before it left bound.
TEST_F(SceneRender, EachMeshOfOneDrawTakesItsOwnTextureColourAndBlending) {
    IgbBuilder b;
    auto textured = [&](const char* name, std::vector<uint8_t> texel) {
        const int image = igbImage(b, {.name = name, .width = 1, .height = 1, .pixels = std::move(texel)});
        const int texture = igbTextureAttr(b, {.image = image});
        return std::vector<int>{b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}}),
                                b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}}), unlit(b)};
    };
    auto colour = [&](float r, float g, float bl) {
        return b.object("igColorAttr", {{"_color", igbVec4(r, g, bl, 1.0f)}});
    };
    // A third of the target wide, centred at x.
    auto third = [&](float x, int geometry) {
        IgbMatrix m = igbTranslate(x, 0, 0);
        m[0] = 1.0f / 3.0f;
        return igbTransform(b, "third", m, {geometry});
    };
    const int left =
        quadGeometry(b, {.color = {255, 255, 255, 128}, .texCoords = true}, textured("red", {255, 0, 0, 0x80}), "left");
    const int middle =
        quadGeometry(b, {.colors = false}, concat({colour(0, 0, 1), unlit(b)}, blendAttributes(b, 4, 5)), "middle");
    std::vector<int> green = textured("green", {0, 255, 0, 0x80});
    green.push_back(colour(1, 1, 1));
    const int right = quadGeometry(b, {.colors = false, .texCoords = true}, green, "right");
    BuiltScene s = sceneOf(b, {third(-2.0f / 3.0f, left), third(0, middle), third(2.0f / 3.0f, right)});
    ASSERT_EQ(s.scene->meshes.size(), 3u);
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(10, 32), Color{255, 0, 0, 128})) << "left";  // vertex alpha 128 / 255
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{0, 0, 255, 255})) << "middle";
    EXPECT_TRUE(colorNear(px->at(54, 32), Color{0, 255, 0, 255})) << "right";
}

// What a mesh's state keeps from the picture: culling on takes away back faces
// in mode 0 and front faces otherwise (the quad faces the eye); a switch's
// cleared child is not drawn; a bound texture is not read while texturing is off.
TEST_F(SceneRender, CullingSwitchesAndTexturingOffDecideWhatIsDrawn) {
    const Color white{255, 255, 255, 255};
    for (const auto& [mode, drawn] : {std::pair{0, true}, std::pair{1, false}}) {
        IgbBuilder b;
        const int cull = b.object("igCullFaceAttr", {{"_enabled", igbBool(true)}, {"_mode", igbEnum(mode)}});
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {255, 255, 255, 255}}, {cull, unlit(b)})});
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(32, 32), drawn ? white : kBlack)) << "cull mode " << mode;
    }
    // Two halves of one draw differing only in cull mode: each is culled by its own mode.
    for (const auto& [leftMode, rightMode] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 2}, std::pair{2, 0}}) {
        IgbBuilder b;
        auto half = [&](float x, int mode) {
            const int cull = b.object("igCullFaceAttr", {{"_enabled", igbBool(true)}, {"_mode", igbEnum(mode)}});
            IgbMatrix m = igbTranslate(x, 0, 0);
            m[0] = 0.5f;
            return igbTransform(b, "half", m, {quadGeometry(b, {.color = {255, 255, 255, 255}}, {cull, unlit(b)})});
        };
        BuiltScene s = sceneOf(b, {half(-0.5f, leftMode), half(0.5f, rightMode)});
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(16, 32), leftMode == 0 ? white : kBlack)) << leftMode << " then " << rightMode;
        EXPECT_TRUE(colorNear(px->at(48, 32), rightMode == 0 ? white : kBlack)) << leftMode << " then " << rightMode;
    }
    for (const auto& [mask, drawn] : {std::pair{0u, false}, std::pair{1u, true}}) {
        IgbBuilder b;
        const int quad = quadGeometry(b, {.color = {255, 255, 255, 255}}, {unlit(b)});
        igbSceneInfo(b, igbNode(b, "igGroup", "root", {igbSwitch(b, "door", {quad}, mask)}));
        BuiltScene s = build(b);
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(32, 32), drawn ? white : kBlack)) << "child mask " << mask;
    }
    IgbBuilder b;
    const int image = igbImage(b, {.name = "red", .width = 1, .height = 1, .pixels = {255, 0, 0, 0x80}});
    const int texture = igbTextureAttr(b, {.image = image});
    BuiltScene s =
        sceneOf(b, {quadGeometry(b, {.color = {255, 255, 255, 255}, .texCoords = true},
                                 {b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}}),
                                  b.object("igTextureStateAttr", {{"_enabled", igbBool(false)}}), unlit(b)})});
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), white)) << "texturing off";
}

TEST_F(SceneRender, VertexColourScaleMultipliesTheFragment) {
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {100, 100, 100, 255}}, {unlit(b)})});
    renderer_->vertexColorScale = {1.0f, 0.5f, 128.0f / 255.0f, 0.5f};
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    const double c = 100.0 / 255.0 * 255.0 / 128.0;
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{uint8_t(toByte(c)), uint8_t(toByte(c * 0.5)),
                                               uint8_t(toByte(c * 128 / 255)), uint8_t(toByte(0.5))}));
}

TEST_F(SceneRender, TextureMatrixMovesTheCoordinates) {
    // A 2 x 1 texture, red then green, sampled nearest and repeated.
    auto scene = [](bool matrix, bool on = true, bool scrolled = false, IgbMatrix m = igbTranslate(0.5f, 0, 0)) {
        IgbBuilder b;
        const int image = igbImage(b, {.name = "halves", .width = 2, .height = 1, .bitsDepth = 32,
                                       .pixels = {255, 0, 0, 0x80, 0, 255, 0, 0x80}});
        const int texture = igbTextureAttr(b, {.image = image, .magFilter = 0, .minFilter = 0, .wrapS = 1});
        std::vector<int> attributes = {b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}}),
                                       b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}}),
                                       unlitAttribute(b)};
        if (matrix || scrolled) attributes.push_back(b.object("igTextureMatrixStateAttr", {{"_enabled", igbBool(on)}}));
        if (matrix) attributes.push_back(b.object("igTextureMatrixAttr", {{"_m", igbMatrix(m)}}));
        const int quad = quadGeometry(b, {.color = {255, 255, 255, 255}, .texCoords = true}, attributes);
        // The scene's first transform drives the texture matrix.
        igbSceneInfo(b, scrolled ? igbTransform(b, "uv", igbTranslate(0.5f, 0, 0), {quad}, 9) : quad);
        return build(b);
    };
    BuiltScene plain = scene(false);
    BuiltScene moved = scene(true);
    ASSERT_TRUE(moved.scene->meshes[0].drawState.textureMatrixOn);
    auto px = render([&](SceneRenderer& r) { r.draw(*plain.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(8, 32), Color{255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(px->at(56, 32), Color{0, 255, 0, 255}));
    px = render([&](SceneRenderer& r) { r.draw(*moved.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(8, 32), Color{0, 255, 0, 255}));
    EXPECT_TRUE(colorNear(px->at(56, 32), Color{255, 0, 0, 255}));
    // The coordinates go through as (u, v, 0, 1): a whole number of repeats moves
    // nothing, and what the matrix makes of z never reaches them.
    IgbMatrix fromZ = igbIdentity();
    fromZ[8] = 0.5f;
    for (const IgbMatrix& m : {igbTranslate(5, 0, 0), fromZ}) {
        BuiltScene same = scene(true, true, false, m);
        px = render([&](SceneRenderer& r) { r.draw(*same.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(8, 32), Color{255, 0, 0, 255})) << m[12] << " " << m[8];
        EXPECT_TRUE(colorNear(px->at(56, 32), Color{0, 255, 0, 255})) << m[12] << " " << m[8];
    }
    // A matrix that is set but switched off leaves the coordinates alone.
    BuiltScene off = scene(true, false);
    ASSERT_FALSE(off.scene->meshes[0].drawState.textureMatrixOn);
    px = render([&](SceneRenderer& r) { r.draw(*off.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(8, 32), Color{255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(px->at(56, 32), Color{0, 255, 0, 255}));
    // A texture transform's matrix stands in for the mesh's own.
    BuiltScene scrolled = scene(false, true, true);
    ASSERT_EQ(scrolled.scene->meshes[0].drawState.textureTransform, 0);
    px = render([&](SceneRenderer& r) { r.draw(*scrolled.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(8, 32), Color{0, 255, 0, 255}));
    EXPECT_TRUE(colorNear(px->at(56, 32), Color{255, 0, 0, 255}));
}

TEST_F(SceneRender, WorldAndViewApplyAsRowVectorProducts) {
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.depth = 0, .color = {255, 255, 255, 255}}, {unlit(b)})});
    // World: half size, then half a screen to the right; view: 100 units in front of the eye.
    Mat4 world = kMat4Identity;
    world[0] = world[5] = world[10] = 0.5f;
    world[12] = 0.5f;
    Mat4 view;
    mat4Translation(view, 0, 0, -100);
    BeginTextureMode(target_);
    ClearBackground(kBlack);
    renderer_->setFog(true, {1, 0, 0, 1}, 100, 200);  // depth 100: exactly no fog
    renderer_->beginFrame(view, depthProjection());
    renderer_->draw(*s.scene, world);
    renderer_->endFrame();
    renderer_->setFog(false, {0, 0, 0, 1}, 0, 1);
    EndTextureMode();
    Readback px(target_);
    EXPECT_TRUE(colorNear(px.at(48, 32), Color{255, 255, 255, 255}));
    EXPECT_TRUE(colorNear(px.at(16, 32), kBlack));
    EXPECT_TRUE(colorNear(px.at(48, 8), kBlack));
}

// ---------------------------------------------------------------------------
// Lighting stages

LightRecord directionalLight(Vec3 direction, std::array<float, 4> diffuse, std::array<float, 4> ambient) {
    LightRecord l;
    l.point = 0;
    l.direction = direction;
    l.diffuse = diffuse;
    l.ambient = ambient;
    return l;
}

TEST_F(SceneRender, LitVertexAgainstOneDirectionalLight) {
    // Default material mode 3: ambient and diffuse follow the vertex colour.
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {200, 100, 160, 128}}, {})});
    LightList lights;
    // Shining down and away at 0.6 of full strength against the +z normal.
    lights.records.push_back(directionalLight({0, -0.8f, -0.6f}, {1, 0.5f, 0.25f, 1}, {0.1f, 0.2f, 0, 1}));
    renderer_->lights = &lights;
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    // A mesh without normals faces +z all the same.
    IgbBuilder c;
    BuiltScene flat = sceneOf(c, {quadGeometry(c, {.color = {200, 100, 160, 128}, .normals = false}, {})});
    auto withoutNormals = render([&](SceneRenderer& r) { r.draw(*flat.scene, kMat4Identity); });
    renderer_->clearLights();

    const double d = 0.6;
    const double lit[3] = {(0.1 + d * 1.0) * 200, (0.2 + d * 0.5) * 100, (0.0 + d * 0.25) * 160};
    // Lit bytes / 255, then x 255/128 x 128/255 in the fragment; lit alpha 128 / 128.
    const Color expected{uint8_t(toByte(lit[0] / 255)), uint8_t(toByte(lit[1] / 255)), uint8_t(toByte(lit[2] / 255)),
                         255};
    EXPECT_TRUE(colorNear(px->at(32, 32), expected));
    EXPECT_TRUE(colorNear(withoutNormals->at(32, 32), expected));
}

TEST_F(SceneRender, StraightLightOnFullColourGives128AndOpaqueAlpha) {
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {128, 128, 128, 128}}, {})});
    LightList lights;
    lights.records.push_back(directionalLight({0, 0, -1}, {1, 1, 1, 1}, {0, 0, 0, 1}));
    renderer_->lights = &lights;
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{128, 128, 128, 255}));
}

TEST_F(SceneRender, MaterialColoursInModeZero) {
    IgbBuilder b;
    const int material = b.object("igMaterialAttr", {{"_diffuse", igbVec4(0.5f, 0.5f, 0.5f, 0.5f)},
                                                     {"_ambient", igbVec4(0.2f, 0.2f, 0.2f, 1)},
                                                     {"_emission", igbVec4(0.1f, 0, 0, 1)}});
    const int mode = b.object("igMaterialModeAttr", {{"_mode", igbEnum(0)}});
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {10, 20, 30, 40}}, {material, mode})});
    LightList lights;
    lights.records.push_back(directionalLight({0, -0.8f, -0.6f}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}));
    renderer_->lights = &lights;
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    // Base (G A + E) x 255 + A x 255 x La, plus d x D x 255 x Ld; alpha from the material.
    const double base[3] = {0.1 * 255 + 0.2 * 255 * 0.5, 0.2 * 255 * 0.5, 0.2 * 255 * 0.5};
    const double s_ = 0.6 * 0.5 * 255;
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{uint8_t(toByte((base[0] + s_) / 255)),
                                               uint8_t(toByte((base[1] + s_) / 255)),
                                               uint8_t(toByte((base[2] + s_) / 255)), uint8_t(toByte(0.5))}));
}

TEST_F(SceneRender, SinglePointLightWithoutAttenuation) {
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {200, 100, 40, 255}}, {})});
    LightList lights = grayPointLightAbove();
    renderer_->lights = &lights;
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    // Vertex colour for ambient and diffuse: c x (0.5 n.L + 0.25) with n.L ~ 1; alpha
    // follows the vertex (255) but one point light alone limits it to 128.
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{uint8_t(toByte(150.0 / 255)), uint8_t(toByte(75.0 / 255)),
                                               uint8_t(toByte(30.0 / 255)), 255}));
}

// Lighting sources that differ in every channel, so a stage that reads the wrong one shows.
constexpr double kVc[4] = {120, 60, 20, 96};  // vertex colour bytes
constexpr double kG[3] = {0.1, 0.2, 0.05};    // the list's global ambient
constexpr double kLa[3] = {0.1, 0.05, 0.2};   // the directional light's ambient
constexpr double kLd[3] = {0.5, 0.25, 0.75};  // and its diffuse
constexpr double kA[3] = {0.4, 0.2, 0.3};     // material ambient
constexpr double kD[4] = {0.6, 0.8, 0.4, 0.625};
constexpr double kE[3] = {0.1, 0.05, 0.15};
constexpr double kSlant = 0.6;  // the directional light against the +z normal

// The sources above, with a point light straight above added when asked (diffuse
// (0.3, 0.4, 0.2), ambient (0.1, 0.1, 0.05), halved by a constant attenuation of 2).
LightList mixedLights(bool withPoint) {
    LightList lights;
    lights.globalAmbient = {float(kG[0]), float(kG[1]), float(kG[2])};
    lights.records.push_back(directionalLight({0, -0.8f, -0.6f}, {float(kLd[0]), float(kLd[1]), float(kLd[2]), 0.5f},
                                              {float(kLa[0]), float(kLa[1]), float(kLa[2]), 1}));
    if (withPoint) {
        LightList point = grayPointLightAbove();
        point.records[0].attenuation = Vec3{2, 0, 0};
        point.records[0].diffuse = {0.3f, 0.4f, 0.2f, 1};
        point.records[0].ambient = {0.1f, 0.1f, 0.05f, 1};
        lights.records.push_back(point.records[0]);
    }
    return lights;
}

// A quad of colour kVc under the material above, in the given material mode.
int mixedQuad(IgbBuilder& b, int32_t mode) {
    const int material = b.object("igMaterialAttr", {{"_diffuse", igbVec4(kD[0], kD[1], kD[2], kD[3])},
                                                     {"_ambient", igbVec4(kA[0], kA[1], kA[2], 1)},
                                                     {"_emission", igbVec4(kE[0], kE[1], kE[2], 1)}});
    const int modeAttr = b.object("igMaterialModeAttr", {{"_mode", igbEnum(mode)}});
    const std::array<uint8_t, 4> color{uint8_t(kVc[0]), uint8_t(kVc[1]), uint8_t(kVc[2]), uint8_t(kVc[3])};
    return quadGeometry(b, {.color = color}, {material, modeAttr});
}

// Lit bytes (rgb / 255, alpha / 128 of the lighting stage) as the target stores them.
Color litBytes(const std::function<double(int)>& rgb, double alpha) {
    return Color{uint8_t(toByte(rgb(0) / 255)), uint8_t(toByte(rgb(1) / 255)), uint8_t(toByte(rgb(2) / 255)),
                 uint8_t(toByte(alpha / 128))};
}

TEST_F(SceneRender, EachMaterialModeLightsFromItsOwnSources) {
    // Without colour tracking: (G A + E) x 255 + A x 255 x La + d x D x 255 x Ld.
    const auto materialOnly = [](int c) {
        return (kG[c] * kA[c] + kE[c]) * 255 + kA[c] * 255 * kLa[c] + kSlant * kD[c] * 255 * kLd[c];
    };
    struct Case {
        int32_t mode;
        std::function<double(int)> rgb;
        double alpha;
    };
    const Case cases[] = {
        {0, materialOnly, kD[3] * 128},
        // Ambient follows the vertex colour; emission added after.
        {1, [](int c) { return (kG[c] + kLa[c]) * kVc[c] + kSlant * kD[c] * 255 * kLd[c] + kE[c] * 255; }, kD[3] * 128},
        // Diffuse follows the vertex colour, alpha too.
        {2, [](int c) { return (kG[c] * kA[c] + kE[c]) * 255 + kA[c] * 255 * kLa[c] + kSlant * kLd[c] * kVc[c]; },
         kVc[3]},
        // Ambient and diffuse follow the vertex colour.
        {3, [](int c) { return (kG[c] + kLa[c] + kSlant * kLd[c]) * kVc[c] + kE[c] * 255; }, kVc[3]},
        {4, materialOnly, kD[3] * 128},
        // The vertex colour stands in for the emission.
        {5, [](int c) { return kA[c] * 255 * (kG[c] + kLa[c]) + kSlant * kD[c] * 255 * kLd[c] + kVc[c]; }, kD[3] * 128},
        {6, materialOnly, kD[3] * 128},
    };
    LightList lights = mixedLights(false);
    renderer_->lights = &lights;
    for (const Case& c : cases) {
        IgbBuilder b;
        BuiltScene s = sceneOf(b, {mixedQuad(b, c.mode)});
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(32, 32), litBytes(c.rgb, c.alpha))) << "mode " << c.mode;
    }
    renderer_->clearLights();
}

TEST_F(SceneRender, PointLightPathTracksTheVertexColourByMode) {
    struct Case {
        int32_t mode;
        bool ambient, diffuse, emission;  // which of them the vertex colour stands in for
    };
    const Case cases[] = {{0, false, false, false}, {1, true, false, false},  {2, false, true, false},
                          {3, true, true, false},   {4, false, false, false}, {5, false, false, true}};
    LightList lights = mixedLights(true);
    renderer_->lights = &lights;
    for (const Case& c : cases) {
        // E + A (G + La) + D d Ld, plus the point light's (D x diffuse x n.L + A x ambient) / 2 with n.L ~ 1.
        const auto rgb = [&](int ch) {
            const double pointDiffuse[3] = {0.3, 0.4, 0.2}, pointAmbient[3] = {0.1, 0.1, 0.05};
            const double a = c.ambient ? kVc[ch] : kA[ch] * 255;
            const double d = c.diffuse ? kVc[ch] : kD[ch] * 255;
            const double e = c.emission ? kVc[ch] : kE[ch] * 255;
            return e + a * (kG[ch] + kLa[ch]) + d * kSlant * kLd[ch] +
                   (d * pointDiffuse[ch] + a * pointAmbient[ch]) / 2;
        };
        IgbBuilder b;
        BuiltScene s = sceneOf(b, {mixedQuad(b, c.mode)});
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(32, 32), litBytes(rgb, c.diffuse ? kVc[3] : kD[3] * 128))) << "mode " << c.mode;
    }
    renderer_->clearLights();
}

TEST_F(SceneRender, PointLightFallsOffFromWhereItStands) {
    // Default mode 3: ambient and diffuse follow the vertex colour (200, 100, 40);
    // the light alone, so alpha stops at 128.
    struct Case {
        const char* what;
        Vec3 position;
        Vec3 attenuation;
        float worldZ;        // the world matrix's move in z; the quad is built where it ends at eye depth 100
        double share;        // of the vertex colour reaching pixel (32, 32): diffuse x n.L + ambient, over att
        double cornerShare;  // the same at pixel (63, 0), next to the quad's corner (1, 1); < 0: not drawn there
        float size = 1;      // the world matrix's scale in x and y
    };
    // From the eye to the quad is 100: att = 0.5 + 0.01 x 100 + 0.0001 x 100 x 100 = 2.5.
    const Case cases[] = {
        {"at the eye, the quad moved into place", {0, 0, 0}, {0.5f, 0.01f, 0.0001f}, -400, 0.75 / 2.5, 0.75 / 2.5},
        // In the quad's plane at its corner: n.L is 0 everywhere, and at the corner
        // itself the light has no direction at all; only its ambient is left.
        {"at the quad's corner", {1, 1, -100}, {1, 0, 0}, 0, 0.25, 0.25},
        // Closer than one unit to every corner of a quarter-size quad: n.L = 0.5 / |(0.25, 0.25, 0.5)|.
        {"half a unit in front", {0, 0, -99.5f}, {1, 0, 0}, 0, 0.5 * 0.5 / std::sqrt(0.375) + 0.25, -1, 0.25f},
    };
    for (const Case& c : cases) {
        IgbBuilder b;
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.depth = 100 + c.worldZ, .color = {200, 100, 40, 255}}, {})});
        LightList lights = grayPointLightAbove();
        lights.records[0].position = c.position;
        lights.records[0].attenuation = c.attenuation;
        renderer_->lights = &lights;
        Mat4 world;
        mat4Translation(world, 0, 0, c.worldZ);
        world[0] = world[5] = c.size;
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, world); });
        renderer_->clearLights();
        const auto shaded = [](double share) {
            return Color{uint8_t(toByte(200 * share / 255)), uint8_t(toByte(100 * share / 255)),
                         uint8_t(toByte(40 * share / 255)), 255};
        };
        EXPECT_TRUE(colorNear(px->at(32, 32), shaded(c.share))) << c.what;
        if (c.cornerShare >= 0) EXPECT_TRUE(colorNear(px->at(63, 0), shaded(c.cornerShare))) << c.what;
    }
}

TEST_F(SceneRender, LitColourStopsAt255OnBothPaths) {
    // A light four times full strength on (200, 100, 80): every channel passes 255
    // and stops there; a quarter colour scale brings 1.0 down to where an overshoot would show.
    LightList directionalOnly;
    directionalOnly.records.push_back(directionalLight({0, 0, -1}, {4, 4, 4, 1}, {0, 0, 0, 1}));
    LightList pointOnly = grayPointLightAbove();
    pointOnly.records[0].diffuse = {4, 4, 4, 1};
    // A second, dark light takes the point path off its lone-light limits.
    LightList pointAndDark = pointOnly;
    pointAndDark.records.push_back(directionalLight({0, 0, -1}, {0, 0, 0, 1}, {0, 0, 0, 1}));
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {200, 100, 80, 255}}, {})});
    renderer_->vertexColorScale = {0.25f, 0.25f, 0.25f, 1};
    const uint8_t limited = uint8_t(toByte(255.0 / 255 * 255 / 128 * 0.25));
    for (LightList* lights : {&directionalOnly, &pointOnly, &pointAndDark}) {
        renderer_->lights = lights;
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        EXPECT_TRUE(colorNear(px->at(32, 32), Color{limited, limited, limited, 255}))
            << lights->records.size() << " lights, first point " << lights->records[0].point;
    }
    renderer_->clearLights();
}

TEST_F(SceneRender, OnlyALoneLightLimitsThePointPathAlphaToOne) {
    // Vertex alpha 255 lit through the point path reaches the alpha test as 255
    // whole steps, or as 128 when the point light is the list's only light.
    for (const bool alone : {true, false}) {
        IgbBuilder b;
        const int on = b.object("igAlphaStateAttr", {{"_enabled", igbBool(true)}});
        const int greater = b.object("igAlphaFunctionAttr", {{"_func", igbEnum(4)}, {"_refValue", igbFloat(1.0f)}});
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {200, 100, 40, 255}}, {on, greater})});
        LightList lights = grayPointLightAbove();
        if (!alone) lights.records.push_back(directionalLight({0, 0, -1}, {0, 0, 0, 1}, {0, 0, 0, 1}));
        renderer_->lights = &lights;
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        renderer_->clearLights();
        // Greater than 128 passes only for 255.
        EXPECT_EQ(colorNear(px->at(32, 32), kBlack), alone) << "alone " << alone;
    }
}

// ---------------------------------------------------------------------------
// Alpha test

TEST_F(SceneRender, AlphaTestComparesWholeConsoleSteps) {
    struct Case {
        int32_t function;
        float reference;
        uint8_t alpha;
        bool drawn;
        bool testOn = true;
    };
    // floor(a / 255 x 128 + 0.001) against floor(reference x 128).
    const Case cases[] = {
        {4, 0.0f, 2, true},       // 1 > 0
        {4, 0.0f, 1, false},      // 0 > 0 fails
        {6, 0.5f, 128, true},     // 64 >= 64
        {6, 0.5f, 127, false},    // 63 >= 64 fails
        {2, 0.999f, 254, true},   // reference 127: 127 == 127
        {2, 0.999f, 255, false},  // 128 == 127 fails
        {1, 0.5f, 127, true},     // 63 < 64
        {1, 0.5f, 128, false},   {3, 0.5f, 128, true}, {5, 0.0f, 0, false},
        {0, 0.0f, 255, false},   {7, 0.0f, 0, true},   {0, 0.0f, 255, true, false},  // the test off: even NEVER passes
    };
    for (const Case& c : cases) {
        IgbBuilder b;
        const int on = b.object("igAlphaStateAttr", {{"_enabled", igbBool(c.testOn)}});
        const int function =
            b.object("igAlphaFunctionAttr", {{"_func", igbEnum(c.function)}, {"_refValue", igbFloat(c.reference)}});
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.color = {255, 255, 255, c.alpha}}, {on, function, unlit(b)})});
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        const Color expected = c.drawn ? Color{255, 255, 255, c.alpha} : kBlack;
        EXPECT_TRUE(colorNear(px->at(32, 32), expected)) << "function " << c.function << " reference " << c.reference
                                                         << " alpha " << int(c.alpha) << " on " << c.testOn;
    }
}

// ---------------------------------------------------------------------------
// Fog

TEST_F(SceneRender, LinearFogAtNearMiddleAndFar) {
    struct Case {
        float depth;
        double f;  // share of the object's own colour
        uint8_t red = 255;
    };
    // Closer than the near distance the share stays 1, with a red that would show more.
    const Case cases[] = {{100, 1.0}, {150, 0.75}, {200, 0.5}, {300, 0.0}, {400, 0.0}, {50, 1.0}, {50, 1.0, 128}};
    for (const Case& c : cases) {
        IgbBuilder b;
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.depth = c.depth, .color = {c.red, 255, 0, 255}}, {unlit(b)})});
        renderer_->setFog(true, {0, 0, 1, 1}, 100, 300);
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        renderer_->setFog(false, {0, 0, 0, 1}, 0, 1);
        // Object colour (red, 1, 0) after 255/128 x 128/255 is itself; fog (0, 0, 1).
        const Color expected{uint8_t(toByte(c.red / 255.0 * c.f)), uint8_t(toByte(c.f)), uint8_t(toByte(1 - c.f)), 255};
        EXPECT_TRUE(colorNear(px->at(32, 32), expected)) << "depth " << c.depth;
    }
}

TEST_F(SceneRender, FogWithNearEqualToFarIsAHardEdge) {
    IgbBuilder b;
    BuiltScene before = sceneOf(b, {quadGeometry(b, {.depth = 199.0f, .color = {255, 255, 255, 255}}, {unlit(b)})});
    IgbBuilder c;
    BuiltScene after = sceneOf(c, {quadGeometry(c, {.depth = 201.0f, .color = {255, 255, 255, 255}}, {unlit(c)})});
    renderer_->setFog(true, {1, 0, 0, 1}, 200, 200);
    auto px = render([&](SceneRenderer& r) { r.draw(*before.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{255, 255, 255, 255}));
    px = render([&](SceneRenderer& r) { r.draw(*after.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{255, 0, 0, 255}));
}

// ---------------------------------------------------------------------------
// Passes and blending

// GL's factor for one channel.
double factor(int32_t code, const double src[4], const double dst[4], int channel) {
    switch (code) {
        case 0: return 0;
        case 1: return 1;
        case 2: return src[channel];
        case 3: return 1 - src[channel];
        case 4: return src[3];
        case 5: return 1 - src[3];
        case 6: return dst[3];
        case 7: return 1 - dst[3];
        case 8: return dst[channel];
        case 9: return 1 - dst[channel];
        default: return 1;
    }
}

TEST_F(SceneRender, BlendingModesOverAnOpaqueBackground) {
    struct Case {
        int32_t src, dst;
    };
    const Case cases[] = {{4, 5}, {4, 1}, {1, 1}, {8, 0}, {0, 2}, {6, 7}, {1, 0}};
    const double src[4] = {200 / 255.0, 100 / 255.0, 50 / 255.0, 128 / 255.0};
    const double dst[4] = {64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0};
    for (const Case& c : cases) {
        IgbBuilder b;
        const int back = quadGeometry(b, {.depth = 200, .color = {64, 64, 64, 255}}, {unlit(b)});
        const int front = quadGeometry(b, {.depth = 100, .color = {200, 100, 50, 128}},
                                       concat(blendAttributes(b, c.src, c.dst), {unlit(b)}));
        BuiltScene s = sceneOf(b, {front, back});  // the blended mesh first in the list
        auto px = render([&](SceneRenderer& r) {
            r.drawFiltered(*s.scene, kMat4Identity, 0);
            r.drawFiltered(*s.scene, kMat4Identity, 1);
        });
        int out[4];
        for (int ch = 0; ch < 4; ++ch) {
            out[ch] = toByte(src[ch] * factor(c.src, src, dst, ch) + dst[ch] * factor(c.dst, src, dst, ch));
        }
        EXPECT_TRUE(colorNear(px->at(32, 32), Color{uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2]),
                                                   uint8_t(out[3])}, 2))
            << "factors " << c.src << "/" << c.dst;
    }
}

TEST_F(SceneRender, PassesSeparateOpaqueAndBlendedMeshes) {
    IgbBuilder b;
    const int opaque = quadGeometry(b, {.depth = 200, .color = {0, 255, 0, 255}}, {unlit(b)});
    const int blended =
        quadGeometry(b, {.depth = 100, .color = {255, 0, 0, 255}}, concat(blendAttributes(b, 1, 0), {unlit(b)}));
    BuiltScene s = sceneOf(b, {opaque, blended});
    auto px = render([&](SceneRenderer& r) { r.drawFiltered(*s.scene, kMat4Identity, 0); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{0, 255, 0, 255}));
    px = render([&](SceneRenderer& r) { r.drawFiltered(*s.scene, kMat4Identity, 1); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{255, 0, 0, 255}));

    // Overrides that switch blending on move the opaque mesh to pass 1.
    DrawOverrides blendOn;
    blendOn.blendingSet = true;
    blendOn.blending = true;
    blendOn.blendFactorsSet = true;
    blendOn.blendSource = 1;
    blendOn.blendDestination = 1;
    px = render([&](SceneRenderer& r) { r.drawFiltered(*s.scene, kMat4Identity, 0, &blendOn); });
    EXPECT_TRUE(colorNear(px->at(32, 32), kBlack));
    px = render([&](SceneRenderer& r) { r.drawFiltered(*s.scene, kMat4Identity, 1, &blendOn); }, Color{0, 0, 255, 255});
    // Additive: the near red over the far green over the blue clear.
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{255, 255, 255, 255}));
}

TEST_F(SceneRender, ColourMaskAndDepthWriteOverrides) {
    IgbBuilder b;
    BuiltScene near = sceneOf(b, {quadGeometry(b, {.depth = 100, .color = {255, 0, 0, 255}}, {unlit(b)})});
    IgbBuilder c;
    BuiltScene far = sceneOf(c, {quadGeometry(c, {.depth = 200, .color = {0, 255, 0, 255}}, {unlit(c)})});
    // Depth only: nothing shows, yet the far quad behind is hidden.
    DrawOverrides depthOnly;
    depthOnly.colorMaskSet = true;
    depthOnly.colorMask = {false, false, false, false};
    auto px = render([&](SceneRenderer& r) {
        r.draw(*near.scene, kMat4Identity, &depthOnly);
        r.draw(*far.scene, kMat4Identity);
    });
    EXPECT_TRUE(colorNear(px->at(32, 32), kBlack));
    // Without depth writes the far quad shows through.
    DrawOverrides noDepth;
    noDepth.depthWriteSet = true;
    noDepth.depthWrite = false;
    px = render([&](SceneRenderer& r) {
        r.draw(*near.scene, kMat4Identity, &noDepth);
        r.draw(*far.scene, kMat4Identity);
    });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{0, 255, 0, 255}));
}

TEST_F(SceneRender, EndFrameLeavesRaylibDrawingUsable) {
    IgbBuilder b;
    BuiltScene s =
        sceneOf(b, {quadGeometry(b, {.color = {0, 0, 255, 255}}, concat(blendAttributes(b, 1, 1), {unlit(b)}))});
    BeginTextureMode(target_);
    ClearBackground(kBlack);
    renderer_->beginFrame(kMat4Identity, depthProjection());
    renderer_->draw(*s.scene, kMat4Identity);
    renderer_->endFrame();
    rlDisableDepthTest();  // as the 2D layer draws: the depth test stays the 3D view's
    DrawRectangle(0, 0, 16, 16, Color{255, 0, 0, 128});  // alpha blending again
    rlDrawRenderBatchActive();
    rlEnableDepthTest();
    EndTextureMode();
    Readback px(target_);
    const double a = 128 / 255.0;
    EXPECT_TRUE(colorNear(px.at(4, 4), Color{uint8_t(toByte(a)), 0, uint8_t(toByte(1 - a)),
                                           uint8_t(toByte(a * a + (1 - a)))}, 2));
    EXPECT_TRUE(colorNear(px.at(40, 40), Color{0, 0, 255, 255}));
}

// ---------------------------------------------------------------------------
// Buffer sets

// A quad over one quarter of the target at eye depth 100: column and row 0 or 1,
// row 0 at the top.
int tileGeometry(IgbBuilder& b, int column, int row, const std::vector<uint8_t>& color, std::vector<int> attributes) {
    IgbVertexDesc v;
    const float x0 = float(column) - 1.0f, y0 = -float(row);
    v.positions = {x0, y0, -100, x0 + 1, y0, -100, x0, y0 + 1, -100, x0 + 1, y0 + 1, -100};
    v.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 4 && !color.empty(); ++i) v.colors.insert(v.colors.end(), color.begin(), color.end());
    attributes.push_back(igbGeometryAttr(b, igbVertexArray(b, v)));
    return igbGeometry(b, "tile", attributes);
}

TEST_F(SceneRender, MeshesSharingBuffersDrawAtTheirOwnPlaceOnEveryPath) {
    IgbBuilder b;
    const int blue = b.object("igColorAttr", {{"_color", igbVec4(0.0f, 0.0f, 1.0f, 1.0f)}});
    BuiltScene s =
        sceneOf(b, {tileGeometry(b, 0, 0, {255, 0, 0, 255}, {unlit(b)}), tileGeometry(b, 1, 0, {}, {blue, unlit(b)}),
                    tileGeometry(b, 0, 1, {0, 255, 0, 255}, {unlit(b)}),
                    tileGeometry(b, 1, 1, {255, 255, 0, 255}, concat(blendAttributes(b, 1, 1), {unlit(b)}))});
    // The tiles with colour bytes share one set, the constant-coloured one has its own.
    ASSERT_EQ(s.scene->bufferSets.size(), 2u);
    const SceneMesh& last = s.scene->meshes[3];
    EXPECT_EQ(last.vertexArray, s.scene->meshes[0].vertexArray);
    EXPECT_EQ(last.baseVertex, 8);
    EXPECT_EQ(last.firstIndex, 12u);

    auto frame = [&] {
        return render(
            [&](SceneRenderer& r) {
                for (int pass = 0; pass < 2; ++pass) r.drawFiltered(*s.scene, kMat4Identity, pass);
            },
            Color{0, 0, 128, 255});
    };
    auto shared = frame();
    EXPECT_TRUE(colorNear(shared->at(16, 16), Color{255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(shared->at(48, 16), Color{0, 0, 255, 255}));
    EXPECT_TRUE(colorNear(shared->at(16, 48), Color{0, 255, 0, 255}));
    EXPECT_TRUE(colorNear(shared->at(48, 48), Color{255, 255, 128, 255}));  // added to the clear colour

    const Image& expected = shared->image();
    const size_t bytes = size_t(expected.width) * size_t(expected.height) * 4;
    struct Path {
        MeshBuffers layout;
        SceneSubmission submission;
    };
    for (const Path& path : {Path{MeshBuffers::PerScene, SceneSubmission::EveryDraw},
                             Path{MeshBuffers::PerMesh, SceneSubmission::ByChange},
                             Path{MeshBuffers::PerMesh, SceneSubmission::EveryDraw}}) {
        s.scene->uploadMeshes(path.layout);
        renderer_->submission = path.submission;
        auto px = frame();
        EXPECT_EQ(std::memcmp(px->image().data, expected.data, bytes), 0)
            << "layout " << int(path.layout) << ", submission " << int(path.submission);
    }
    EXPECT_EQ(s.scene->bufferSets.size(), 4u);
}

TEST_F(SceneRender, UniformsSetOnlyOnChangeDrawWhatEveryDrawDraws) {
    // Lit by one point light, the tiles' uniforms differ in single components: the
    // tracking (1, 1, 0) of mode 3 against (1, 0, 0) of mode 1, and material colours
    // whose red is the same.
    IgbBuilder b;
    auto material = [&](float green, int32_t mode) {
        return std::vector<int>{b.object("igMaterialAttr", {{"_diffuse", igbVec4(0.5f, green, 0.25f, 1)},
                                                            {"_ambient", igbVec4(0.5f, green, 0.5f, 1)}}),
                                b.object("igMaterialModeAttr", {{"_mode", igbEnum(mode)}})};
    };
    BuiltScene s = sceneOf(b, {tileGeometry(b, 0, 0, {200, 100, 40, 255}, material(0.125f, 3)),
                               tileGeometry(b, 1, 0, {200, 100, 40, 255}, material(0.75f, 1)),
                               tileGeometry(b, 0, 1, {200, 100, 40, 255}, material(0.25f, 0)),
                               tileGeometry(b, 1, 1, {200, 100, 40, 255}, material(0.5f, 2))});
    LightList lights = grayPointLightAbove();
    renderer_->lights = &lights;
    auto frame = [&](SceneSubmission submission) {
        renderer_->submission = submission;
        return render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    };
    auto everyDraw = frame(SceneSubmission::EveryDraw);
    auto byChange = frame(SceneSubmission::ByChange);
    renderer_->clearLights();
    const Image& expected = everyDraw->image();
    EXPECT_EQ(std::memcmp(byChange->image().data, expected.data, size_t(expected.width) * size_t(expected.height) * 4),
              0);
    EXPECT_FALSE(colorNear(everyDraw->at(16, 16), everyDraw->at(48, 16), 4));
}

// ---------------------------------------------------------------------------
// See-through

// Whether the character dither drops the fragment at readback (x, row).
bool dithered(int x, int row, float dotPx, double cut) {
    const int glY = kSize - 1 - row;
    const int cx = static_cast<int>(std::floor((x + 0.5) / dotPx)) % 4;
    const int cy = static_cast<int>(std::floor((glY + 0.5) / dotPx)) % 4;
    return (kBayer[cy][cx] + 0.5) / 16.0 < cut;
}

double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

TEST_F(SceneRender, CharactersDissolveInABayerPattern) {
    struct Case {
        float depth;
        float strength;
        float dotPx;
    };
    std::vector<Case> cases = {{500, 0.5f, 1}, {100, 0.0f, 1}, {500, 0.3f, 2}, {60, 0.0f, 1}};
    // Every level of the pattern: just above cell value k's threshold, exactly the
    // cells of value k and below go.
    for (int k = 0; k < 16; ++k) cases.push_back({500, (float(k) + 0.55f) / 16.0f, 1});
    for (const Case& c : cases) {
        IgbBuilder b;
        BuiltScene s = sceneOf(b, {quadGeometry(b, {.depth = c.depth, .color = {255, 255, 255, 255}}, {unlit(b)})});
        renderer_->cut = SceneRenderer::CutParams{};
        renderer_->cut.on = true;
        renderer_->cut.dotPx = c.dotPx;
        renderer_->cut.chrNear = {70, 190};
        renderer_->cut.floorY = 5.0f;  // above the whole quad: characters ignore it
        renderer_->chrCutStrength = c.strength;
        auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
        const double cut = std::max(1.0 - smoothstep(70, 190, c.depth), double(c.strength));
        int mismatches = 0;
        for (int row = 0; row < 16; ++row) {
            for (int x = 0; x < 16; ++x) {
                const Color expected = dithered(x, row, c.dotPx, cut) ? kBlack : Color{255, 255, 255, 255};
                if (!colorNear(px->at(x, row), expected)) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "depth " << c.depth << " strength " << c.strength << " dot " << c.dotPx;
    }
    renderer_->cut = SceneRenderer::CutParams{};
    renderer_->chrCutStrength = 0;
}

TEST_F(SceneRender, SeeThroughOnlyWhereActive) {
    IgbBuilder b;
    BuiltScene s = sceneOf(b, {quadGeometry(b, {.depth = 60, .color = {10, 20, 30, 255}}, {unlit(b)})});
    renderer_->cut.on = true;
    renderer_->cut.chrNear = {70, 190};
    renderer_->seeThroughActive = false;  // the see-through subject itself
    auto px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{10, 20, 30, 255}));
    renderer_->seeThroughActive = true;
    renderer_->maskPass = true;  // the mask is opaque white whatever the colour
    px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), Color{255, 255, 255, 255}));
    renderer_->maskPass = false;
    px = render([&](SceneRenderer& r) { r.draw(*s.scene, kMat4Identity); });
    EXPECT_TRUE(colorNear(px->at(32, 32), kBlack));
    renderer_->cut = SceneRenderer::CutParams{};
}

class SceneRenderOccluder : public SceneRender {
protected:
    // A floor piece at the given depth; see-through set for a player at eye depth 200.
    void setUpFloor(float depth, float fade) {
        IgbBuilder b;
        scene_ = sceneOf(b, {quadGeometry(b, {.depth = depth, .color = {255, 255, 255, 255}}, {unlit(b)})});
        fades_[0] = fade;  // mesh 0 of floor piece 0
        renderer_->cut = SceneRenderer::CutParams{};
        renderer_->cut.on = true;
        renderer_->cut.depth = 200;
        renderer_->cut.floorY = 0;  // the lower half of the target is floor
        renderer_->cut.strength = 1;
        renderer_->sceneIndex = 0;
        renderer_->occluderFade = &fades_;
    }
    void TearDown() override {
        renderer_->cut = SceneRenderer::CutParams{};
        renderer_->sceneIndex = -1;
        renderer_->occluderFade = nullptr;
        SceneRender::TearDown();
    }
    std::unique_ptr<Readback> pass(int p, Color clear = Color{0, 0, 255, 255}) {
        return render([&](SceneRenderer& r) { r.drawFiltered(*scene_.scene, kMat4Identity, p); }, clear);
    }

    BuiltScene scene_;
    SceneRenderer::FadeMap fades_;
};

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr int kUpper = 16;  // a readback row above world height 0
constexpr int kLower = 48;  // one below it

TEST_F(SceneRenderOccluder, NearPartFadesAboveTheFloorHeight) {
    setUpFloor(100, 0.5f);
    // Pass 0 draws only the far part: near fragments above the floor height go.
    auto px = pass(0);
    EXPECT_TRUE(colorNear(px->at(32, kUpper), kBlue));
    EXPECT_TRUE(colorNear(px->at(32, kLower), kWhite));
    // Pass 1 draws the near part blended at half opacity.
    px = pass(1);
    EXPECT_TRUE(colorNear(px->at(32, kUpper), Color{128, 128, 255, uint8_t(toByte(0.5 * 0.5 + 1 * 0.5))}, 2));
    // Floor fragments are never faded: drawn again whole.
    EXPECT_TRUE(colorNear(px->at(32, kLower), kWhite));

    // The faded near part leaves the depth alone: a blended red quad drawn after
    // it, behind it, still shows through it.
    IgbBuilder b;
    BuiltScene behind = sceneOf(
        b, {quadGeometry(b, {.depth = 150, .color = {255, 0, 0, 128}}, concat({unlit(b)}, blendAttributes(b, 4, 5)))});
    px = render(
        [&](SceneRenderer& r) {
            r.drawFiltered(*scene_.scene, kMat4Identity, 1);
            r.cut.on = false;
            r.drawFiltered(*behind.scene, kMat4Identity, 1);
        },
        kBlue);
    const double s = 128.0 / 255.0;
    const double faded = 0.5 * 0.5 + 1 * 0.5;
    EXPECT_TRUE(colorNear(px->at(32, kUpper),
                          Color{uint8_t(toByte(s + 128.0 / 255.0 * (1 - s))), uint8_t(toByte(128.0 / 255.0 * (1 - s))),
                                uint8_t(toByte(1 - s)), uint8_t(toByte(s * s + faded * (1 - s)))},
                          3));
}

TEST_F(SceneRenderOccluder, AFloorAtTheFloorHeightIsNeverCut) {
    // A flat floor at exactly the floor height, seen from 100 above: near the eye
    // and faded, yet every fragment stays (the cut takes only what is above it).
    setUpFloor(0, 0.5f);
    Mat4 flat = kMat4Identity;  // the quad's y runs along -z, its z (0) becomes the height
    flat[5] = 0, flat[6] = -1, flat[9] = 1, flat[10] = 0;
    Mat4 down = kMat4Identity;  // eye x = x, eye y = -z, eye depth = 100 - height
    down[5] = 0, down[6] = 1, down[9] = -1, down[10] = 0, down[14] = -100;
    for (int p = 0; p < 2; ++p) {  // pass 1: drawn again whole, not faded
        BeginTextureMode(target_);
        ClearBackground(kBlue);
        renderer_->beginFrame(down, depthProjection());
        renderer_->drawFiltered(*scene_.scene, flat, p);
        renderer_->endFrame();
        EndTextureMode();
        Readback px(target_);
        EXPECT_TRUE(colorNear(px.at(32, 32), kWhite)) << "pass " << p;
    }
}

TEST_F(SceneRenderOccluder, FarPartStaysWhole) {
    setUpFloor(300, 0.5f);
    auto px = pass(0);
    EXPECT_TRUE(colorNear(px->at(32, kUpper), kWhite));
    px = pass(1);  // the near part alone: nothing of a far mesh above the floor height
    EXPECT_TRUE(colorNear(px->at(32, kUpper), kBlue));
    EXPECT_TRUE(colorNear(px->at(32, kLower), kWhite));
}

TEST_F(SceneRenderOccluder, AlmostGoneOrBarelyFaded) {
    setUpFloor(100, 0.995f);
    EXPECT_TRUE(colorNear(pass(1)->at(32, kUpper), kBlue));  // skipped in pass 1
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kBlue));  // near part cut in pass 0
    setUpFloor(100, 0.0005f);
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kWhite));  // ignored: drawn whole
    EXPECT_TRUE(colorNear(pass(1)->at(32, kUpper), kBlue));
    // The edges: 0.99 is gone, 0.001 is not yet faded.
    setUpFloor(100, 0.99f);
    EXPECT_TRUE(colorNear(pass(1)->at(32, kUpper), kBlue));
    setUpFloor(100, 0.001f);
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kWhite));
}

TEST_F(SceneRenderOccluder, NearDropAndMissingKey) {
    setUpFloor(100, 0.0f);
    fades_.clear();
    // A mesh the map does not name is not faded: whole in pass 0, absent from pass 1.
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kWhite));
    EXPECT_TRUE(colorNear(pass(1)->at(32, kUpper), kBlue));
    renderer_->cut.near = {150, 150};
    auto px = pass(0);
    EXPECT_TRUE(colorNear(px->at(32, kUpper), kBlue));   // closer than near.x: dropped
    EXPECT_TRUE(colorNear(px->at(32, kLower), kWhite));  // floor height protects

    // The key's high half is the floor piece: piece 1's mesh 0 is found, piece 0's is not its.
    setUpFloor(100, 0.0f);
    fades_.clear();
    fades_[uint64_t{1} << 32] = 0.995f;
    renderer_->sceneIndex = 1;
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kBlue));  // almost gone: near part cut
    fades_.clear();
    fades_[0] = 0.995f;
    EXPECT_TRUE(colorNear(pass(0)->at(32, kUpper), kWhite));
}

TEST_F(SceneRenderOccluder, SilhouetteCutsThroughThePlayerMask) {
    setUpFloor(100, 0.5f);
    renderer_->cut.silhouette = true;
    // Mask set on the left half of the window.
    std::vector<uint8_t> mask(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize / 2; ++x) mask[(y * kSize + x) * 4] = 255;
    }
    const unsigned int maskTexture = rlLoadTexture(mask.data(), kSize, kSize, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    renderer_->cut.maskTexture = maskTexture;
    renderer_->cut.maskSize = {float(kSize), float(kSize)};
    // The fade map is not consulted: the mesh is whole in pass 0, cut where the mask is.
    auto px = pass(0);
    EXPECT_TRUE(colorNear(px->at(8, kUpper), kBlue));
    EXPECT_TRUE(colorNear(px->at(56, kUpper), kWhite));
    EXPECT_TRUE(colorNear(px->at(8, kLower), kWhite));
    renderer_->cut.strength = 0.4f;  // too weak to cut
    EXPECT_TRUE(colorNear(pass(0)->at(8, kUpper), kWhite));
    rlUnloadTexture(maskTexture);
}

}  // namespace
