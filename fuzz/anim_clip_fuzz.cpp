// Animation clips from an arbitrary IGB file, as every model's animations load:
// the clips bound to the file's skeleton (and to none), each evaluated at extreme
// and ordinary times on skeletons shorter and longer than its bindings, and the
// bone matrices of each pose; never a fault and never a pose of the wrong size.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "alchemy/anim_clip.h"
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "fuzz_check.h"

using namespace zimbrel::alchemy;

namespace {

// A chain of n bones, each one unit above its parent; the last one's parent lies
// outside the skeleton, as a damaged model's can.
SceneSkeleton chain(int n) {
    SceneSkeleton k;
    k.valid = n > 0;
    for (int i = 0; i < n; ++i) {
        SceneBone bone;
        bone.name = "b" + std::to_string(i);
        bone.parent = i == n - 1 && n > 2 ? n + 5 : i - 1;
        bone.translation = Vec3{0.0f, float(i), 0.0f};
        k.bones.push_back(bone);
    }
    return k;
}

void play(AnimClipList& clips, const std::vector<SceneSkeleton>& skeletons) {
    AnimPose pose;
    std::vector<Mat4> matrices;
    for (AnimClip& clip : clips) {
        (void)animClipStreamPlayMode(clip);
        for (int32_t t = -1; t < int32_t(clip.tracks.size()) + 1; ++t) (void)clip.tracksTranslation(t);
        for (const SceneSkeleton& skeleton : skeletons) {
            for (int64_t t : {std::numeric_limits<int64_t>::min(), int64_t(-1), int64_t(0), clip.duration / 2,
                              clip.duration, int64_t(33'333'333), std::numeric_limits<int64_t>::max()}) {
                animClipEvaluate(clip, t, skeleton, pose);
                FUZZ_CHECK(pose.size() == skeleton.bones.size());
                skeletonBoneMatrices(pose, skeleton, matrices);
                FUZZ_CHECK(matrices.size() == skeleton.bones.size());
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = makeIgbFile();
    if (!file->parse(std::vector<uint8_t>(data, data + size), nullptr)) return 0;
    static const std::vector<SceneSkeleton> skeletons = {chain(0), chain(3), chain(40)};
    std::vector<std::string> warnings;
    AnimClipList clips = igbLoadAnimations(*file, igbFindSkeleton(*file), &warnings);
    play(clips, skeletons);
    AnimClipList unbound = igbLoadAnimations(*file, nullptr);
    play(unbound, skeletons);
    return 0;
}
