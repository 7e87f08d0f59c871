// ACT action scripts: the named command sequences of one character model.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

// Operand kinds, by template token.
inline constexpr std::uint8_t kActOperandInt = 0;      // "i" (also the lead operands of nesting commands)
inline constexpr std::uint8_t kActOperandFloat = 1;    // "f"
inline constexpr std::uint8_t kActOperandString4 = 2;  // "s4"
inline constexpr std::uint8_t kActOperandString8 = 3;  // "s8"
inline constexpr std::uint8_t kActOperandString = 4;   // "S", zero-terminated
inline constexpr std::uint8_t kActOperandExtra = 5;    // a word beyond the template

struct ActOperand {
    std::uint8_t kind = kActOperandInt;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
};

struct ActCmnd {
    std::uint8_t command = 0;  // row of the command table
    std::string name;
    std::int32_t argc = 0;
    std::vector<ActOperand> operands;
    std::vector<ActCmnd> children;
    std::uint32_t offset = 0;  // file offset of the chunk
    std::uint32_t size = 0;    // the chunk's size word
};

struct ActAction {
    std::string name;
    std::vector<ActCmnd> commands;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct ActFile {
    std::vector<ActAction> actions;
    std::vector<std::uint8_t> bytes;
};

// One row of the fixed command table; the row number is the command number.
struct ActCommandRow {
    const char* name;
    bool nested;
    int lead;             // lead operands of a nesting command
    const char* operands; // operand template of a command that does not nest
};

inline constexpr std::size_t kActCommandCount = 66;
std::span<const ActCommandRow> actCommandTable();

// Nesting deeper than this is refused: real scripts nest a few levels, and the
// parser and the record tree recurse once per level.
inline constexpr int kActMaxNesting = 64;

std::optional<ActFile> readAct(DataSpan bytes, std::string* error = nullptr);

// The parser proper; throws FormatError.
ActFile parseAct(DataSpan bytes);
// The commands of one command list from `start` to `end`.
std::vector<ActCmnd> parseActCmnd(DataSpan bytes, std::uint64_t start, std::uint64_t end, int depth);
// Appends the operands that `templ` describes, read from `area`'s bytes from
// `start` to its end (`area` is the file cut at the operand area's end, so
// offsets in messages are file offsets).
void parseActOperands(std::string_view templ, DataSpan area, std::uint64_t start, std::vector<ActOperand>& operands);

}  // namespace zimbrel::data
