/*
 * Computes what to show between two logic ticks from snapshots of the last two. capturePresent
 * copies the camera, player position, animation clock and the live characters' matrices and poses
 * into the older snapshot, then makes it the newest. For a frame, the other calls take a factor x,
 * where 0 is the older tick and 1 the newest. What jumped or changed structure in between is shown
 * in its newest state. presentObjects also writes bones into the live models, and posesDirty
 * records that these may no longer match the tick.
 */
#include "game/render/present.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "alchemy/actor_anim.h"
#include "alchemy/anim_clock.h"
#include "alchemy/igb_scene.h"
#include "game/chr/chr.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_model.h"
#include "platform/log.h"

namespace zimbrel::game {

using alchemy::Mat4;

namespace {

// Frames never blend across a jump of the eye by more than this (world units)...
constexpr float kCameraCutDistance = 1000.0f;
// ...or a turn of more than 60 degrees.
constexpr float kCameraCutCosine = 0.5f;
// Neither the player position nor a character is blended across a teleport.
constexpr float kTargetCutDistance = 300.0f;
constexpr float kObjectCutDistance = 300.0f;

// The environment is read on the first call, so a later change to the variable has no effect.
bool debugPresentEnabled() {
    static const bool enabled = std::getenv("ZIMBREL_DEBUG_PRESENT") != nullptr;
    return enabled;
}

// Elements 12 to 14 are the translation; rotation and scale do not count.
float distance(const Mat4& a, const Mat4& b) {
    float dx = b[12] - a[12], dy = b[13] - a[13], dz = b[14] - a[14];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Cosine of the turn between the two view axes (row 2); 1 when one is degenerate.
float turnCosine(const Mat4& a, const Mat4& b) {
    float la = std::sqrt(a[8] * a[8] + a[9] * a[9] + a[10] * a[10]);
    float lb = std::sqrt(b[8] * b[8] + b[9] * b[9] + b[10] * b[10]);
    if (la == 0.0f || lb == 0.0f) return 1.0f;
    return (a[8] * b[8] + a[9] * b[9] + a[10] * b[10]) / (la * lb);
}

bool cameraBlends(const PresentSnapshot& older, const PresentSnapshot& newest) {
    const PresentCamera& o = older.camera;
    const PresentCamera& n = newest.camera;
    if (o.source != n.source || o.serial != n.serial) return false;
    // The older snapshot must not itself be the first picture after a cut.
    if (o.serial != older.previousSerial || o.source != older.previousSource) return false;
    if (distance(o.matrix, n.matrix) > kCameraCutDistance) return false;
    return turnCosine(o.matrix, n.matrix) >= kCameraCutCosine;
}

uint64_t blendClock(uint64_t older, uint64_t newest, float x) {
    int64_t difference = static_cast<int64_t>(newest - older);
    return older + static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(difference) * x));
}

int64_t blendTime(int64_t older, int64_t newest, float x) {
    return older + static_cast<int64_t>(static_cast<double>(newest - older) * x);
}

float translationDistance(const Mat4& a, const Mat4& b) { return distance(a, b); }

bool samePosition(const alchemy::Vec3& a, const alchemy::Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Snapshot slots are reused from tick to tick, so what this character lacks has to be cleared or
// flagged as absent here, or data of the slot's former occupant would be blended in.
void captureObject(Chr& chr, PresentObject& o) {
    ChrModel& model = chr.model;
    o.chr = &chr;
    o.id = chr.id;
    o.tag = static_cast<int32_t>(chr.tag);
    o.kind = static_cast<int32_t>(chr.kind);
    o.isObject = chr.object != nullptr;
    o.positionOverride = chr.overrideActive != 0;
    // presentObjects uses this to spot a matrix that changed although the game position did not.
    o.stationary = samePosition(chr.frame.position, chr.previousPosition);
    o.hasAux = false;
    // A negative time means there is none; presentObjects blends two times only if both are at
    // least 0.
    o.objectTime = -1;
    o.auxPose.clear();
    const bool animated = model.animated() && !model.parts.empty();
    if (!o.isObject) {
        o.hasParts = !model.parts.empty();
        o.world = chrWorldMatrix(chr);
        if (animated) o.mainPose.capture(&model.anim);
        else o.mainPose.clear();
        o.hasAux = chrAuxModelMatrix(chr, o.aux);
        // This relies on chrAuxModelMatrix returning true only when auxModel is set.
        if (o.hasAux) o.auxPose.capture(&chr.auxModel->anim);
    } else {
        const ObjData& data = *chr.object;
        o.hasParts = data.frameStored != 0 && !model.parts.empty();
        o.world = objStoredMatrix(chr);
        if (data.objClass == ObjData::kClassAnimated) o.objectTime = data.animTime;
        if (animated && model.mainSkeleton() != nullptr && !model.clips.empty()) o.mainPose.capture(&model.anim);
        else o.mainPose.clear();
    }
    o.parts.resize(model.parts.size());
    for (size_t k = 0; k < model.parts.size(); ++k) {
        ChrModelPart& part = model.parts[k];
        PresentPartState& state = o.parts[k];
        state.scene = part.scene.get();
        // Such parts do not follow the body's skeleton, so applyToPartScenes must not give them
        // its bones.
        state.attached = !part.name.empty() || part.attachBone >= 0;
        if (o.isObject) {
            state.pose.clear();
        } else {
            // A part's own actor comes first, then the one npcPartActor finds. If that is null,
            // capture stores an empty pose.
            const alchemy::ActorAnim* anim =
                part.actor ? &part.actor->anim : npcPartActor(chr, static_cast<int32_t>(k));
            state.pose.capture(anim);
        }
    }
}

// Whether two captures of a character can be blended at all.
bool sameStructure(const PresentObject& a, const PresentObject& b) {
    // Equal part counts let partScenesDiffer index both lists with one counter, and equal hasAux
    // lets the older aux matrix be used whenever the newer one exists. An overridden position in
    // either tick rules blending out.
    return a.id == b.id && a.kind == b.kind && a.tag == b.tag && a.isObject == b.isObject &&
           a.hasParts == b.hasParts && a.parts.size() == b.parts.size() && a.hasAux == b.hasAux &&
           !a.positionOverride && !b.positionOverride;
}

// The scenes are compared by address and nothing is read through them, so the older one need not
// exist any more. Call this after sameStructure has passed.
bool partScenesDiffer(const PresentObject& a, const PresentObject& b) {
    for (size_t k = 0; k < a.parts.size(); ++k) {
        if (a.parts[k].scene != b.parts[k].scene) return true;
    }
    return false;
}

}  // namespace

void PresentPose::capture(const alchemy::ActorAnim* anim) {
    startSerial = anim != nullptr ? anim->startSerial : 0;
    skeleton = anim != nullptr ? anim->skeleton : nullptr;
    // The owner test refuses a pose that was last filled in for another animation. The arrays are
    // then copied, because the snapshot must keep this tick's pose while the animation runs on.
    hasPose = anim != nullptr && anim->clips != nullptr && anim->skeleton != nullptr && anim->lastPose != nullptr &&
              anim->lastPoseOwner == anim && !anim->lastPose->quaternions.empty();
    if (hasPose) {
        rotations = anim->lastPose->quaternions;
        translations = anim->lastPose->translations;
    } else {
        rotations.clear();
        translations.clear();
    }
}

void PresentPose::clear() {
    hasPose = false;
    startSerial = 0;
    skeleton = nullptr;
    rotations.clear();
    translations.clear();
}

const PresentObject* PresentSnapshot::find(const Chr* chr) const {
    auto it = objectIndex.find(chr);
    // Entries of objects from objectCount on are leftovers of a tick with more characters.
    if (it == objectIndex.end() || it->second >= objectCount) return nullptr;
    return &objects[it->second];
}

PresentBuffer::PresentBuffer() {
    for (PresentSnapshot& s : snapshots) s.objectIndex.reserve(8);
}

const alchemy::AnimPose& presentPoseBlend(const PresentPose* older, const PresentPose& newer, float x,
                                          alchemy::AnimPose& scratch) {
    // Poses blend only within one run of an animation on one skeleton. The equal array sizes are
    // also what keeps the loops below within the older pose.
    const bool blend = older != nullptr && x < 1.0f && older->hasPose && newer.hasPose &&
                       older->startSerial == newer.startSerial && older->skeleton == newer.skeleton &&
                       older->rotations.size() == newer.rotations.size() &&
                       older->translations.size() == newer.translations.size();
    // The newer pose is copied first, so it is the result when there is no blend. The returned
    // reference is to scratch and holds until scratch is filled again.
    scratch.quaternions = newer.rotations;
    scratch.translations = newer.translations;
    if (!blend) return scratch;
    for (size_t i = 0; i < scratch.quaternions.size(); ++i) {
        scratch.quaternions[i] = presentQuatBlend(older->rotations[i], newer.rotations[i], x);
    }
    for (size_t i = 0; i < scratch.translations.size(); ++i) {
        const alchemy::Vec3& a = older->translations[i];
        const alchemy::Vec3& b = newer.translations[i];
        scratch.translations[i] = a + (b - a) * x;
    }
    return scratch;
}

void capturePresent(PresentBuffer& buffer, const PresentCamera& camera, int64_t tick) {
    // The first capture uses the current slot; after that the index flips between 0 and 1,
    // overwriting the older snapshot.
    const int32_t target = buffer.captures == 0 ? buffer.newest : (buffer.newest ^ 1);
    const PresentSnapshot& previous = buffer.newestSnapshot();
    // On the first capture previous and the slot being filled are the same, so the camera's own
    // serial and source stand in and no cut is seen.
    const bool hasPrevious = buffer.captures >= 1 && previous.camera.valid;
    const uint32_t previousSerial = hasPrevious ? previous.camera.serial : camera.serial;
    const int32_t previousSource = hasPrevious ? previous.camera.source : camera.source;

    PresentSnapshot& s = buffer.snapshots[static_cast<size_t>(target)];
    s.tick = tick;
    s.animClock = alchemy::animClockNow();
    s.camera = camera;
    s.previousSerial = previousSerial;
    s.previousSource = previousSource;
    if (debugPresentEnabled() && (previousSerial != camera.serial || previousSource != camera.source)) {
        logLine("present: camera cut at tick " + std::to_string(tick) + " source " + std::to_string(camera.source) +
                " serial " + std::to_string(camera.serial));
    }

    const CharacterList& list = characterList();
    // The array grows but does not shrink, which lets the pose vectors keep their storage;
    // objectCount tells how many entries are current.
    if (s.objects.size() < list.live.size()) s.objects.resize(list.live.size());
    s.objectIndex.clear();
    size_t count = 0;
    for (Chr* chr : list.live) {
        if (chr == nullptr) continue;
        s.objectIndex[chr] = count;
        captureObject(*chr, s.objects[count]);
        ++count;
    }
    s.objectCount = count;

    const Chr* player = list.player;
    s.playerValid = player != nullptr;
    if (player != nullptr) s.playerPosition = player->frame.position;

    // Switched after the slot is filled, since newestSnapshot depends on it.
    buffer.newest = target;
    buffer.captures += 1;
    // The scenes now hold the tick's own skinning, so presentObjects has nothing to recompute at x
    // >= 1 until a blended frame has overwritten it.
    buffer.posesDirty = false;
}

// On false, out and source are left untouched. The source reported is the newest one, also for a
// blended matrix.
bool presentCamera(PresentBuffer& buffer, float x, Mat4& out, int32_t* source) {
    if (buffer.captures == 0 || !buffer.newestSnapshot().camera.valid) return false;
    const PresentSnapshot& newest = buffer.newestSnapshot();
    const PresentSnapshot& older = buffer.olderSnapshot();
    if (source != nullptr) *source = newest.camera.source;
    if (buffer.captures >= 2 && older.camera.valid && x < 1.0f && cameraBlends(older, newest)) {
        presentCameraMatrixBlend(older.camera.matrix, newest.camera.matrix, x, out);
    } else {
        out = newest.camera.matrix;
    }
    return true;
}

bool presentTarget(PresentBuffer& buffer, float x, alchemy::Vec3& out) {
    if (buffer.captures == 0 || !buffer.newestSnapshot().playerValid) return false;
    const alchemy::Vec3& n = buffer.newestSnapshot().playerPosition;
    // Stored up front, so the early returns below show the newest position. Otherwise a move from
    // 100 to 108 at x 0.25 gives 102.
    out = n;
    const PresentSnapshot& older = buffer.olderSnapshot();
    if (buffer.captures < 2 || x >= 1.0f || !older.playerValid) return true;
    const alchemy::Vec3& o = older.playerPosition;
    const alchemy::Vec3 d = n - o;
    if (alchemy::vec3Length(d) > kTargetCutDistance) return true;
    out = o + d * x;
    return true;
}

uint64_t presentTick(PresentBuffer& buffer, float x) {
    // Before any capture the running clock is used; with one capture there is nothing to blend
    // with and its stored clock is returned.
    if (buffer.captures == 0) return alchemy::animClockNow();
    const uint64_t newest = buffer.newestSnapshot().animClock;
    if (buffer.captures == 1 || x >= 1.0f) return newest;
    return blendClock(buffer.olderSnapshot().animClock, newest, x);
}

namespace {

void applyToPartScenes(Chr& chr, const PresentObject& a, const std::vector<Mat4>& bones) {
    ChrModel& model = chr.model;
    // The model's part list may have changed since the capture, so the shorter of the two lengths
    // is used.
    const size_t parts = std::min(model.parts.size(), a.parts.size());
    for (size_t k = 0; k < parts; ++k) {
        ChrModelPart& part = model.parts[k];
        const PresentPartState& state = a.parts[k];
        // Parts with a pose of their own are left to applyOwnPartPoses, so the two functions do
        // not write to the same part.
        if (!part.scene || state.attached || state.pose.hasPose) continue;
        if (!a.isObject && part.actor) continue;
        part.scene->applyBoneMatrices(bones);
        if (part.lodScene) part.lodScene->applyBoneMatrices(bones);
    }
}

void applyOwnPartPoses(PresentBuffer& buffer, Chr& chr, const PresentObject& a, const PresentObject* b, float xo) {
    ChrModel& model = chr.model;
    const size_t parts = std::min(model.parts.size(), a.parts.size());
    for (size_t k = 0; k < parts; ++k) {
        const PresentPartState& state = a.parts[k];
        ChrModelPart& part = model.parts[k];
        if (!state.pose.hasPose || !part.scene || state.pose.skeleton == nullptr) continue;
        // The older capture may have fewer parts, as it is passed in even when the structures
        // differ. The caller then sets xo to 1, and the older pose is ignored.
        const PresentPose* older = b != nullptr && k < b->parts.size() ? &b->parts[k].pose : nullptr;
        const alchemy::AnimPose& pose = presentPoseBlend(older, state.pose, xo, buffer.scratchPose);
        alchemy::skeletonBoneMatrices(pose, *state.pose.skeleton, buffer.scratchBones);
        if (!buffer.scratchBones.empty()) part.scene->applyBoneMatrices(buffer.scratchBones);
    }
}

void applyAuxPose(PresentBuffer& buffer, Chr& chr, const PresentObject& a, const PresentObject* b, float xo) {
    if (!a.hasAux || !a.auxPose.hasPose || a.auxPose.skeleton == nullptr || !chr.auxModel) return;
    ChrModel& aux = *chr.auxModel;
    // Only the first part of the aux model is posed.
    if (aux.parts.empty() || !aux.parts.front().scene) return;
    const PresentPose* older = b != nullptr && b->hasAux ? &b->auxPose : nullptr;
    const alchemy::AnimPose& pose = presentPoseBlend(older, a.auxPose, xo, buffer.scratchPose);
    alchemy::skeletonBoneMatrices(pose, *a.auxPose.skeleton, buffer.scratchBones);
    if (!buffer.scratchBones.empty()) aux.parts.front().scene->applyBoneMatrices(buffer.scratchBones);
}

}  // namespace

const std::vector<PresentedObject>& presentObjects(PresentBuffer& buffer, float x) {
    buffer.presented.clear();
    if (buffer.captures == 0) return buffer.presented;
    const PresentSnapshot& n = buffer.newestSnapshot();
    const PresentSnapshot* o = buffer.captures >= 2 ? &buffer.olderSnapshot() : nullptr;
    // Skinning on the CPU is the cost: at x >= 1 right after a capture the tick's
    // own skinning stands and nothing is recomputed.
    const bool computePoses = x < 1.0f || buffer.posesDirty;
    // Set after computePoses has read it, and kept until the next capture or reset. A later frame
    // at x >= 1 therefore skins again from the newest poses and replaces the blended bones.
    if (x < 1.0f) buffer.posesDirty = true;

    const CharacterList& list = characterList();
    const std::unordered_set<const Chr*> live(list.live.begin(), list.live.end());
    // Sized before the loop because entries keep pointers to its elements, which a later resize
    // could invalidate.
    if (buffer.boneMatrices.size() < n.objectCount) buffer.boneMatrices.resize(n.objectCount);

    for (size_t i = 0; i < n.objectCount; ++i) {
        const PresentObject& a = n.objects[i];
        // A character may have gone since the capture, so membership in the live list is checked
        // before the pointer is followed. The id then catches a new character at the same address.
        if (live.count(a.chr) == 0 || a.chr->id != a.id) continue;
        PresentedObject entry;
        entry.chr = a.chr;
        entry.world = a.world;
        entry.hasAux = a.hasAux;
        entry.aux = a.aux;
        entry.objectTime = a.objectTime;
        if (computePoses) {
            // This is the factor for one character: x if it blends, 1 if it has to be shown as in
            // the newest tick. The entry already holds the newest matrices for that case.
            float xo = x;
            const PresentObject* b = o != nullptr ? o->find(a.chr) : nullptr;
            if (o == nullptr || x >= 1.0f || b == nullptr || !sameStructure(a, *b)) {
                xo = 1.0f;
            } else {
                const float s = translationDistance(b->world, a.world);
                // A character whose position stood still but whose matrix moved is shown at its
                // new place at once and does not slide there.
                if (s > kObjectCutDistance || (a.stationary && s > 0.0f) || partScenesDiffer(a, *b)) {
                    xo = 1.0f;
                } else {
                    presentObjectMatrixBlend(b->world, a.world, x, entry.world);
                    if (a.hasAux) presentObjectMatrixBlend(b->aux, a.aux, x, entry.aux);
                    if (a.objectTime >= 0 && b->objectTime >= 0) entry.objectTime = blendTime(b->objectTime, a.objectTime, x);
                }
            }
            if (a.mainPose.hasPose && a.mainPose.skeleton != nullptr) {
                std::vector<Mat4>& bones = buffer.boneMatrices[i];
                const alchemy::AnimPose& pose =
                    presentPoseBlend(b != nullptr ? &b->mainPose : nullptr, a.mainPose, xo, buffer.scratchPose);
                alchemy::skeletonBoneMatrices(pose, *a.mainPose.skeleton, bones);
                // Applied after the blend and before the parts get the bones, so the overrides
                // reach the part scenes as well.
                if (!a.isObject) a.chr->model.applyBoneOverrides(bones);
                entry.bones = &bones;
                if (!bones.empty()) {
                    applyToPartScenes(*a.chr, a, bones);
                    if (!a.isObject) applyOwnPartPoses(buffer, *a.chr, a, b, xo);
                }
            }
            applyAuxPose(buffer, *a.chr, a, b, xo);
        }
        buffer.presented.push_back(entry);
    }
    return buffer.presented;
}

// The next capture counts as the first again, so nothing blends across the reset. The object slots
// and their storage are kept for reuse.
void presentReset(PresentBuffer& buffer) {
    buffer.captures = 0;
    buffer.posesDirty = false;
    for (PresentSnapshot& s : buffer.snapshots) {
        s.objectCount = 0;
        s.objectIndex.clear();
        s.camera = PresentCamera{};
        s.playerValid = false;
    }
    buffer.presented.clear();
}

}  // namespace zimbrel::game
