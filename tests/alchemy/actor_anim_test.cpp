// The animation player on the global clock: starting, restarting and blending
// clips, speed changes without jumps, clip time, clip names, the default clip
// named by a model file, and the attack speed.
#include "alchemy/actor_anim.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "fixtures/enbaya_writer.h"
#include "fixtures/igb_anim_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

constexpr int64_t kTick = 33'333'333;
// 2^18 is 262,144, so a tolerance of 2 * kUnit is about 0.52 ms: it lets rounding through but not
// a time that is off by a 33 ms frame.
constexpr int64_t kUnit = 1 << 18;  // player times are whole 2^18-ns units of the clock

// The tests here share one clock and none sets it back, so they compare with a time read earlier
// or with a track's local time, not with a fixed clock value.
void tick(int n = 1) {
    for (int i = 0; i < n; ++i) animClockAdvance(kAnimClockTickNs);
}

SceneSkeleton oneBone() {
    SceneSkeleton k;
    k.valid = true;
    k.bones.push_back(SceneBone{"root", -1, -1, 0, Vec3{0, 0, 0}});
    return k;
}

// A one-second clip moving its bone along x at 1 unit per second.
AnimClip movingClip(const std::string& name, int32_t playMode = 0) {
    EnbayaSource s;
    // Thirty steps need 31 keys, both ends included. 4096 stands for one unit: frame 15 stores
    // 2048, which x() reads back as 0.5.
    for (int f = 0; f <= 30; ++f) s.keys.push_back({0, 0, 0, 4096, int32_t(std::lround(4096.0 * f / 30)), 0, 0});
    s.duration = 1.0f;
    AnimClip c;
    c.name = name;
    // The clip's length is in nanoseconds, the encoded source's in seconds; both must describe the
    // same second.
    c.duration = 1'000'000'000;
    c.tracks.push_back(AnimClipTrack{"root", 0, 0, Quat{}, Vec3{}});
    c.boneTrackIndex = {0};
    c.useTranslation = {1};
    // With playMode 0 the clip's time wraps at its end, with 1 it holds there;
    // ClipTimeWrapsOrHoldsAtTheEnd relies on this.
    c.streams.push_back(*enbayaTrackCreate(enbayaEncode(s), playMode, 1, 3, 1));
    return c;
}

// Keeps a player together with the skeleton and clip list whose addresses init receives. Both are
// declared before anim, so they are built before it and outlive it. Tests may change p.clips later
// and the player sees the change.
struct Player {
    SceneSkeleton skeleton = oneBone();
    AnimClipList clips;
    ActorAnim anim;
    explicit Player(AnimClipList list) : clips(std::move(list)) { anim.init(&clips, &skeleton); }
    // Returns the x translation in the root's matrix. Computing the bones also brings the tracks
    // to the current clock time, so this call can start a waiting track just as update() does.
    float x() {
        std::vector<Mat4> bones;
        anim.computeBones(bones);
        return bones.at(0)[12];
    }
};

}  // namespace

TEST(AnimClock, AdvancesOnlyWhenAsked) {
    const uint64_t before = animClockNow();
    EXPECT_EQ(animClockNow(), before);
    tick(3);
    // Three ticks add 99,999,999 ns, not a full 0.1 s, because a tick is a whole number of
    // nanoseconds.
    EXPECT_EQ(animClockNow(), before + 3 * 33'333'333u);
}

