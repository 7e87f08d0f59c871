// Effects attached to a character's body or joints: slot choice, the flags and
// offsets each command sets, following, freeing when the effect ends or the
// action changes, and the per-tick pass's choice of characters.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "alchemy/anim_clock.h"
#include "alchemy/mat4.h"
#include "data/act.h"
#include "fixtures/exi_writer.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_test_world.h"
#include "game/combat/attack_table.h"
#include "game/combat/chr_act_load.h"
#include "game/combat/joint_effects.h"
#include "game/effects/effects_world.h"
#include "game/objects/obj_data.h"

namespace zimbrel::test {
namespace {

using alchemy::Vec3;
using game::Chr;
using game::JointEffectSlot;

data::ActCmnd effectCommand(uint8_t code, std::vector<float> numbers, const std::string& joint = {}) {
    data::ActCmnd c;
    c.command = code;
    for (float v : numbers) {
        data::ActOperand o;
        o.kind = data::kActOperandFloat;
        o.floatValue = v;
        o.intValue = static_cast<int32_t>(v);
        c.operands.push_back(o);
    }
    if (!joint.empty()) {
        c.operands.resize(8);
        data::ActOperand name;
        name.kind = data::kActOperandString;
        name.text = joint;
        c.operands.push_back(name);
    }
    return c;
}

class JointEffects : public testing::Test {
protected:
    JointEffects() {
        world.files("E01A", actFile({actAction("WAIT", {})}));
        chr = game::characterList().spawnNamed("E01A", true);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        EXPECT_TRUE(game::chrLoadAct(*chr));
        chr->state |= Chr::kStateActive;
        chr->kind = Chr::Enemy;
        EXPECT_TRUE(game::effectsWorld().install(writeExi(exiQuadEffectDesc())));
        game::actRunnerHooks().killJointEffects = &game::chrKillJointEffects;
    }
    void run(const data::ActCmnd& c) { game::chrJointEffectCommand(chr->runner, c); }
    JointEffectSlot& slot(int i) { return chr->runner.jointEffects[static_cast<size_t>(i)]; }
    Vec3 effectAt(const JointEffectSlot& s) {
        Vec3 out{-1.0f, -1.0f, -1.0f};
        game::effectsWorld().instancePosition(s.effectId, out);
        return out;
    }

