/*
 * Mixes the playing clips of one model into a single pose, bone by bone. Adding a track puts a
 * binding into the list of each bone its clip drives, sorted by priority, and a per-bone index
 * marks the binding where mixing starts. evaluate() first runs update(), which moves local times
 * and fade weights and removes covered tracks, then samples the clips through a per-evaluation
 * cache and blends upwards from the base binding. Bindings hold raw pointers to tracks that
 * tracks_ owns, so a track's bindings must go before the track itself does.
 */
#include "alchemy/anim_blender.h"

#include "alchemy/anim_time.h"
#include "alchemy/igb_scene.h"
#include "alchemy/ps2_float.h"

#include <algorithm>

namespace zimbrel::alchemy {

int64_t AnimTrack::scaledClockTerm(uint64_t clock) const {
    Ps2FloatScope scope;
    return animScaledTerm(animClockUnits(clock), speed);
}

// timeOffset has to absorb the jump a new speed would cause. If the term is 1000 with offset 0 and
// doubling the speed makes it 2000, the offset must become -1000 for localTime to stay at 1000.
void AnimTrack::setTime(uint64_t clock) { localTime = scaledClockTerm(clock) + timeOffset; }

void AnimBlender::init(AnimClipList* clips, const SceneSkeleton* skeleton) {
    tracks_.clear();
    clips_ = clips;
    skeleton_ = skeleton;
    // A null skeleton gives zero bones, so the loops over bones do nothing and the skeleton is not
    // dereferenced.
    const size_t bones = skeleton ? skeleton->bones.size() : 0;
    bindings_.assign(bones, {});
    base_.assign(bones, 0);
    pose_.resize(bones);
    for (size_t i = 0; i < bones; ++i) {
        pose_.quaternions[i] = Quat{0.0f, 0.0f, 0.0f, 1.0f};
        pose_.translations[i] = skeleton->bones[i].translation;
    }
    evaluatedValid_ = false;
}

AnimTrack* AnimBlender::addTrack(int32_t clip, int32_t mode, int32_t kind, int32_t state, int32_t priority) {
    if (!clips_ || clip < 0 || size_t(clip) >= clips_->size()) return nullptr;
    auto track = std::make_unique<AnimTrack>();
    track->clip = clip;
    // The first track has nothing beneath it to blend over, so the requested mode is overridden.
    track->mode = tracks_.empty() ? AnimTrack::kModeBase : mode;
    track->kind = kind;
    track->state = state;
    track->priority = priority;
    // Incremented before use, so ids start at 1 and 0 stays free to mean no track.
    track->id = ++lastTrackId_;
    AnimTrack* added = track.get();
    tracks_.push_back(std::move(track));

    const AnimClip& c = (*clips_)[size_t(clip)];
    // The clip's list and the skeleton may differ in length; bones past the shorter one get no
    // binding.
    const size_t bones = std::min(boneCount(), c.boneTrackIndex.size());
    for (size_t i = 0; i < bones; ++i) {
        const int32_t k = c.boneTrackIndex[i];
        if (k < 0 || size_t(k) >= c.tracks.size()) continue;
        const AnimClipTrack& source = c.tracks[size_t(k)];
        // A streamed track holds identity and the rest translation until refresh() samples it; a
        // constant track gets its final rotation here.
        AnimBinding binding{added, priority, Quat{0.0f, 0.0f, 0.0f, 1.0f}, skeleton_->bones[i].translation};
        if (source.streamIndex < 0) {
            binding.quaternion = source.constantQuaternion;
            if (c.tracksTranslation(k)) binding.translation = source.constantTranslation;
        }
        insertBinding(i, binding);
    }
    evaluatedValid_ = false;
    return added;
}

AnimTrack* AnimBlender::addTrackFading(float weightFrom, float weightTo, int32_t clip, int32_t mode, int32_t kind,
                                       int32_t state, int32_t priority, int64_t fadeDuration, int64_t startOffset) {
    AnimTrack* track = addTrack(clip, mode, kind, state, priority);
    if (!track) return nullptr;
    Ps2FloatScope scope;
    // The fade is kept as a start and a span: 0.2 to 1.0 gives base 0.2 and span 0.8, so halfway
    // through the weight is 0.6.
    track->weightBase = weightFrom;
    track->weightSpan = ps2Sub(weightTo, weightFrom);
    track->fadeDuration = fadeDuration;
    track->startOffset = startOffset;
    track->startTime = 1;  // marks a timed track before its first update
    return track;
}

bool AnimBlender::removeTrack(AnimTrack* track) {
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.get() == track; });
    if (it == tracks_.end()) return false;
    // The bindings go while the track still exists, because erasing it from tracks_ frees it. An
    // emptied list keeps its old base index; insertBinding() resets it and evaluate() skips the
    // bone.
    for (size_t bone = 0; bone < boneCount(); ++bone) {
        std::vector<AnimBinding>& list = bindings_[bone];
        const auto end =
            std::remove_if(list.begin(), list.end(), [&](const AnimBinding& b) { return b.track == track; });
        if (end == list.end()) continue;
        list.erase(end, list.end());
        if (!list.empty()) recomputeBase(bone);
    }
    tracks_.erase(it);
    if (tracks_.size() == 1) tracks_.front()->mode = AnimTrack::kModeBase;
    evaluatedValid_ = false;
    return true;
}

