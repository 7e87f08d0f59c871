// Drawing model parts: tints as override draws, the part's second draw, the
// lower-detail scene, and what the shadow caster pass draws. Read back from a
// render target; expected colours from the console's colour rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "alchemy/anim_clock.h"
#include "alchemy/scene_render.h"
#include "fixtures/render_quad.h"
#include "fixtures/scene_build_fixture.h"
#include "game/chr/chr.h"
#include "game/chr/special_parts.h"
#include "game/events/scene_lights.h"
#include "game/render/chr_draw.h"
#include "game/render/model_shadow.h"
#include "game/render/present.h"
#include "raylib.h"
#include "rlgl.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::kMat4Identity;
using zimbrel::alchemy::SceneRenderer;

constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kYellow{255, 255, 0, 255};

class ChrModelDraw : public SceneBuildTest {
protected:
    void SetUp() override {
        SceneBuildTest::SetUp();
        ASSERT_TRUE(renderer_.init());
        target_ = LoadRenderTexture(32, 32);
        characterList().clear();
        sceneLights() = SceneLights{};
    }
    void TearDown() override {
        shadowSkinCacheClear();  // its scenes need the GL context
        characterList().clear();
        sceneLights() = SceneLights{};
        UnloadRenderTexture(target_);
        if (renderer_.program() != 0) rlUnloadShaderProgram(renderer_.program());
    }

    // A part whose scene is one full-target quad of the colour (lit or not).
    ChrModelPart part(std::array<uint8_t, 4> color, bool lit = false) {
        IgbBuilder b;
        std::vector<int> attributes;
        if (!lit) attributes.push_back(unlitAttribute(b));
        igbSceneInfo(b, quadGeometry(b, {.color = color}, attributes));
        BuiltScene s = build(b);
        ChrModelPart p;
        p.file = std::move(s.file);
        p.textures = std::move(s.textures);
        p.scene = std::move(s.scene);
        return p;
    }

    Chr* spawn(uint32_t kind) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->model.flags |= ChrModel::kFlagAnimated;
        chr->model.enableShadow(false);
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }

    // Runs the draws into the cleared target and reads the centre.
    Color drawFrame(const std::function<void()>& draws) {
        BeginTextureMode(target_);
        ClearBackground(kBlue);
        renderer_.beginFrame(kMat4Identity, depthProjection());
        draws();
        renderer_.endFrame();
        EndTextureMode();
        Readback px(target_);
        return px.at(16, 16);
    }

    // Draws the model's parts into the cleared target and reads the centre.
    Color drawParts(ChrModel& model, bool casterPass = false, int pass = -1) {
        return drawFrame([&] {
            if (casterPass) shadowCasterPassBegin();
            model.bindLights(renderer_);
            for (ChrModelPart& p : model.parts) model.drawPart(p, kMat4Identity, renderer_, pass);
            if (model.extraPart != nullptr) model.drawPart(*model.extraPart, kMat4Identity, renderer_, pass);
            renderer_.clearLights();
            if (casterPass) shadowCasterPassEnd();
        });
    }

    // The directional scene light straight against the quads.
    void straightLight() {
        SceneLightSet& set = sceneLights().sets[0];
        set.enabled = 1;
        set.direction = {0, 0, -1};
        set.diffuse = {1, 1, 1, 1};
    }

    SceneRenderer renderer_;
    RenderTexture2D target_{};
};

TEST_F(ChrModelDraw, PlainPartAndItsSecondDraw) {
    Chr* chr = spawn(Chr::Enemy);
    chr->model.parts.push_back(part({128, 0, 0, 255}));
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 0, 0, 255}));
    // A second draw with additive blending over the first.
    ChrModelPart& p = chr->model.parts[0];
    p.drawFlags = {1, 1};
    p.drawB.blendingSet = true;
    p.drawB.blending = true;
    p.drawB.blendFactorsSet = true;
    p.drawB.blendSource = 1;
    p.drawB.blendDestination = 1;
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{255, 0, 0, 255}));
    p.drawFlags = {1, 0};  // configured but not drawn now
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 0, 0, 255}));
    // Draw A, when switched on, replaces the plain draw and is the base of the second.
    p.drawA = p.drawB;
    p.drawB = {};
    p.useDrawA = 1;
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 0, 255, 255}));
    p.drawFlags = {1, 1};
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{255, 0, 255, 255}));
    p.useDrawA = 0;
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 0, 0, 255}));
}

