/*
 * Loads a file's animation clips and turns a clip at a given time into bone matrices. Loading
 * builds each clip from its track list, the decoded streams those tracks share and a list that
 * maps bones to tracks, with one byte allowance spent across all clips of the file. A clip that
 * cannot be loaded is left out whole. For playback, animClipEvaluate() follows bone to track to
 * constant or stream and writes local rotations and translations, which skeletonBoneMatrices()
 * then chains through the parents.
 */
#include "alchemy/anim_clip.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_read.h"
#include "alchemy/igb_scene.h"
#include "alchemy/ps2_float.h"
#include "path_text.h"
#include "platform/log.h"

#include <algorithm>
#include <bit>
#include <map>

namespace zimbrel::alchemy {

namespace {

// The 32-bit words of a memory block, as many as it holds whole.
std::vector<uint32_t> blockWords(const IgbMemoryBlock* block) {
    std::vector<uint32_t> words;
    // A missing block reads as an empty list, so callers need no separate case for it.
    if (!block) return words;
    const size_t n = block->data.size() / 4;
    words.reserve(n);
    for (size_t i = 0; i < n; ++i) words.push_back(data::loadLe32(block->data.data() + 4 * i));
    return words;
}

// Reads only the name and the constant pose, and a field that cannot be read keeps its default.
// loadClip() fills in the stream link afterwards.
AnimClipTrack readTrack(const IgbObject& object) {
    AnimClipTrack track;
    track.name = std::string(object.getString("_name"));
    std::array<float, 4> q;
    if (igbReadFloat4(object, "_constantQuaternion", q)) track.constantQuaternion = Quat{q[0], q[1], q[2], q[3]};
    int32_t t[3];
    // The integers carry float bit patterns, so they are reinterpreted, not converted: 0x3F800000
    // has to become 1.0, not 1065353216.0.
    if (object.getInts("_constantTranslation", t, 3))
        track.constantTranslation =
            Vec3{std::bit_cast<float>(t[0]), std::bit_cast<float>(t[1]), std::bit_cast<float>(t[2])};
    return track;
}

// What is left of kMaxAnimationBytes while one file's clips load.
struct AnimAllowance {
    uint64_t left = kMaxAnimationBytes;
    bool spent = false;  // a take failed: every later clip is refused as well
    bool logged = false;