AnimTrack* AnimBlender::findTrack(AnimTrackId id) const {
    if (id == 0) return nullptr;
    for (const auto& track : tracks_)
        if (track->id == id) return track.get();
    return nullptr;
}

// pose_ is left alone, so evaluate() without tracks returns the last pose, not the rest pose.
void AnimBlender::clear() {
    tracks_.clear();
    for (auto& list : bindings_) list.clear();
    evaluatedValid_ = false;
}

void AnimBlender::insertBinding(size_t bone, const AnimBinding& binding) {
    std::vector<AnimBinding>& list = bindings_[bone];
    int32_t& base = base_[bone];
    if (list.empty()) {
        list.push_back(binding);
        base = 0;
        return;
    }
    // Equal priorities keep their insertion order.
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const AnimBinding& b) { return b.priority > binding.priority; });
    const int32_t position = int32_t(at - list.begin());
    list.insert(at, binding);
    // Keeps the index on the same binding when something is inserted at or below it. With
    // priorities 0, 5 and base 1, a new priority 0 lands at position 1 and the base becomes 2. A
    // new base track takes over only when it lands above the current base.
    if (position <= base) ++base;
    if (binding.track->mode == AnimTrack::kModeBase && base < position) base = position;
}

void AnimBlender::recomputeBase(size_t bone) {
    const std::vector<AnimBinding>& list = bindings_[bone];
    int32_t base = 0;
    // Searches from the top because the highest base binding hides those below it. Index 0 is the
    // fallback and needs no test.
    for (size_t i = list.size(); i-- > 1;)
        if (list[i].track->mode == AnimTrack::kModeBase) {
            base = int32_t(i);
            break;
        }
    base_[bone] = base;
}

void AnimBlender::recomputeBase() {
    for (size_t bone = 0; bone < boneCount(); ++bone) recomputeBase(bone);
}

int32_t AnimBlender::update(uint64_t now) {
    Ps2FloatScope scope;
    const int32_t playing = trackCount();
    for (auto& track : tracks_)
        if (track->state == AnimTrack::kStateRunning || track->restart) track->setTime(now);

    const int64_t nowSigned = int64_t(now);
    for (size_t index = 0; index < tracks_.size(); ++index) {
        AnimTrack& track = *tracks_[index];
        if (track.mode == AnimTrack::kModeBase || track.state == AnimTrack::kStateFinished) {
            if (track.state == AnimTrack::kStateWaiting) track.state = AnimTrack::kStateRunning;
            continue;
        }
        if (track.restart) {
            // The first update of a fading track: its fade and local time start now.
            track.timeOffset = track.startOffset - track.scaledClockTerm(now);
            track.startTime = nowSigned;
            track.state = AnimTrack::kStateRunning;
            track.setTime(now);
        }
        if (track.state != AnimTrack::kStateRunning) continue;

        // Outside the fade window progress counts as full, and a zero-length fade completes at
        // once without dividing by zero. In a 500 ms fade, 125 ms gives r = 0.25.
        float r = 1.0f;
        const bool fading = nowSigned >= track.startTime && nowSigned <= track.startTime + track.fadeDuration;
        if (fading && track.fadeDuration != 0) {
            // Both spans convert to nearest; only the division rounds the console's way.
            r = std::min(1.0f, ps2Div(int64ToFloatNearest(nowSigned - track.startTime),
                                      int64ToFloatNearest(track.fadeDuration)));
        }
        const float w = ps2Add(ps2Add(ps2Mul(r, track.weightSpan), track.weightBase), 0.0f);
        if (w < 1.0f) {
            track.weight = w;
        } else if (track.kind == AnimTrack::kKindBlend) {
            // The fade is complete: everything this track covers is dropped.
            for (size_t bone = 0; bone < boneCount(); ++bone) {
                // A bone this track does not drive marks nothing. A track covered on one bone is
                // finished on all of them, so a bone that only the old clip drove ends with an
                // empty list and keeps its last pose.
                const std::vector<AnimBinding>& list = bindings_[bone];
                const auto mine =
                    std::find_if(list.begin(), list.end(), [&](const AnimBinding& b) { return b.track == &track; });
                for (auto below = list.begin(); below != mine && mine != list.end(); ++below)
                    below->track->state = AnimTrack::kStateFinished;
            }
            // The mode must change before the recount, which looks for base tracks.
            track.mode = AnimTrack::kModeBase;
            recomputeBase();
            track.weight = w;
        }
    }

    // Removal waits until the loop above is done with its indexes. It shifts the next track into
    // this slot, so the index advances only past a kept track.
    for (size_t index = 0; index < tracks_.size();) {
        if (tracks_[index]->state == AnimTrack::kStateFinished)
            removeTrack(tracks_[index].get());
        else
            ++index;
    }
    evaluatedValid_ = false;
    return playing;
}

