// The effect file DATA/EXI/ZM.EXI: a little-endian FORM/EXIF container of
// vertices, keys, objects, emitters, sequences, loop rows and effects. The reader
// checks every index and index range the effects runtime follows, so the
// runtime can index the tables without further checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

struct ExiChunk {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;  // including the 8-byte chunk header
};

// VTXS, 16 bytes: a position, normal, colour or texture coordinate by the range naming it.
struct ExiVertex {
    float x = 0, y = 0, z = 0, w = 0;
};

// KFMS, 8 bytes.
struct ExiKey {
    float value = 0;
    std::int32_t frame = 0;
};

// RSQS, 8 bytes: a loop row of an effect's timeline.
struct ExiLoopRow {
    std::array<std::uint32_t, 2> words{};
    std::uint16_t atFrame() const { return static_cast<std::uint16_t>(words[0]); }
    std::uint16_t toFrame() const { return static_cast<std::uint16_t>(words[0] >> 16); }
    std::int16_t repeatCount() const { return static_cast<std::int16_t>(words[1]); }  // negative: forever
};

// An animated value inside an object or emitter: keys firstKey .. firstKey + keyCount - 1.
// A track with no keys reads as type 0 (step), one with one key as type 1 (constant).
struct ExiTrack {
    std::int16_t type = 0;  // 0 step, 1 constant, 2 linear, 3 cubic
    std::int16_t keyCount = 0;
    std::uint32_t firstKey = 0;
};

inline constexpr std::size_t kExiTrackCount = 17;

// OBJS, 180 bytes.
struct ExiObject {
    std::array<std::uint8_t, 180> raw{};
    std::uint16_t vertexCount = 0;  // 16-bit count at 4
    std::uint8_t renderFlags = 0;   // the byte at 7
    std::uint8_t uvTracksUnit = 0;  // 1 when tracks 13-16 all have type 1 and one key
    std::uint64_t firstIndex = 0;   // sum of the vertex counts of the objects before it
    // Positions, normals or screen offsets, colours, texture coordinates: the first
    // vertex of each range of vertexCount vertices.
    std::array<std::uint32_t, 4> vertexRefs{};
    std::array<ExiTrack, kExiTrackCount> tracks{};
};

// EMTS, 172 bytes.
struct ExiEmitter {
    std::array<std::uint8_t, 172> raw{};
    std::uint32_t objectRef = 0;  // the particle object
    std::array<ExiTrack, kExiTrackCount> tracks{};
};

// SEQS, 80 bytes.
struct ExiSequence {
    std::array<std::uint8_t, 80> raw{};
    std::uint32_t refWord = 0;
    bool emitter = false;     // bit 15: the index names an emitter, else an object
    std::uint16_t index = 0;  // bits 0-11
};

// EFCS, 40 bytes.
struct ExiEffect {
    std::array<std::uint8_t, 40> raw{};
    std::uint32_t sequenceRef = 0;     // first sequence row
    std::int16_t sequenceCount = 0;    // rows sequenceRef .. sequenceRef + sequenceCount - 1
    std::int32_t rsqCount = 0;         // loop rows; the index below is used only when 1 or more
    std::uint32_t rsqIndex = 0;        // first loop row, 0 when rsqCount < 1
};

struct ExiFile {
    std::uint32_t formSize = 0;
    std::uint32_t version = 0;
    std::vector<ExiChunk> chunks;
    std::vector<ExiVertex> vertices;
    std::vector<ExiKey> keyframes;
    std::vector<ExiObject> objects;
    std::vector<ExiEmitter> emitters;
    std::vector<ExiSequence> sequences;
    std::vector<ExiLoopRow> rsqs;
    std::vector<ExiEffect> effects;
};

// Parses and checks an effect file. Empty on failure, with the first failed
// check's message in `error` (when given).
std::optional<ExiFile> readExi(DataSpan bytes, std::string* error = nullptr);

}  // namespace zimbrel::data
