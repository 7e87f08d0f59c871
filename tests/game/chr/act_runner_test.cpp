// The action runner: names, frame conditions on the clip and the track, once
// blocks, switching and ending inside a walk, pad windows, sounds, movement,
// collision conditions and the end of an action when its clip changes.
#include <gtest/gtest.h>

#include "act_runner_rig.h"
#include "game/chr/chr_tag.h"
#include "game/chr/hit_volumes.h"
#include "game/floor/phys.h"
#include "game/shell/game_random.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;
using Log = std::vector<std::string>;

TEST(ActRunner, NamesMatchOnEightCharactersAndTheLength) {
    RunnerRig rig({actAction("ATK1", {}), actAction("WT01_S1X", {}), actAction("WT01_S1", {})});
    ActRunner& r = rig.chr->runner;
    EXPECT_TRUE(r.hasAction("ATK1"));
    EXPECT_FALSE(r.hasAction("ATK"));
    EXPECT_FALSE(r.play("ATK12"));
    EXPECT_EQ(r.currentName(), nullptr);
    EXPECT_TRUE(r.play("WT01_S1"));
    EXPECT_STREQ(r.currentName(), "WT01_S1");
    EXPECT_FALSE(r.playUnlessCurrent("WT01_S1"));
    EXPECT_FALSE(r.play("NONE"));  // the playing action goes on
    EXPECT_STREQ(r.currentName(), "WT01_S1");
    r.stop();
    EXPECT_EQ(r.currentName(), nullptr);
    EXPECT_EQ(r.clipAtRestart, 0);
}

