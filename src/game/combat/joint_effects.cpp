/*
 * Runs the effects that actions hang on a character. An ACT command fills a slot of the runner and
 * spawns the effect; the slot keeps only its id and how to place it. The tick pass then looks each
 * id up in the effects world, frees slots whose effect has ended and moves those that follow. An
 * effectId of -1 marks a free slot throughout, so whatever stops an effect must also reset the id.
 */
#include "game/combat/joint_effects.h"

#include <cmath>

#include "alchemy/portable_math.h"
#include "data/act.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/effects/effects_world.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

enum Command : uint8_t { AttachBody = 26, AttachJoint = 27, ForwardOffset = 28, EndLoop = 29, Stop = 30 };

constexpr float kJointPi = 3.1415927f;

// An effect may end by itself while its slot still holds the id, so the id alone does not prove
// that it runs.
bool live(const JointEffectSlot& slot) {
    return slot.effectId != -1 && effectsWorld().findInstance(slot.effectId) != nullptr;
}

// The character's facing in degrees within [0, 360), plus the slot's yaw.
float slotYaw(const Chr& chr, const JointEffectSlot& slot) {
    // Facing +z is 0 and +x is 90. A forward of (-1, 0, 0) gives -90, wrapped to 270; a slot yaw
    // of 180 then returns 450, as the sum is not wrapped again.
    float yaw = alchemy::portableAtan2(chr.frame.forward.x, chr.frame.forward.z) * 180.0f / kJointPi;
    if (yaw < 0.0f) yaw += 360.0f;
    if (yaw >= 360.0f) yaw -= 360.0f;
    return yaw + slot.rotation[1];
}

// Reads the slot's flags, joint, offset and rotation, so the caller must fill them first.
void spawn(Chr& chr, JointEffectSlot& slot, int32_t effect, float scale) {
    const Vec3 position = chrJointEffectPosition(chr, slot);
    const Vec3 rotation{0.0f, slotYaw(chr, slot), 0.0f};
    const Vec3 scales{scale, scale, scale};
    // A slot that still held a live effect is overwritten without stopping it.
    slot.effectId = effectsWorld().spawn(0.0f, effect, &position, &rotation, &scales);
}

}  // namespace

bool chrJointEffectsPassDone() { return jointEffectsState().passDone; }

alchemy::Mat4 chrJointMatrix(Chr& chr, int32_t joint) {
    const alchemy::Mat4 world = chrWorldMatrix(chr);
    const std::vector<alchemy::Mat4>& bones = chrBoneMatrices(chr);
    if (joint < 0 || static_cast<size_t>(joint) >= bones.size()) return world;
    alchemy::Mat4 out;
    // Bone first, then world: vectors are rows here, so the left matrix applies first.
    alchemy::mat4Multiply(out, bones[static_cast<size_t>(joint)], world);
    return out;
}

// The offset is turned by the character's world axes even when the base is a joint, so a turning
// bone moves the base but does not swing the offset. The world translation is left out because
// base already holds a world position. Offset (0, 0, 100) moves 100 times the row w[8..10].
Vec3 chrJointEffectPosition(Chr& chr, const JointEffectSlot& slot) {
    Vec3 base = chr.frame.position;
    if (slot.flags & JointEffectSlot::kAtJoint) alchemy::mat4GetTranslation(base, chrJointMatrix(chr, slot.joint));
    const alchemy::Mat4 w = chrWorldMatrix(chr);
    const auto& o = slot.offset;
    return {base.x + o[0] * w[0] + o[1] * w[4] + o[2] * w[8], base.y + o[0] * w[1] + o[1] * w[5] + o[2] * w[9],
            base.z + o[0] * w[2] + o[1] * w[6] + o[2] * w[10]};
}