TEST(ActorAnim, PlayStartsAtZeroAndReplayingRestarts) {
    Player p({movingClip("M001"), movingClip("M002")});
    EXPECT_EQ(p.anim.currentClip, -1);
    const int64_t serial = p.anim.startSerial;
    p.anim.play(1);
    EXPECT_GT(p.anim.startSerial, serial);
    ASSERT_NE(p.anim.currentTrack(), nullptr);
    EXPECT_EQ(p.anim.currentTrack()->localTime, 0);
    EXPECT_EQ(p.anim.currentClip, 1);
    tick(15);
    p.anim.update();
    // A played clip is timed from the play call itself, so all 15 ticks count, with no update
    // needed before them.
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime), 15.0 * kTick, 2 * kUnit);
    EXPECT_NEAR(p.x(), 0.5, 0.02);

    p.anim.play(1);
    EXPECT_EQ(p.anim.currentTrack()->localTime, 0) << "the same clip starts over";
    EXPECT_EQ(p.anim.blender.trackCount(), 1);

    // Index 7 lies outside the two-clip list. The running clip is still removed, so a bad index
    // stops playback rather than leaving the old clip on.
    p.anim.play(7);
    EXPECT_EQ(p.anim.currentTrack(), nullptr) << "an unknown clip plays nothing";
    EXPECT_EQ(p.anim.blender.trackCount(), 0);

    // The priority is read when the clip is played, so changing it after init still takes effect.
    p.clips[0].priority = 4;
    p.anim.play(0);
    ASSERT_NE(p.anim.currentTrack(), nullptr);
    EXPECT_EQ(p.anim.currentTrack()->priority, 4) << "the first clip's track takes its priority";
}

TEST(ActorAnim, BlendingToTheRequestedClipRestartsItAtScaleOne) {
    Player p({movingClip("A"), movingClip("B")});
    p.anim.play(0);
    tick(2);
    p.anim.blendTo(0.2f, 2.0f, 1, 0);
    EXPECT_EQ(p.anim.requestedClip, 1);
    EXPECT_EQ(p.anim.currentTrack()->speed, 2.0f);
    p.anim.update();  // the fade and the local time start at the first update
    tick(10);
    p.anim.update();
    // Ten ticks at speed 2 make twenty ticks of clip time. Without the update before them the
    // track would not have been timed yet.
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime), 20.0 * kTick, 2 * kUnit);
    // Clip 1 is already the requested one, so the call restarts it: speed 3 and start frame 20 are
    // ignored, and both the track and baseSpeed go back to 1.
    p.anim.blendTo(0.5f, 3.0f, 1, 20);
    EXPECT_EQ(p.anim.currentTrack()->localTime, 0);
    EXPECT_EQ(p.anim.currentTrack()->speed, 1.0f);
    EXPECT_EQ(p.anim.baseSpeed, 1.0f);
}

TEST(ActorAnim, BlendToFadesInFromTheStartFrame) {
    Player p({movingClip("A"), movingClip("B")});
    p.anim.play(0);
    tick(5);
    p.anim.update();
    p.anim.blendTo(0.2f, 1.0f, 1, 6);
    AnimTrack* b = p.anim.currentTrack();
    EXPECT_EQ(b->fadeDuration, 200'000'000);
    // The start frame becomes a time offset: 6 * 33,333,333 = 199,999,998 ns.
    EXPECT_EQ(b->startOffset, 6 * kTick);
    EXPECT_EQ(b->state, AnimTrack::kStateWaiting);
    const float fromA = p.x();  // first evaluation: B starts at frame 6, weight 0
    EXPECT_EQ(b->localTime, 6 * kTick);
    // B has weight 0 at its first evaluation, so only A shows, five ticks in: 5/30, about 0.167.
    EXPECT_NEAR(fromA, 5.0 / 30, 0.02);
    tick(3);
    p.anim.update();
    EXPECT_EQ(b->weight, 0.5f);
    // Three ticks later A is at frame 8 and B at 6 + 3 = 9, each with half the weight: about
    // 0.283.
    EXPECT_NEAR(p.x(), 0.5 * (8.0 / 30) + 0.5 * (9.0 / 30), 0.02);
    tick(3);
    p.anim.update();
    // The finished fade drops A, leaving B alone at frame 6 + 6 = 12, so x is 0.4.
    EXPECT_EQ(p.anim.blender.trackCount(), 1);
    EXPECT_NEAR(p.x(), 12.0 / 30, 0.02);
}

TEST(ActorAnim, BlendToWithNothingPlayingMakesABaseTrackFromZero) {
    Player p({movingClip("A")});
    p.anim.blendTo(0.2f, 1.0f, 0, 10);
    AnimTrack* a = p.anim.currentTrack();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mode, AnimTrack::kModeBase);
    tick(2);
    p.anim.update();
    // Start frame 10 was asked for, yet two ticks give two ticks of local time and not twelve. As
    // a base track it is timed from its creation, like a played clip.
    EXPECT_NEAR(double(a->localTime), 2.0 * kTick, 2 * kUnit) << "the start frame is not applied";
    EXPECT_EQ(a->weight, 0.0f) << "never faded";
}

