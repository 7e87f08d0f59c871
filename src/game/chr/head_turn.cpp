/*
 * Eases a character's head toward a target through a bone override on its model. nturnActivate
 * claims the override, nturnTick rewrites its matrix from the mean of the last four angle sets,
 * and nturnRelease starts the way back, after which the tick gives the override up. The tick does
 * nothing for a character without an active entry, so activation has to come first.
 */
#include "game/chr/head_turn.h"

#include <algorithm>
#include <cmath>

#include "alchemy/mat4.h"
#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_tag.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr int32_t kReleaseTicks = 35;
constexpr float kPitchDown = -1.0471976f;  // 60 degrees
constexpr float kPitchUp = 0.5235988f;     // 30 degrees
constexpr float kTurnLimit = 1.0471976f;

void initEntry(NTurnState& e, int32_t ownerId) {
    e = NTurnState{};
    e.ownerId = ownerId;
}

void shiftHistory(NTurnState& e) {
    for (size_t i = e.hist.size() - 1; i > 0; --i) e.hist[i] = e.hist[i - 1];
}

bool clampCount(float& value, float low, float high) {
    const float clamped = std::clamp(value, low, high);
    const bool changed = clamped != value;
    value = clamped;
    return changed;
}

// The rotation of m rebuilt from its three angles.
Mat4 rotationOf(const Mat4& m) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    alchemy::mat4Decompose(a, b, c, m);
    Mat4 r;
    alchemy::mat4FromEuler(r, a, b, c);
    return r;
}

// The target character's joint in the world, when the character is still the one chosen.
bool trackedTarget(Chr& self, const NTurnState& e, Vec3& out) {
    // The live check must come before the id is read, since the pointer may be stale; the id then
    // catches a new character at the same address.
    if (e.targetBone == -1 || e.targetChr == nullptr || e.targetChr == &self) return false;
    if (!chrIsLive(e.targetChr) || e.targetChr->id != e.targetId) return false;
    const std::vector<Mat4>& bones = chrBoneMatrices(*e.targetChr);
    if (e.targetBone < 0 || static_cast<size_t>(e.targetBone) >= bones.size()) return false;
    Mat4 m;
    alchemy::mat4Multiply(m, bones[static_cast<size_t>(e.targetBone)], chrWorldMatrix(*e.targetChr));
    alchemy::mat4GetTranslation(out, m);
    return true;
}

void endTurn(ChrModel& model, NTurnState& e, int32_t ownerId) {
    std::vector<BoneOverride>& list = model.boneOverrides;
    const size_t index = static_cast<size_t>(e.overrideIndex);
    // Only the last override can be removed. One in the middle is made neutral instead, because
    // erasing it would shift the indices that other holders keep.
    if (index + 1 == list.size()) {
        list.pop_back();
    } else {
        list[index].bone = -1;
        alchemy::mat4Identity(list[index].matrix);
    }
    initEntry(e, ownerId);
}

