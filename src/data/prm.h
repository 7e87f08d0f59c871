// PRMCHAR and PRMITEM parameter tables: per-character and per-item numbers with
// their Shift-JIS names and descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

inline constexpr std::uint64_t kPrmCharRecordSize = 180;
inline constexpr std::uint8_t kPrmItemClassCount = 14;
// Names and descriptions are a few dozen characters; the cap keeps a file whose
// records all point at one huge string from costing records x string length.
inline constexpr std::uint64_t kPrmMaxTextBytes = 1024;

struct PrmCharRecord {
    std::string id;
    std::uint32_t nameOffset = 0;
    std::uint32_t descOffset = 0;
    SjisString name;
    SjisString description;
    std::array<std::int32_t, 13> params1{};
    std::array<std::int32_t, 14> params2{};
    std::array<std::array<std::int16_t, 4>, 3> params3{};
    std::array<std::int32_t, 9> params4{};
    std::uint64_t fileOffset = 0;
};

struct PrmCharTable {
    std::vector<PrmCharRecord> records;
    std::uint64_t firstEnemy = 0;  // index of the first "E" record, or the record count
    std::vector<std::uint8_t> bytes;

    // The first record whose id, packed little-endian, equals `tag`; "C" tags search
    // from the first record, any other from `firstEnemy`. Null when none.
    const PrmCharRecord* findById(std::uint32_t tag) const;
};

struct PrmItemGroup {
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::array<std::int16_t, 3> values{};
};

struct PrmItemRecord {
    std::string id;
    std::uint32_t nameOffset = 0;
    std::uint32_t descOffset = 0;
    SjisString name;
    SjisString description;
    std::array<std::int32_t, 8> params1{};
    std::array<std::int32_t, 16> params2{};
    std::array<std::int32_t, 2> params3{};
    bool hasWord116 = false;
    std::int32_t word116 = 0;
    std::int32_t groupCount = 0;
    std::array<PrmItemGroup, 2> groups{};
    std::uint32_t tailStart = 120;
    std::vector<std::int32_t> tail;
    std::uint64_t fileOffset = 0;
};

struct PrmItemTable {
    std::uint8_t itemClass = 0;
    std::vector<PrmItemRecord> records;
    std::vector<std::uint8_t> bytes;
};

// Item file numbers 0 to 13: the class's two id letters and its record size.
struct PrmItemClassInfo {
    const char* letters;
    std::uint32_t recordSize;
};
std::span<const PrmItemClassInfo> prmItemClasses();
// Groups in a record of this size: (size - 120) / 8, at most 2, and 0 below 121 bytes.
std::int32_t prmItemGroupCount(std::uint32_t recordSize);

std::optional<PrmCharTable> readPrmChar(DataSpan bytes, std::string* error = nullptr);
std::optional<PrmItemTable> readPrmItem(DataSpan bytes, unsigned itemClass, std::string* error = nullptr);

// The parsers proper; throw FormatError.
PrmCharTable parsePrmChar(DataSpan bytes);
PrmItemTable parsePrmItem(DataSpan bytes, unsigned itemClass);

// "DATA/PARAM/..." with the flag (Japanese text), else "DATA/PARAM_EN/...".
std::string prmCharPath(bool japanese);
std::string prmItemPath(bool japanese, unsigned itemClass);

}  // namespace zimbrel::data
