// What a character's four-character tag selects: its body group, the names of
// its model files, and the shared helpers of the per-tag extras (joint lookup
// by name, the table sine).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel::game {

class ChrModel;

// The group 1..16 of a tag, 0 when the tag has none.
uint8_t bodyGroupForTag(uint32_t tag);

// Four tag bytes as text, low byte first.
std::string chrTagString(uint32_t tag);
// A tag is a path component only when its four characters are A-Z or 0-9; any
// other tag is logged ("chr: bad tag ...") and gives no path.
bool chrTagIsSafe(uint32_t tag);

// Model files under the data root; empty for a tag that is not safe.
std::string chrModelPath(uint32_t tag);
std::string chrHeadModelPath(uint32_t tag);
std::string chrAuxModelPath(uint32_t tag);
std::string chrBubbleModelPath(uint32_t tag);
// "DATA/ACTION/" + tag + ".ACT"; empty for a tag that is not safe.
std::string chrActPath(uint32_t tag);

// Bone names compared with 'A'..'Z' folded to 'a'..'z' and nothing else,
// whatever the locale.
bool chrJointNameEquals(std::string_view bone, std::string_view name);
// The same lookup as ChrModel::findJoint with the non-player characters' log prefix.
int32_t npcFindJoint(ChrModel& model, const char* name);

// The table sine of an angle in radians; fastCos reads the cosine table at the same index.
float fastSin(float x);
float fastCos(float x);

}  // namespace zimbrel::game
