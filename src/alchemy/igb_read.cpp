/*
 * Copies matrices, four-float values and integer lists out of objects, treating the stored words
 * as raw bits and never reading past the end of a block.
 */
#include "alchemy/igb_read.h"

#include "alchemy/igb_file.h"

#include <algorithm>

namespace zimbrel::alchemy {

bool igbReadMatrix(const IgbObject& object, std::string_view field, Mat4& out) {
    int32_t words[16];
    if (!object.getInts(field, words, 16)) return false;
    // The words are the floats' bit patterns, so they are reinterpreted, not converted: 0x3F800000
    // becomes 1.0.
    for (int i = 0; i < 16; ++i) out[i] = std::bit_cast<float>(words[i]);
    return true;
}

bool igbReadFloat4(const IgbObject& object, std::string_view field, std::array<float, 4>& out) {
    int32_t words[4];
    if (!object.getInts(field, words, 4)) return false;
    for (int i = 0; i < 4; ++i) out[size_t(i)] = std::bit_cast<float>(words[i]);
    return true;
}

std::vector<int32_t> igbReadIntList(const IgbFile& file, const IgbObject* list) {
    std::vector<int32_t> out;
    if (!list) return out;
    const IgbMemoryBlock* block = file.memoryAt(list->getRef("_data"));
    if (!block) return out;
    const uint64_t fit = block->data.size() / 4;
    const int32_t count = list->getInt("_count", int32_t(std::min<uint64_t>(fit, INT32_MAX)));
    // A negative count gives an empty list and one too large is cut: 10 bytes hold 2 ints even if
    // _count says 5.
    const uint64_t n = count > 0 ? std::min<uint64_t>(uint64_t(count), fit) : 0;
    out.reserve(n);
    for (uint64_t i = 0; i < n; ++i) out.push_back(int32_t(data::loadLe32(block->data.data() + i * 4)));
    return out;
}

}  // namespace zimbrel::alchemy
