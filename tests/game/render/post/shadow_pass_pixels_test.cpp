// The shadow pass drawing real built scenes: white silhouettes from above in
// the map with its black border and faded edge, and the receivers taking the
// map off the floor five times at fix 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "alchemy/scene_render.h"
#include "fixtures/scene_build_fixture.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/post/shadow_pass.h"
#include "post_pixels.h"
#include "shadow_receivers.h"
#include "test_process.h"

namespace {

using namespace zimbrel::alchemy;
using namespace zimbrel::game;
using namespace zimbrel::game::post;
using namespace zimbrel::test;
using namespace zimbrel::test::post;

class ShadowPassPixels : public SceneBuildTest {
protected:
    static void TearDownTestSuite() {
        SceneBuildTest::TearDownTestSuite();
        postShader() = PostShader{};
        postTargets() = PostTargets{};
    }
    void SetUp() override {
        SceneBuildTest::SetUp();
        zimbrel::test::setEnvironment("ZIMBREL_POST", std::nullopt);
        postConfigReload();
        ASSERT_TRUE(renderer_.init());
        shadowPass() = ShadowPass{};
        characterList().live.clear();
    }
    void TearDown() override {
        characterList().live.clear();
        shadowPass() = ShadowPass{};
    }

    // A horizontal square of the given half size centred on (x, y, z), unlit,
    // in the given vertex colour (console units).
    static BuiltScene groundSquare(float x, float y, float z, float half,
                                   std::array<uint8_t, 4> colour = {128, 128, 128, 128}) {
        IgbBuilder b;
        IgbVertexDesc v;
        v.positions = {x - half, y, z - half, x + half, y, z - half, x - half, y, z + half, x + half, y, z + half};
        for (int corner = 0; corner < 4; ++corner) v.colors.insert(v.colors.end(), colour.begin(), colour.end());
        int unlit = b.object("igLightingStateAttr", {{"_enabled", igbBool(false)}});
        int geometry = igbGeometry(b, "square", {unlit, igbGeometryAttr(b, igbVertexArray(b, v))});
        igbSceneInfo(b, igbNode(b, "igGroup", "root", {geometry}));
        return build(b);
    }

    // The camera at (0, 300, 0) looking along -z: the map is centred 512 ahead.
    static Mat4 forwardCamera() {
        Mat4 m;
        m.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 300, 0, 1};
        return m;
    }

    // The frame's view: straight down on the map's centre from 1000 units up.
    static Mat4 downView() {
        Mat4 eye;
        eye.m = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 1000, -512, 1};
        Mat4 view;
        EXPECT_TRUE(mat4Inverse(view, eye));
        return view;
    }

    void renderCasters(const ShadowPass::DrawCallback& draw) {
        Frame frame(32, 32);
        frame.bind();
        shadowPass().renderCasters(renderer_, forwardCamera(), 500.0f, draw, frame.framebuffer(), 32, 32);
        EXPECT_EQ(rlGetActiveFramebuffer(), frame.framebuffer());
    }
    // A caster pass whose callback draws the scene in pass 0.
    void castShadowOf(const BuiltScene& caster) {
        renderCasters([&](SceneRenderer& r, int pass) {
            if (pass == 0) r.draw(*caster.scene, kMat4Identity);
        });
    }
    // Draws the scene into the bound frame, unfogged.
    void drawScene(const BuiltScene& built, const Mat4& view, const Mat4& projection) {
        renderer_.setFog(false, {0, 0, 0, 0}, 0, 1);
        renderer_.beginFrame(view, projection);
        renderer_.draw(*built.scene, kMat4Identity);
        renderer_.endFrame();
    }

    SceneRenderer renderer_;
};