TEST_F(ChrModelDraw, GlowTintDrawsOnlyTheAdditiveColour) {
    zimbrel::alchemy::animClockAdvance(33'333'333);
    straightLight();
    Chr* chr = spawn(Chr::Enemy);
    chr->model.lit = true;
    chr->model.parts.push_back(part({128, 128, 128, 128}, true));
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 128, 128, 255}));

    chr->model.startTint(ChrTint::ColourGlow, 1, nullptr, ChrTint::Colour{1, 0.5f, 0, 1});
    // Material mode 0 with diffuse (1, 0.5, 0) and emission half of it, full light:
    // (1 + 0.5, 0.5 + 0.25, 0) x 255 limited to 255, added over the blue clear.
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{255, uint8_t(toByte(0.75)), 255, 255}));
}

TEST_F(ChrModelDraw, FlashTintAddsOverTheNormalLook) {
    zimbrel::alchemy::animClockAdvance(33'333'333);
    straightLight();
    Chr* chr = spawn(Chr::Enemy);
    chr->model.lit = true;
    chr->model.parts.push_back(part({128, 128, 128, 128}, true));
    chr->model.startTint(ChrTint::ColourFlash, 1, nullptr, ChrTint::Colour{0, 0.25f, 0, 1});
    // Normal look 128 grey, then (0, 0.25 + 0.125, 0) added.
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, uint8_t(toByte(128 / 255.0 + 0.375)), 128, 255}));
}

TEST_F(ChrModelDraw, FadeTintBlendsTheModelAtItsAlpha) {
    zimbrel::alchemy::animClockAdvance(33'333'333);
    straightLight();
    Chr* chr = spawn(Chr::Enemy);
    chr->model.lit = true;
    chr->model.parts.push_back(part({128, 128, 128, 128}, true));
    const ChrTint::Colour opaque{1, 1, 1, 1};
    chr->model.startTint(ChrTint::Fade, 1, &opaque, ChrTint::Colour{1, 1, 1, 0.5f});
    // Depth first, then white at alpha 0.5 over the blue clear.
    EXPECT_TRUE(colorNear(drawParts(chr->model), Color{128, 128, 255, 191}, 2));
    // Faded out completely: nothing is drawn.
    zimbrel::alchemy::animClockAdvance(33'333'333);
    chr->model.startTint(ChrTint::Fade, 1, nullptr, ChrTint::Colour{1, 1, 1, 0});
    EXPECT_TRUE(colorNear(drawParts(chr->model), kBlue));
}

TEST_F(ChrModelDraw, LowerDetailSceneOfTheFirstPart) {
    Chr* chr = spawn(Chr::Enemy);
    chr->model.parts.push_back(part({255, 0, 0, 255}));
    chr->model.parts[0].lodScene = std::move(part({0, 255, 0, 255}).scene);
    EXPECT_TRUE(colorNear(drawParts(chr->model), kRed));
    chr->model.lodShown = 1;
    EXPECT_TRUE(colorNear(drawParts(chr->model), kGreen));
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kRed));  // the caster pass asks lodPrevious
    chr->model.lodPrevious = 1;
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kGreen));
}

TEST_F(ChrModelDraw, CasterPassDrawsOnlyShadowCasters) {
    Chr* chr = spawn(Chr::Enemy);
    chr->model.parts.push_back(part({255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kRed));
    chr->model.disableShadow(false);
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kBlue));
    EXPECT_TRUE(colorNear(drawParts(chr->model, false), kRed));
}