    ChrWorld world;
    Chr* chr = nullptr;
};

TEST_F(JointEffects, CommandsPickTheSlotAndSetFlagsOffsetsAndYaw) {
    chr->frame.position = {100.0f, 0.0f, 0.0f};
    run(effectCommand(26, {9, 1, 0, 45, 2, 10, 0, 0}));
    EXPECT_NE(slot(1).effectId, -1);
    EXPECT_EQ(slot(1).flags, JointEffectSlot::kFollow);
    EXPECT_EQ(slot(1).offset, (std::array<float, 3>{10, 0, 0}));
    EXPECT_EQ(slot(1).rotation, (std::array<float, 3>{0, 45, 0}));
    EXPECT_NEAR(effectAt(slot(1)).x, 110.0f, 1e-3f);
    // clang-format off
    const struct { float yaw; const char* joint; uint32_t flags; float rotation; int32_t index; } cases[] = {
        {-1.0f, "hEAD",  JointEffectSlot::kAtJoint | JointEffectSlot::kFollow | JointEffectSlot::kJointMatrix, 0.0f, 2},
        {45.0f, "Spine", JointEffectSlot::kAtJoint | JointEffectSlot::kFollow, 45.0f, 1},
        {0.0f,  "Spine", JointEffectSlot::kAtJoint | JointEffectSlot::kFollow, 0.0f, 1},  // 0 is no negative yaw
        {0.5f,  "Spine", JointEffectSlot::kAtJoint | JointEffectSlot::kFollow, 0.5f, 1},
        {45.0f, "Tail",  JointEffectSlot::kAtJoint | JointEffectSlot::kFollow, 45.0f, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        run(effectCommand(27, {2, 1, 0, c.yaw, 1, 0, 0, 0}, c.joint));
        EXPECT_EQ(slot(2).flags, c.flags) << c.joint;
        EXPECT_EQ(slot(2).rotation[1], c.rotation) << c.joint;
        EXPECT_EQ(slot(2).joint, c.index) << c.joint;
    }
    // Argument 1 other than 1: at the joint, not following.
    run(effectCommand(27, {2, 0, 0, 45.0f, 1, 0, 0, 0}, "Spine"));
    EXPECT_EQ(slot(2).flags, JointEffectSlot::kAtJoint);
    // Without operands: slot 0, not following.
    run(effectCommand(26, {}));
    EXPECT_EQ(slot(0).flags, 0u);
}

// A spawned effect stands at the base plus the offset along the character's right,
// up and forward axes, turned to the facing in [0, 360) plus the slot's yaw, at the
// scale of argument 4 on all axes.
TEST_F(JointEffects, SpawnsTakeTheTurnedOffsetTheFacingAndTheScale) {
    // clang-format off
    const struct { uint8_t command; Vec3 forward; float yaw, scale; Vec3 position; float rotation; const char* joint = ""; } cases[] = {
        {26, {1, 0, 0},  45.0f, 2.0f, {130.0f, 20.0f, -10.0f}, 135.0f},  // facing +x: right is -z
        {26, {-1, 0, 0}, 0.0f,  3.0f, {70.0f, 20.0f, 10.0f},   270.0f},  // facing -x: -90 becomes 270
        {27, {1, 0, 0},  10.0f, 0.5f, {130.0f, 20.0f, -10.0f}, 100.0f, "Tail"},  // no such joint: the body
        {27, {1, 0, 0},  10.0f, 0.5f, {130.0f, 70.0f, -10.0f}, 100.0f, "Root"},  // joint 0, posed 50 up
        {26, {0.6f, 0, 0.8f}, 0.0f, 1.0f, {126.0f, 20.0f, 18.0f}, 36.869896f},  // right is (0.8, 0, -0.6)
    };
    // clang-format on
    chr->boneCache.assign(3, alchemy::kMat4Identity);
    alchemy::mat4SetTranslation(chr->boneCache[0], {0.0f, 50.0f, 0.0f});
    for (const auto& c : cases) {
        chr->frame.position = {100.0f, 0.0f, 0.0f};
        chr->frame.face(c.forward);
        chr->boneCacheStamp = static_cast<int64_t>(alchemy::animClockNow());
        run(effectCommand(c.command, {3, 0, 0, c.yaw, c.scale, 10, 20, 30}, c.joint));
        const game::EffectInstance* e = game::effectsWorld().findInstance(slot(3).effectId);
        ASSERT_NE(e, nullptr) << c.rotation;
        const Vec3 p = game::chrJointEffectPosition(*chr, slot(3));
        EXPECT_NEAR(p.x, c.position.x, 1e-3f) << c.rotation;
        EXPECT_NEAR(p.y, c.position.y, 1e-3f) << c.rotation;
        EXPECT_NEAR(p.z, c.position.z, 1e-3f) << c.rotation;
        const Vec3 at = effectAt(slot(3));
        EXPECT_NEAR(at.x, c.position.x, 1e-3f) << c.rotation;
        EXPECT_NEAR(at.z, c.position.z, 1e-3f) << c.rotation;
        EXPECT_EQ(e->rotation.x, 0.0f) << c.rotation;
        EXPECT_NEAR(e->rotation.y, c.rotation, 1e-3f) << c.rotation;
        EXPECT_EQ(e->rotation.z, 0.0f) << c.rotation;
        EXPECT_EQ(e->scale[0], c.scale) << c.rotation;
        EXPECT_EQ(e->scale[1], c.scale) << c.rotation;
        EXPECT_EQ(e->scale[2], c.scale) << c.rotation;
        EXPECT_EQ(e->forwardOffset, 0.0f) << c.rotation;
    }
}

TEST_F(JointEffects, FollowingEffectsMoveWithTheCharacterAndOthersStay) {
    run(effectCommand(26, {0, 1, 0, 0, 1, 0, 0, 0}));
    run(effectCommand(26, {1, 0, 0, 0, 1, 0, 0, 0}));
    chr->frame.position = {300.0f, 0.0f, 0.0f};
    game::chrUpdateJointEffects(*chr);
    EXPECT_NEAR(effectAt(slot(0)).x, 300.0f, 1e-3f);
    EXPECT_NEAR(effectAt(slot(1)).x, 0.0f, 1e-3f);
    // The follower keeps the facing as its only turn.
    const game::EffectInstance* follower = game::effectsWorld().findInstance(slot(0).effectId);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->rotation, (Vec3{0.0f, 0.0f, 0.0f}));
    // A follower on the joint's whole matrix (yaw below 0) takes it with its three axis
    // rows a hundred times longer and its translation as it is.
    chr->frame.position = {300.0f, 40.0f, -200.0f};
    chr->frame.face({0.6f, 0.0f, 0.8f});
    chr->boneCache.assign(3, alchemy::kMat4Identity);
    alchemy::mat4SetTranslation(chr->boneCache[2], {5.0f, 100.0f, 7.0f});
    chr->boneCacheStamp = static_cast<int64_t>(alchemy::animClockNow());
    run(effectCommand(27, {2, 1, 0, -1.0f, 1, 0, 0, 0}, "Head"));
    game::chrUpdateJointEffects(*chr);
    const game::EffectInstance* whole = game::effectsWorld().findInstance(slot(2).effectId);
    ASSERT_NE(whole, nullptr);
    const alchemy::Mat4 joint = game::chrJointMatrix(*chr, 2);
    for (int i = 0; i < 16; ++i) {
        const bool axis = i < 12 && i % 4 != 3;
        EXPECT_FLOAT_EQ(whole->placement[i], axis ? joint[i] * 100.0f : joint[i]) << i;
    }
}

// Until the scene's per-tick pass has run once, the character update moves the followers of an
// active character itself; afterwards it leaves them to the pass.
TEST_F(JointEffects, TheCharacterUpdateMovesFollowersUntilThePerTickPassRuns) {
    run(effectCommand(26, {0, 1, 0, 0, 1, 0, 0, 0}));
    const auto updateAt = [this](float x) {
        chr->frame.position.x = x;
        chr->state &= ~Chr::kStateUpdated;
        chr->update();
    };
    chr->state &= ~Chr::kStateActive;
    updateAt(300.0f);
    EXPECT_NEAR(effectAt(slot(0)).x, 0.0f, 1e-3f) << "inactive";
    chr->state |= Chr::kStateActive;
    chr->kind = Chr::Item;
    updateAt(300.0f);
    EXPECT_NEAR(effectAt(slot(0)).x, 0.0f, 1e-3f) << "an item";
    chr->kind = Chr::Enemy;
    updateAt(300.0f);
    EXPECT_NEAR(effectAt(slot(0)).x, 300.0f, 1e-3f) << "active";
    game::chrUpdateAllJointEffects();
    updateAt(500.0f);
    EXPECT_NEAR(effectAt(slot(0)).x, 300.0f, 1e-3f) << "after the pass";
}

// The same update marks a landed hit of the character's attack, but only while an action plays.
TEST_F(JointEffects, TheCharacterUpdateMarksALandedHitWhileAnActionPlays) {
    game::AttackTable& table = game::attackTable();
    const game::HitApplyFn applied = table.applyHit;
    table.applyHit = [](float, Chr&, Chr*, uint32_t&, uint32_t&, uint32_t&, uint32_t, int32_t, Chr*) { return 1; };
    Chr victim;
    victim.frame.position = chr->frame.position;
    victim.state |= Chr::kStateActive;
    table.addCylinderVolume(30.0f, 0.0f, &victim);
    ASSERT_TRUE(table.hitSphere(10.0f, 1.0f, chr, 1, chr->frame.position, 0, 0, 0, 0, nullptr));
    for (const bool playing : {false, true}) {
        if (playing) ASSERT_TRUE(chr->runner.play("WAIT"));
        chr->runner.flags = (chr->runner.flags | 1u << 25) & ~game::ActRunner::kHitLanded;  // an attack command ran
        chr->state &= ~Chr::kStateUpdated;
        chr->update();
        EXPECT_EQ((chr->runner.flags & game::ActRunner::kHitLanded) != 0, playing) << playing;
    }
    table.forgetChr(&victim);
    table.applyHit = applied;
}

TEST_F(JointEffects, SlotsFreeWhenTheEffectEndsOrIsStoppedOrANewActionStarts) {
    run(effectCommand(26, {0, 1, 0, 0, 1, 0, 0, 0}));
    run(effectCommand(26, {1, 1, 0, 0, 1, 0, 0, 0}));
    run(effectCommand(26, {2, 1, 0, 0, 1, 0, 0, 0}));
    const int32_t ended = slot(0).effectId;
    game::effectsWorld().kill(ended);
    game::chrUpdateJointEffects(*chr);
    EXPECT_EQ(slot(0).effectId, -1);
    run(effectCommand(30, {1}));
    EXPECT_EQ(slot(1).effectId, -1);
    run(effectCommand(29, {1}));  // a free slot: nothing
    ASSERT_NE(slot(2).effectId, -1);
    // A live slot's loop is cancelled: no more repeats, to the effect's end.
    run(effectCommand(29, {2}));
    const game::EffectInstance* looped = game::effectsWorld().findInstance(slot(2).effectId);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->overrideOn, 1);
    EXPECT_EQ(looped->overrideRepeat, 0);
    run(effectCommand(28, {2, -50}));
    EXPECT_EQ(game::effectsWorld().findInstance(slot(2).effectId)->forwardOffset, -50.0f);
    chr->runner.play("WAIT");
    EXPECT_EQ(slot(2).effectId, -1);
}

TEST_F(JointEffects, ThePerTickPassSkipsCharactersWithoutActionsAndWorldObjects) {
    EXPECT_FALSE(game::chrJointEffectsPassDone());
    run(effectCommand(26, {0, 1, 0, 0, 1, 0, 0, 0}));
    chr->frame.position = {200.0f, 0.0f, 0.0f};
    chr->actLoaded = 0;
    game::chrUpdateAllJointEffects();
    EXPECT_TRUE(game::chrJointEffectsPassDone());
    EXPECT_NEAR(effectAt(slot(0)).x, 0.0f, 1e-3f);
    chr->actLoaded = 1;
    chr->object = std::make_shared<game::ObjData>();
    game::chrUpdateAllJointEffects();
    EXPECT_NEAR(effectAt(slot(0)).x, 0.0f, 1e-3f);
    chr->object.reset();
    game::chrUpdateAllJointEffects();
    EXPECT_NEAR(effectAt(slot(0)).x, 200.0f, 1e-3f);
    // A special-part link or a kind above the enemies is skipped too; the player is not.
    chr->frame.position = {300.0f, 0.0f, 0.0f};
    chr->specialPart = 0;
    game::chrUpdateAllJointEffects();
    EXPECT_NEAR(effectAt(slot(0)).x, 200.0f, 1e-3f) << "a special part";
    chr->specialPart = -1;
    chr->kind = Chr::Item;
    game::chrUpdateAllJointEffects();
    EXPECT_NEAR(effectAt(slot(0)).x, 200.0f, 1e-3f) << "an item";
    chr->kind = Chr::Player;
    game::chrUpdateAllJointEffects();
    EXPECT_NEAR(effectAt(slot(0)).x, 300.0f, 1e-3f) << "the player";
}

}  // namespace
}  // namespace zimbrel::test
