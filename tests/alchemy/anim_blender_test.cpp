// The track blender over hand-made clips: the pose of one track, blends by weight
// and priority, fades that complete and drop what they cover, and evaluating once
// per time.
#include "alchemy/anim_blender.h"

#include "alchemy/igb_scene.h"
#include "alchemy/ps2_float.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zimbrel::alchemy;
using zimbrel::test::sameBits;

namespace {

constexpr uint64_t kBlendTick = 33'333'333;

// Builds a chain: bone i hangs from bone i - 1, which gives bone 0 the parent -1 of a root. Each
// rests at y = i, so a bone left at its rest can be told apart.
SceneSkeleton threeBones() {
    SceneSkeleton k;
    k.valid = true;
    for (int i = 0; i < 3; ++i) {
        SceneBone bone;
        bone.name = "b" + std::to_string(i);
        bone.parent = i - 1;
        bone.translation = Vec3{0, float(i), 0};
        k.bones.push_back(bone);
    }
    return k;
}

// A unit quaternion holds the half angle: z is sin(angle / 2) and w is cos(angle / 2). The angle
// comes back as 2 * atan2(z, w).
Quat aboutZ(double angle) { return Quat{0, 0, float(std::sin(angle / 2)), float(std::cos(angle / 2))}; }

// A clip holding one pose: every driven bone turned by angle and moved to x.
AnimClip constantClip(const std::string& name, int32_t priority, double angle, float x, size_t driven = 3) {
    AnimClip c;
    c.name = name;
    c.priority = priority;
    c.duration = 1'000'000'000;
    // With driven = 2 the third bone gets neither a track nor an index entry and must keep its
    // rest pose. The y of each track equals the bone's rest y, so only x and the rotation show
    // that the clip is at work.
    for (size_t i = 0; i < driven; ++i) {
        AnimClipTrack t;
        t.name = name + std::to_string(i);
        t.constantQuaternion = aboutZ(angle);
        t.constantTranslation = Vec3{x, float(i), 0};
        c.tracks.push_back(t);
        c.boneTrackIndex.push_back(int32_t(i));
    }
    c.useTranslation = {0b111};
    return c;
}

// Compares bit patterns rather than values: a result that is off in the last place fails, and so
// does -0.0 where 0.0 is expected.
void expectBits(const Quat& a, const Quat& b, const std::string& what) {
    EXPECT_TRUE(sameBits(a.x, b.x)) << what << " x";
    EXPECT_TRUE(sameBits(a.y, b.y)) << what << " y";
    EXPECT_TRUE(sameBits(a.z, b.z)) << what << " z";
    EXPECT_TRUE(sameBits(a.w, b.w)) << what << " w";
}

// Computes the expected blend, w * over + (1 - w) * below, with the PS2 float helpers, because the
// result is compared bit for bit and ordinary float arithmetic could round differently. For w =
// 0.5 and x of 1 and 3 it gives 2.
Vec3 mix(float w, const Vec3& below, const Vec3& over) {
    Ps2FloatScope scope;
    const float h = ps2Sub(1.0f, w);
    return {ps2MulAdd(ps2Mul(w, over.x), below.x, h), ps2MulAdd(ps2Mul(w, over.y), below.y, h),
            ps2MulAdd(ps2Mul(w, over.z), below.z, h)};
}

// Hands the blender the addresses of the skeleton and clip list, so both are declared before it
// and outlive it. Changes to f.clips reach the next evaluation.
struct Fixture {
    SceneSkeleton skeleton = threeBones();
    AnimClipList clips;
    AnimBlender blender;
    explicit Fixture(AnimClipList list) : clips(std::move(list)) { blender.init(&clips, &skeleton); }
};

}  // namespace

