/*
 * Reads operands out of ACT commands, builds tags, and finds joints and points on a character,
 * keeping no state of its own. The operand readers turn a missing operand into empty text or zero,
 * so a short command needs no check by the caller. The joint lookup gives an index into the main
 * skeleton or -1, and chrJointWorldPoint accepts that -1, so the two can be chained without a test
 * between them.
 */
#include "game/chr/chr_joints.h"

#include "alchemy/igb_scene.h"
#include "alchemy/mat4.h"
#include "data/act.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"

namespace zimbrel::game {

namespace {

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

}  // namespace

std::string actOperandText(const data::ActCmnd& command, size_t n) {
    return command.operands.size() > n ? std::string(command.operands[n].text) : std::string();
}

int32_t actOperandInt(const data::ActCmnd& command, size_t n) {
    return command.operands.size() > n ? command.operands[n].intValue : 0;
}

float actOperandFloat(const data::ActCmnd& command, size_t n) {
    return command.operands.size() > n ? command.operands[n].floatValue : 0.0f;
}

// "AB" gives 0x4241. The step through uint8_t keeps a character above 0x7f from spreading its sign
// bit over the higher bytes.
uint32_t tagFromText(std::string_view text) {
    uint32_t tag = 0;
    for (size_t i = 0; i < text.size() && i < 4; ++i)
        tag |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return tag;
}

int32_t chrJointIndex(Chr& chr, std::string_view name) { return chrJointIndex(chr, name, JointName::IgnoringCase); }

int32_t chrJointIndex(Chr& chr, std::string_view name, JointName match) {
    const alchemy::SceneSkeleton* skeleton = chr.model.mainSkeleton();
    if (skeleton == nullptr) return -1;
    for (size_t i = 0; i < skeleton->bones.size(); ++i) {
        const std::string_view bone = skeleton->bones[i].name;
        if (match == JointName::Exact ? bone == name : sameIgnoringCase(bone, name)) return static_cast<int32_t>(i);
    }
    return -1;
}

alchemy::Vec3 chrJointWorldPoint(Chr& chr, int32_t joint, float x, float y, float z) {
    const alchemy::Mat4 world = chrWorldMatrix(chr);
    alchemy::Vec3 point;
    // Only the character's matrix turns the offset, so the joint's own rotation never swings it;
    // the joint contributes just its position below.
    alchemy::mat4RotateVector(point, {x, y, z}, world);
    const std::vector<alchemy::Mat4>& bones = chrBoneMatrices(chr);
    alchemy::Mat4 at = world;
    // The bone list is empty for a character without an animated model, and the range test then
    // leaves the point at the character's origin.
    if (joint >= 0 && static_cast<size_t>(joint) < bones.size())
        alchemy::mat4Multiply(at, bones[static_cast<size_t>(joint)], world);
    alchemy::Vec3 origin;
    alchemy::mat4GetTranslation(origin, at);
    return point + origin;
}

}  // namespace zimbrel::game
