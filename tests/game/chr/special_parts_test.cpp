// The enemy families' special parts on loaded characters whose skeletons carry
// the joint names the families use; the main animation's clip is set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "alchemy/igb_scene.h"
#include "chr_test_world.h"
#include "game/chr/chr_ground_effect.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/special_parts.h"
#include "game/combat/chr_act_load.h"
#include "game/shell/game_random.h"

namespace zimbrel::test {
namespace {

using game::Chr;

ChrModelDesc familyModel() {
    ChrModelDesc model;
    model.bones = {{"Root", -1}, {"Spine", 0}, {"Head_Joint", 1}, {"Dummy", 1}, {"Bubble", 1}, {"Tire2", 0}};
    for (int i = 6; i < 26; ++i) model.bones.push_back({"B" + std::to_string(i), 0});
    model.clips.clear();
    for (int i = 0; i < 15; ++i) model.clips.push_back({"M" + std::to_string(100 + i), 200});
    return model;
}

class SpecialParts : public ::testing::Test {
protected:
    Chr* load(const char* tag) {
        world.files(tag,
                    actFile({actAction("WAIT", {}), actAction("DD02_E1", {}), actAction("DD02_E2", {}),
                             actAction("DD02_E3", {}), actAction("DD02_E4", {})}),
                    familyModel());
        Chr* chr = game::characterList().spawnNamed(tag, true);
        EXPECT_NE(chr, nullptr);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        EXPECT_TRUE(game::chrLoadAct(*chr));
        return chr;
    }
    void write(const std::string& relative, const ChrModelDesc& desc = {}) {
        const std::filesystem::path path = world.root() / relative;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint8_t> bytes = writeChrModel(desc);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // An E19 whose second model (OBJ068 + the tag's letter) has these clips.
    Chr* loadE19(const char* tag, const std::vector<ChrClipDesc>& clips) {
        ChrModelDesc aux;
        aux.clips = clips;
        write(std::string("DATA/CHR/E19/OBJ068") + tag[3] + ".IGB", aux);
        Chr* chr = load(tag);
        game::chrInitSpecialParts(*chr);
        EXPECT_TRUE(chr->auxModel && chr->auxModel->animated());
        return chr;
    }
    void tickAt(Chr& chr, int32_t clip, int n = 1) {
        for (int i = 0; i < n; ++i) {
            chr.model.anim.currentClip = clip;
            game::chrTickSpecialParts(chr);
        }
    }
    static float diag(const game::BoneOverride& o) { return o.matrix[0]; }
    // The main animation in clip at a frame (thirtieths of a second), mid-frame.
    static void atFrame(Chr& chr, int32_t clip, int64_t frame) {
        ASSERT_NE(chr.model.anim.currentTrack(), nullptr);
        chr.model.anim.currentTrack()->localTime = frame * 33'333'333 + 1'000'000;
        chr.model.anim.currentClip = clip;
        game::chrTickSpecialParts(chr);
    }

    ChrWorld world;
};

TEST_F(SpecialParts, FamiliesWithoutExtrasOnlyBecomeActive) {
    for (const char* tag : {"E05A", "E27B", "E23A"}) {
        Chr* chr = load(tag);
        game::chrInitSpecialParts(*chr);
        EXPECT_TRUE(chr->active()) << tag;
        tickAt(*chr, 3, 5);
        EXPECT_EQ(chr->model.parts.size(), 1u) << tag;
        EXPECT_TRUE(chr->model.boneOverrides.empty()) << tag;
        EXPECT_EQ(chr->specialPart, -1) << tag;
    }
}

TEST_F(SpecialParts, E01DummyShrinksAtRestAndGrowsWhileActing) {
    Chr* chr = load("E01A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialOverride, 0);
    EXPECT_EQ(chr->model.boneOverrides[0].bone, 3);
    tickAt(*chr, 0);
    EXPECT_EQ(diag(chr->model.boneOverrides[0]), 0.0f);  // 0.01 - 0.05, at least 0
    tickAt(*chr, 10, 3);
    EXPECT_EQ(chr->specialValue, 0.0f);
    float v = 0.0f;
    for (int i = 0; i < 40 && v < 1.0f; ++i) {
        const float expected = std::min((chr->specialValue + 0.0025f) * 1.3f, 1.0f);
        tickAt(*chr, 4);
        v = chr->specialValue;
        ASSERT_FLOAT_EQ(v, expected);
    }
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(chr->model.boneOverrides[0].matrix[5], 1.0f);
    // Resting again: the shrink step grows by 0.005 a tick.
    tickAt(*chr, 0, 2);
    EXPECT_FLOAT_EQ(chr->specialValue, 1.0f - 0.05f - 0.055f);
}

TEST_F(SpecialParts, E09HeadSwellsAndGlowsInClip8) {
    write("DATA/CHR/E09/E09A_HEAD.IGB");
    Chr* chr = load("E09A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    const game::ChrModelPart& head = chr->model.parts[1];
    EXPECT_EQ(head.attachBone, 2);
    EXPECT_EQ(head.drawFlags[0], 1);
    EXPECT_TRUE(head.drawB.blending && !head.drawB.depthWrite);
    ASSERT_EQ(chr->specialOverride, 0);  // "Head_joint" found ignoring case

    // +0.1 and -0.08 on alternate ticks up to about 2, where it jitters.
    tickAt(*chr, 8);
    EXPECT_FLOAT_EQ(chr->specialScale, 1.1f);
    EXPECT_EQ(head.drawFlags[1], 1);  // 1.1 is enough to glow and swell the bone
    EXPECT_FLOAT_EQ(diag(chr->model.boneOverrides[0]), 1.1f);
    tickAt(*chr, 8);
    EXPECT_FLOAT_EQ(chr->specialScale, 1.02f);
    tickAt(*chr, 8, 200);
    for (int i = 0; i < 4; ++i) {
        tickAt(*chr, 8);
        EXPECT_GE(chr->specialScale, 1.91f);
        EXPECT_LE(chr->specialScale, 2.03f);
    }
    EXPECT_EQ(head.drawFlags[1], 1);
    EXPECT_NEAR(head.drawB.diffuse[0], chr->specialScale - 1.0f, 1e-5f);

    // Back at rest the swelling fades; below 1.1 the glow stops and the bone keeps its last override.
    float lastOverride = 0.0f;
    while (chr->specialScale >= 1.1f) {
        lastOverride = chr->specialScale;
        tickAt(*chr, 0);
        if (chr->specialScale >= 1.1f) lastOverride = chr->specialScale;
    }
    EXPECT_EQ(head.drawFlags[1], 0);
    EXPECT_FLOAT_EQ(diag(chr->model.boneOverrides[0]), lastOverride);
    EXPECT_FLOAT_EQ(chr->model.boneOverrides[0].matrix[14], (lastOverride - 1.0f) * 35.0f);
}

TEST_F(SpecialParts, E22BubblesRestartInClip0AndEndWithoutOverrides) {
    write("DATA/CHR/E22/OBJ063A.IGB");
    Chr* chr = load("E22A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    for (int i : {0, 5, 10}) EXPECT_EQ(chr->model.parts[1].local[i], 0.0f) << i;
    tickAt(*chr, 1);
    ASSERT_EQ(chr->model.boneOverrides.size(), 6u);
    EXPECT_EQ(chr->specialStep, 5000);
    const int32_t bubbleBones[] = {9, 21, 11, 23, 13, 25};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(chr->model.boneOverrides[i].bone, bubbleBones[i]) << i;
    tickAt(*chr, 1, 10);
    EXPECT_EQ(chr->specialStep, 100);
    EXPECT_GT(diag(chr->model.boneOverrides[0]), 0.0f);
    EXPECT_EQ(diag(chr->model.boneOverrides[2]), 0.0f);  // the second pair waits
    // The "Bubble" part grows toward 1 outside clips 0, 5, 6 and 9.
    EXPECT_NEAR(chr->model.parts[1].local[0], 0.55f, 1e-4f);

    tickAt(*chr, 0);  // back to rest: everything collapses
    EXPECT_EQ(chr->specialStep, 5000);
    for (const game::BoneOverride& o : chr->model.boneOverrides)
        for (int i : {0, 5, 10}) EXPECT_EQ(o.matrix[i], 0.0f) << o.bone << " " << i;
    int ticks = 0;
    while (chr->specialStep != 400 && ticks < 200) {
        tickAt(*chr, 2);
        ++ticks;
    }
    EXPECT_EQ(chr->specialStep, 400);
    EXPECT_TRUE(chr->model.boneOverrides.empty());
    EXPECT_EQ(chr->specialOverride, -1);
    tickAt(*chr, 0, 3);
    EXPECT_EQ(chr->specialStep, 400);
    EXPECT_TRUE(chr->model.boneOverrides.empty());
}

TEST_F(SpecialParts, E19SecondModelFollowsThenSinksForGood) {
    ChrModelDesc aux;
    aux.clips.clear();
    for (int i = 0; i < 15; ++i) aux.clips.push_back({"A" + std::to_string(100 + i), 10});
    write("DATA/CHR/E19/OBJ068A.IGB", aux);
    Chr* chr = load("E19A");
    Chr* player = load("E05A");
    game::characterList().player = player;
    player->status.statusBits = 1u << 4;
    game::chrInitSpecialParts(*chr);
    ASSERT_TRUE(chr->auxModel && chr->auxModel->animated());
    EXPECT_EQ(chr->auxModel->flags & 0x40000011u, 0x40000011u);
    EXPECT_TRUE(chr->auxModel->lit);
    EXPECT_TRUE(chr->auxModel->roomLight);

    chr->frame.position = {10, 0, 0};
    tickAt(*chr, 2);
    EXPECT_EQ(chr->auxFrame.position.x, 10.0f);
    EXPECT_EQ(chr->auxClip, 2);
    EXPECT_EQ(chr->auxTiny, 1);
    EXPECT_EQ(chr->auxModel->anim.currentClip, 2);
    player->status.statusBits = 0;  // the player at its own size again
    tickAt(*chr, 2);
    EXPECT_EQ(chr->auxTiny, 0);
    tickAt(*chr, 0);  // clip 0 is followed too
    EXPECT_EQ(chr->auxModel->anim.currentClip, 0);
    tickAt(*chr, 15);  // beyond the second model's clips: not followed
    EXPECT_EQ(chr->auxModel->anim.currentClip, 0);
    chr->model.flags &= ~game::ChrModel::kFlagAnimated;  // main model not loaded: not followed
    tickAt(*chr, 2);
    EXPECT_EQ(chr->auxClip, 15);
    EXPECT_EQ(chr->auxModel->anim.currentClip, 0);
    chr->model.flags |= game::ChrModel::kFlagAnimated;
    chr->ai.flags = 2;  // held: the second model stays
    chr->frame.position = {20, 0, 0};
    tickAt(*chr, 2);
    EXPECT_EQ(chr->auxFrame.position.x, 10.0f);
    chr->ai.flags = 0;
    tickAt(*chr, 14);
    EXPECT_EQ(chr->auxFrame.position.x, 20.0f);
    EXPECT_EQ(chr->auxState, 10);
    for (int i = 0; i < 200 && chr->auxState != 30; ++i) {
        alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
        tickAt(*chr, 0);
    }
    EXPECT_EQ(chr->auxState, 30);
    EXPECT_FLOAT_EQ(chr->auxRise, -0.2f);  // set once, when the aux clip ended
    EXPECT_EQ(chr->auxScale[1], 0.025f);
    EXPECT_LT(chr->auxFrame.position.y, 0.0f);
    EXPECT_EQ(chr->auxModel->parts.front().visible, 0);
    chr->frame.position = {50, 0, 0};
    tickAt(*chr, 2, 3);
    EXPECT_EQ(chr->auxState, 30);
    EXPECT_EQ(chr->auxFrame.position.x, 20.0f);

    alchemy::Mat4 m;
    chr->auxTiny = 1;
    ASSERT_TRUE(game::chrAuxModelMatrix(*chr, m));
    EXPECT_FLOAT_EQ(m[0], 0.01f);

    // Flag bit 26 keeps the second model out of its room's light.
    write("DATA/CHR/E19/OBJ068B.IGB", aux);
    Chr* unlit = load("E19B");
    unlit->auxModelFlags |= 1u << 26;
    game::chrInitSpecialParts(*unlit);
    ASSERT_TRUE(unlit->auxModel && unlit->auxModel->animated());
    EXPECT_NE(unlit->auxModel->flags & (1u << 26), 0u);
    EXPECT_TRUE(unlit->auxModel->lit);
    EXPECT_FALSE(unlit->auxModel->roomLight);
}

// The character's pose step also poses and skins the second model by its own
// clip (which holds the root at (0, 0, 5)).
TEST_F(SpecialParts, E19SecondModelIsPosedByItsOwnClip) {
    Chr* chr = loadE19("E19A", {{"A100", 10, {0, 0, 5}}});
    game::ChrModel& second = *chr->auxModel;
    ASSERT_TRUE(second.parts.front().scene);
    addRootVertex(*second.parts.front().scene);
    game::chrUpdatePose(*chr);
    EXPECT_EQ(skinnedRootVertex(*second.parts.front().scene), (std::array<float, 3>{1, 0, 5}));
}

// Without OBJ067 the fade still steps its rate; an OBJ067 without a skeleton
// takes the body's, so that the body's pose skins it; E22's bubble does not.
TEST_F(SpecialParts, E02WithoutItsPartAndPartsWithoutASkeleton) {
    Chr* bare = load("E02A");
    game::chrInitSpecialParts(*bare);
    EXPECT_TRUE(bare->active());
    EXPECT_EQ(bare->specialPart, -1);
    EXPECT_EQ(bare->model.parts.size(), 1u);
    atFrame(*bare, 5, 60);
    EXPECT_FLOAT_EQ(bare->specialRate, 0.7f);
    atFrame(*bare, 4, 60);
    EXPECT_FLOAT_EQ(bare->specialRate, 0.8f);

    ChrModelDesc boneless;
    boneless.bones.clear();
    boneless.clips.clear();
    write("DATA/CHR/E02/OBJ067.IGB", boneless);
    Chr* chr = load("E02B");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    ASSERT_TRUE(chr->model.parts[1].scene);
    const alchemy::SceneSkeleton& skeleton = chr->model.parts[1].scene->skeleton;
    EXPECT_TRUE(skeleton.valid);
    ASSERT_EQ(skeleton.bones.size(), familyModel().bones.size());
    EXPECT_EQ(skeleton.bones[5].name, "Tire2");

    write("DATA/CHR/E22/OBJ063A.IGB", boneless);
    Chr* bubbles = load("E22A");
    game::chrInitSpecialParts(*bubbles);
    ASSERT_EQ(bubbles->specialPart, 1);
    ASSERT_TRUE(bubbles->model.parts[1].scene);
    EXPECT_FALSE(bubbles->model.parts[1].scene->skeleton.valid);
}

// Waiting ends once the second model has stopped blending and its clip has
// played through: the 0.2 s fade outlasts a short clip, the end is the clip's
// exact duration, and clip 0, kept when the second model lacks the new clip,
// ends it too; a clip of no length or no clip at all never does.
TEST_F(SpecialParts, E19WaitsForTheBlendAndTheClipsEnd) {
    std::vector<ChrClipDesc> clips;
    for (int i = 0; i < 15; ++i) clips.push_back({"A" + std::to_string(100 + i), i == 14 ? 3 : 10});
    Chr* chr = loadE19("E19A", clips);
    ASSERT_TRUE(chr->auxModel);
    game::ChrModel& second = *chr->auxModel;
    atFrame(*chr, 0, 0);

    // Clip 14 (0.1 s) fades in over 0.2 s from the next tick: at 0.15 s it
    // has played through but still blends; at 0.21 s the sinking starts.
    tickAt(*chr, 14, 2);
    EXPECT_EQ(chr->auxState, 10);
    alchemy::animClockAdvance(150'000'000);
    tickAt(*chr, 14);
    EXPECT_EQ(chr->auxState, 10);
    alchemy::animClockAdvance(60'000'000);
    tickAt(*chr, 14);
    EXPECT_EQ(chr->auxState, 20);

    // Clip 9 after its fade: waiting while its time is short of its duration
    // by one nanosecond, done when the two are equal.
    chr->auxState = 0;
    tickAt(*chr, 9, 2);
    alchemy::animClockAdvance(250'000'000);
    tickAt(*chr, 9);
    ASSERT_NE(second.anim.currentTrack(), nullptr);
    EXPECT_EQ(second.anim.currentTrack()->clip, 9);
    EXPECT_EQ(second.anim.blender.trackCount(), 1);
    EXPECT_EQ(chr->auxState, 10);
    second.clips[9].duration = second.anim.currentTrack()->localTime + 1;
    tickAt(*chr, 9);
    EXPECT_EQ(chr->auxState, 10);
    second.clips[9].duration -= 1;
    tickAt(*chr, 9);
    EXPECT_EQ(chr->auxState, 20);

    Chr* other = loadE19("E19B", {{"A100", 10}});
    ASSERT_TRUE(other->auxModel);
    tickAt(*other, 14);
    EXPECT_EQ(other->auxState, 10);
    alchemy::animClockAdvance(400'000'000);
    tickAt(*other, 14);
    ASSERT_NE(other->auxModel->anim.currentTrack(), nullptr);
    EXPECT_EQ(other->auxModel->anim.currentTrack()->clip, 0);
    EXPECT_EQ(other->auxState, 20);
    // A clip of no length never plays through, and without clips nothing plays.
    other->auxState = 10;
    other->auxModel->clips[0].duration = 0;
    tickAt(*other, 14);
    EXPECT_EQ(other->auxState, 10);

    Chr* still = loadE19("E19C", {});
    ASSERT_TRUE(still->auxModel);
    tickAt(*still, 14);
    alchemy::animClockAdvance(400'000'000);
    tickAt(*still, 14);
    EXPECT_EQ(still->auxModel->anim.currentTrack(), nullptr);
    EXPECT_EQ(still->auxState, 10);
}

TEST_F(SpecialParts, E23CollapsesOnContactAndBlowsUpNextToThePlayer) {
    Chr* chr = load("E23A");
    Chr* player = load("E05A");
    game::characterList().player = player;
    game::chrInitSpecialParts(*chr);
    std::vector<int> effects;
    game::chrRuntimeHooks().spawnEffect = [&](int id, const alchemy::Vec3&, const alchemy::Vec3*, float) {
        effects.push_back(id);
    };
    chr->status.hp = chr->status.maxHp = 80;
    chr->frame.position = {0, 0, 0};
    player->frame.position = {100, 0, 0};
    chr->body.floorCount = 1;

    chr->body.lastResult = game::Phys::kContactGround;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->specialIndex, 1);
    EXPECT_EQ(chr->collider.radius, 0.0f);
    chr->body.lastResult = 0;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->specialIndex, 0);
    EXPECT_EQ(chr->collider.radius, 25.0f);
    EXPECT_EQ(chr->collider.top, 50.0f);
    EXPECT_TRUE(effects.empty());

    player->frame.position = {20, 0, 10};  // closer than 30, but no contact
    tickAt(*chr, 1);
    EXPECT_EQ(chr->status.hp, 80);
    chr->ai.flags = 2;
    chr->body.lastResult = game::Phys::kContactGround;
    chr->body.flags |= 3u;
    chr->body.fallSpeed = 5.0f;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->status.hp, 0);
    EXPECT_EQ(chr->groupState, 1);
    EXPECT_EQ(chr->body.flags & 3u, 0u);  // it stops falling
    EXPECT_EQ(chr->body.fallSpeed, 0.0f);
    EXPECT_EQ(effects, std::vector<int>{97});
    ASSERT_NE(chr->runner.currentName(), nullptr);
    EXPECT_STREQ(chr->runner.currentName(), "DD02_E2");
}

// While it dies (reaction 5 or 6) with nothing asked of its reactions, the
// E23 routine rests; a request or an end request, or any other reaction, lets it run.
TEST_F(SpecialParts, E23RestsWhileDyingUnlessAReactionIsAsked) {
    Chr* chr = load("E23A");
    Chr* player = load("E05A");
    game::characterList().player = player;
    game::chrInitSpecialParts(*chr);
    chr->status.hp = chr->status.maxHp = 80;
    player->frame.position = {500, 0, 0};
    chr->body.lastResult = game::Phys::kContactGround;
    using R = game::ChrReaction;
    // clang-format off
    const struct { uint32_t current; int32_t requested; uint8_t end; bool runs; } rows[] = {
        {R::Dying, 0, 0, false}, {R::DyingFade, 0, 0, false}, {R::Dying, 3, 0, true}, {R::DyingFade, 0, 1, true},
        {R::None, 0, 0, true},   {R::Pull, 0, 0, true},       {R::ThrowFromHand, 0, 0, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        chr->specialIndex = 0;
        chr->reaction.current = row.current;
        chr->reaction.requested = row.requested;
        chr->reaction.end = row.end;
        tickAt(*chr, 1);
        EXPECT_EQ(chr->specialIndex, row.runs ? 1 : 0) << row.current << " " << row.requested << " " << int(row.end);
    }
}

TEST_F(SpecialParts, E07WithoutTheCaterpillarTransformIsLoggedOnce) {
    Chr* chr = load("E07A");
    ::testing::internal::CaptureStderr();
    game::chrInitSpecialParts(*chr);
    tickAt(*chr, 1, 3);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("chr: E07 caterpillar transform not found (UNVERIFIED chain)"), std::string::npos);
    EXPECT_EQ(log.find("Tire2"), std::string::npos);
    EXPECT_TRUE(chr->active());
    EXPECT_EQ(chr->specialIndex, 0);
}

// The caterpillar's transform (scene-graph path 1, 0, 1, 0) is frozen at
// set-up and then moved up by y = 1 - |table sine of k|, k = trunc(a / 1.5 x
// 162.97466) AND 1023, where a = asin of the normalised first row's -z of the
// "Tire2" bone. The model files hold no scene graph, so the transform is put in
// the scene; the bone's tilt comes from an override on it.
TEST_F(SpecialParts, E07CaterpillarRisesAndFallsWithTheTiltOfTire2) {
    Chr* chr = load("E07A");
    alchemy::IgbScene& scene = *chr->model.parts.front().scene;
    alchemy::SceneTransform& moved = scene.transforms.emplace_back();
    moved.graphPath = {1, 0, 1, 0};
    moved.staticMatrix[13] = 7.0f;
    moved.current[13] = 3.0f;  // where an animation left it
    moved.sequence = 0;
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialIndex, 1);
    EXPECT_TRUE(scene.transforms[0].frozen);
    EXPECT_EQ(scene.transforms[0].current[13], 7.0f);

