// Skeletal animation cost on a synthetic character (30 bones, compressed streams):
// one clip's pose, the blend of two clips mid-fade, the bone matrices, and a whole
// character tick (update and bone matrices). Items are bones, so the per-bone cost
// is the time per item; the per-character cost is the time per iteration.
#include "alchemy/actor_anim.h"
#include "fixtures/anim_character.h"

#include <benchmark/benchmark.h>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

constexpr int kBones = 30;
constexpr int64_t kTickNs = 33'333'333;

AnimCharacter character() { return makeAnimCharacter({.bones = kBones, .clips = 3, .frames = 90}); }

// One clip's pose, stepping one tick forward each time and wrapping: the decoder
// walks one frame per tick and restarts at the loop.
void BM_ClipPosePerTick(benchmark::State& state) {
    AnimCharacter c = character();
    AnimPose pose;
    int64_t t = 0;
    for (auto _ : state) {
        animClipEvaluate(c.clips[0], t, c.skeleton, pose);
        benchmark::DoNotOptimize(pose.quaternions.data());
        t += kTickNs;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_ClipPosePerTick);

// A small step back each time: the decoder walks its code streams backward.
void BM_ClipPoseSteppingBack(benchmark::State& state) {
    AnimCharacter c = character();
    AnimPose pose;
    const int64_t high = 2'800'000'000, low = 1'500'000'000;
    int64_t t = high;
    for (auto _ : state) {
        animClipEvaluate(c.clips[0], t, c.skeleton, pose);
        benchmark::DoNotOptimize(pose.quaternions.data());
        t = t <= low ? high : t - kTickNs;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_ClipPoseSteppingBack);

// Two tracks mid-fade: both clips evaluated and mixed per bone, at a new time each tick.
void BM_BlendTwoTracksPerTick(benchmark::State& state) {
    AnimCharacter c = character();
    AnimBlender blender;
    blender.init(&c.clips, &c.skeleton);
    blender.addTrack(0, AnimTrack::kModeBase, AnimTrack::kKindPlay, AnimTrack::kStateRunning, 0);
    blender.addTrackFading(0.5f, 0.5f, 1, AnimTrack::kModeBlend, AnimTrack::kKindBlend, AnimTrack::kStateWaiting, 1,
                           0, 0);
    uint64_t now = 0;
    for (auto _ : state) {
        now += uint64_t(kTickNs);
        for (const auto& track : blender.tracks()) track->restart = false;
        benchmark::DoNotOptimize(blender.evaluate(now).quaternions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_BlendTwoTracksPerTick);

void BM_BoneMatrices(benchmark::State& state) {
    AnimCharacter c = character();
    AnimPose pose;
    animClipEvaluate(c.clips[0], 500'000'000, c.skeleton, pose);
    std::vector<Mat4> out;
    for (auto _ : state) {
        skeletonBoneMatrices(pose, c.skeleton, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_BoneMatrices);

// What the game pays per character per tick: the clock moves, the player updates
// and gives its bone matrices; every 60 ticks it blends to another clip.
void BM_CharacterTick(benchmark::State& state) {
    AnimCharacter c = character();
    ActorAnim anim;
    anim.init(&c.clips, &c.skeleton);
    actorAnimPlayDefault(anim, c.clips, *c.file);
    std::vector<Mat4> bones;
    int tick = 0;
    for (auto _ : state) {
        animClockAdvance(kAnimClockTickNs);
        if (++tick % 60 == 0) anim.blendTo(0.2f, 1.0f, (tick / 60) % 3, 0);
        anim.update();
        anim.computeBones(bones);
        benchmark::DoNotOptimize(bones.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_CharacterTick);

}  // namespace
