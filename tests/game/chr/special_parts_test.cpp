// The enemy families' special parts on loaded characters whose skeletons carry
// the joint names the families use; the main animation's clip is set by hand.
#include <gtest/gtest.h>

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
        world.files(tag, actFile({actAction("WAIT", {}), actAction("DD02_E1", {}), actAction("DD02_E2", {})}),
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
    void tickAt(Chr& chr, int32_t clip, int n = 1) {
        for (int i = 0; i < n; ++i) {
            chr.model.anim.currentClip = clip;
            game::chrTickSpecialParts(chr);
        }
    }
    static float diag(const game::BoneOverride& o) { return o.matrix[0]; }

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
    EXPECT_EQ(chr->model.parts[1].local[0], 0.0f);
    tickAt(*chr, 1);
    ASSERT_EQ(chr->model.boneOverrides.size(), 6u);
    EXPECT_EQ(chr->specialStep, 5000);
    EXPECT_EQ(chr->model.boneOverrides[1].bone, 21);
    tickAt(*chr, 1, 10);
    EXPECT_EQ(chr->specialStep, 100);
    EXPECT_GT(diag(chr->model.boneOverrides[0]), 0.0f);
    EXPECT_EQ(diag(chr->model.boneOverrides[2]), 0.0f);  // the second pair waits
    // The "Bubble" part grows toward 1 outside clips 0, 5, 6 and 9.
    EXPECT_NEAR(chr->model.parts[1].local[0], 0.55f, 1e-4f);

    tickAt(*chr, 0);  // back to rest: everything collapses
    EXPECT_EQ(chr->specialStep, 5000);
    for (const game::BoneOverride& o : chr->model.boneOverrides) EXPECT_EQ(diag(o), 0.0f);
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

    chr->frame.position = {10, 0, 0};
    tickAt(*chr, 2);
    EXPECT_EQ(chr->auxFrame.position.x, 10.0f);
    EXPECT_EQ(chr->auxClip, 2);
    EXPECT_EQ(chr->auxTiny, 1);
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
    tickAt(*chr, 1);
    EXPECT_EQ(chr->status.hp, 0);
    EXPECT_EQ(chr->groupState, 1);
    EXPECT_EQ(effects, std::vector<int>{97});
    ASSERT_NE(chr->runner.currentName(), nullptr);
    EXPECT_STREQ(chr->runner.currentName(), "DD02_E2");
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

}  // namespace
}  // namespace zimbrel::test