TEST(AnimBlender, StartsAtRestAndOneTrackGivesItsClipExactly) {
    Fixture f({constantClip("A", 0, 0.5, 3, 2)});
    const uint64_t t = 10 * kBlendTick;
    const AnimPose& rest = f.blender.evaluate(t);
    ASSERT_EQ(rest.size(), 3u);
    expectBits(rest.quaternions[2], Quat{}, "rest");
    // This matters for the next evaluation, which uses the same t: had the time been recorded
    // here, the blender would return the rest pose again and not see the new track.
    EXPECT_FALSE(f.blender.evaluated()) << "nothing playing: the time stays unset";

    // Blend mode is asked for, but with no track below there is nothing to blend over, so the
    // track becomes the base.
    ASSERT_NE(f.blender.addTrack(0, AnimTrack::kModeBlend, AnimTrack::kKindPlay, 0, 0), nullptr);
    EXPECT_EQ(f.blender.tracks()[0]->mode, AnimTrack::kModeBase) << "the first track is a base track";
    const AnimPose& pose = f.blender.evaluate(t);
    for (int i = 0; i < 2; ++i) {
        expectBits(pose.quaternions[i], aboutZ(0.5), "bone " + std::to_string(i));
        EXPECT_TRUE(sameBits(pose.translations[i].x, 3.0f));
    }
    expectBits(pose.quaternions[2], Quat{}, "an undriven bone keeps its rest");
    EXPECT_TRUE(sameBits(pose.translations[2].y, 2.0f));

    // The list holds one clip, so 1 is just past its end and -1 before its start; a refused track
    // must leave the count alone.
    EXPECT_EQ(f.blender.addTrack(1, 0, 4, 0, 0), nullptr) << "no such clip";
    EXPECT_EQ(f.blender.addTrack(-1, 0, 4, 0, 0), nullptr);
    EXPECT_EQ(f.blender.trackCount(), 1);
}

TEST(AnimBlender, HalfWeightBlendsRotationsAndAveragesTranslations) {
    Fixture f({constantClip("A", 0, 0.2, 2), constantClip("B", 0, 1.4, 6)});
    f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    // Start and end weight are both 0.5, so the weight stays there and the fade never reaches 1,
    // which would drop A.
    f.blender.addTrackFading(0.5f, 0.5f, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend, AnimTrack::kStateWaiting, 0,
                             0, 0);
    const AnimPose& pose = f.blender.evaluate(5 * kBlendTick);
    EXPECT_EQ(f.blender.trackCount(), 2) << "a weight below 1 covers nothing";
    EXPECT_TRUE(sameBits(f.blender.tracks()[1]->weight, 0.5f));
    for (int i = 0; i < 3; ++i) {
        expectBits(pose.quaternions[i], quatSlerpApprox(0.5f, aboutZ(0.2), aboutZ(1.4)), "bone " + std::to_string(i));
        // 0.5 * 2 + 0.5 * 6 = 4; y is the same in both clips and so comes through the blend
        // unchanged.
        EXPECT_TRUE(sameBits(pose.translations[i].x, 4.0f));
        EXPECT_TRUE(sameBits(pose.translations[i].y, float(i)));
    }
    // The approximate spherical blend lands near the true half angle.
    EXPECT_NEAR(std::atan2(pose.quaternions[0].z, pose.quaternions[0].w) * 2, 0.8, 2e-3);
    // Each later evaluation takes the two clip poses again in the same two places.
    for (uint64_t tick = 6; tick < 16; ++tick) f.blender.evaluate(tick * kBlendTick);
    EXPECT_EQ(f.blender.cachedPoseCount(), 2u);
}

TEST(AnimBlender, AZeroFadeCompletesAtItsFirstUpdate) {
    Fixture f({constantClip("A", 0, 0.2, 2), constantClip("B", 0, 1.4, 6)});
    AnimTrack* a = f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    AnimTrack* b = f.blender.addTrackFading(0, 1, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend,
                                            AnimTrack::kStateWaiting, 0, 0, 0);
    // The result counts both tracks, though only one is left once the update has dropped A.
    EXPECT_EQ(f.blender.update(7 * kBlendTick), 2);
    ASSERT_EQ(f.blender.trackCount(), 1);
    EXPECT_EQ(f.blender.tracks()[0].get(), b);
    // B was added as a blend track; when the track below it goes, it has to take over as the base.
    EXPECT_EQ(b->mode, AnimTrack::kModeBase);
    EXPECT_FALSE(f.blender.removeTrack(a)) << "already gone";
    const AnimPose& pose = f.blender.evaluate(7 * kBlendTick);
    expectBits(pose.quaternions[0], aboutZ(1.4), "the new clip alone");
}

