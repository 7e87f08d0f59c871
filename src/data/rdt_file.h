// Room files (DATA/MAP/ROOM/MR%02d_%02d.RDT and the MO/ME forms): a room's grid
// of 200-unit cells, its doors, spawn points, emitters and lights.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

// Cell word layout: bits 0-3 room slot (0 in the file, set by the floor layout),
// 4-7 attribute, 8-11 level, 12-15 type (0 void, 1 floor), 19-23 run-time marks.
constexpr std::uint32_t rdtCellType(std::uint32_t cell) { return (cell >> 12) & 0xF; }
constexpr std::uint32_t rdtCellLevel(std::uint32_t cell) { return (cell >> 8) & 0xF; }

struct RdtDoor {
    std::uint8_t side = 0;  // 0..3
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint8_t flags = 0;  // 0..15; the low nibble is zero exactly on a level-0 cell
};

struct RdtSpawn {
    std::uint32_t tag = 0;  // four-character code, little-endian
    std::array<std::uint32_t, 5> values{};
};

struct RdtEmitter {
    std::array<std::uint32_t, 6> values{};
};

struct RdtLight {
    std::array<std::uint32_t, 7> values{};
    std::array<std::uint8_t, 4> bytes{};
};

struct RdtFile {
    std::uint8_t roomId = 0;
    std::uint8_t width = 0;   // blocks of 8 x 8 cells, 1..6
    std::uint8_t height = 0;  // blocks, 1..5
    std::uint8_t doorCount = 0;
    std::uint8_t spawnCount = 0;
    std::uint8_t emitterCount = 0;
    std::uint8_t lightCount = 0;
    std::uint8_t flags = 0;  // bit 0 passed on; bit 1 only while flagId is set; bit 2 left out while set
    std::uint32_t flagId = 0;
    std::uint32_t gridOffset = 0;
    std::uint32_t doorOffset = 0;
    std::uint32_t spawnOffset = 0;
    std::uint32_t emitterOffset = 0;
    std::uint32_t lightOffset = 0;
    std::vector<std::uint32_t> cells;  // 8 x width per row, 8 x height rows
    std::vector<RdtDoor> doors;
    std::vector<RdtSpawn> spawns;
    std::vector<RdtEmitter> emitters;
    std::vector<RdtLight> lights;
    std::uint64_t dataEnd = 0;  // end of the last non-empty section (or of the grid)
};

// Parses and validates a room file. Empty on failure, with the first failed
// check's message in `error` (when given); `error` is untouched on success.
std::optional<RdtFile> readRdt(DataSpan bytes, std::string* error = nullptr);

}  // namespace zimbrel::data