void chrJointEffectCommand(ActRunner& runner, const data::ActCmnd& c) {
    Chr* chr = runner.owner;
    if (chr == nullptr) return;
    // The mask keeps the index within the 8 slots: operand 9 means slot 1.
    JointEffectSlot& slot = runner.jointEffects[static_cast<size_t>(actOperandInt(c, 0) & 7)];
    EffectsWorld& effects = effectsWorld();
    switch (c.command) {
        case AttachBody:
            // Assigned, not merged, so no flag of the slot's previous effect survives.
            slot.flags = actOperandInt(c, 1) == 1 ? JointEffectSlot::kFollow : 0;
            slot.offset = {actOperandFloat(c, 5), actOperandFloat(c, 6), actOperandFloat(c, 7)};
            slot.rotation = {0.0f, actOperandFloat(c, 3), 0.0f};
            spawn(*chr, slot, actOperandInt(c, 2), actOperandFloat(c, 4));
            slot.flags &= ~JointEffectSlot::kJointMatrix;
            break;
        case AttachJoint: {
            slot.flags = JointEffectSlot::kAtJoint | (actOperandInt(c, 1) == 1 ? JointEffectSlot::kFollow : 0);
            slot.joint = chrJointIndex(*chr, actOperandText(c, 8));
            slot.offset = {actOperandFloat(c, 5), actOperandFloat(c, 6), actOperandFloat(c, 7)};
            const float yaw = actOperandFloat(c, 3);
            // A negative yaw is a switch, not an angle: -1 asks for the joint's full matrix and
            // counts as yaw 0, while 45 is simply 45 degrees. The flag takes effect only together
            // with kFollow, from the next update on.
            if (yaw < 0.0f) slot.flags |= JointEffectSlot::kJointMatrix;
            slot.rotation = {0.0f, yaw < 0.0f ? 0.0f : yaw, 0.0f};
            spawn(*chr, slot, actOperandInt(c, 2), actOperandFloat(c, 4));
            break;
        }
        case ForwardOffset:
            if (live(slot)) effects.setForwardOffset(slot.effectId, actOperandFloat(c, 1));
            break;
        case EndLoop:
            // At the end of its own length it no longer jumps back.
            if (live(slot)) effects.setLoop(slot.effectId, 0, -1, -1);
            break;
        case Stop:
            if (slot.effectId != -1) {
                effects.stop(slot.effectId);
                slot.effectId = -1;
            }
            break;
        default: break;
    }
}

// Only the ids are reset; the other slot fields stay until the next attach command overwrites
// them.
void chrKillJointEffects(ActRunner& runner) {
    for (JointEffectSlot& slot : runner.jointEffects) {
        if (slot.effectId == -1) continue;
        effectsWorld().stop(slot.effectId);
        slot.effectId = -1;
    }
}

void chrUpdateJointEffects(Chr& chr) {
    EffectsWorld& effects = effectsWorld();
    for (JointEffectSlot& slot : chr.runner.jointEffects) {
        if (slot.effectId == -1) continue;
        // Frees the slot of an effect that ended by itself, before anything tries to move it.
        if (effects.findInstance(slot.effectId) == nullptr) {
            slot.effectId = -1;
            continue;
        }
        // An effect that stays put keeps its slot, so that Stop or a runner reset can still reach
        // it.
        if ((slot.flags & JointEffectSlot::kFollow) == 0) continue;
        if (slot.flags & JointEffectSlot::kJointMatrix) {
            alchemy::Mat4 m = chrJointMatrix(chr, slot.joint);
            for (int i = 0; i < 12; ++i) {
                // Scales the three axis rows and skips elements 3, 7 and 11. The loop ends before
                // the translation at 12 to 14, which must stay in world units.
                if (i % 4 != 3) m[i] *= 100.0f;
            }
            effects.setMatrix(slot.effectId, m);
        } else {
            effects.setPose(slot.effectId, chrJointEffectPosition(chr, slot), {0.0f, slotYaw(chr, slot), 0.0f});
        }
    }
}

void chrUpdateAllJointEffects() {
    // Set even when no character qualifies, and nothing in the pass clears it again.
    jointEffectsState().passDone = true;
    for (Chr* chr : characterList().live) {
        // Characters skipped here keep their slots as they are; ended effects are not cleared from
        // them until a later pass takes them in.
        if (chr->object || chr->specialPart >= 0 || chr->kind > Chr::Enemy) continue;
        if (!chr->active() || chr->actLoaded == 0) continue;
        chrUpdateJointEffects(*chr);
    }
}

}  // namespace zimbrel::game