TEST(ActorAnim, AFifthBlendRemovesTheOldestTrack) {
    Player p({movingClip("A"), movingClip("B"), movingClip("C"), movingClip("D"), movingClip("E")});
    p.anim.play(0);
    AnimTrack* oldest = p.anim.currentTrack();
    // Each fade lasts a second but gets only a few ticks, so none completes and drops the tracks
    // below it; four tracks pile up.
    for (int clip = 1; clip < 4; ++clip) {
        p.anim.blendTo(1.0f, 1.0f, clip, 0);
        tick();
        p.anim.update();
    }
    ASSERT_EQ(p.anim.blender.trackCount(), 4);
    EXPECT_EQ(p.anim.blender.tracks()[0].get(), oldest);
    p.anim.blendTo(1.0f, 1.0f, 4, 0);
    ASSERT_EQ(p.anim.blender.trackCount(), 4);
    // Clip 0 had a single track, so its absence shows that the oldest one made room.
    for (const auto& track : p.anim.blender.tracks()) EXPECT_NE(track->clip, 0);
    EXPECT_EQ(p.anim.blender.tracks()[3]->clip, 4);
}

// A completed fade of a higher-priority clip drops every track below it, the
// player's newest one included; the player must not touch that track again.
TEST(ActorAnim, ATrackDroppedByAnotherFadeIsNoLongerCurrent) {
    Player p({movingClip("A"), movingClip("B"), movingClip("C")});
    p.clips[1].priority = 5;
    p.anim.play(0);
    p.anim.blendTo(0.2f, 1.0f, 1, 0);
    p.anim.update();
    p.anim.blendTo(0.1f, 1.0f, 2, 0);  // C lies below B: B's fade covers it
    // The id is kept instead of the pointer because the track is about to be dropped; findTrack
    // can look up an id that has gone.
    const AnimTrackId c = p.anim.currentTrack()->id;
    // Eight ticks are about 0.267 s, enough for B's 0.2 s fade to complete and cover both A and C.
    for (int i = 0; i < 8; ++i) {
        tick();
        p.anim.update();
    }
    ASSERT_EQ(p.anim.blender.trackCount(), 1);
    EXPECT_EQ(p.anim.blender.findTrack(c), nullptr);
    EXPECT_EQ(p.anim.currentTrack(), nullptr);
    EXPECT_EQ(p.anim.clipTime(), 0);
    p.anim.blendTo(0.1f, 2.0f, 2, 0);  // the requested clip again: nothing to restart
    // With no current track the new scale is only remembered in baseSpeed. B is still playing but
    // is not the player's current track, so its speed must stay 1.
    p.anim.setTimeScale(3.0f);
    p.anim.setSpeedFactor(0.5f, 0);
    EXPECT_EQ(p.anim.baseSpeed, 3.0f);
    const AnimTrack& b = *p.anim.blender.tracks().front();
    EXPECT_EQ(b.clip, 1);
    EXPECT_EQ(b.speed, 1.0f) << "the surviving track keeps its own speed";

    // Clip 0 differs from the requested clip 2, so this takes the path that adds a track instead
    // of the restart.
    p.anim.blendTo(0.1f, 1.0f, 0, 0);  // another clip starts a new current track
    ASSERT_NE(p.anim.currentTrack(), nullptr);
    EXPECT_GT(p.anim.currentTrack()->id, c) << "ids are never reused";
}

