// Animation clips of a model file (igAnimation objects) decoded for playback, the
// skeleton pose one clip gives at a time, and the bone matrices of a pose. All
// evaluation runs in the console float mode.
#pragma once

#include "alchemy/enbaya_stream.h"
#include "alchemy/mat4.h"
#include "alchemy/transform_sequence.h"
#include "alchemy/vec3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
class IgbObject;
struct SceneSkeleton;

// One track of a clip: a constant pose, or one bone of one of the clip's streams.
struct AnimClipTrack {
    std::string name;
    int32_t streamIndex = -1;  // into AnimClip::streams; -1: constant
    int32_t streamTrackId = 0;  // the bone of that stream
    Quat constantQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    Vec3 constantTranslation;
};

// One clip. The clip list of a model is shared by all its players; after loading
// only the stream decoders change, when they are sampled.
struct AnimClip {
    std::string name;
    int32_t priority = 0;
    int64_t keyFrameOffset = 0;  // nanoseconds
    int64_t startTime = 0;
    int64_t duration = 0;
    std::vector<AnimClipTrack> tracks;
    std::vector<int32_t> boneTrackIndex;  // per bone: the track that drives it, negative for none
    std::vector<uint32_t> useTranslation;  // bit (i mod 32) of word (i div 32): track i supplies a translation
    std::vector<EnbayaTrack> streams;      // one per animation source the clip uses

    bool tracksTranslation(int32_t track) const;
};

using AnimClipList = std::vector<AnimClip>;

// A rotation and a translation per skeleton bone.
struct AnimPose {
    std::vector<Quat> quaternions;
    std::vector<Vec3> translations;

    size_t size() const { return quaternions.size(); }
    void resize(size_t bones);
};

// The file's skeleton object: the first entry of the first non-empty skeleton list
// of an animation database, else the first igSkeleton; null when there is none.
const IgbObject* igbFindSkeleton(const IgbFile& file);

// What one file's clips may hold (streams, their decoders, bindings): clips can share
// one stream block and each decodes a copy. The console held a character's clips in
// a share of its 32 MB; twice the whole of it is more than any real file needs.
inline constexpr uint64_t kMaxAnimationBytes = uint64_t{64} << 20;

// Every igAnimation of the file in file order, bound to the skeleton object. A clip
// whose tracks cannot be played is dropped, with a line in warnings (when given); so
// is every clip past kMaxAnimationBytes, the first with a line in the log naming the file.
AnimClipList igbLoadAnimations(const IgbFile& file, const IgbObject* skeleton,
                               std::vector<std::string>* warnings = nullptr);

// The clip's pose at a local time in nanoseconds; moves the clip's stream decoders.
void animClipEvaluate(AnimClip& clip, int64_t timeNs, const SceneSkeleton& skeleton, AnimPose& pose);

// The play mode of the first stream track's stream, 0 when no track has one.
int32_t animClipStreamPlayMode(const AnimClip& clip);

// One matrix per skeleton bone: each bone's local matrix times its parent's. The
// root bone's matrix does not enter its children's; inverse bind matrices are the
// skinning's business.
void skeletonBoneMatrices(const AnimPose& pose, const SceneSkeleton& skeleton, std::vector<Mat4>& out);

}  // namespace zimbrel::alchemy