TEST(ActRunner, FrameBlocksFireWhenTheirFrameIsPassed) {
    RunnerRig rig({actAction("A", {frame(0, {se(100)}), frame(3, {se(103)}), frame(8, {se(108)}), frame(1, {se(101)})}),
                   actAction("B", {frame(3, {se(3)}), frame(5, {se(5)})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(2);  // the trackers are -1 after the start: frames 0, 1 and 2 fire now
    EXPECT_EQ(rig.take(), (Log{"SE 100", "SE 101"}));
    rig.at(2);  // the frame stands still
    EXPECT_EQ(rig.take(), Log{});
    rig.at(6);
    EXPECT_EQ(rig.take(), Log{"SE 103"});
    rig.at(13);  // the 10-frame clip wrapped to 3: frame 8 had not been passed
    EXPECT_EQ(rig.take(), Log{"SE 108"});
    rig.at(14);  // after the wrap the tracker is -1: 0, 1 and 3 fire one tick later
    EXPECT_EQ(rig.take(), (Log{"SE 100", "SE 103", "SE 101"}));
    // A frame seen at the end of the last tick has been passed, also across a wrap.
    ASSERT_TRUE(rig.chr->runner.play("B"));
    rig.at(3);
    EXPECT_EQ(rig.take(), Log{"SE 3"});
    rig.at(5);
    EXPECT_EQ(rig.take(), Log{"SE 5"});
    rig.at(12);
    EXPECT_EQ(rig.take(), Log{});
}

TEST(ActRunner, TrackFramesDoNotWrap) {
    RunnerRig rig({actAction("A", {cmd("Frame_T", ActOperandBytes().i(12), {se(12)})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(5);
    rig.at(11);
    EXPECT_EQ(rig.take(), Log{});
    rig.at(12);
    EXPECT_EQ(rig.take(), Log{"SE 12"});
    rig.at(12);
    rig.at(13);
    EXPECT_EQ(rig.take(), Log{});
}

TEST(ActRunner, BareCommandsRunEveryTickAndInitialOnce) {
    RunnerRig rig({actAction("A", {cmd("Initial", {}, {se(1)}), se(2)})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    rig.at(1);
    rig.at(2);
    EXPECT_EQ(rig.take(), (Log{"SE 1", "SE 2", "SE 2", "SE 2"}));
}

TEST(ActRunner, EndStopsTheActionButTheWalkGoesOnWithClearedFlags) {
    RunnerRig rig({actAction("A", {cmd("Initial", {}, {se(1)}), cmd("End"), cmd("Initial", {}, {se(3)})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(rig.take(), (Log{"SE 1", "SE 3"}));
    EXPECT_EQ(rig.chr->runner.currentName(), nullptr);
    rig.at(1);
    EXPECT_EQ(rig.take(), Log{});
}

TEST(ActRunner, ActionInsideABlockSkipsTheRestOfThatBlockOnly) {
    RunnerRig rig({actAction("A", {frame(0, {cmd("Action", ActOperandBytes().s8("B")), se(10)}), se(11)}),
                   actAction("B", {se(20)}), actAction("C", {cmd("Action", ActOperandBytes().s8("NONE")), se(30)})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(rig.take(), Log{"SE 11"});  // the old action's list, in the new action's state
    EXPECT_STREQ(rig.chr->runner.currentName(), "B");
    rig.at(1);
    EXPECT_EQ(rig.take(), Log{"SE 20"});
    ASSERT_TRUE(rig.chr->runner.play("C"));
    rig.at(2);
    rig.at(3);
    EXPECT_EQ(rig.take(), Log{});  // an unknown name stops the list every tick
    EXPECT_STREQ(rig.chr->runner.currentName(), "C");
}

TEST(ActRunner, PadWindowsCatchPressesAndCountCombos) {
    const ActOperandBytes window0 = ActOperandBytes().i(0);
    RunnerRig rig({actAction("A", {frame(0, {cmd("Pad", window0)}), frame(3, {cmd("PadEnd", window0, {se(50)})}),
                                   frame(4, {cmd("PadEnd", ActOperandBytes().i(2), {se(52)})})}),
                   actAction("B", {frame(0, {cmd("Pad", ActOperandBytes().i(1))}),
                                   frame(3, {cmd("PadEnd", ActOperandBytes().i(1), {se(51)})})}),
                   actAction("F", {frame(0, {cmd("PadEnd", ActOperandBytes().i(3), {se(54)})})}),
                   actAction("E", {frame(0, {cmd("Pad"), cmd("Pad", ActOperandBytes().i(2))}),
                                   frame(1, {cmd("PadEnd", ActOperandBytes().i(2))})})});
    ActRunner& r = rig.chr->runner;
    ASSERT_TRUE(r.play("A"));
    rig.at(0);
    EXPECT_TRUE(r.flags & ActRunner::kPadWindow0);
    rig.pressed = 0x20;  // game action 1: window 1 is closed
    rig.at(1);
    EXPECT_FALSE(r.flags & ActRunner::kPadCaught0);
    rig.pressed = 0x40;
    rig.at(2);
    rig.pressed = 0;
    EXPECT_TRUE(r.flags & ActRunner::kPadCaught0);
    rig.control.steerTicks = 5;  // a caught step starts steering afresh
    rig.at(3);
    EXPECT_EQ(rig.take(), (Log{"counter 11+1", "SE 50"}));
    EXPECT_EQ(rig.control.comboCount, 1);
    EXPECT_EQ(rig.control.steerTicks, 0);
    EXPECT_FALSE(r.flags & (ActRunner::kPadWindow0 | ActRunner::kPadCaught0));
    rig.control.charge = 1u << 29;  // the player control refuses window 2
    rig.at(4);
    EXPECT_EQ(rig.take(), Log{});

    // No press: PadEnd 0 neither runs nor counts; PadEnd 2 runs without a Pad 2.
    rig.control.charge = 0;
    ASSERT_TRUE(r.play("A"));
    rig.at(0);
    rig.at(4);
    EXPECT_EQ(rig.take(), Log{"SE 52"});
    EXPECT_EQ(rig.control.comboCount, 1);

    // Pad without its operand opens window 0; Pad 2 opens window 2 and PadEnd 2 closes it.
    ASSERT_TRUE(r.play("E"));
    rig.at(0);
    EXPECT_EQ(r.flags & (ActRunner::kPadWindow0 | ActRunner::kPadWindow1 | ActRunner::kPadWindow2),
              ActRunner::kPadWindow0 | ActRunner::kPadWindow2);
    rig.at(1);
    EXPECT_FALSE(r.flags & ActRunner::kPadWindow2);
    rig.take();

    // Window 1 watches game action 1 only.
    ASSERT_TRUE(r.play("B"));
    rig.at(0);
    rig.pressed = 0x40;
    rig.at(1);
    EXPECT_FALSE(r.flags & ActRunner::kPadCaught1);
    rig.pressed = 0x20;
    rig.at(2);
    EXPECT_TRUE(r.flags & ActRunner::kPadCaught1);
    rig.pressed = 0;
    rig.at(3);
    EXPECT_EQ(rig.take(), (Log{"counter 11+1", "SE 51"}));
    EXPECT_EQ(rig.control.comboCount, 2);
    EXPECT_FALSE(r.flags & (ActRunner::kPadWindow1 | ActRunner::kPadCaught1));
    ASSERT_TRUE(r.play("B"));  // no press: PadEnd 1 runs nothing
    rig.at(0);
    rig.at(3);
    // PadEnd of another window catches nothing.
    ASSERT_TRUE(r.play("F"));
    rig.at(0);
    EXPECT_EQ(rig.take(), Log{});
    EXPECT_EQ(rig.control.comboCount, 2);

    // A blocking status: the window closes, nothing runs.
    rig.chr->status.statusBits = 1;
    ASSERT_TRUE(r.play("A"));
    rig.at(0);
    rig.pressed = 0x40;
    rig.at(1);
    rig.at(3);
    EXPECT_EQ(rig.take(), Log{});
    EXPECT_FALSE(r.flags & ActRunner::kPadWindow0);
}

TEST(ActRunner, LoopSoundsAreStoppedByResetOnlyWhenStillRecorded) {
    RunnerRig rig(
        {actAction("A", {cmd("Initial", {},
                             {cmd("SEadx", ActOperandBytes().i(0).i(70)), cmd("SEadx", ActOperandBytes().i(0).i(71)),
                              cmd("SEadx", ActOperandBytes().i(2).i(72)), cmd("SEadxEnd", ActOperandBytes().i(2))})}),
         actAction("B", {}),
         actAction("C", {cmd("Initial", {},
                             {cmd("SEadx", ActOperandBytes().i(0).i(73)), cmd("SEadxEnd", ActOperandBytes().i(0)),
                              cmd("SEadxEnd", ActOperandBytes().i(1)), cmd("SEadxEnd", ActOperandBytes().i(4)),
                              cmd("SEadxEnd", ActOperandBytes().i(-1))})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(rig.take(), (Log{"loop 70", "loop 71", "loop 72", "stop 3/2"}));
    ASSERT_TRUE(rig.chr->runner.play("B"));
    EXPECT_EQ(rig.take(), Log{"stop 2/2"});  // handle 1 was overwritten, not stopped
    ASSERT_TRUE(rig.chr->runner.play("C"));
    rig.at(0);
    EXPECT_EQ(rig.take(), (Log{"loop 73", "stop 4/2"}));  // slot 1 is empty, slots 4 and -1 do not exist
    float volume = 0.0f;
    actRunnerHooks().startLoopSe = [&volume](float v, int, zimbrel::alchemy::Vec3) {
        volume = v;
        return 9;
    };
    ASSERT_TRUE(rig.chr->runner.play("C"));
    rig.at(0);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(rig.take(), Log{"stop 9/2"});
    actRunnerHooks().startLoopSe = nullptr;
    ASSERT_TRUE(rig.chr->runner.play("B"));
    EXPECT_EQ(rig.take(), Log{});
}

TEST(ActRunner, SoundVoiceMusicAndEventCommands) {
    RunnerRig rig(
        {actAction("A", {cmd("Initial", {},
                             {cmd("SEvol", ActOperandBytes().i(5).f(0.5f)), cmd("Voice", ActOperandBytes().i(6)),
                              cmd("BGM", ActOperandBytes().i(7)), cmd("Event", ActOperandBytes().i(8)), cmd("SE"),
                              cmd("SEvol", ActOperandBytes().i(9)), cmd("BGM"), cmd("Voice"), cmd("Event")})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(rig.take(), (Log{"SE 5 vol 0.500000", "voice 6", "bgm 7", "event 8"}));
    // Sounds play at the body's position.
    zimbrel::alchemy::Vec3 at{};
    actRunnerHooks().playSe3D = [&at](float, int, zimbrel::alchemy::Vec3 p) {
        at = p;
        return 0;
    };
    rig.chr->frame.position = {12.0f, -3.0f, 40.0f};
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(at.x, 12.0f);
    EXPECT_EQ(at.y, -3.0f);
    EXPECT_EQ(at.z, 40.0f);
}

TEST(ActRunner, FootstepsByTheFloorCodes) {
    RunnerRig rig({actAction("A", {cmd("SEatr", ActOperandBytes().i(1).i(2).i(3).i(4))})});
    Phys& body = rig.chr->body;
    std::array<CollisionTriangle, 4> floors{};  // the floor faces under the body: their attribute texts
    const auto codes = [&](std::vector<std::string> list) {
        body.floorCount = static_cast<uint32_t>(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            std::copy_n(list[i].begin(), 4, floors[i].attr.begin());
            body.floors[i] = &floors[i];
        }
    };
    ASSERT_TRUE(rig.chr->runner.play("A"));
    codes({"XWAA", "FWD0"});
    rig.at(0);
    codes({"FQE0", "FIA0"});
    rig.at(1);
    codes({"WFAA"});
    rig.at(2);
    codes({"FFA0"});
    rig.at(3);
    codes({"FQA0"});
    rig.at(4);
    EXPECT_EQ(rig.take(), (Log{"effect 210", "SE 3", "effect 211", "SE 4", "SE 1", "SE 2", "SE 1"}));
    // The effect turns about y only, by a draw of the game random state.
    zimbrel::alchemy::Vec3 turn{-1, -1, -1};
    float scale = 0.0f;
    chrRuntimeHooks().spawnEffect = [&](int, const zimbrel::alchemy::Vec3&, const zimbrel::alchemy::Vec3* r, float k) {
        turn = *r;
        scale = k;
    };
    codes({"FWD0"});
    const uint32_t next = gameRandomState() * 1664525u + 1013904223u;
    rig.at(5);
    EXPECT_EQ(scale, 100.0f);
    EXPECT_EQ(turn.x, 0.0f);
    EXPECT_EQ(turn.y, static_cast<float>((uint64_t{next} * 360) >> 32));
    EXPECT_EQ(turn.z, 0.0f);
    chrRuntimeHooks().spawnEffect = nullptr;
}

TEST(ActRunner, AnotherClipEndsTheActionAndAnimationCommandsRestartTheTrackers) {
    RunnerRig rig({actAction("A", {frame(2, {cmd("AnmSet", ActOperandBytes().s4("M002"))}), se(1)}),
                   actAction("B", {cmd("AnmSet", ActOperandBytes().s4("XXXX"))})});
    ActRunner& r = rig.chr->runner;
    ASSERT_TRUE(r.play("A"));
    rig.at(3);
    EXPECT_EQ(rig.chr->model.anim.currentClip, 1);
    EXPECT_EQ(r.lastClipFrame, 0);  // the new clip's frame at the end of the walk
    EXPECT_STREQ(r.currentName(), "A");
    rig.chr->model.anim.play(2);  // someone else changes the clip
    rig.take();
    rig.at(1);
    EXPECT_EQ(r.currentName(), nullptr);
    EXPECT_EQ(rig.take(), Log{});
    ASSERT_TRUE(r.play("B"));
    rig.at(0);
    EXPECT_EQ(rig.chr->model.anim.currentClip, 0);  // an unknown clip plays clip 0
}

TEST(ActRunner, MoveSetsTheBodyUnlessTheStatusBlocksIt) {
    RunnerRig rig({actAction("A", {cmd("Move", ActOperandBytes().f(4.0f).f(90.0f))}),
                   actAction("B", {cmd("Move", ActOperandBytes().f(0.0f).f(90.0f))}),
                   actAction("C", {cmd("Move", ActOperandBytes().f(6.0f))})});
    Phys& body = rig.chr->body;
    ASSERT_TRUE(rig.chr->runner.play("A"));
    body.speedDecay = 2.0f;
    rig.at(0);
    EXPECT_EQ(body.speed, 4.0f);
    EXPECT_EQ(body.yaw, 90.0f);
    EXPECT_EQ(body.speedDecay, 0.0f);
    body.speedDecay = 1.0f;
    ASSERT_TRUE(rig.chr->runner.play("B"));  // the restart stops the body too
    body.speed = 3.0f;
    body.yaw = 10.0f;
    body.speedDecay = 2.0f;
    rig.at(0);
    EXPECT_EQ(body.speed, 0.0f);
    EXPECT_EQ(body.speedDecay, 0.0f);
    EXPECT_EQ(body.yaw, 10.0f);              // a stop keeps the heading
    ASSERT_TRUE(rig.chr->runner.play("C"));  // without a heading: nothing
    rig.at(0);
    EXPECT_EQ(body.speed, 0.0f);
    rig.chr->status.statusBits = 1;
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.at(0);
    EXPECT_EQ(body.speed, 0.0f);
}

TEST(ActRunner, CollisionConditions) {
    RunnerRig rig({actAction(
        "A", {cmd("CollsRes", ActOperandBytes().i(1), {se(1)}), cmd("CollsRes", ActOperandBytes().i(2), {se(2)}),
              cmd("CollsRes", ActOperandBytes().i(4), {se(4)}), cmd("CollsRes", ActOperandBytes().i(8), {se(8)})})});
    ASSERT_TRUE(rig.chr->runner.play("A"));
    rig.chr->body.lastResult = 0x10;
    rig.at(0);
    rig.chr->body.lastResult = 0x3;
    rig.chr->runner.flags |= ActRunner::kHitLanded;
    rig.at(1);
    EXPECT_EQ(rig.take(), (Log{"SE 2", "SE 1", "SE 4", "SE 8"}));
    rig.chr->runner.flags &= ~ActRunner::kHitLanded;
    rig.chr->body.lastResult = 0x1;
    rig.at(2);
    EXPECT_EQ(rig.take(), Log{"SE 1"});
    rig.chr->body.lastResult = 0x2;
    rig.at(3);
    EXPECT_EQ(rig.take(), Log{"SE 4"});
    rig.chr->body.lastResult = 0;
    rig.chr->runner.flags |= ActRunner::kHitLanded;
    rig.at(4);
    EXPECT_EQ(rig.take(), Log{"SE 8"});
}

TEST(ActRunner, UnknownCodesGoToTheExecutorAndViewBlocksFollowTheFirstPersonBit) {
    RunnerRig rig({actAction(
        "A", {cmd("HitEnd", ActOperandBytes().i(3)), cmd("FpsView", {}, {se(64)}), cmd("NrmView", {}, {se(65)}),
              cmd("Exi_a", ActOperandBytes().i(0).i(1).i(2)), cmd("ExiEnd", ActOperandBytes().i(0))})});
    ActRunner& r = rig.chr->runner;
    std::vector<int> codes;
    std::vector<int> jointCodes;
    r.onCommand = [&](ActRunner&, const zimbrel::data::ActCmnd& c) { codes.push_back(c.command); };
    actRunnerHooks().jointEffectCommand = [&](ActRunner&, const zimbrel::data::ActCmnd& c) {
        jointCodes.push_back(c.command);
    };
    ASSERT_TRUE(r.play("A"));
    rig.at(0);
    EXPECT_EQ(codes, std::vector<int>{13});
    EXPECT_EQ(jointCodes, (std::vector<int>{26, 30}));  // Exi_a .. ExiEnd go to the joint effects
    actRunnerHooks().jointEffectCommand = nullptr;
    EXPECT_EQ(rig.take(), Log{"SE 65"});  // no view flags bound: NrmView only
    const uint8_t firstPerson = 0x20;
    r.viewFlags = &firstPerson;
    rig.at(1);
    EXPECT_EQ(rig.take(), Log{"SE 64"});
}

}  // namespace

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;

// AnmChg blends in over 0.2 seconds from the clip's start; AnmChgEx without its operands does the
// same. Every animation change resets the attack speed factor.
TEST(ActRunner, AnimationChangesBlendInAFifthOfASecondAndResetTheAttackSpeed) {
    RunnerRig rig(
        {actAction("A", {cmd("Initial", {}, {cmd("AnmChg", ActOperandBytes().s4("M002"))})}),
         actAction("B", {cmd("Initial", {}, {cmd("AnmChgEx", ActOperandBytes().s4("M003"))})}),
         actAction("C", {cmd("Initial", {}, {cmd("AnmChgEx", ActOperandBytes().s4("M001").f(0.5f).i(2).f(2.0f))})}),
         actAction("D", {cmd("Initial", {}, {cmd("AnmChg"), cmd("AnmChgEx")})})});
    for (const char* name : {"A", "B"}) {
        rig.chr->model.anim.speedFactor1 = 3.0f;
        ASSERT_TRUE(rig.chr->runner.play(name));
        rig.chr->runner.tick();
        const zimbrel::alchemy::AnimTrack* track = rig.chr->model.anim.currentTrack();
        ASSERT_NE(track, nullptr);
        EXPECT_NEAR(static_cast<double>(track->fadeDuration), 2e8, 1e6) << name;
        EXPECT_EQ(track->startOffset, 0) << name;
        EXPECT_EQ(track->speed, 1.0f) << name;
        EXPECT_EQ(rig.chr->model.anim.speedFactor1, 1.0f) << name;
    }
    // AnmChgEx's operands: the blend seconds, the start frame, the time scale.
    ASSERT_TRUE(rig.chr->runner.play("C"));
    rig.chr->runner.tick();
    const zimbrel::alchemy::AnimTrack* track = rig.chr->model.anim.currentTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(static_cast<double>(track->fadeDuration), 5e8, 1e6);
    EXPECT_EQ(track->startOffset, 2 * static_cast<int64_t>(zimbrel::alchemy::kAnimClockTickNs));
    EXPECT_EQ(track->speed, 2.0f);
    // Without a clip operand the animation is left as it is.
    ASSERT_TRUE(rig.chr->runner.play("D"));
    rig.chr->runner.tick();
    EXPECT_EQ(rig.chr->model.anim.currentClip, 0);
    EXPECT_EQ(rig.chr->model.anim.currentTrack(), track);
}

// An action whose name begins "AT" plays its clips at the attack speed (speed factor 1):
// 1.0 + 2 x 0.05 + 0.1 + 0.2 x 255 / 255 for two steps, the extra boost and rate byte 255.
// AnmSpeed sets the time scale; without its operand it does nothing.
TEST(ActRunner, AttackActionsPlayAtTheAttackSpeedAndAnmSpeedScalesTime) {
    const ActCmndDesc set = cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M002"))});
    RunnerRig rig({actAction("AT", {set}), actAction("AX", {set}), actAction("XT", {set}), actAction("A", {set}),
                   actAction("S", {cmd("Initial", {}, {cmd("AnmSpeed", ActOperandBytes().f(0.5f))})}),
                   actAction("T", {cmd("Initial", {}, {cmd("AnmSpeed")})})});
    zimbrel::alchemy::ActorAnim& anim = rig.chr->model.anim;
    rig.chr->runner.attackRateInputs = [](zimbrel::alchemy::AttackRateInputs& in) {
        in.stepCount = 2;
        in.extraBoost = true;
        in.rateByte = 255;
    };
    const struct {
        const char* action;
        float factor;
    } rows[] = {{"AT", 1.4f}, {"AX", 1.0f}, {"XT", 1.0f}, {"A", 1.0f}};
    for (const auto& row : rows) {
        ASSERT_TRUE(rig.chr->runner.play(row.action));
        rig.chr->runner.tick();
        EXPECT_NEAR(anim.speedFactor1, row.factor, 1e-5f) << row.action;
        EXPECT_EQ(anim.speedFactor0, 1.0f) << row.action;
    }
    ASSERT_TRUE(rig.chr->runner.play("S"));
    rig.chr->runner.tick();
    EXPECT_EQ(anim.baseSpeed, 0.5f);
    ASSERT_TRUE(rig.chr->runner.play("T"));
    rig.chr->runner.tick();
    EXPECT_EQ(anim.baseSpeed, 0.5f);
}

// The character's own ACT file, loaded once, and the runner's callbacks bound to the character.
TEST(ChrActLoad, TheOwnFileOnceAndTheCallbacksOfTheCharacter) {
    RunnerRig rig({actAction("WAIT", {})});
    Chr* chr = rig.chr;
    std::filesystem::remove(rig.world.root() / "DATA/ACTION/E01A.ACT");
    EXPECT_TRUE(chrLoadAct(*chr));  // loaded before: not read again

    Chr* missing = characterList().spawnNamed("E05A", true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(chrLoadAct(*missing));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("chr E05A: ACT"), std::string::npos);
    EXPECT_EQ(missing->actLoaded, 0);
    Chr odd;
    odd.tag = chrTagFromText("E/.A");  // no path for it
    EXPECT_FALSE(chrLoadAct(odd));

    // The attack rate: the hook's values, the extra boost of status bit 4 with ST19 worn, flag bonus 0.
    chrRuntimeHooks().attackRate = [](const StatusBlock&, zimbrel::alchemy::AttackRateInputs& in) { in.stepCount = 3; };
    chr->status.flagBonus[0] = 37;
    const struct {
        uint32_t bits;
        uint32_t worn;
        bool boost;
    } rows[] = {{0x10, chrTagFromText("ST19"), true},
                {0x20, chrTagFromText("ST19"), false},
                {0x10, chrTagFromText("ST18"), false},
                {0x00, chrTagFromText("ST19"), false}};
    for (const auto& row : rows) {
        chr->status.statusBits = row.bits;
        chr->status.wornItem = row.worn;
        zimbrel::alchemy::AttackRateInputs in;
        chr->runner.attackRateInputs(in);
        EXPECT_EQ(in.extraBoost, row.boost) << row.bits << row.worn;
        EXPECT_EQ(in.stepCount, 3);
        EXPECT_EQ(in.rateByte, 37);
    }
    chrRuntimeHooks().attackRate = nullptr;

    // A restarted animation ends the attacks of ACT commands only; a reset stops turning.
    AttackVolume act;
    act.attacker = chr;
    act.flags = AttackVolume::kFlagAct;
    AttackVolume other;
    other.attacker = chr;
    hitVolumeTable().attackVolumes[0] = act;
    hitVolumeTable().attackVolumes[1] = other;
    chr->runner.onAnimRestart();
    EXPECT_EQ(hitVolumeTable().attackVolumes[0].attacker, nullptr);
    EXPECT_EQ(hitVolumeTable().attackVolumes[1].attacker, chr);
    hitVolumeTable().attackVolumes = {};
    chr->turnToward.active = 1;
    chr->turnToward.speed = 4.0f;
    chr->runner.onReset();
    EXPECT_EQ(chr->turnToward.active, 0);
    EXPECT_EQ(chr->turnToward.speed, 0.0f);
}

}  // namespace
