// Small typed reads over IGB objects and memory blocks that the scene builders share;
// raw little-endian values come from data/byte_reader.h.
#pragma once

#include "alchemy/mat4.h"
#include "data/byte_reader.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
class IgbObject;

// A field of sixteen words read as floats; false (out untouched) when it holds fewer.
bool igbReadMatrix(const IgbObject& object, std::string_view field, Mat4& out);
// A field of four words read as floats; false (out untouched) when it holds fewer.
bool igbReadFloat4(const IgbObject& object, std::string_view field, std::array<float, 4>& out);
// The 32-bit ints of a list object's _data block: _count of them (default: as many
// as fit), stopping at the end of the block. Empty for a null list or a missing block.
std::vector<int32_t> igbReadIntList(const IgbFile& file, const IgbObject* list);

}  // namespace zimbrel::alchemy