void AnimBlender::refresh(AnimBinding& binding, size_t bone) {
    TrackPose* entry = nullptr;
    TrackPose* stale = nullptr;
    // One clip evaluation fills all bones, so two tracks over 40 bones cost two evaluations, not
    // 80. Entries from earlier serials are reused for their buffers; the serial must match too,
    // since a new track may get a freed track's address.
    for (TrackPose& cached : trackPoses_) {
        if (cached.serial == evaluationSerial_ && cached.track == binding.track) {
            entry = &cached;
            break;
        }
        if (cached.serial != evaluationSerial_ && !stale) stale = &cached;
    }
    if (!entry) {
        entry = stale ? stale : &trackPoses_.emplace_back();
        entry->track = binding.track;
        entry->serial = evaluationSerial_;
        animClipEvaluate((*clips_)[size_t(binding.track->clip)], binding.track->localTime, *skeleton_, entry->pose);
    }
    binding.quaternion = entry->pose.quaternions[bone];
    binding.translation = entry->pose.translations[bone];
}

const AnimPose& AnimBlender::evaluate(uint64_t t) {
    if (evaluatedValid_ && evaluatedAt_ == t) return pose_;
    if (update(t) == 0) return pose_;

    Ps2FloatScope scope;
    ++evaluationSerial_;
    // A lone track is copied without blending, so its weight has no effect. If it is not running,
    // pose_ keeps its earlier values.
    if (tracks_.size() == 1) {
        AnimTrack& track = *tracks_.front();
        if (track.restart || track.state == AnimTrack::kStateRunning) {
            for (size_t bone = 0; bone < boneCount(); ++bone) {
                if (bindings_[bone].empty()) continue;
                AnimBinding& first = bindings_[bone].front();
                refresh(first, bone);
                pose_.quaternions[bone] = first.quaternion;
                pose_.translations[bone] = first.translation;
            }
        }
        track.restart = false;
    } else {
        for (size_t bone = 0; bone < boneCount(); ++bone) {
            std::vector<AnimBinding>& list = bindings_[bone];
            if (list.empty()) continue;
            // Mixing starts at the base at full strength; its weight and the bindings below it are
            // ignored. A track that is not running supplies the value stored in its binding.
            const size_t base = size_t(std::clamp<int32_t>(base_[bone], 0, int32_t(list.size()) - 1));
            AnimBinding& b = list[base];
            b.track->restart = false;
            if (b.track->state == AnimTrack::kStateRunning) refresh(b, bone);
            Quat q = b.quaternion;
            Vec3 p = b.translation;
            for (size_t i = base + 1; i < list.size(); ++i) {
                AnimBinding& over = list[i];
                AnimTrack& track = *over.track;
                if (track.state == AnimTrack::kStateRunning) refresh(over, bone);
                if (track.state != AnimTrack::kStateWaiting) {
                    const float w = track.weight;
                    q = quatSlerpApprox(w, q, over.quaternion);
                    // The translation is a linear mix: at w = 0.25, 8 over 4 gives 2 + 3 = 5. The
                    // result becomes the lower layer for the next binding.
                    const float h = ps2Sub(1.0f, w);
                    p = Vec3{ps2MulAdd(ps2Mul(w, over.translation.x), p.x, h),
                             ps2MulAdd(ps2Mul(w, over.translation.y), p.y, h),
                             ps2MulAdd(ps2Mul(w, over.translation.z), p.z, h)};
                }
                track.restart = false;
            }
            pose_.quaternions[bone] = q;
            pose_.translations[bone] = p;
        }
    }
    evaluatedAt_ = t;
    evaluatedValid_ = true;
    return pose_;
}

}  // namespace zimbrel::alchemy