    const int32_t tire = chr->model.addBoneOverride(chr->model.findJoint("Tire2"));
    struct Case {
        float angle;  // turn of the bone about y
        float scale;  // of its first row
        float y;
    } cases[] = {
        {0.0f, 1.0f, 1.0f},        {0.6f, 1.0f, 0.6116550f},  // k 65
        {-0.6f, 1.0f, 0.6116550f},                            // k 959: the sine below 0
        {0.6f, 0.05f, 0.6116550f},                            // the row is normalised
        {0.3f, 1.0f, 0.8049097f},                             // k 32
        {1.2f, 1.0f, 0.2842692f},                             // k 130
        {-1.2f, 1.0f, 0.2842692f},                            // k 894
    };
    for (const Case& c : cases) {
        alchemy::Mat4& m = chr->model.boneOverrides[static_cast<size_t>(tire)].matrix;
        m = alchemy::kMat4Identity;
        m[0] = std::cos(c.angle) * c.scale;
        m[2] = -std::sin(c.angle) * c.scale;
        m[8] = std::sin(c.angle);
        m[10] = std::cos(c.angle);
        chr->boneCacheStamp = -1;
        tickAt(*chr, 1);
        const alchemy::Mat4& t = scene.transforms[0].staticMatrix;
        EXPECT_EQ(t[12], 0.0f) << c.angle;
        EXPECT_NEAR(t[13], c.y, 2e-5f) << c.angle << " x" << c.scale;
        EXPECT_EQ(t[14], 0.0f) << c.angle;
        EXPECT_EQ(scene.transforms[0].current[13], t[13]) << c.angle;
    }
}

TEST_F(SpecialParts, E02PartFadesOutInClip5AndBack) {
    write("DATA/CHR/E02/OBJ067.IGB");
    Chr* chr = load("E02A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    const game::ChrModelPart& part = chr->model.parts[1];
    const alchemy::DrawOverrides& a = part.drawA;
    ASSERT_EQ(part.useDrawA, 1);
    EXPECT_TRUE(a.blendingSet && !a.blending && a.depthWrite && a.materialMode == 3);
    EXPECT_EQ(chr->specialRate, 0.8f);
    chr->model.anim.play(5);
    for (int i = 0; i < 60; ++i) {
        alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
        chr->model.anim.update();
    }
    ASSERT_GT(chr->model.animFrame(), 50);
    tickAt(*chr, 5);
    EXPECT_FLOAT_EQ(chr->specialRate, 0.7f);
    EXPECT_TRUE(a.blending && !a.depthWrite && a.materialMode == 0);
    EXPECT_FLOAT_EQ(a.diffuse[0], 0.7f);
    EXPECT_FLOAT_EQ(a.ambient[1], 0.7f);
    tickAt(*chr, 5, 10);
    EXPECT_EQ(chr->specialRate, 0.0f);
    tickAt(*chr, 2, 7);
    EXPECT_TRUE(a.blending);  // not yet back at 0.8
    tickAt(*chr, 2, 3);
    EXPECT_EQ(chr->specialRate, 0.8f);
    EXPECT_TRUE(!a.blending && a.depthWrite && a.materialMode == 3);
}

TEST_F(SpecialParts, GroundEffectAtTheFeetOrNotAtAllWithoutFloorBelow) {
    Chr* chr = load("E05A");
    std::vector<std::pair<alchemy::Vec3, alchemy::Vec3>> shown;
    game::chrRuntimeHooks().spawnEffect = [&](int, const alchemy::Vec3& at, const alchemy::Vec3* rotation,
                                              float scale) {
        EXPECT_EQ(scale, 100.0f);
        shown.push_back({at, *rotation});
    };
    chr->frame.position = {5, 20, 7};
    chr->body.floorCount = 0;  // airborne, and no floor collision below
    game::chrGroundEffect(*chr, 220);
    EXPECT_TRUE(shown.empty());
    chr->body.floorCount = 1;
    const uint32_t state = game::gameRandomState();
    game::chrGroundEffect(*chr, 220);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].first.y, 20.15f);
    const uint32_t next = state * 1664525u + 1013904223u;
    EXPECT_EQ(shown[0].second.y, static_cast<float>((uint64_t{next} * 360) >> 32));
}

TEST_F(SpecialParts, E01DummyStepsByClipFromItsSetUpValues) {
    Chr* chr = load("E01A");
    game::chrInitSpecialParts(*chr);
    EXPECT_EQ(chr->specialValue, 0.01f);
    EXPECT_EQ(chr->specialRate, 0.05f);
    // Clips 0 and 10 rest (value - rate, rate + 0.005, at least 0); every
    // other clip grows ((value + 0.0025) x 1.3, at most 1) with rate 0.05.
    struct Case {
        int32_t clip;
        float value, rate;
        float nextValue, nextRate;
    } cases[] = {
        {0, 0.01f, 0.05f, 0.0f, 0.055f},    {4, 0.01f, 0.05f, 0.01625f, 0.05f}, {0, 0.5f, 0.05f, 0.45f, 0.055f},
        {10, 0.5f, 0.07f, 0.43f, 0.075f},   {1, 0.5f, 0.07f, 0.65325f, 0.05f},  {9, 0.5f, 0.2f, 0.65325f, 0.05f},
        {11, 0.5f, 0.2f, 0.65325f, 0.05f},  {4, 0.7f, 0.05f, 0.91325f, 0.05f},  {4, 0.8f, 0.05f, 1.0f, 0.05f},
        {-1, 0.5f, 0.05f, 0.65325f, 0.05f},
    };
    for (const Case& c : cases) {
        chr->specialValue = c.value;
        chr->specialRate = c.rate;
        tickAt(*chr, c.clip);
        EXPECT_FLOAT_EQ(chr->specialValue, c.nextValue) << c.clip << " from " << c.value;
        EXPECT_FLOAT_EQ(chr->specialRate, c.nextRate) << c.clip << " from " << c.value;
        const alchemy::Mat4& m = chr->model.boneOverrides[0].matrix;
        EXPECT_EQ(m[0], chr->specialValue) << c.clip;
        EXPECT_EQ(m[5], 1.0f) << c.clip;
        EXPECT_EQ(m[10], 1.0f) << c.clip;
    }
}

TEST_F(SpecialParts, E02SetUpAndFadeWindowFrames50To130OfClip5) {
    write("DATA/CHR/E02/OBJ067.IGB");
    Chr* chr = load("E02A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    ASSERT_TRUE(chr->model.parts[1].scene);
    EXPECT_EQ(chr->model.parts[1].scene->skeleton.bones.size(), 3u);  // a part with a skeleton keeps it
    const alchemy::DrawOverrides& a = chr->model.parts[1].drawA;
    EXPECT_TRUE(a.blendingSet && a.blendFactorsSet && a.depthWriteSet && a.materialColorsSet && a.materialModeSet);
    EXPECT_EQ(a.blendSource, 4);
    EXPECT_EQ(a.blendDestination, 1);
    EXPECT_EQ(a.diffuse, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(a.ambient, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(a.emission, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(a.materialMode, 3);
    // At 0.8 outside the window nothing changes: the ambient stays black.
    atFrame(*chr, 4, 60);
    EXPECT_EQ(chr->specialRate, 0.8f);
    EXPECT_EQ(a.ambient, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));

    // Inside the window the rate falls by 0.1 (at least 0) and the part is
    // translucent; outside it rises by 0.1 and turns opaque past 0.8.
    struct Case {
        int32_t clip;
        int64_t frame;
        float rate, next;
        bool translucent;
    } cases[] = {
        {5, 50, 0.5f, 0.6f, true},   {5, 51, 0.5f, 0.4f, true},   {5, 129, 0.5f, 0.4f, true},
        {5, 130, 0.5f, 0.6f, true},  {4, 60, 0.5f, 0.6f, true},   {5, 60, 0.05f, 0.0f, true},
        {5, 60, 0.75f, 0.65f, true}, {4, 60, 0.75f, 0.8f, false}, {4, 60, 0.65f, 0.75f, true},
        {4, 60, 0.7f, 0.8f, true},  // 0.7 + 0.1 reaches 0.8 but does not exceed it
    };
    for (const Case& c : cases) {
        chr->specialRate = c.rate;
        atFrame(*chr, c.clip, c.frame);
        const std::string name =
            "clip " + std::to_string(c.clip) + " frame " + std::to_string(c.frame) + " rate " + std::to_string(c.rate);
        EXPECT_FLOAT_EQ(chr->specialRate, c.next) << name;
        EXPECT_EQ(a.blending, c.translucent) << name;
        EXPECT_EQ(a.depthWrite, !c.translucent) << name;
        EXPECT_EQ(a.materialMode, c.translucent ? 0 : 3) << name;
        EXPECT_EQ(a.diffuse, (std::array<float, 4>{chr->specialRate, chr->specialRate, chr->specialRate, 1.0f}))
            << name;
        EXPECT_EQ(a.ambient, a.diffuse) << name;
    }
    // Inside the window at 0 nothing changes, the draw state included.
    chr->specialRate = 0.0f;
    chr->model.parts[1].drawA.blending = false;
    atFrame(*chr, 5, 60);
    EXPECT_EQ(chr->specialRate, 0.0f);
    EXPECT_FALSE(a.blending);
}

TEST_F(SpecialParts, E09SwellingStepsAndTheGlowFrom1Point1) {
    write("DATA/CHR/E09/E09A_HEAD.IGB");
    Chr* chr = load("E09A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    game::ChrModelPart& head = chr->model.parts[1];
    ASSERT_TRUE(head.scene);
    EXPECT_EQ(head.scene->skeleton.bones.size(), 3u);  // its own, not the body's
    EXPECT_EQ(head.drawFlags[1], 0);
    EXPECT_TRUE(head.drawB.materialColorsSet && head.drawB.materialModeSet && head.drawB.blendFactorsSet);
    EXPECT_EQ(head.drawB.diffuse, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(head.drawB.ambient, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(head.drawB.emission, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(head.drawB.materialMode, 0);
    EXPECT_EQ(head.drawB.blendSource, 4);
    EXPECT_EQ(head.drawB.blendDestination, 1);
    EXPECT_EQ(chr->specialScale, 1.0f);

    struct Case {
        int32_t clip;
        float scale;
        int32_t toggle;
        float next;
        int32_t nextToggle;
    } cases[] = {
        {8, 1.0f, 0, 1.1f, 1},
        {8, 1.5f, 1, 1.42f, 0},
        {8, 2.5f, 0, 2.1f, 1},
        {8, 2.5f, 1, 1.92f, 0},
        {0, 2.0f, 1, 1.0f + 1.0f - 1.0f / 3.5f, 0},
        {7, 1.5f, 0, 1.5f - 0.5f / 3.5f, 0},
        {9, 1.5f, 1, 1.5f - 0.5f / 3.5f, 0},
    };
    for (const Case& c : cases) {
        chr->specialScale = c.scale;
        chr->specialToggle = c.toggle;
        tickAt(*chr, c.clip);
        EXPECT_NEAR(chr->specialScale, c.next, 1e-6f) << c.clip << " from " << c.scale;
        EXPECT_EQ(chr->specialToggle, c.nextToggle) << c.clip << " from " << c.scale;
    }

    // Just below 1.1 the glow is off and the bone keeps its override; just
    // above it both follow d = s - 1.
    chr->specialScale = 1.17f;
    chr->specialToggle = 1;
    const alchemy::Mat4 kept = chr->model.boneOverrides[0].matrix;
    tickAt(*chr, 8);  // 1.09
    EXPECT_EQ(head.drawFlags[1], 0);
    EXPECT_EQ(chr->model.boneOverrides[0].matrix.m, kept.m);
    chr->specialScale = 1.19f;
    chr->specialToggle = 1;
    tickAt(*chr, 8);  // 1.11
    const float d = 0.11f;
    EXPECT_EQ(head.drawFlags[1], 1);
    const float diffuse[] = {d, 0.2f * d, 0.1f * d, 1.0f}, ambient[] = {d, 0.5f * d, 0.2f * d, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(head.drawB.diffuse[i], diffuse[i], 1e-6f) << i;
        EXPECT_NEAR(head.drawB.ambient[i], ambient[i], 1e-6f) << i;
    }
    const alchemy::Mat4& o = chr->model.boneOverrides[0].matrix;
    for (int i : {0, 5, 10}) EXPECT_NEAR(o[i], 1.11f, 1e-6f) << i;
    EXPECT_NEAR(o[12], -1.1f, 1e-5f);
    EXPECT_EQ(o[13], 0.0f);
    EXPECT_NEAR(o[14], 3.85f, 1e-5f);
}

// Without its head model an E09 still swells its head bone.
TEST_F(SpecialParts, E09WithoutItsHeadModelStillSwellsTheBone) {
    Chr* chr = load("E09A");
    game::chrInitSpecialParts(*chr);
    EXPECT_EQ(chr->specialPart, -1);
    ASSERT_EQ(chr->specialOverride, 0);
    chr->specialScale = 1.5f;
    tickAt(*chr, 8);
    EXPECT_FLOAT_EQ(diag(chr->model.boneOverrides[0]), 1.6f);
}

TEST_F(SpecialParts, E22BubblePairsSwellByTheTableWaveAndAdvance) {
    write("DATA/CHR/E22/OBJ063A.IGB");
    // Wave index k = trunc(t x pi x 120 x 162.97466) AND 1023; the pair's even
    // bubble takes the cosine entry, the odd one the sine entry; g = wave / 12
    // + 10 t within 0.1 .. 1, or 1 from t = 0.1 on.
    struct Case {
        int32_t step;
        float t;
        int32_t first;  // the pair's first override
        float even, odd;
        int32_t nextStep;
        float nextT;
    } cases[] = {
        {100, 0.01f, 0, 0.1f, 0.1f, 100, 0.015f},              // k 614, both below 0.1
        {100, 0.06f, 0, 0.5324619f, 0.5511835f, 100, 0.065f},  // k 614
        {200, 0.06f, 2, 0.5324619f, 0.5511835f, 200, 0.065f},  //
        {300, 0.06f, 4, 0.5324619f, 0.5511835f, 300, 0.065f},  //
        {100, 0.095f, 0, 0.9238598f, 0.8708727f, 100, 0.1f},   // k 716
        {200, 0.099f, 2, 1.0f, 0.9590569f, 200, 0.104f},       // k 962: the cosine is cut to 1
        {100, 0.1f, 0, 1.0f, 1.0f, 200, 0.01f},                // from 0.1: full, next pair
        {300, 0.108f, 4, 1.0f, 1.0f, 300, 0.113f},             // k 491: full size, though the cosine is below 0
        {300, 0.15f, 4, 1.0f, 1.0f, 300, 0.155f},              // the last pair grows to 0.2
        {200, 0.15f, 2, 1.0f, 1.0f, 300, 0.01f},
    };
    Chr* chr = load("E22A");
    game::chrInitSpecialParts(*chr);
    for (const Case& c : cases) {
        chr->model.boneOverrides.clear();
        chr->specialStep = 0;
        tickAt(*chr, 1);  // the six overrides, step 5000
        ASSERT_EQ(chr->model.boneOverrides.size(), 6u);
        chr->specialStep = c.step;
        chr->specialScale = c.t;
        tickAt(*chr, 2);
        const std::string name = "step " + std::to_string(c.step) + " t " + std::to_string(c.t);
        for (int32_t i = 0; i < 6; ++i) {
            const float expected = i == c.first ? c.even : i == c.first + 1 ? c.odd : 0.0f;
            const alchemy::Mat4& m = chr->model.boneOverrides[static_cast<size_t>(i)].matrix;
            EXPECT_NEAR(m[0], expected, 2e-6f) << name << " bubble " << i;
            EXPECT_EQ(m[5], m[0]) << name << " bubble " << i;
            EXPECT_EQ(m[10], m[0]) << name << " bubble " << i;
        }
        EXPECT_EQ(chr->specialStep, c.nextStep) << name;
        EXPECT_NEAR(chr->specialScale, c.nextT, 1e-6f) << name;
    }
    // Leaving the rest clip starts the first pair at t = 0.01 (k 614: both
    // bubbles at 0.1), and t grows from there.
    chr->model.boneOverrides.clear();
    chr->specialStep = 0;
    tickAt(*chr, 1);
    chr->specialScale = 0.5f;
    tickAt(*chr, 2);
    EXPECT_EQ(chr->specialStep, 100);
    EXPECT_NEAR(chr->specialScale, 0.015f, 1e-6f);
    EXPECT_NEAR(chr->model.boneOverrides[0].matrix[0], 0.1f, 1e-6f);
    EXPECT_NEAR(chr->model.boneOverrides[1].matrix[0], 0.1f, 1e-6f);
    // The last pair ends at 0.2 and takes the overrides away.
    chr->model.boneOverrides.clear();
    chr->specialStep = 0;
    tickAt(*chr, 1);
    chr->specialStep = 300;
    chr->specialScale = 0.2f;
    tickAt(*chr, 2);
    EXPECT_EQ(chr->specialStep, 400);
    EXPECT_TRUE(chr->model.boneOverrides.empty());
    EXPECT_EQ(chr->specialOverride, -1);
}

TEST_F(SpecialParts, E22BubblePartScaleByClipAndFrame) {
    write("DATA/CHR/E22/OBJ063A.IGB");
    Chr* chr = load("E22A");
    game::chrInitSpecialParts(*chr);
    ASSERT_EQ(chr->specialPart, 1);
    chr->specialStep = 400;  // the bubbles are over
    struct Case {
        int32_t clip;
        int64_t frame;
        float b, next;
    } cases[] = {
        {0, 0, 0.5f, 0.45f},  {0, 0, 0.02f, 0.0f},  {0, 0, 1.5f, 1.45f},   {6, 89, 0.5f, 0.55f},  {6, 89, 1.5f, 1.45f},
        {6, 88, 0.5f, 0.0f},  {6, 86, 0.5f, 0.0f},  {6, 85, 0.5f, 0.535f}, {6, 35, 0.5f, 0.535f}, {6, 34, 0.5f, 0.55f},
        {6, 34, 1.5f, 1.45f}, {6, 60, 2.49f, 2.5f}, {6, 60, 2.6f, 2.6f},   {6, 60, 1.5f, 1.535f}, {5, 28, 0.5f, 0.55f},
        {5, 27, 0.5f, 0.0f},  {5, 24, 0.5f, 0.0f},  {5, 23, 0.5f, 0.55f},  {5, 23, 1.02f, 0.97f}, {9, 0, 0.5f, 0.5f},
        {9, 60, 2.0f, 2.0f},  {2, 0, 0.98f, 1.0f},  {2, 0, 1.02f, 0.97f},  {2, 0, 1.0f, 1.0f},    {7, 0, 0.5f, 0.55f},
        {2, 0, 0.04f, 0.09f},
    };
    for (const Case& c : cases) {
        chr->specialRate = c.b;
        atFrame(*chr, c.clip, c.frame);
        const std::string name =
            "clip " + std::to_string(c.clip) + " frame " + std::to_string(c.frame) + " from " + std::to_string(c.b);
        EXPECT_NEAR(chr->specialRate, c.next, 1e-6f) << name;
        const alchemy::Mat4& m = chr->model.parts[1].local;
        EXPECT_EQ(m[0], chr->specialRate) << name;
        EXPECT_EQ(m[5], chr->specialRate) << name;
        EXPECT_EQ(m[10], chr->specialRate) << name;
    }
}

TEST_F(SpecialParts, E23ColliderSizesReachAndActionDigit) {
    Chr* chr = load("E23A");
    Chr* player = load("E05A");
    game::characterList().player = player;
    game::chrInitSpecialParts(*chr);
    chr->frame.position = {0, 7, 0};
    chr->status.hp = chr->status.maxHp = 80;
    chr->body.floorCount = 1;
    player->frame.position = {500, 7, 0};
    chr->body.lastResult = game::Phys::kContactGround;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->collider.owner, chr);
    EXPECT_EQ(chr->collider.radius, 0.0f);
    EXPECT_EQ(chr->collider.heightOffset, 0.0f);
    EXPECT_EQ(chr->collider.halfX, -1.0f);
    EXPECT_EQ(chr->collider.halfZ, -1.0f);
    EXPECT_EQ(chr->collider.top, 7.0f);
    chr->body.lastResult = 0;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->collider.radius, 25.0f);
    EXPECT_EQ(chr->collider.heightOffset, 50.0f);
    EXPECT_EQ(chr->collider.halfX, -1.0f);
    EXPECT_EQ(chr->collider.halfZ, -1.0f);
    EXPECT_EQ(chr->collider.top, 57.0f);

    // Below 30 from the player (0 included) it blows up with the action of
    // its AI flags' bits 1-2; at 30 it waits.
    struct Case {
        alchemy::Vec3 offset;
        uint32_t aiFlags;
        const char* action;  // null: nothing happens
    } cases[] = {
        {{29.9f, 0, 0}, 0, "DD02_E1"}, {{30.0f, 0, 0}, 0, nullptr}, {{0, 0, 29.9f}, 2, "DD02_E2"},
        {{0, 30.0f, 0}, 2, nullptr},   {{18, 0, 24}, 0, nullptr},   {{18, 0, 23.9f}, 4, "DD02_E3"},
        {{0, 0, 0}, 6, "DD02_E4"},     {{0, 0, 0}, 8, "DD02_E1"},
    };
    for (const Case& c : cases) {
        chr->status.hp = 80;
        chr->groupState = 0;
        chr->ai.flags = c.aiFlags;
        chr->runner.play("WAIT");
        chr->body.lastResult = game::Phys::kContactGround;
        player->frame.position = chr->frame.position + c.offset;
        tickAt(*chr, 1);
        const std::string name = "offset (" + std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y) + ", " +
                                 std::to_string(c.offset.z) + ") flags " + std::to_string(c.aiFlags);
        ASSERT_NE(chr->runner.currentName(), nullptr) << name;
        EXPECT_STREQ(chr->runner.currentName(), c.action != nullptr ? c.action : "WAIT") << name;
        EXPECT_EQ(chr->status.hp, c.action != nullptr ? 0 : 80) << name;
        EXPECT_EQ(chr->groupState, c.action != nullptr ? 1 : 0) << name;
    }
    // An enemy at 0 HP does not blow up again.
    chr->runner.play("WAIT");
    player->frame.position = chr->frame.position;
    tickAt(*chr, 1);
    EXPECT_STREQ(chr->runner.currentName(), "WAIT");

    // Its own status bit 16 stops everything, the collider included.
    chr->status.hp = 80;
    chr->status.statusBits = 1u << 16;
    chr->body.lastResult = 0;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->collider.radius, 0.0f);
    player->frame.position = chr->frame.position;
    chr->body.lastResult = game::Phys::kContactGround;
    tickAt(*chr, 1);
    EXPECT_EQ(chr->status.hp, 80);
}

TEST_F(SpecialParts, E19SinkingStepsAndEnd) {
    ChrModelDesc aux;
    write("DATA/CHR/E19/OBJ068A.IGB", aux);
    Chr* chr = load("E19A");
    game::chrInitSpecialParts(*chr);
    ASSERT_TRUE(chr->auxModel && chr->auxModel->animated());
    // While sinking: scale y += shrink, position y += rise, and the shrink
    // grows by 0.0025 a tick up to 0.05; below 0.025 the model is gone.
    struct Case {
        float scaleY, shrink;
        float nextScaleY, nextShrink;
        int32_t nextState;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, -0.0025f, 20},        {0.5f, -0.05f, 0.45f, -0.05f, 20},
        {0.5f, -0.049f, 0.451f, -0.0515f, 20},   {0.03f, -0.0049f, 0.0251f, -0.0074f, 20},
        {0.03f, -0.0051f, 0.025f, -0.0076f, 30}, {0.025f, 0.0f, 0.025f, -0.0025f, 20},
    };
    // Clips 9 and 14 of the main model start the sinking.
    for (const auto& [clip, state] : {std::pair{9, 10}, std::pair{14, 10}, std::pair{8, 0}, std::pair{13, 0}}) {
        chr->auxState = 0;
        tickAt(*chr, clip);
        EXPECT_EQ(chr->auxState, state) << clip;
    }
    for (const Case& c : cases) {
        chr->auxState = 20;
        chr->auxScale[1] = c.scaleY;
        chr->auxShrink = c.shrink;
        chr->auxRise = -0.2f;
        chr->auxFrame.position.y = 3.0f;
        chr->auxModel->parts.front().visible = 1;
        tickAt(*chr, 0);
        EXPECT_NEAR(chr->auxScale[1], c.nextScaleY, 1e-6f) << c.scaleY << " " << c.shrink;
        EXPECT_NEAR(chr->auxShrink, c.nextShrink, 1e-6f) << c.scaleY << " " << c.shrink;
        EXPECT_FLOAT_EQ(chr->auxFrame.position.y, 2.8f) << c.scaleY << " " << c.shrink;
        EXPECT_EQ(chr->auxState, c.nextState) << c.scaleY << " " << c.shrink;
        EXPECT_EQ(chr->auxModel->parts.front().visible, c.nextState == 30 ? 0 : 1) << c.scaleY << " " << c.shrink;
    }
}

}  // namespace
}  // namespace zimbrel::test