void track(Chr& self, NTurnState& e, const Mat4& head) {
    Vec3 tracked;
    // When the joint can't be found, e.target keeps its last value and the head goes on facing
    // that point.
    if (trackedTarget(self, e, tracked)) e.target = tracked;
    Vec3 h;
    alchemy::mat4GetTranslation(h, head);
    const Vec3 d = e.target - h;
    const float yaw = alchemy::portableAtan2(d.x, d.z);
    // Turning d back by the yaw leaves its horizontal length as the second argument: d = (3, y, 4)
    // gives 5.
    const float pitch =
        alchemy::portableAtan2(d.y, d.z * alchemy::portableCos(-yaw) - d.x * alchemy::portableSin(-yaw));
    Mat4 inverse;
    if (!alchemy::mat4Inverse(inverse, head)) alchemy::mat4Identity(inverse);
    Mat4 r;
    alchemy::mat4FromEuler(r, -pitch, yaw, 0.0f);
    // Brings the world direction into the head's own space; only the inverse's rotation is used,
    // since its translation has no part in angles.
    alchemy::mat4Multiply(r, r, rotationOf(inverse));
    float p = 0.0f, q = 0.0f, s = 0.0f;
    alchemy::mat4Decompose(p, q, s, r);
    int clamped = 0;
    clamped += clampCount(p, kPitchDown, kPitchUp);
    clamped += clampCount(q, -kTurnLimit, 60.0f * static_cast<float>(M_PI) / 180.0f);
    clamped += clampCount(s, -kTurnLimit, 60.0f * static_cast<float>(M_PI) / 180.0f);
    shiftHistory(e);
    Vec3& n = e.hist[0];
    if (clamped > 0) {
        // A target beyond any limit is given up, not followed to the limit: the angles shrink by a
        // sixteenth per tick toward rest.
        n = {n.x - n.x / 16.0f, n.y - n.y / 16.0f, n.z - n.z / 16.0f};
    } else {
        e.release = 0;
        // After the shift n still holds the previous newest angles, so this goes a sixteenth of
        // the way: from 0 toward 0.8 gives 0.05, then about 0.097.
        n = {n.x - (n.x - p) / 16.0f, n.y - (n.y - q) / 16.0f, n.z - (n.z - s) / 16.0f};
    }
}

}  // namespace

NTurnState& nturnEntry(Chr& chr) {
    auto [it, made] = nturnStates().try_emplace(&chr);
    if (made || it->second.ownerId != chr.id) initEntry(it->second, chr.id);
    return it->second;
}

NTurnState& nturnActivate(Chr& chr) {
    NTurnState& e = nturnEntry(chr);
    if (e.active) {
        // Cancels a return under way but keeps the history, so the head turns on from where it is
        // without a jump.
        e.ending = 0;
        return e;
    }
    e.active = true;
    e.headBone = chrJointIndex(chr, "Head");
    e.overrideIndex = chr.model.addBoneOverride(e.headBone);
    e.hist = {};
    e.release = 0;
    e.ending = 0;
    return e;
}

void nturnRelease(Chr& chr) {
    auto it = nturnStates().find(&chr);
    if (it == nturnStates().end() || it->second.ownerId != chr.id || !it->second.active) return;
    it->second.ending = 1;
    it->second.release = 0;
}

void nturnTick(Chr& chr) {
    auto it = nturnStates().find(&chr);
    if (it == nturnStates().end() || it->second.ownerId != chr.id || !it->second.active) return;
    NTurnState& e = it->second;
    std::vector<BoneOverride>& overrides = chr.model.boneOverrides;
    if (e.overrideIndex < 0 || static_cast<size_t>(e.overrideIndex) >= overrides.size()) return;
    const std::vector<Mat4>& bones = chrBoneMatrices(chr);
    if (e.headBone < 0 || static_cast<size_t>(e.headBone) >= bones.size()) return;

    Mat4& overrideMatrix = overrides[static_cast<size_t>(e.overrideIndex)].matrix;
    Mat4 head;
    // Takes the last override out of the head matrix, so angles are measured from the animated
    // pose and the turn doesn't feed back into itself.
    if (!alchemy::mat4Inverse(head, overrideMatrix)) alchemy::mat4Identity(head);
    alchemy::mat4Multiply(head, head, bones[static_cast<size_t>(e.headBone)]);
    alchemy::mat4Multiply(head, head, chrWorldMatrix(chr));

    if (e.ending != 0) {
        // 35 steps of 7/8 leave under 1 % of the angle, so dropping the override doesn't show.
        // endTurn may remove the element overrideMatrix refers to, hence the return.
        if (e.release >= kReleaseTicks) {
            endTurn(chr.model, e, chr.id);
            return;
        }
        ++e.release;
        shiftHistory(e);
        e.hist[0] = {e.hist[1].x * 7.0f / 8.0f, e.hist[1].y * 7.0f / 8.0f, e.hist[1].z * 7.0f / 8.0f};
    } else {
        track(chr, e, head);
    }
    Vec3 sum;
    for (const Vec3& a : e.hist) sum = sum + a;
    alchemy::mat4FromEuler(overrideMatrix, sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f);
}

}  // namespace zimbrel::game