TEST(ActorAnim, SpeedChangesScaleTimeWithoutAJump) {
    Player p({movingClip("A")});
    p.anim.play(0);
    p.anim.setTimeScale(2.0f);
    tick();
    p.anim.update();
    const int64_t first = p.anim.currentTrack()->localTime;
    EXPECT_NEAR(double(first), 66'666'666.0, 2 * kUnit);
    tick();
    p.anim.update();
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime - first), 66'666'666.0, 2 * kUnit);

    const int64_t before = p.anim.currentTrack()->localTime;
    // Two ticks at scale 2 have given four ticks of clip time. Applying 0.5 to the whole elapsed
    // time would jump back to one tick, so a speed change must count from the time already
    // reached.
    p.anim.setTimeScale(0.5f);
    p.anim.currentTrack()->setTime(animClockNow());
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime), double(before), 2 * kUnit) << "no jump";
    p.anim.setSpeedFactor(0.5f, 0);
    p.anim.setSpeedFactor(2.0f, 3);  // which & 1 = 1
    EXPECT_EQ(p.anim.speedFactor0, 0.5f);
    EXPECT_EQ(p.anim.speedFactor1, 2.0f);
    // The track's speed is the time scale times both factors: 0.5 * 0.5 * 2 = 0.5.
    EXPECT_EQ(p.anim.currentTrack()->speed, 0.5f);
    p.anim.currentTrack()->setTime(animClockNow());
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime), double(before), 3 * kUnit);

    // The factors 0.5 and 2 cancel out, so the speed is -1 and two ticks take two ticks off the
    // local time.
    p.anim.setTimeScale(-1.0f);  // backward
    const int64_t at = p.anim.currentTrack()->localTime;
    tick(2);
    p.anim.update();
    EXPECT_NEAR(double(p.anim.currentTrack()->localTime - at), -2.0 * kTick, 2 * kUnit);
}

TEST(ActorAnim, ClipTimeWrapsOrHoldsAtTheEnd) {
    Player p({movingClip("A", 0), movingClip("B", 1)});
    EXPECT_EQ(p.anim.clipTime(), 0) << "no clip";
    p.anim.play(0);
    // The local time is set by hand to 2.5 s: a one-second clip that wraps is then at 0.5 s, one
    // that holds is at 1 s.
    p.anim.currentTrack()->localTime = 2'500'000'000;
    EXPECT_EQ(p.anim.clipTime(), 500'000'000);
    p.anim.play(1);
    p.anim.currentTrack()->localTime = 2'500'000'000;
    EXPECT_EQ(p.anim.clipTime(), 1'000'000'000) << "a clip that plays once holds at its end";
    p.anim.currentTrack()->localTime = 400'000'000;
    EXPECT_EQ(p.anim.clipTime(), 400'000'000);
    // A zero length can neither wrap nor limit the time, so the local time comes back unchanged.
    p.clips[1].duration = 0;
    EXPECT_EQ(p.anim.clipTime(), 400'000'000);
}

// Times from a damaged file: the arithmetic wraps rather than overflow.
TEST(ActorAnim, ClipTimeOfExtremeFileTimesWraps) {
    struct Case {
        const char* name;
        int64_t startTime;
        int64_t duration;
        int64_t expected;
    };
    // In the second case 400,000,000 - (kMin + 400,000,000) is 2^63, one more than int64_t holds,
    // which wraps to kMin; and kMin / -1 has no int64_t result either. Plain signed arithmetic
    // would be undefined for both.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {"start at the lowest time", kMin, 1'000'000'000, 1'000'000'000},
        {"duration -1 over the lowest difference", kMin + 400'000'000, -1, 400'000'000},
    };
    for (const Case& c : cases) {
        Player p({movingClip("A", 1)});
        p.clips[0].startTime = c.startTime;
        p.clips[0].duration = c.duration;
        p.anim.play(0);
        p.anim.currentTrack()->localTime = 400'000'000;
        EXPECT_EQ(p.anim.clipTime(), c.expected) << c.name;
    }
}