    // Takes the bytes; false (with the reason) when they do not fit.
    bool take(uint64_t bytes, std::string& reason) {
        // Comparing before subtracting keeps the unsigned remainder from wrapping. Failure is
        // sticky: with 100 left, taking 60 leaves 40, a request for 50 fails, and after that even
        // a request for 10 is refused.
        if (!spent && bytes <= left) {
            left -= bytes;
            return true;
        }
        spent = true;
        reason = "the file's clips hold more than " + std::to_string(kMaxAnimationBytes) + " bytes";
        return false;
    }
};

// Decodes the stream of an animation source; false (with the reason) when rejected.
bool makeStream(const IgbFile& file, const IgbObject& source, AnimClip& clip, AnimAllowance& allowance,
                std::string& reason) {
    const IgbMemoryBlock* block = file.memoryAt(source.getRef("_enbayaAnimationStream"));
    if (!block) return false;
    // The header is read in place first: the copy and the decoder it sizes are paid for before they exist.
    const std::optional<EnbayaHeader> header = enbayaParseHeader(block->data, &reason);
    if (!header) return false;
    if (!allowance.take(block->data.size() + sizeof(EnbayaBone) * uint64_t(header->boneCount()), reason)) return false;
    int32_t translationMethod = 1, rotationMethod = 3, thirdMethod = 1;
    // The three methods are replaced together or not at all; a field shorter than three bytes
    // leaves the defaults above.
    if (const IgbField* methods = source.findField("_interpolationMethod"); methods && methods->bytes.size() >= 3) {
        translationMethod = methods->bytes[0];
        rotationMethod = methods->bytes[1];
        thirdMethod = methods->bytes[2];
    }
    const int32_t playMode = source.getInt("_playMode", 0);
    std::optional<EnbayaTrack> stream =
        enbayaTrackCreate(block->data, playMode, translationMethod, rotationMethod, thirdMethod, &reason);
    if (!stream) return false;
    // Appended only after decoding succeeded, so the caller can take the last index as this
    // stream's.
    clip.streams.push_back(std::move(*stream));
    return true;
}

// The binding for the skeleton: the first that names it or no hierarchy, else the first.
const IgbObject* chooseBinding(const std::vector<IgbObject*>& bindings, const IgbObject* skeleton) {
    for (const IgbObject* binding : bindings) {
        // Order decides between a match and a binding without hierarchy: for a skeleton in slot 3
        // and hierarchies 7, -1, 3, the second binding wins. With a null skeleton only -1 matches,
        // before the fallback to the first.
        const int32_t hierarchy = binding->getRef("_hierarchy");
        if (hierarchy == -1 || (skeleton && hierarchy == skeleton->slotIndex)) return binding;
    }
    return bindings.empty() ? nullptr : bindings.front();
}

// One clip, or nothing when one of its tracks cannot be played.
std::optional<AnimClip> loadClip(const IgbFile& file, const IgbObject& animation, const IgbObject* skeleton,
                                 AnimAllowance& allowance, std::vector<std::string>* warnings) {
    AnimClip clip;
    clip.name = std::string(animation.getString("_name"));
    clip.priority = animation.getInt("_priority", 0);
    clip.keyFrameOffset = animation.getInt64("_keyFrameTimeOffset", 0);
    clip.startTime = animation.getInt64("_startTime", 0);
    clip.duration = animation.getInt64("_duration", 0);

    // Once the allowance is spent the later clips fail too, so the log gets one line per file
    // while the caller's warnings list gets an entry for each clip dropped here.
    auto drop = [&](const std::string& why) -> std::optional<AnimClip> {
        if (allowance.spent && !allowance.logged) {
            logLine("animations " + utf8Text(file.path) + ": clip " + clip.name + why);
            allowance.logged = true;
        }
        if (warnings) warnings->push_back(clip.name + why);
        return std::nullopt;
    };
    // Every list is paid for before it is copied out of its block.
    auto pay = [&](const IgbMemoryBlock* block, uint64_t bytesPerEntry, std::string& reason) {
        // Counts whole 32-bit entries as blockWords() does: a 10-byte block holds two, so at 4
        // bytes each it costs 8. A missing block costs nothing.
        return !block || allowance.take(block->data.size() / 4 * bytesPerEntry, reason);
    };
    std::string reason;
    // Zero bytes fit any remainder, so this fails only when the allowance is already marked spent.
    if (!allowance.take(0, reason)) return drop(": " + reason);  // spent on earlier clips
    if (const IgbObject* flags = file.objectAt(animation.getRef("_useAnimationTransBoolArray"))) {
        const IgbMemoryBlock* block = file.memoryAt(flags->getRef("_data"));
        if (!pay(block, sizeof(uint32_t), reason)) return drop(": " + reason);
        clip.useTranslation = blockWords(block);
    }
    const std::vector<IgbObject*> trackObjects = file.refList(file.objectAt(animation.getRef("_trackList")));
    if (!allowance.take(sizeof(AnimClipTrack) * trackObjects.size(), reason)) return drop(": " + reason);

    // Tracks often name the same source, so each source is decoded and paid for once per clip.
    // Thirty tracks on one source share one stream index and differ in their streamTrackId.
    std::map<const IgbObject*, int32_t> streamOfSource;
    for (const IgbObject* object : trackObjects) {
        AnimClipTrack track = readTrack(*object);
        const IgbObject* source = file.objectAt(object->getRef("_source"));
        if (source && igbClassIsA(source->metaObject, "igEnbayaTransformSource")) {
            track.streamTrackId = source->getInt("_trackId", 0);
            const IgbObject* stream = file.objectAt(source->getRef("_enbayaAnimationSource"));
            if (!stream) return std::nullopt;
            auto known = streamOfSource.find(stream);
            if (known != streamOfSource.end()) {
                track.streamIndex = known->second;
            } else {
                if (!makeStream(file, *stream, clip, allowance, reason))
                    return drop(": enbaya source rejected: " + reason);
                track.streamIndex = int32_t(clip.streams.size()) - 1;
                streamOfSource.emplace(stream, track.streamIndex);
            }
        } else if (source) {
            // One track of another source class rejects the whole clip, so no clip plays with some
            // of its bones missing their motion.
            return drop(": unsupported track source " + source->className());
        }
        clip.tracks.push_back(std::move(track));
    }

    // The lists of pointers are paid for too: the time to walk them is the limit's as well.
    const std::vector<IgbObject*> bindings = file.refList(file.objectAt(animation.getRef("_bindingList")));
    if (!allowance.take(sizeof(IgbObject*) * bindings.size(), reason)) return drop(": " + reason);
    // Without a binding boneTrackIndex stays empty, and animClipEvaluate() then leaves the whole
    // skeleton at rest.
    if (const IgbObject* binding = chooseBinding(bindings, skeleton)) {
        const IgbMemoryBlock* indices = file.memoryAt(binding->getRef("_boneTrackIdxArray"));
        if (!pay(indices, sizeof(int32_t), reason)) return drop(": " + reason);
        // The cast keeps the sign, so 0xFFFFFFFF becomes -1, which the users of this list treat as
        // a bone without a track.
        for (uint32_t word : blockWords(indices)) clip.boneTrackIndex.push_back(int32_t(word));
    }
    return clip;
}

}  // namespace

bool AnimClip::tracksTranslation(int32_t track) const {
    if (track < 0) return false;
    const size_t word = size_t(track) / 32;
    // One bit per track, lowest bit first: track 37 is bit 5 of word 1. Tracks beyond the array
    // count as off, so a clip without the array leaves translations at rest.
    return word < useTranslation.size() && (useTranslation[word] >> (track % 32) & 1u);
}

void AnimPose::resize(size_t bones) {
    quaternions.resize(bones);
    translations.resize(bones);
}

// Prefers a skeleton listed by an animation database; a database with an empty list does not end
// the search. Otherwise the file's first skeleton object is used, or null when there is none.
const IgbObject* igbFindSkeleton(const IgbFile& file) {
    for (const IgbObject* database : file.objectsOfClass("igAnimationDatabase")) {
        const std::vector<IgbObject*> skeletons = file.refList(file.objectAt(database->getRef("_skeletonList")));
        if (!skeletons.empty()) return skeletons.front();
    }
    const std::vector<IgbObject*> skeletons = file.objectsOfClass("igSkeleton");
    return skeletons.empty() ? nullptr : skeletons.front();
}

// Clip indexes count only the clips that loaded: if the second of three is dropped, the third gets
// index 1. The allowance lives for this call, so the limit applies to the file as a whole. A null
// warnings pointer is accepted.
AnimClipList igbLoadAnimations(const IgbFile& file, const IgbObject* skeleton, std::vector<std::string>* warnings) {
    AnimClipList clips;
    AnimAllowance allowance;
    for (const IgbObject* animation : file.objectsOfClass("igAnimation"))
        if (std::optional<AnimClip> clip = loadClip(file, *animation, skeleton, allowance, warnings))
            clips.push_back(std::move(*clip));
    return clips;
}

void animClipEvaluate(AnimClip& clip, int64_t timeNs, const SceneSkeleton& skeleton, AnimPose& pose) {
    Ps2FloatScope scope;
    const size_t bones = skeleton.bones.size();
    pose.resize(bones);
    for (size_t i = 0; i < bones; ++i) {
        // Each bone starts at identity rotation and its rest translation, and the clip overrides
        // only what it really supplies.
        Quat q{0.0f, 0.0f, 0.0f, 1.0f};
        Vec3 p = skeleton.bones[i].translation;
        // Bones past the end of the clip's list count as having no track.
        const int32_t k = i < clip.boneTrackIndex.size() ? clip.boneTrackIndex[i] : -1;
        if (k >= 0 && size_t(k) < clip.tracks.size()) {
            const AnimClipTrack& track = clip.tracks[size_t(k)];
            if (track.streamIndex < 0) {
                q = track.constantQuaternion;
                if (clip.tracksTranslation(k)) p = track.constantTranslation;
            } else {
                // The stream index is used unchecked; it relies on loadClip() storing only indexes
                // of streams it has appended.
                const EnbayaSample s =
                    enbayaTrackSample(clip.streams[size_t(track.streamIndex)], timeNs, track.streamTrackId);
                // Rotation and translation are judged separately, and a missing one falls back to
                // the rest value, not to the track's constant. The translation also needs the
                // clip's flag for this track.
                if (s.rotationValid) q = s.rotation;
                if (s.translationValid && clip.tracksTranslation(k)) p = s.translation;
            }
        }
        pose.quaternions[i] = q;
        pose.translations[i] = p;
    }
}

// The first track with a stream speaks for the whole clip; a clip made only of constant tracks
// reports 0.
int32_t animClipStreamPlayMode(const AnimClip& clip) {
    for (const AnimClipTrack& track : clip.tracks)
        if (track.streamIndex >= 0 && size_t(track.streamIndex) < clip.streams.size())
            return clip.streams[size_t(track.streamIndex)].playMode;
    return 0;
}

void skeletonBoneMatrices(const AnimPose& pose, const SceneSkeleton& skeleton, std::vector<Mat4>& out) {
    Ps2FloatScope scope;
    const size_t n = skeleton.bones.size();
    // Identity matters beyond the first bone: a parent index that names the bone itself or a later
    // one reads a matrix not yet computed, and identity then leaves the bone with its local
    // matrix.
    out.assign(n, kMat4Identity);
    for (size_t i = 0; i < n; ++i) {
        // A pose shorter than the skeleton leaves the remaining bones at rest.
        const Mat4 local = i < pose.size() ? quatToMatrix(pose.quaternions[i], pose.translations[i]) : kMat4Identity;
        const int32_t p = skeleton.bones[i].parent;
        // Parents come before their children; a parent index outside the skeleton
        // counts as none, like the root.
        if (i == 0 || p < 1 || size_t(p) >= n) {
            out[i] = local;
            continue;
        }
        const Mat4 parent = out[size_t(p)];  // a copy: a broken file may name the bone itself
        Mat4& m = out[i];
        // Computes local times parent with row vectors: element 13 (r = 3, j = 1) is local[12] *
        // parent[1] + local[13] * parent[5] + local[14] * parent[9] + local[15] * parent[13]. Each
        // step rounds, so reordering the terms can change the low bits.
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j)
                m[r * 4 + j] =
                    ps2MulAdd(ps2MulAdd(ps2MulAdd(ps2Mul(parent[j], local[r * 4]), parent[4 + j], local[r * 4 + 1]),
                                        parent[8 + j], local[r * 4 + 2]),
                              parent[12 + j], local[r * 4 + 3]);
    }
}

}  // namespace zimbrel::alchemy