TEST(AnimBlender, AFadeReachesHalfWayAndCompletesOnTime) {
    Fixture f({constantClip("A", 0, 0.2, 2), constantClip("B", 0, 1.4, 6)});
    f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    AnimTrack* b = f.blender.addTrackFading(0, 1, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend,
                                            AnimTrack::kStateWaiting, 0, 200'000'000, 0);
    // 1 is a marker and not a clock time; the first update replaces it with the time it is given,
    // so the fade counts from there and not from the call that added the track.
    EXPECT_EQ(b->startTime, 1) << "marked as timed until its first update";
    const uint64_t c = 30 * kBlendTick;
    f.blender.update(c);
    EXPECT_EQ(b->startTime, int64_t(c));
    EXPECT_EQ(b->state, AnimTrack::kStateRunning);
    EXPECT_TRUE(sameBits(b->weight, 0.0f));
    b->restart = false;  // what the player does after each update
    // Three ticks are 99,999,999 ns of a 200,000,000 ns fade, one nanosecond short of half, yet
    // the weight must be exactly 0.5.
    f.blender.update(c + 3 * kBlendTick);
    EXPECT_TRUE(sameBits(b->weight, 0.5f)) << "0.1 s into a 0.2 s fade";
    EXPECT_EQ(f.blender.trackCount(), 2);
    // Six ticks are 199,999,998 ns, two short of the full fade; it must still count as complete,
    // with a weight of exactly 1.
    f.blender.update(c + 6 * kBlendTick);
    EXPECT_EQ(f.blender.trackCount(), 1) << "complete at 0.2 s: the covered track is dropped";
    EXPECT_TRUE(sameBits(b->weight, 1.0f));
}

TEST(AnimBlender, AskingTwiceAtTheSameTimeEvaluatesOnce) {
    Fixture f({constantClip("A", 0, 0.2, 2)});
    f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    EXPECT_TRUE(sameBits(f.blender.evaluate(kBlendTick).translations[0].x, 2.0f));
    // The edit makes a cached result visible: at the same time x stays 2, and only the next tick's
    // evaluation reads 9.
    f.clips[0].tracks[0].constantTranslation.x = 9;  // only a new evaluation would see it
    EXPECT_TRUE(sameBits(f.blender.evaluate(kBlendTick).translations[0].x, 2.0f));
    EXPECT_TRUE(sameBits(f.blender.evaluate(2 * kBlendTick).translations[0].x, 9.0f));
}