TEST(ActorAnim, FindClipComparesLengthAndFourCharacters) {
    Player p({movingClip("M005"), movingClip("M069ab"), movingClip("M079")});
    struct Case {
        const char* name;
        int32_t expected;
    };
    // "M069zz" finds "M069ab": both have six characters and share the first four. "M06Xab" differs
    // in the fourth, and "M069" fails on length alone.
    const Case cases[] = {
        {"M005", 0}, {"M069ab", 1}, {"M069zz", 1}, {"M06Xab", -1}, {"M069", -1}, {"M079", 2}, {"M07", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(p.anim.findClip(c.name), c.expected) << c.name;
    ActorAnim empty;
    EXPECT_EQ(empty.findClip("M005"), -1);
}

TEST(ActorAnim, PosesNeedASkeletonAndClips) {
    ActorAnim anim;
    // Starts with three stale matrices to show that computeBones empties the vector when it has no
    // skeleton, rather than leaving old poses in it.
    std::vector<Mat4> bones(3);
    anim.computeBones(bones);
    EXPECT_TRUE(bones.empty());
    anim.play(0);  // without a clip list nothing plays
    anim.blendTo(0.5f, 1.0f, 1, 0);
    EXPECT_EQ(anim.currentTrack(), nullptr);
    Player p({movingClip("A")});
    p.anim.computeBones(bones);
    ASSERT_EQ(bones.size(), 1u) << "nothing playing: the rest pose";
    EXPECT_EQ(bones[0][12], 0.0f);
    EXPECT_EQ(p.anim.lastPose, &p.anim.blender.pose());
    EXPECT_EQ(p.anim.lastPoseOwner, &p.anim);

    // lastPose points into the player's own blender, so a move has to aim it and lastPoseOwner at
    // the new object; copied as they were, they would still refer to the old one.
    ActorAnim moved(std::move(p.anim));
    EXPECT_EQ(moved.lastPose, &moved.blender.pose());
    EXPECT_EQ(moved.lastPoseOwner, &moved);
}

TEST(ActorAnim, DefaultClipIsTheFirstOfTheActorsDatabase) {
    IgbBuilder b;
    const int skeleton = igbSkeleton(b, "body", {{"root", -1}}, {});
    const int first = igbAnimation(b, {.name = "M002"});
    const int second = igbAnimation(b, {.name = "M001"});
    const int database = igbAnimationDatabase(b, {skeleton}, {});
    // The file lists M002 first, while the player below has M001 first, so taking the first clip
    // of the wrong list would show.
    igbSetAnimationList(b, database, {first, second});
    igbInfoList(b, {database, igbActorInfo(b, database)});
    auto file = makeIgbFile();
    std::string error;
    ASSERT_TRUE(file->parse(b.bytes(), &error)) << error;

    // M0020 stands before M002 and shares its first four characters; a match on those alone would
    // give index 1 instead of 2.
    Player p({movingClip("M001"), movingClip("M0020"), movingClip("M002")});
    const int64_t serial = p.anim.startSerial;
    actorAnimPlayDefault(p.anim, p.clips, *file);
    EXPECT_EQ(p.anim.currentClip, 2) << "the exact name, not the four-character match";
    EXPECT_GT(p.anim.startSerial, serial);

    Player none({movingClip("M001")});
    actorAnimPlayDefault(none.anim, none.clips, *file);
    EXPECT_EQ(none.anim.currentClip, -1) << "no clip of that name";

    IgbBuilder bare;
    igbAnimationDatabase(bare, {}, {});
    auto bareFile = makeIgbFile();
    ASSERT_TRUE(bareFile->parse(bare.bytes(), &error)) << error;
    actorAnimPlayDefault(p.anim, p.clips, *bareFile);
    EXPECT_EQ(p.anim.currentClip, 2) << "no actor information: nothing happens";
}

TEST(ActorAnim, AttackSpeed) {
    const float s = animAttackSpeed({false, 2, true, 255});
    EXPECT_NEAR(s, 1.4, 1e-6);
    // The float sum may fall a little short of 1.4 but not pass it, since rounding toward zero
    // only cuts positive sums down.
    EXPECT_LE(s, 1.4f) << "each sum rounded toward zero";
    EXPECT_EQ(animAttackSpeed({}), 1.0f);
    EXPECT_NEAR(animAttackSpeed({true, 0, false, 0}), 1.1, 1e-6);
    // A negative step count adds nothing, so the speed does not drop below 1 here.
    EXPECT_NEAR(animAttackSpeed({false, -3, false, 0}), 1.0, 1e-6);
    EXPECT_GT(animAttackSpeed({false, 2'000'000'000, false, 0}), 1000.0f) << "returns even for absurd step counts";
}
