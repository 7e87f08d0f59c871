/*
 * Plays an actor's clips as tracks of a blender and turns the blended pose into bone matrices.
 * play() cuts to a clip and blendTo() fades one in. Both make it the current track, which the
 * speed setters and clipTime() then work on. Each track's local time is the shared clock scaled by
 * its speed plus an offset, so a change of speed must also move the offset. init() supplies the
 * clip list and skeleton, which are held as plain pointers and must outlive their use here.
 */
#include "alchemy/actor_anim.h"

#include "alchemy/anim_time.h"
#include "alchemy/igb_file.h"
#include "alchemy/ps2_float.h"

namespace zimbrel::alchemy {

namespace {

// Every play() and default clip start takes the next serial.
int64_t& startSerialCounter() {
    static int64_t serial = 0;
    return serial;
}

// A missing list or an index outside it gives priority 0, so callers may pass an unchecked clip
// number.
int32_t clipPriority(const AnimClipList* clips, int32_t clip) {
    if (!clips || clip < 0 || size_t(clip) >= clips->size()) return 0;
    return (*clips)[size_t(clip)].priority;
}

// The object at the file's info list place, else its first info list.
const IgbObject* rootList(const IgbFile& file) {
    if (const IgbObject* list = file.objectAt(file.infoListPlace)) return list;
    const std::vector<IgbObject*> lists = file.objectsOfClass("igInfoList");
    return lists.empty() ? nullptr : lists.front();
}

}  // namespace

ActorAnim::ActorAnim(ActorAnim&& other) noexcept { *this = std::move(other); }

// lastPose may point at the blender's own pose and lastPoseOwner at the object itself, so both are
// redirected to the new object. Pointers to another actor's pose are copied as they are.
ActorAnim& ActorAnim::operator=(ActorAnim&& other) noexcept {
    const bool ownPose = other.lastPose == &other.blender.pose();
    clips = other.clips;
    skeleton = other.skeleton;
    blender = std::move(other.blender);
    currentClip = other.currentClip;
    currentTrackId_ = other.currentTrackId_;  // track ids move with the blender
    baseSpeed = other.baseSpeed;
    speedFactor0 = other.speedFactor0;
    speedFactor1 = other.speedFactor1;
    requestedClip = other.requestedClip;
    startSerial = other.startSerial;
    lastPose = ownPose ? &blender.pose() : other.lastPose;
    lastPoseOwner = other.lastPoseOwner == &other ? this : other.lastPoseOwner;
    // Id 0 stands for no current track. The source's tracks have left with its blender, so its old
    // id must not stay behind.
    other.currentTrackId_ = 0;
    other.lastPose = nullptr;
    other.lastPoseOwner = nullptr;
    return *this;
}

int64_t ActorAnim::term(float speed) {
    Ps2FloatScope scope;
    return animScaledTerm(animClockUnits(animClockNow()), speed);
}

void ActorAnim::init(AnimClipList* clipList, const SceneSkeleton* skeletonOfModel) {
    clips = clipList;
    skeleton = skeletonOfModel;
    blender.init(clipList, skeletonOfModel);
    currentClip = -1;
    currentTrackId_ = 0;
    baseSpeed = 1.0f;
    speedFactor0 = 1.0f;
    speedFactor1 = 1.0f;
    requestedClip = -1;
    lastPose = nullptr;
    lastPoseOwner = nullptr;
}

// Local time 0 at the current clock, at the given scale.
void ActorAnim::restartTrack(AnimTrack& track, float timeScale) {
    // The offset must be set before setTimeScale(), which adds back the term of the old speed and
    // subtracts that of the new one. What remains is minus the new term, which is local time 0.
    track.timeOffset = -term(track.speed);
    setTimeScale(timeScale);
    track.setTime(animClockNow());
}

// Starts the clip afresh even if it is already the requested one, dropping all other tracks
// without a fade.
void ActorAnim::play(int32_t clip) {
    requestedClip = clip;
    startSerial = ++startSerialCounter();
    blender.clear();
    currentClip = clip;
    blender.addTrack(clip, AnimTrack::kModeBase, AnimTrack::kKindPlay, AnimTrack::kStateRunning,
                     clipPriority(clips, clip));
    currentTrackId_ = blender.tracks().empty() ? 0 : blender.tracks().front()->id;
    if (AnimTrack* track = currentTrack()) restartTrack(*track, 1.0f);
}

void ActorAnim::blendTo(float blendSeconds, float timeScale, int32_t clip, int32_t startFrame) {
    // Asking again for the requested clip adds no track: the current one rewinds at scale 1, and
    // the blend time, time scale and start frame are not used.
    if (clip == requestedClip) {
        if (AnimTrack* track = currentTrack()) restartTrack(*track, 1.0f);
        return;
    }
    requestedClip = clip;
    // Makes room first, so that a blend starting from four tracks does not leave five.
    if (blender.trackCount() >= 4) blender.removeTrack(blender.tracks().front().get());
    currentClip = clip;
    int64_t fadeDuration;
    {
        Ps2FloatScope scope;
        // Seconds to nanoseconds: 0.25 gives 250000000. Saturation keeps a huge blend time from
        // overflowing the integer.
        fadeDuration = floatToInt64Saturated(ps2Mul(1e9f, blendSeconds));
    }
    // A signed 32-bit product, as the console formed it (start frames up to 64 fit).
    const int32_t startOffset = int32_t(uint32_t(startFrame) * uint32_t(kAnimClockTickNs));
    AnimTrack* added =
        blender.addTrackFading(0.0f, 1.0f, clip, AnimTrack::kModeBlend, AnimTrack::kKindBlend, AnimTrack::kStateWaiting,
                               clipPriority(clips, clip), fadeDuration, startOffset);
    currentTrackId_ = added ? added->id : 0;
    if (added) restartTrack(*added, timeScale);
}

void ActorAnim::setTimeScale(float scale) {
    baseSpeed = scale;
    AnimTrack* track = currentTrack();
    if (!track) return;
    float speed;
    {
        Ps2FloatScope scope;
        speed = ps2Mul(ps2Mul(scale, speedFactor0), speedFactor1);
    }
    // Keeps local time continuous over the change. With a clock term of 1000 at speed 1 and offset
    // -400, local time is 600; at speed 2 the offset becomes -400 + 1000 - 2000 = -1400, and 2000
    // - 1400 is still 600. The track's old speed is needed here, so it is overwritten only
    // afterwards.
    track->timeOffset = track->timeOffset + term(track->speed) - term(speed);
    track->speed = speed;
}

// Only the lowest bit of which counts. Going through setTimeScale() applies the factor without a
// jump in local time.
void ActorAnim::setSpeedFactor(float value, int32_t which) {
    ((which & 1) ? speedFactor1 : speedFactor0) = value;
    setTimeScale(baseSpeed);
}

void ActorAnim::update() {
    const uint64_t now = animClockNow();
    // If the blender already holds a pose evaluated for this clock value, nothing advances and the
    // restart flags stay set.
    if (blender.evaluated() && blender.evaluatedTime() == now) return;
    blender.update(now);
    for (const auto& track : blender.tracks()) track->restart = false;
}

// Without a skeleton or clips the output is emptied and lastPose keeps its earlier value.
void ActorAnim::computeBones(std::vector<Mat4>& out) {
    if (!skeleton || !clips) {
        out.clear();
        return;
    }
    const AnimPose& pose = blender.evaluate(animClockNow());
    lastPose = &pose;
    lastPoseOwner = this;
    skeletonBoneMatrices(pose, *skeleton, out);
}

int64_t ActorAnim::clipTime() const {
    const AnimTrack* track = currentTrack();
    if (!clips || !track || track->clip < 0 || size_t(track->clip) >= clips->size()) return 0;
    const AnimClip& clip = (*clips)[size_t(track->clip)];
    const int64_t t = track->localTime;
    const int64_t d = clip.duration;
    // Also keeps the division below from dividing by zero.
    if (d == 0) return t;
    // The clip's times come from the file: the difference wraps as the console's did,
    // and so does the one quotient that overflows (by -1).
    const int64_t fromStart = int64_t(uint64_t(t) - uint64_t(clip.startTime) - uint64_t(clip.keyFrameOffset));
    const int64_t wholes = d == -1 ? int64_t(0 - uint64_t(fromStart)) : fromStart / d;
    // The count of whole durations as the console kept it: its low 32 bits, unsigned.
    const uint32_t n = uint32_t(uint64_t(wholes));
    // A clamped clip reports its end once a whole duration has passed. A time two durations before
    // the start does so too, as -2 becomes 4294967294.
    if (n != 0 && currentClip >= 0 && size_t(currentClip) < clips->size() &&
        animClipStreamPlayMode((*clips)[size_t(currentClip)]) == EnbayaTrack::kPlayClamp)
        return d;
    // Only whole durations come off, so the result still counts from the clip's start time: with
    // start 100, duration 1000 and no key frame offset, 1150 gives 150.
    return int64_t(uint64_t(t) - uint64_t(n) * uint64_t(d));
}

// Compares the length and at most the first four characters, and the first match wins: "run_01"
// also finds a clip named "run_02". Returns -1 when none fits.
int32_t ActorAnim::findClip(std::string_view name) const {
    if (!clips) return -1;
    const size_t compared = std::min<size_t>(name.size(), 4);
    for (size_t i = 0; i < clips->size(); ++i) {
        const std::string& candidate = (*clips)[i].name;
        if (candidate.size() == name.size() && candidate.compare(0, compared, name.substr(0, compared)) == 0)
            return int32_t(i);
    }
    return -1;
}

// Follows the first igActorInfo to its animation database and plays the first animation listed
// there, matched to a clip by its full name. If a link or the clip is missing, the player is left
// as it was.
void actorAnimPlayDefault(ActorAnim& player, const AnimClipList& clips, const IgbFile& file) {
    const IgbObject* actorInfo = nullptr;
    for (const IgbObject* info : file.refList(rootList(file)))
        if (igbClassIsA(info->metaObject, "igActorInfo")) {
            actorInfo = info;
            break;
        }
    if (!actorInfo) return;
    const IgbObject* database = file.objectAt(actorInfo->getRef("_animationDatabase"));
    if (!database) return;
    const std::vector<IgbObject*> animations = file.refList(file.objectAt(database->getRef("_animationList")));
    if (animations.empty()) return;
    const std::string_view name = animations.front()->getString("_name");
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) {
            player.play(int32_t(i));
            return;
        }
}

// Without the base boost, two steps, the extra boost and a rate byte of 255 give about 1.0 + 0.1 +
// 0.1 + 0.2 = 1.4. The steps are added one by one because each sum is rounded, so a single
// multiplication could differ.
float animAttackSpeed(const AttackRateInputs& inputs) {
    Ps2FloatScope scope;
    float s = inputs.baseBoost ? 1.1f : 1.0f;
    for (int32_t i = 0; i < inputs.stepCount; ++i) {
        const float next = ps2Add(s, 0.05f);
        if (next == s) break;  // no further step can change it
        s = next;
    }
    if (inputs.extraBoost) s = ps2Add(s, 0.1f);
    const float r = ps2Mul(0.2f, ps2Div(ps2IntToFloat(inputs.rateByte), 255.0f));
    return ps2Add(ps2Add(0.0f, s), r);
}

}  // namespace zimbrel::alchemy