TEST_F(ChrModelDraw, PlayerShadowKeepsCarriedPartsAndTheSharedPart) {
    Chr* player = spawn(Chr::Player);
    characterList().player = player;
    ChrModel& model = player->model;
    model.parts.push_back(part({255, 0, 0, 255}));
    model.parts.push_back(part({0, 255, 0, 255}));  // loose: left out of the player's shadow
    EXPECT_TRUE(colorNear(drawParts(model, true), kRed));
    EXPECT_TRUE(colorNear(drawParts(model, false), kGreen));
    model.parts[1].attachBone = 3;  // carried by a bone: drawn
    EXPECT_TRUE(colorNear(drawParts(model, true), kGreen));
    model.parts[1].attachBone = 0;  // bone 0 carries too
    EXPECT_TRUE(colorNear(drawParts(model, true), kGreen));
    model.parts[1].attachBone = -1;
    model.parts[1].name = "Hand";  // carried by a named bone
    EXPECT_TRUE(colorNear(drawParts(model, true), kGreen));
    model.parts[1].name.clear();
    model.parts[1].attachBone = 3;

    ChrModelPart shared = part({255, 255, 0, 255});
    model.extraPart = &shared;
    EXPECT_TRUE(colorNear(drawParts(model, true), kYellow));
    EXPECT_TRUE(colorNear(drawParts(model, false), kGreen));  // only in the shadow
    // Drawn by the shadow pass's own draw of the player, after its parts.
    EXPECT_TRUE(colorNear(drawFrame([&] {
                              shadowCasterPassBegin();
                              chrDrawLerp(*player, renderer_, -1, 1.0f);
                              shadowCasterPassEnd();
                          }),
                          kYellow));
    characterList().player = nullptr;
    EXPECT_TRUE(colorNear(drawParts(model, true), kGreen));  // only for the player
    model.extraPart = nullptr;
}

TEST_F(ChrModelDraw, ShadowSkinReplacesTheFirstPartOfLiveCharacters) {
    IgbBuilder b;
    const int bodySkin = igbSkin(b, "body", quadGeometry(b, {.color = {255, 0, 0, 255}}, {unlitAttribute(b)}, "body"));
    const int shadowSkin = igbSkin(b, "sh", quadGeometry(b, {.color = {0, 255, 0, 255}}, {unlitAttribute(b)}, "sh"));
    const int appearance = b.object("igAppearance", {{"_skin", igbRef(bodySkin)}});
    const int actor = igbNode(b, "igActor", "hero");
    b.set(actor, "_appearance", igbRef(appearance));
    b.set(actor, "_transform", igbMatrix(igbIdentity()));
    igbAnimationDatabase(b, {}, {bodySkin, shadowSkin});
    igbSceneInfo(b, actor);
    BuiltScene s = build(b);
    ASSERT_EQ(s.scene->meshes.size(), 1u);

    Chr* chr = spawn(Chr::Enemy);
    ChrModelPart p;
    p.file = std::move(s.file);
    p.textures = std::move(s.textures);
    p.scene = std::move(s.scene);
    chr->model.parts.push_back(std::move(p));
    EXPECT_TRUE(colorNear(drawParts(chr->model, false), kRed));
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kGreen));
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kGreen));
    ASSERT_FALSE(shadowSkinCache().empty());
    EXPECT_NE(shadowSkinCache().back().scene, nullptr);
    // A model not animated, or a world object, casts with its own scene.
    chr->model.flags &= ~ChrModel::kFlagAnimated;
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kRed));
    chr->model.flags |= ChrModel::kFlagAnimated;
    chr->kind = Chr::WorldObject;
    EXPECT_TRUE(colorNear(drawParts(chr->model, true), kRed));
    // Unused shadow scenes go with their entries (before the file they were built from).
    for (int i = 0; i < 302; ++i) {
        shadowCasterPassBegin();
        shadowCasterPassEnd();
    }
    EXPECT_TRUE(shadowSkinCache().empty());
}