TEST(AnimBlender, PriorityOrdersBindingsAndLowerOnesAreIgnored) {
    // Base A (priority 5) under B (5, later), C (9) and a low D (1), blending at 0.5, 0.25 and 0.5.
    Fixture f({constantClip("A", 5, 0.1, 1), constantClip("B", 5, 0.7, 3), constantClip("C", 9, 1.3, 5),
               constantClip("D", 1, 2.0, 7)});
    AnimTrack* a = f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 5);
    AnimTrack* b = f.blender.addTrackFading(0.5f, 0.5f, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 5, 0, 0);
    AnimTrack* c = f.blender.addTrackFading(0.25f, 0.25f, 2, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 9, 0, 0);
    // D is added last but has the lowest priority, so it goes to the front of each bone's list and
    // pushes the base A from index 0 to 1.
    AnimTrack* d = f.blender.addTrackFading(0.5f, 0.5f, 3, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 1, 0, 0);
    // Bindings run from low to high priority: D (1), A (5), B (5), C (9). Blending starts at the
    // base and goes upward, so whatever lies before the base has no effect.
    const auto& list = f.blender.bindings(0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].track, d);
    EXPECT_EQ(list[1].track, a);
    EXPECT_EQ(list[2].track, b) << "equal priorities keep their order";
    EXPECT_EQ(list[3].track, c);
    EXPECT_EQ(f.blender.baseIndex(0), 1) << "the base moved up past the lower binding";

    const AnimPose& pose = f.blender.evaluate(3 * kBlendTick);
    const Quat q = quatSlerpApprox(0.25f, quatSlerpApprox(0.5f, aboutZ(0.1), aboutZ(0.7)), aboutZ(1.3));
    expectBits(pose.quaternions[1], q, "A, then B, then C; D lies below the base");
    // In x, A and B give 0.5 * 1 + 0.5 * 3 = 2, then C gives 0.25 * 5 + 0.75 * 2 = 2.75. D's 7
    // would show at once if it were blended in.
    const Vec3 p = mix(0.25f, mix(0.5f, Vec3{1, 1, 0}, Vec3{3, 1, 0}), Vec3{5, 1, 0});
    EXPECT_TRUE(sameBits(pose.translations[1].x, p.x));

    // A later base track above everything becomes the base; removing it brings A back.
    AnimTrack* e = f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 20);
    // Priority 20 puts the new track last, after D, A, B and C, hence index 4.
    EXPECT_EQ(f.blender.baseIndex(0), 4);
    EXPECT_TRUE(f.blender.removeTrack(e));
    // The base index must be found again after a removal: A is still a base track at index 1,
    // while 4 would now be past the end of the list.
    EXPECT_EQ(f.blender.baseIndex(0), 1);
}

TEST(AnimBlender, RemovingTheSecondToLastTrackMakesTheOtherABase) {
    Fixture f({constantClip("A", 0, 0.2, 2), constantClip("B", 0, 1.4, 6)});
    AnimTrack* a = f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    AnimTrack* b = f.blender.addTrackFading(0.5f, 0.5f, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 0, 0, 0);
    EXPECT_EQ(b->mode, AnimTrack::kModeBlend);
    EXPECT_TRUE(f.blender.removeTrack(a));
    // A lone blend track would have nothing to blend over, so removing A must turn B into the
    // base.
    EXPECT_EQ(b->mode, AnimTrack::kModeBase);
    EXPECT_EQ(f.blender.bindings(0).size(), 1u);
    f.blender.clear();
    EXPECT_EQ(f.blender.trackCount(), 0);
    // clear has to empty the per-bone lists as well as the track list, or they would still refer
    // to tracks that are gone.
    EXPECT_TRUE(f.blender.bindings(2).empty());
}

TEST(AnimBlender, AFadeCompletingDropsOnlyTheTracksBelowIt) {
    // A high-priority older track stays when a lower fade completes.
    Fixture f({constantClip("A", 0, 0.2, 2), constantClip("H", 9, 0.9, 4), constantClip("B", 0, 1.4, 6)});
    // A and B have priority 0 and H has 9, so B's completed fade covers A below it but not H above
    // it.
    f.blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, 0, 0);
    AnimTrack* h = f.blender.addTrackFading(0.5f, 0.5f, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 9, 0, 0);
    AnimTrack* b = f.blender.addTrackFading(0, 1, 2, AnimTrack::kModeBlend, AnimTrack::kKindBlend, 2, 0, 0, 0);
    f.blender.update(4 * kBlendTick);
    ASSERT_EQ(f.blender.trackCount(), 2);
    // tracks() keeps the order in which tracks were added, so H comes before B here although B has
    // the lower priority.
    EXPECT_EQ(f.blender.tracks()[0].get(), h);
    EXPECT_EQ(f.blender.tracks()[1].get(), b);
    // The bone's list is ordered by priority instead: B is at index 0 and has become the base,
    // with H blending over it.
    EXPECT_EQ(f.blender.baseIndex(0), 0);
}
