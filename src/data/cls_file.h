// Collision meshes of rooms and props (DATA/MAP/M%02d/MR%02d_%02d.CLS and the
// MT/MO/ME forms). The file links its parts by byte offsets; the reader checks
// every one and turns it into a list index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

struct ClsVec3 {
    float x = 0, y = 0, z = 0;
};

struct ClsFace {
    char type = 'F';                 // 'F' floor, 'L', 'W' wall
    std::array<char, 8> attr{};      // seven characters (0 or printable) and a terminating zero
    std::uint32_t normal = 0;        // vector index
    std::array<std::uint32_t, 3> corners{};  // vertex indices
    // Per edge e: edge direction and outward edge normal (vector indices) and the
    // face across the edge (-1 for none).
    std::array<std::uint32_t, 3> vecA{};
    std::array<std::uint32_t, 3> vecB{};
    std::array<std::int32_t, 3> neighbour{-1, -1, -1};
};

struct ClsCell {
    std::uint32_t first = 0;  // first entry in ClsFile::faceIndices
    std::uint32_t count = 0;
};

struct ClsFile {
    std::uint32_t vertexCount = 0;
    std::uint32_t vectorCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t cellCount = 0;
    ClsVec3 cornerMin;  // first corner
    ClsVec3 cornerMax;  // second corner
    // The grid words in file order.
    float cellSizeX = 0, cellSizeY = 0, cellSizeZ = 0;
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::int32_t originX = 0, originY = 0, originZ = 0;
    std::vector<ClsVec3> vertices;
    std::vector<ClsVec3> vectors;
    std::vector<ClsFace> faces;
    std::vector<ClsCell> cells;
    std::vector<std::uint32_t> faceIndices;  // every cell's list, in cell order
    std::uint64_t dataEnd = 0;               // just past the last cell list (or the cell table)
    std::string source;                      // the file's path when the caller gives it, for the log
};

// Parses and validates a collision file. Empty on failure, with the first failed
// check's message in `error` (when given); `error` is untouched on success.
std::optional<ClsFile> readCls(DataSpan bytes, std::string* error = nullptr);

}  // namespace zimbrel::data