// The second model of body group 13 (E19) is drawn, at its own frame or at the
// presented matrix, only for that group, only once it has loaded, and only while its
// first part is visible (a sunk second model is gone for good).
TEST_F(ChrModelDraw, SecondModelOnlyForGroup13WhileLoadedAndVisible) {
    struct Row {
        uint8_t group;
        bool loaded;
        uint8_t visible;
        bool drawn;
    };
    const Row rows[] = {
        {13, true, 1, true},  {12, true, 1, false},  {14, true, 1, false},  {0, true, 1, false},
        {13, true, 0, false}, {13, false, 1, false}, {13, false, 0, false},
    };
    Chr* chr = spawn(Chr::Enemy);
    chr->auxModel = std::make_unique<ChrModel>();
    chr->auxModel->parts.push_back(part({255, 0, 0, 255}));
    for (const Row& r : rows) {
        chr->bodyGroup = r.group;
        if (r.loaded)
            chr->auxModel->flags |= ChrModel::kFlagAnimated;
        else
            chr->auxModel->flags &= ~ChrModel::kFlagAnimated;
        chr->auxModel->parts.front().visible = r.visible;
        const Color want = r.drawn ? kRed : kBlue;
        SCOPED_TRACE(testing::Message() << "group " << int(r.group) << " loaded " << r.loaded << " visible "
                                        << int(r.visible));
        EXPECT_TRUE(colorNear(drawFrame([&] { chrDrawAuxModel(*chr, renderer_, -1); }), want));
        EXPECT_TRUE(colorNear(drawFrame([&] { chrDrawAuxModelAt(*chr, kMat4Identity, renderer_, -1); }), want));
    }
}

// The shadow pass draws a character between its previous and its current position,
// and a part carried by bone 0 rides on that bone.
TEST_F(ChrModelDraw, LerpPositionAndPartOnBoneZero) {
    Chr* chr = spawn(Chr::Enemy);
    chr->previousPosition = {10, 20, 30};
    chr->frame.position = {50, 60, 110};
    const zimbrel::alchemy::Mat4 world = chrLerpMatrix(*chr, 0.25f);
    EXPECT_FLOAT_EQ(world[12], 20);
    EXPECT_FLOAT_EQ(world[13], 30);
    EXPECT_FLOAT_EQ(world[14], 50);

    ChrModelPart carried = part({255, 0, 0, 255});
    carried.attachBone = 0;
    std::vector<zimbrel::alchemy::Mat4> pose(2, kMat4Identity);
    pose[0][12] = 5;
    zimbrel::alchemy::Mat4 out;
    ASSERT_TRUE(chrPartMatrix(chr->model, carried, kMat4Identity, pose, out));
    EXPECT_FLOAT_EQ(out[12], 5);

    // A named part rides on the main skeleton's bone of that name (a bone below
    // the pose size), else on the world matrix; without a first part's skeleton
    // it is still drawn, on the world matrix.
    pose[1][12] = 7;
    zimbrel::alchemy::Mat4 world40 = kMat4Identity;
    world40[12] = 40;
    ChrModelPart named = part({0, 255, 0, 255});
    named.name = "Hand";
    EXPECT_TRUE(chrPartMatrix(chr->model, named, world40, pose, out));
    EXPECT_FLOAT_EQ(out[12], 40);
    chr->model.parts.push_back(part({255, 0, 0, 255}));
    chr->model.parts[0].scene->skeleton.bones = {{.name = "Root"}, {.name = "Hand"}};
    struct Case {
        const char* name;
        size_t poseSize;
        float x;
    };
    for (const Case& c : {Case{"Root", 2, 45}, {"Hand", 2, 47}, {"Foot", 2, 40}, {"Hand", 1, 40}}) {
        named.name = c.name;
        const std::vector<zimbrel::alchemy::Mat4> shortPose(pose.begin(), pose.begin() + c.poseSize);
        ASSERT_TRUE(chrPartMatrix(chr->model, named, world40, shortPose, out)) << c.name;
        EXPECT_FLOAT_EQ(out[12], c.x) << c.name << " " << c.poseSize;
    }

    // The frame draws with the presented pose when it has one, else with the
    // model's own: the model's bone 0 takes the carried quad off the target.
    chr->model.parts.push_back(std::move(carried));
    chr->model.pose = {kMat4Identity};
    chr->model.pose[0][12] = 1000;
    const std::vector<zimbrel::alchemy::Mat4> presentedPose{kMat4Identity};
    PresentedObject presented;
    presented.chr = chr;
    presented.world = kMat4Identity;
    presented.bones = &presentedPose;
    chr->model.parts[0].visible = 0;
    EXPECT_TRUE(colorNear(drawFrame([&] { chrDrawPresented(*chr, presented, renderer_, -1); }), kRed));
    presented.bones = nullptr;
    EXPECT_TRUE(colorNear(drawFrame([&] { chrDrawPresented(*chr, presented, renderer_, -1); }), kBlue));
}

}  // namespace
