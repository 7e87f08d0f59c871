// ACT action scripts: the named command sequences of one character model.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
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

// A parsed file keeps its command tree in one arena, so that reading it takes a
// handful of allocations instead of several per command. The tree's lists and
// operand texts therefore carry a memory resource (pmr): a tree built by hand
// uses the default one. Copy a part out of a file that may go first; a moved
// part still lives in the file's arena. Names are at most 8 characters and stay
// in std::string's own buffer.
using ActAllocator = std::pmr::polymorphic_allocator<>;

struct ActOperand {
    using allocator_type = ActAllocator;

    std::uint8_t kind = kActOperandInt;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    std::pmr::string text;

    ActOperand() = default;
    explicit ActOperand(const allocator_type& alloc) : text(alloc) {}
    ActOperand(const ActOperand& other, const allocator_type& alloc)
        : kind(other.kind), intValue(other.intValue), floatValue(other.floatValue), text(other.text, alloc) {}
    ActOperand(ActOperand&& other, const allocator_type& alloc)
        : kind(other.kind),
          intValue(other.intValue),
          floatValue(other.floatValue),
          text(std::move(other.text), alloc) {}
    ActOperand(const ActOperand&) = default;
    ActOperand(ActOperand&&) noexcept = default;
    ActOperand& operator=(const ActOperand&) = default;
    ActOperand& operator=(ActOperand&&) = default;
};

using ActOperandList = std::pmr::vector<ActOperand>;

struct ActCmnd {
    using allocator_type = ActAllocator;

    std::uint8_t command = 0;  // row of the command table
    std::string name;
    std::int32_t argc = 0;
    ActOperandList operands;
    std::pmr::vector<ActCmnd> children;
    std::uint32_t offset = 0;  // file offset of the chunk
    std::uint32_t size = 0;    // the chunk's size word

    ActCmnd() = default;
    explicit ActCmnd(const allocator_type& alloc) : operands(alloc), children(alloc) {}
    ActCmnd(const ActCmnd& other, const allocator_type& alloc)
        : command(other.command),
          name(other.name),
          argc(other.argc),
          operands(other.operands, alloc),
          children(other.children, alloc),
          offset(other.offset),
          size(other.size) {}
    ActCmnd(ActCmnd&& other, const allocator_type& alloc)
        : command(other.command),
          name(std::move(other.name)),
          argc(other.argc),
          operands(std::move(other.operands), alloc),
          children(std::move(other.children), alloc),
          offset(other.offset),
          size(other.size) {}
    ActCmnd(const ActCmnd&) = default;
    ActCmnd(ActCmnd&&) noexcept = default;
    ActCmnd& operator=(const ActCmnd&) = default;
    ActCmnd& operator=(ActCmnd&&) = default;
};

using ActCmndList = std::pmr::vector<ActCmnd>;

struct ActAction {
    using allocator_type = ActAllocator;

    std::string name;
    ActCmndList commands;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;

    ActAction() = default;
    explicit ActAction(const allocator_type& alloc) : commands(alloc) {}
    ActAction(const ActAction& other, const allocator_type& alloc)
        : name(other.name), commands(other.commands, alloc), offset(other.offset), size(other.size) {}
    ActAction(ActAction&& other, const allocator_type& alloc)
        : name(std::move(other.name)),
          commands(std::move(other.commands), alloc),
          offset(other.offset),
          size(other.size) {}
    ActAction(const ActAction&) = default;
    ActAction(ActAction&&) noexcept = default;
    ActAction& operator=(const ActAction&) = default;
    ActAction& operator=(ActAction&&) = default;
};

// A plain vector: its one buffer is no per-command cost, and moving a file then
// hands the buffer over without touching the actions in the arena.
using ActActionList = std::vector<ActAction>;

struct ActFile {
    // First, so that it is destroyed after the tree that lives in it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena;
    ActActionList actions;
    std::vector<std::uint8_t> bytes;

    ActFile() = default;
    ActFile(ActFile&&) noexcept = default;
    // A copy gets an arena of its own and owes nothing to its source.
    ActFile(const ActFile& other);
    // The own tree goes before the own arena: member order would free the arena first.
    ActFile& operator=(ActFile&& other) noexcept;
    ActFile& operator=(const ActFile& other);
    ~ActFile() = default;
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
// The commands of one command list from `start` to `end`, allocated from `alloc`.
ActCmndList parseActCmnd(DataSpan bytes, std::uint64_t start, std::uint64_t end, int depth,
                         const ActAllocator& alloc = {});
// Appends the operands that `templ` describes, read from `area`'s bytes from
// `start` to its end (`area` is the file cut at the operand area's end, so
// offsets in messages are file offsets).
void parseActOperands(std::string_view templ, DataSpan area, std::uint64_t start, ActOperandList& operands);

}  // namespace zimbrel::data
