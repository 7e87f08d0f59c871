// Presentation snapshots: after every logic tick of the game scene the camera,
// player position, animation clock and every live character's world matrix and
// pose are captured; frames drawn between ticks blend the last two captures by
// the fraction of a tick elapsed, and draw the newest alone across a cut.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "alchemy/anim_clip.h"
#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/render/present_blend.h"

namespace zimbrel::alchemy {
class ActorAnim;
class IgbScene;
struct SceneSkeleton;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;

struct PresentCamera {
    bool valid = false;
    int32_t source = 0;  // 0 follow camera, 1 event camera, 2 talk camera
    alchemy::Mat4 matrix{};  // camera to world: rows 0 to 2 the axes, row 3 the eye
    uint32_t serial = 0;     // changed by the source when its picture must not be blended
    bool followsLight = false;
};

// One skeleton pose as an animation player last evaluated it.
struct PresentPose {
    bool hasPose = false;
    int64_t startSerial = 0;
    const alchemy::SceneSkeleton* skeleton = nullptr;
    std::vector<Quat> rotations;
    std::vector<alchemy::Vec3> translations;

    void capture(const alchemy::ActorAnim* anim);
    void clear();
};

struct PresentPartState {
    alchemy::IgbScene* scene = nullptr;
    bool attached = false;  // carried by a bone, not skinned with the character's skeleton
    PresentPose pose;
};

// One character in one snapshot.
struct PresentObject {
    Chr* chr = nullptr;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t tag = 0;
    bool isObject = false;
    bool hasParts = false;
    bool positionOverride = false;
    bool stationary = false;  // position equals the previous position exactly
    alchemy::Mat4 world{};
    PresentPose mainPose;
    std::vector<PresentPartState> parts;
    bool hasAux = false;
    alchemy::Mat4 aux{};
    PresentPose auxPose;
    int64_t objectTime = -1;
};

struct PresentSnapshot {
    int64_t tick = 0;
    uint64_t animClock = 0;
    PresentCamera camera;
    uint32_t previousSerial = 0;
    int32_t previousSource = 0;
    std::vector<PresentObject> objects;  // grows only; objectCount in use
    uint64_t objectCount = 0;
    std::unordered_map<const Chr*, size_t> objectIndex;
    bool playerValid = false;
    alchemy::Vec3 playerPosition;

    const PresentObject* find(const Chr* chr) const;
};

// One character as the frame draws it.
struct PresentedObject {
    Chr* chr = nullptr;
    alchemy::Mat4 world{};
    const std::vector<alchemy::Mat4>* bones = nullptr;  // null: no pose computed this frame
    bool hasAux = false;
    alchemy::Mat4 aux{};
    int64_t objectTime = -1;
};

class PresentBuffer {
public:
    PresentBuffer();
    PresentBuffer(const PresentBuffer&) = delete;
    PresentBuffer& operator=(const PresentBuffer&) = delete;

    std::array<PresentSnapshot, 2> snapshots;
    int32_t newest = 0;
    int32_t captures = 0;  // since the last reset; only 0, 1 and more matter
    bool posesDirty = false;  // a blended pose was applied to the meshes since the last capture
    std::vector<PresentedObject> presented;
    std::vector<std::vector<alchemy::Mat4>> boneMatrices;  // per object index of the newest snapshot
    std::vector<alchemy::Mat4> scratchBones;
    alchemy::AnimPose scratchPose;

    const PresentSnapshot& newestSnapshot() const { return snapshots[static_cast<size_t>(newest)]; }
    const PresentSnapshot& olderSnapshot() const { return snapshots[static_cast<size_t>(newest ^ 1)]; }
};

PresentBuffer& presentBuffer();

// The game scene's end-of-tick capture, after every character's pose update.
void capturePresent(PresentBuffer& buffer, const PresentCamera& camera, int64_t tick);
// The presented camera at blend factor x (0 older, 1 newest); false when
// nothing was captured or the newest camera is not valid.
bool presentCamera(PresentBuffer& buffer, float x, alchemy::Mat4& out, int32_t* source = nullptr);
// The presented player position; false without a capture or without a player.
bool presentTarget(PresentBuffer& buffer, float x, alchemy::Vec3& out);
// The presented animation clock (the live clock before any capture).
uint64_t presentTick(PresentBuffer& buffer, float x);
// The presented characters in the newest snapshot's order, their blended bone
// matrices applied to their meshes; valid until the next call.
const std::vector<PresentedObject>& presentObjects(PresentBuffer& buffer, float x);
// Called when the game scene starts and when it is left.
void presentReset(PresentBuffer& buffer);

// A pose between two captured ones (the newer alone when they do not match).
const alchemy::AnimPose& presentPoseBlend(const PresentPose* older, const PresentPose& newer, float x,
                                          alchemy::AnimPose& scratch);

}  // namespace zimbrel::game