TEST_F(ShadowPassPixels, CastersBecomeWhiteSilhouettesWithBlackBorderAndFadedEdge) {
    // A caster of half size 50 units (25 texels) on the map's centre line,
    // 150 units beyond the centre: it lies 75 texels toward the map's top.
    BuiltScene caster = groundSquare(0, 50, -512 - 150, 50);
    castShadowOf(caster);
    EXPECT_TRUE(shadowPass().ready);
    EXPECT_EQ(shadowPass().centreX, 0.0f);
    EXPECT_EQ(shadowPass().centreZ, -512.0f);
    Pixels map(postTargets().shadow);
    ASSERT_EQ(map.width(), 256);
    EXPECT_TRUE(rgbaNear(map.at(128, 128 + 75), Rgba{255, 255, 255, 255}, 1, false));  // GL rows: top is 255
    EXPECT_TRUE(rgbaNear(map.at(128, 128 - 75), Rgba{0, 0, 0, 255}, 0, false));
    EXPECT_TRUE(rgbaNear(map.at(128 + 40, 128 + 75), Rgba{0, 0, 0, 255}, 0, false));
    // The map spans 512 units in 256 texels: texel column c has its centre at
    // x = 2c - 255, GL row r at 2r - 255 units toward the map's top, so the
    // caster's edges (x = +-50, 100 and 200 units beyond the centre) fall
    // between columns 102 | 103 and 152 | 153 and between rows 177 | 178.
    for (const auto& [column, row, white] : {std::tuple{103, 203, true},
                                             {102, 203, false},
                                             {152, 203, true},
                                             {153, 203, false},
                                             {128, 178, true},
                                             {128, 177, false}}) {
        const Rgba expected = white ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        EXPECT_TRUE(rgbaNear(map.at(column, row), expected, 1, false)) << column << " " << row;
    }

    // The light looks down from 500 units above y = 0 with near 10 and far 700:
    // a caster 650 units below it is drawn, one 750 units below is not.
    for (const auto& [y, white] : {std::pair{-150.0f, true}, {-250.0f, false}}) {
        BuiltScene deep = groundSquare(0, y, -512, 50);
        castShadowOf(deep);
        const Rgba expected = white ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        EXPECT_TRUE(rgbaNear(Pixels(postTargets().shadow).at(128, 128), expected, 1, false)) << y;
    }

    // A caster over the whole map: white inside, the one-texel border black,
    // and 4 x (x - 96) taken off between 96 and 128 texels from the centre.
    BuiltScene floorCaster = groundSquare(0, 50, -512, 2000);
    castShadowOf(floorCaster);
    Pixels full(postTargets().shadow);
    EXPECT_TRUE(rgbaNear(full.at(128, 128), Rgba{255, 255, 255, 255}, 1, false));
    EXPECT_TRUE(rgbaNear(full.at(0, 128), Rgba{0, 0, 0, 255}, 0, false));
    EXPECT_TRUE(rgbaNear(full.at(255, 128), Rgba{0, 0, 0, 255}, 0, false));
    EXPECT_TRUE(rgbaNear(full.at(128, 0), Rgba{0, 0, 0, 255}, 0, false));
    // The ring's projection puts texel centres on whole units: column c at
    // x = c - 127, and GL row r (y pointing down) at y = 128 - r.
    auto expectedAt = [](float distance) {
        int taken = distance > 96.0f ? static_cast<int>(std::lround(4.0f * (distance - 96.0f))) : 0;
        return 255 - taken;
    };
    for (int column : {200, 224, 240, 250, 254}) {
        EXPECT_NEAR(full.at(column, 128).r, expectedAt(std::fabs(column - 127.0f)), 2) << "column " << column;
    }
    for (int row : {1, 10, 20, 32, 60, 224, 240, 254}) {
        EXPECT_NEAR(full.at(128, row).g, expectedAt(std::fabs(128.0f - row)), 2) << "row " << row;
    }
    // Every texel inside the border: the fade follows the larger distance
    // from the centre lines, corners included.
    int wrong = 0;
    for (int row = 1; row < 255; ++row) {
        for (int column = 1; column < 255; ++column) {
            float distance = std::max(std::fabs(column - 127.0f), std::fabs(128.0f - row));
            if (std::abs(full.at(column, row).b - expectedAt(distance)) > 2 && wrong++ == 0) {
                ADD_FAILURE() << "column " << column << " row " << row << ": " << full.at(column, row).b;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ShadowPassPixels, WorldObjectsAreDrawnWhenTheCallerDrawsNone) {
    // A world object and a character, each with one part holding a square.
    BuiltScene objectScene = groundSquare(0, 0, 0, 50);
    BuiltScene villagerScene = groundSquare(0, 0, 0, 50);
    Chr crate;
    crate.kind = Chr::WorldObject;
    crate.frame.position = Vec3{0, 50, -512};
    crate.model.flags = ChrModel::kFlagCastsShadow;
    crate.model.parts.emplace_back();
    crate.model.parts.back().scene = std::move(objectScene.scene);
    Chr villager;
    villager.kind = Chr::Npc;
    villager.frame.position = Vec3{0, 50, -512 + 150};
    villager.model.flags = ChrModel::kFlagCastsShadow;
    villager.model.parts.emplace_back();
    villager.model.parts.back().scene = std::move(villagerScene.scene);
    characterList().live = {&crate, &villager};

    renderCasters([](SceneRenderer&, int) {});
    Pixels map(postTargets().shadow);
    EXPECT_TRUE(rgbaNear(map.at(128, 128), Rgba{255, 255, 255, 255}, 1, false));     // the object
    EXPECT_TRUE(rgbaNear(map.at(128, 128 - 75), Rgba{0, 0, 0, 255}, 0, false));      // not the character

    // Without the letter 's' nothing is drawn and the pass is not ready.
    zimbrel::test::setEnvironment("ZIMBREL_POST", "eik");
    postConfigReload();
    shadowPass().tick();
    renderCasters([](SceneRenderer&, int) {});
    EXPECT_FALSE(shadowPass().ready);
}

TEST_F(ShadowPassPixels, ReceiversTakeTheMapOffTheFloorFiveTimes) {
    // A floor from x -700..700, z -1300..300, given relative to the room origin.
    buildRoomReceivers(shadowPass(), floorSquare(-800, -1400, 600, 200, 0));
    ASSERT_EQ(shadowPass().receivers.size(), 18u);

    BuiltScene caster = groundSquare(0, 50, -512, 100);
    shadowPass().tick();
    castShadowOf(caster);
    ASSERT_TRUE(shadowPass().ready);

    const Mat4 view = downView();
    Mat4 projection;
    mat4Perspective(projection, 60.0f, 1.0f, 10.0f, 5000.0f);
    Frame frame(128, 128);
    const Rgba grey{150, 150, 150, 255};
    frame.clear(grey);
    shadowPass().renderReceivers(view, projection);

    // Under the caster: the white texel 255 at 0.75 (95) gives 189, at fix 3
    // ceil(189 x 3 / 128) = 5, five draws.
    const int perDraw = static_cast<int>(std::ceil(modulate(255, 95) * 3 / 128.0));
    EXPECT_EQ(perDraw, 5);
    Pixels px = frame.pixels();
    EXPECT_TRUE(rgbaNear(px.at(64, 64), Rgba{150 - 5 * perDraw, 150 - 5 * perDraw, 150 - 5 * perDraw, 255}, 0, false));
    // Both receiver triangles take part: the silhouette is whole on either side of their diagonal.
    for (const auto& [x, y] : {std::pair{58, 58}, {70, 70}, {58, 70}, {70, 58}}) {
        EXPECT_TRUE(rgbaNear(px.at(x, y), Rgba{150 - 5 * perDraw, 150 - 5 * perDraw, 150 - 5 * perDraw, 255}, 0, false))
            << x << " " << y;
    }
    // Outside the silhouette nothing is taken off.
    EXPECT_TRUE(rgbaNear(px.at(64, 120), grey, 0, false));
    EXPECT_TRUE(rgbaNear(px.at(3, 3), grey, 0, false));

    // A surface nearer the eye hides the floor: the receivers leave it alone.
    BuiltScene nearer = groundSquare(0, 500, -512, 50, {40, 80, 100, 128});
    frame.clear(grey);
    drawScene(nearer, view, projection);
    const Rgba covered = frame.pixels().at(64, 64);
    EXPECT_FALSE(rgbaNear(covered, grey, 10, false));
    shadowPass().renderReceivers(view, projection);
    EXPECT_TRUE(rgbaNear(frame.pixels().at(64, 64), covered, 0, false));
    EXPECT_TRUE(rgbaNear(frame.pixels().at(58, 58), covered, 0, false));

    // A caster over the whole map: near the faded edge the map is grey. The
    // floor under frame column 87 (x = 212) reads the map at texel coordinate
    // (212 + 256) / 2 = 234, 106.5 texels from the ring's centre, which the
    // fade leaves at about 213, 207 and 219 with the jitter of 1.5 texels. A
    // texel of 174 to 230 at the receivers' 95 gives floor(t x 95 / 128) of 129
    // to 170, ceil(that x 3 / 128) = 4 each of the five draws.
    BuiltScene floorCaster = groundSquare(0, 50, -512, 2000);
    shadowPass().tick();
    castShadowOf(floorCaster);
    ASSERT_TRUE(shadowPass().ready);
    frame.clear(grey);
    shadowPass().renderReceivers(view, projection);
    EXPECT_TRUE(rgbaNear(frame.pixels().at(87, 64), Rgba{130, 130, 130, 255}, 0, false));

    // A tick without a caster pass: no receivers.
    shadowPass().tick();
    frame.clear(grey);
    shadowPass().renderReceivers(view, projection);
    EXPECT_TRUE(rgbaNear(frame.pixels().at(64, 64), grey, 0, false));
}

TEST_F(ShadowPassPixels, ASlopedReceiverIsDrawnAtTheHeightOfEachCorner) {
    // A ramp over x -150..150 and z -662..-362 rising along x from y 0 to 400
    // (y = 200 + 4x / 3): its two triangles each have a low and a high corner.
    const std::array<float, 3> normal{-0.8f, 0.6f, 0.0f};
    buildRoomReceivers(shadowPass(), {TestFace{"F   ", {{{-250, 0, -762}, {50, 400, -762}, {-250, 0, -462}}}, normal},
                                      TestFace{"F   ", {{{50, 400, -762}, {50, 400, -462}, {-250, 0, -462}}}, normal}});
    ASSERT_EQ(shadowPass().receivers.size(), 18u);
    BuiltScene floorCaster = groundSquare(0, 50, -512, 2000);
    shadowPass().tick();
    castShadowOf(floorCaster);
    ASSERT_TRUE(shadowPass().ready);

    // Seen from above without perspective, 400 units across: frame column c
    // is at x = 3.125 (c + 0.5) - 200, GL row r at z = -312 - 3.125 (r + 0.5).
    // A level floor at y = 200 hides the ramp's lower half.
    const Mat4 view = downView();
    const Mat4 projection = postOrtho(-200, 200, -200, 200, 10, 5000);
    Frame frame(128, 128);
    frame.clear(Rgba{150, 150, 150, 255});
    BuiltScene level = groundSquare(0, 200, -512, 300, {100, 100, 100, 128});
    drawScene(level, view, projection);
    const Rgba covered = frame.pixels().at(64, 64);
    shadowPass().renderReceivers(view, projection);
    Pixels px = frame.pixels();

    // Where the ramp rises above the level floor the white map takes 5 x 5 off;
    // where it lies below, nothing. One point in each triangle on either side.
    const int taken = 5 * static_cast<int>(std::ceil(modulate(255, 95) * 3 / 128.0));
    for (const auto& [column, row, above] : {std::tuple{96, 104, true},  // x 101.6, z -638.6, first triangle
                                             {32, 104, false},           // x -98.4, first triangle
                                             {96, 24, true},             // x 101.6, z -388.6, second triangle
                                             {32, 24, false}}) {         // x -98.4, second triangle
        const int t = above ? taken : 0;
        EXPECT_TRUE(rgbaNear(px.at(column, row), Rgba{covered.r - t, covered.g - t, covered.b - t, 255}, 0, false))
            << column << " " << row;
    }
}

}  // namespace
