// Floor tables (DATA/MAP/FLOOR/F%03d.FDT): the map, the rooms a floor may use,
// the entities to spawn and how items are drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

struct FdtEntity {
    std::uint32_t tag = 0;    // four-character code, little-endian
    std::uint32_t count = 0;  // below 256
};

struct FdtFile {
    std::uint8_t mapNumber = 0;
    std::array<std::uint8_t, 4> roomCountChoices{};
    std::uint8_t roomCount = 0;  // 1 to 16
    std::uint8_t entityCount = 0;
    std::uint8_t itemCount = 0;
    std::array<std::uint8_t, 12> itemWeights{};  // percent per item category
    std::uint32_t roomTableOffset = 0;
    std::uint32_t entityTableOffset = 0;
    std::vector<std::uint8_t> roomIds;  // file order, all different
    std::vector<FdtEntity> entities;
    std::uint64_t dataEnd = 0;  // end of the entity table
};

// Parses and validates a floor table. Empty on failure, with the first failed
// check's message in `error` (when given); `error` is untouched on success.
std::optional<FdtFile> readFdt(DataSpan bytes, std::string* error = nullptr);

}  // namespace zimbrel::data
