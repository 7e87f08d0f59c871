// The animation player of one animated model: plays the model's clips through a
// track blender on the animation clock, changes the playback speed without a jump,
// and gives the skeleton's bone matrices. Time arithmetic runs in the console
// float mode.
#pragma once

#include "alchemy/anim_blender.h"
#include "alchemy/anim_clip.h"
#include "alchemy/anim_clock.h"
#include "alchemy/mat4.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
struct SceneSkeleton;

// What the game knows about a character's attack rate (filled by the combat code).
struct AttackRateInputs {
    bool baseBoost = false;
    int32_t stepCount = 0;
    bool extraBoost = false;
    int32_t rateByte = 0;  // 0..255
};

class ActorAnim {
public:
    ActorAnim() = default;
    ActorAnim(ActorAnim&& other) noexcept;
    ActorAnim& operator=(ActorAnim&& other) noexcept;
    ActorAnim(const ActorAnim&) = delete;
    ActorAnim& operator=(const ActorAnim&) = delete;

    // Binds the model's clip list (shared, not owned) and skeleton; nothing plays.
    void init(AnimClipList* clipList, const SceneSkeleton* skeletonOfModel);

    // Starts a clip from its beginning at time scale 1.0, replacing everything.
    void play(int32_t clip);

    // Fades a clip in over the playing ones:
    //   blendSeconds  length of the fade-in, in seconds
    //   timeScale     playback speed of the new clip (times both speed factors)
    //   clip          clip index (-1 or another invalid index: nothing new plays)
    //   startFrame    where the new clip starts, in 1/30-s frames (0 to 64)
    // Asking again for the clip last requested restarts it at 0 with time scale 1.0.
    // Callers pass these positionally; some call the first argument "start
    // seconds" and the last "blend frames", but it is the fade length first and
    // the start frame last.
    void blendTo(float blendSeconds, float timeScale, int32_t clip, int32_t startFrame);

    // The base speed; the local time is the same before and after.
    void setTimeScale(float scale);
    // Speed factor 0 (status effects) or 1 (attack rate), by which & 1.
    void setSpeedFactor(float value, int32_t which);

    // Advances the blender when the clock moved since the last pose.
    void update();
    // The bone matrices at the clock; nothing (out cleared) without skeleton or clips.
    void computeBones(std::vector<Mat4>& out);
    // The position in the current clip (ns), wrapped by its duration, held at the
    // end for a clip that plays once; 0 without a clip.
    int64_t clipTime() const;
    // The first clip with the same name length and the same first four characters.
    int32_t findClip(std::string_view name) const;

    AnimClipList* clips = nullptr;
    const SceneSkeleton* skeleton = nullptr;
    AnimBlender blender;
    int32_t currentClip = -1;
    // The newest track this player started, while the blender still plays it (a
    // completed fade of another clip can drop it); null otherwise.
    AnimTrack* currentTrack() const { return blender.findTrack(currentTrackId_); }
    float baseSpeed = 1.0f;
    float speedFactor0 = 1.0f;
    float speedFactor1 = 1.0f;
    int32_t requestedClip = -1;
    int64_t startSerial = 0;
    const AnimPose* lastPose = nullptr;  // the blender's pose after the last computeBones
    const ActorAnim* lastPoseOwner = nullptr;

private:
    AnimTrackId currentTrackId_ = 0;

    // (clock units x speed truncated) << 18 at the current clock.
    static int64_t term(float speed);
    void restartTrack(AnimTrack& track, float timeScale);
};

// Starts the clip that the file's actor information names first (through its
// animation database's clip list), as play() does; nothing when any link is missing.
void actorAnimPlayDefault(ActorAnim& player, const AnimClipList& clips, const IgbFile& file);

// The attack animation speed: 1.0 (1.1 boosted) + 0.05 a step + 0.1 extra + 0.2 x rate / 255.
float animAttackSpeed(const AttackRateInputs& inputs);

}  // namespace zimbrel::alchemy
