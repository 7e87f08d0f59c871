// The track blender of one animated model: a few playing clips, each with its own
// local time and weight, mixed bone by bone into one pose by priority. A newly
// requested clip fades in over the playing ones and, once its fade completes,
// the tracks it covers are dropped. Runs in the console float mode.
#pragma once

#include "alchemy/anim_clip.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zimbrel::alchemy {

struct SceneSkeleton;

// Names one track of one blender for as long as it plays; 0 names none. The
// blender frees tracks on its own (a finished fade drops the tracks it covers), so
// a holder keeps this and asks the blender for the track on each use.
using AnimTrackId = uint64_t;

// One playing clip.
struct AnimTrack {
    static constexpr int32_t kModeBase = 0;   // replaces what lies below it
    static constexpr int32_t kModeBlend = 1;  // blends over the bindings below it
    static constexpr int32_t kKindPlay = 4;   // started by ActorAnim::play
    static constexpr int32_t kKindBlend = 5;  // started by ActorAnim::blendTo
    static constexpr int32_t kStateRunning = 0;
    static constexpr int32_t kStateWaiting = 2;   // until its first update
    static constexpr int32_t kStateFinished = 3;  // removed at the end of the update

    int32_t clip = -1;
    int32_t mode = kModeBase;
    int32_t kind = kKindPlay;
    int32_t state = kStateRunning;
    bool restart = true;  // set when made; cleared after each update and evaluation
    float weight = 0.0f;
    int64_t localTime = 0;  // ns into the clip
    float speed = 1.0f;
    // localTime = scaledClockTerm(clock) + timeOffset.
    int64_t timeOffset = 0;
    int64_t startTime = 0;  // clock at the first update of a fading track
    float weightBase = 0.0f;
    float weightSpan = 1.0f;
    int64_t fadeDuration = 0;  // ns
    int64_t startOffset = 0;   // localTime at the first update of a fading track
    int32_t priority = 0;
    AnimTrackId id = 0;  // unique within its blender, never reused

    // The clock in 2^18-ns units times the speed, whole units, back in ns.
    int64_t scaledClockTerm(uint64_t clock) const;
    void setTime(uint64_t clock);
};

// One track on one bone, with the bone's last evaluated value from that track.
struct AnimBinding {
    AnimTrack* track = nullptr;
    int32_t priority = 0;
    Quat quaternion;
    Vec3 translation;
};

class AnimBlender {
public:
    AnimBlender() = default;
    AnimBlender(AnimBlender&&) = default;
    AnimBlender& operator=(AnimBlender&&) = default;
    AnimBlender(const AnimBlender&) = delete;
    AnimBlender& operator=(const AnimBlender&) = delete;

    // Drops every track and sizes the bindings and the pose to the skeleton (at rest).
    void init(AnimClipList* clips, const SceneSkeleton* skeleton);

    // A new track of the clip bound to every bone the clip drives; null (nothing
    // added) without a clip list or for an index outside it. The first track
    // playing is always a base track.
    AnimTrack* addTrack(int32_t clip, int32_t mode, int32_t kind, int32_t state, int32_t priority);
    // addTrack, then the weight fades from weightFrom to weightTo over fadeDuration
    // ns from its first update, which also sets its local time to startOffset.
    AnimTrack* addTrackFading(float weightFrom, float weightTo, int32_t clip, int32_t mode, int32_t kind,
                              int32_t state, int32_t priority, int64_t fadeDuration, int64_t startOffset);
    // False when the track is not playing. A single track left becomes a base track.
    bool removeTrack(AnimTrack* track);
    // The playing track with that id; null once it has been removed (or for 0).
    AnimTrack* findTrack(AnimTrackId id) const;
    void clear();

    // Advances the fades and drops covered tracks; the number of tracks playing
    // when it began.
    int32_t update(uint64_t now);
    // The pose at a time; a second call at the same time does no work.
    const AnimPose& evaluate(uint64_t t);

    const std::vector<std::unique_ptr<AnimTrack>>& tracks() const { return tracks_; }
    int32_t trackCount() const { return int32_t(tracks_.size()); }
    const AnimPose& pose() const { return pose_; }
    bool evaluated() const { return evaluatedValid_; }
    uint64_t evaluatedTime() const { return evaluatedAt_; }
    // The bindings of one bone, by ascending priority, and the index of its base binding.
    const std::vector<AnimBinding>& bindings(size_t bone) const { return bindings_[bone]; }
    int32_t baseIndex(size_t bone) const { return base_[bone]; }
    // The clip poses the evaluation cache holds: one for each track evaluated at once, reused by later calls.
    size_t cachedPoseCount() const { return trackPoses_.size(); }

private:
    void insertBinding(size_t bone, const AnimBinding& binding);
    void recomputeBase(size_t bone);
    void recomputeBase();
    size_t boneCount() const { return bindings_.size(); }
    // The binding's value from its track's clip, evaluated once per evaluate().
    void refresh(AnimBinding& binding, size_t bone);

    AnimClipList* clips_ = nullptr;
    const SceneSkeleton* skeleton_ = nullptr;
    std::vector<std::vector<AnimBinding>> bindings_;  // per bone
    std::vector<int32_t> base_;                       // per bone
    std::vector<std::unique_ptr<AnimTrack>> tracks_;  // oldest first
    AnimPose pose_;
    uint64_t evaluatedAt_ = 0;
    bool evaluatedValid_ = false;
    AnimTrackId lastTrackId_ = 0;

    // Per-evaluation cache: the pose of each track's clip, valid while its serial
    // equals the evaluation's.
    struct TrackPose {
        const AnimTrack* track = nullptr;
        uint64_t serial = 0;
        AnimPose pose;
    };
    std::vector<TrackPose> trackPoses_;
    uint64_t evaluationSerial_ = 0;
};

}  // namespace zimbrel::alchemy
