// Small helpers of the ACT commands: operand text, four-character tags from
// text, the character's joints by name and world points at a joint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "alchemy/vec3.h"

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;

// A copy of operand n's text; empty when the command has n operands or fewer.
std::string actOperandText(const data::ActCmnd& command, size_t n);
// Operand n's int or float field; 0 when the command has n operands or fewer.
int32_t actOperandInt(const data::ActCmnd& command, size_t n);
float actOperandFloat(const data::ActCmnd& command, size_t n);
// Up to the first four characters, first in the low byte.
uint32_t tagFromText(std::string_view text);
enum class JointName { Exact, IgnoringCase };
// The first joint of the main skeleton of that name (ASCII case folded); -1 none.
int32_t chrJointIndex(Chr& chr, std::string_view name);
// The same with the comparison chosen: the combat commands name their joints exactly.
int32_t chrJointIndex(Chr& chr, std::string_view name, JointName match);
// The offset turned by the character's axes (scale included), placed at the
// joint (or at the character's origin for an invalid joint).
alchemy::Vec3 chrJointWorldPoint(Chr& chr, int32_t joint, float x, float y, float z);

}  // namespace zimbrel::game
