/*
 * Turns the bytes of one script file into a tree of actions, commands and operands. parseAct walks
 * the ACTN chunks, parseActCmnd walks the CMND chunks inside each, and parseCommandChunk matches a
 * command's name against a fixed table. The matched row decides whether the chunk's contents are
 * parsed as further commands, by recursing into parseActCmnd, or as operands through
 * parseActOperands. The tree's nodes are allocated from the file's own arena, so the arena must
 * outlive them, which the copy and move operations take care of. Malformed chunks throw
 * FormatError.
 */
#include "data/act.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zimbrel::data {
namespace {

// The first letter sits in the low byte (0x41 is 'A'), so a tag is compared as one 32-bit word.
constexpr std::uint32_t kTagActn = 0x4E544341;  // "ACTN"
constexpr std::uint32_t kTagCmnd = 0x444E4D43;  // "CMND"
constexpr std::uint64_t kActFileAlign = 2048;

// The row index is stored as the command number in a byte, so the order matters and rows must not
// be inserted or sorted. A nesting row leaves its template empty because only `lead` is read for
// it. Names may have at most 8 characters, the size paddedNames copies into.
constexpr std::array<ActCommandRow, kActCommandCount> kActCommands = {{
    {"End", false, 0, "i"},
    {"Action", false, 0, "s8"},
    {"Initial", true, 0, ""},
    {"Frame", true, 1, ""},
    {"Frame_T", true, 1, ""},
    {"AnmSet", false, 0, "s4"},
    {"AnmChg", false, 0, "s4"},
    {"AnmChgEx", false, 0, "s4 f i f"},
    {"AnmSpeed", false, 0, "f"},
    {"AnmFrame", false, 0, "i"},
    {"Hit_a", false, 0, "i f i i i i f S"},
    {"Hit_b", false, 0, "i f i i i i f S S"},
    {"Hit_c", false, 0, "i f i i i i f S f f f"},
    {"HitEnd", false, 0, "i"},
    {"Move", false, 0, "f f"},
    {"MoveAcc", false, 0, "f"},
    {"MoveJump", false, 0, "f f f"},
    {"Pad", false, 0, "i"},
    {"PadEnd", true, 1, ""},
    {"BGM", false, 0, "i"},
    {"Voice", false, 0, "i"},
    {"SE", false, 0, "i"},
    {"SEvol", false, 0, "i f"},
    {"SEatr", false, 0, "i i i i"},
    {"SEadx", false, 0, "i i"},
    {"SEadxEnd", false, 0, "i"},
    {"Exi_a", false, 0, "i i i f f f f f"},
    {"Exi_b", false, 0, "i i i f f f f f S"},
    {"ExiZofs", false, 0, "i f"},
    {"ExiLpOut", false, 0, "i"},
    {"ExiEnd", false, 0, "i"},
    {"Object", false, 0, "s4 f f f S"},
    {"ObjThrow", false, 0, "s4 f f f f f S"},
    {"ThrowItm", false, 0, "s4 f f f f f f S"},
    {"DropItem", false, 0, "s4 f f f S"},
    {"ClearItm", false, 0, "i"},
    {"Track", false, 0, "i S"},
    {"TrackEx", false, 0, "i i i i S"},
    {"TrackEnd", false, 0, "i i"},
    {"Fade", false, 0, "i i i f f f f f f f f"},
    {"FadeEnd", false, 0, "i"},
    {"Enemy", false, 0, "s4 s8 f f f f S"},
    {"CollsRes", true, 1, ""},
    {"ChrColls", false, 0, "f f"},
    {"NTurnPos", false, 0, "f f f"},
    {"NTurnAct", false, 0, "s4 S"},
    {"NTurnEnd", false, 0, "i"},
    {"RotYPos", false, 0, "f f f f"},
    {"RotYAct", false, 0, "s4 f f"},
    {"RotYEnd", false, 0, "i"},
    {"Event", false, 0, "i"},
    {"Destroy", false, 0, "i"},
    {"ShowBox", false, 0, "i"},
    {"HideBox", false, 0, "i"},
    {"SetPos", false, 0, "f f f f"},
    {"SetScale", false, 0, "f f f"},
    {"AnmScale", false, 0, "i"},
    {"Invincib", false, 0, "i"},
    {"Warp", false, 0, "i"},
    {"SetFlag", false, 0, "i i"},
    {"ChkFlag", true, 2, ""},
    {"GetItem", false, 0, "i"},
    {"ShowItem", false, 0, "f f f S"},
    {"HideItem", false, 0, "i"},
    {"FpsView", true, 0, ""},
    {"NrmView", true, 0, ""},
}};

// The table's names zero-padded to 8 bytes, for the byte-exact comparison.
struct PaddedName {
    // There is no room for a terminator: an 8-character name such as "AnmChgEx" fills the array,
    // so use it only with a length.
    char bytes[8];
};

// Built on the first call and kept. The value-initialised array supplies the zero padding, since
// only the letters are copied.
const std::array<PaddedName, kActCommandCount>& paddedNames() {
    static const std::array<PaddedName, kActCommandCount> names = [] {
        std::array<PaddedName, kActCommandCount> out{};
        for (std::size_t i = 0; i < kActCommandCount; ++i)
            std::memcpy(out[i].bytes, kActCommands[i].name, std::strlen(kActCommands[i].name));
        return out;
    }();
    return names;
}

// All 8 bytes must match, padding included, so "SE" is not taken for "SEvol" and stray bytes after
// a short name make it unknown. Returns -1 when no row matches.
int findCommand(const std::uint8_t* nameBytes) {
    const auto& names = paddedNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::memcmp(names[i].bytes, nameBytes, 8) == 0) return static_cast<int>(i);
    return -1;
}

// Tests every byte offset, not only word boundaries, so a tag at an odd position is found too.
bool containsCmndTag(const std::uint8_t* begin, std::uint64_t length) {
    static constexpr char kTag[4] = {'C', 'M', 'N', 'D'};
    if (length < 4) return false;
    for (std::uint64_t i = 0; i + 4 <= length; ++i)
        if (begin[i] == 'C' && std::memcmp(begin + i, kTag, 4) == 0) return true;
    return false;
}

// Lists are reserved up to this many entries from a count of their chunks; a
// longer one (none is in real files) grows. Bounds what damaged sizes can reserve
// before the parse refuses them.
constexpr std::size_t kActReserveLimit = 1024;

// The CMND chunks of a command list, counted by their size words, so the list
// is allocated once; the parse checks each chunk.
std::size_t countChunks(DataSpan bytes, std::uint64_t start, std::uint64_t end) {
    // Positions are 64-bit, so a huge size word cannot wrap round; it carries `start` past `end`
    // and stops the count. Even a zero size advances by 8, so the loop ends.
    std::size_t n = 0;
    while (n < kActReserveLimit && start + 8 <= end && bytes.u32(start) == kTagCmnd) {
        ++n;
        start += 8 + static_cast<std::uint64_t>(bytes.u32(start + 4));
    }
    return n;
}

// The same for the ACTN chunks of a file.
std::size_t countActions(DataSpan bytes) {
    std::size_t n = 0;
    for (std::uint64_t p = 0; n < kActReserveLimit && bytes.has(p, 8) && bytes.u32(p) == kTagActn; ++n)
        p += 8 + static_cast<std::uint64_t>(bytes.u32(p + 4));
    return n;
}

// Fills `cmnd`, already in its list and so in the list's arena.
void parseCommandChunk(DataSpan bytes, std::uint64_t b, std::uint64_t end, int depth, ActCmnd& cmnd) {
    // The size counts what follows the 8-byte header: 8 bytes of name, 4 of argc, then the operand
    // area, hence the minimum of 12. With b = 16 and s = 16 the area starts at 36 and the chunk
    // ends at 40, leaving one operand word.
    const std::uint32_t s = bytes.u32(b + 4);
    if (s < 12 || s % 4 != 0 || b + 8 + s > end)
        throw FormatError("bad CMND size " + std::to_string(s) + " at " + dataHexOffset(b));
    const std::uint64_t chunkEnd = b + 8 + s;
    // Reads of the chunk's contents stop at the chunk's end.
    const DataSpan chunk(bytes.data(), chunkEnd);

    cmnd.offset = static_cast<std::uint32_t>(b);
    cmnd.size = s;
    cmnd.name = std::string(chunk.fixedString(b + 8, 8));
    const int row = findCommand(chunk.data() + b + 8);
    if (row < 0) throw FormatError("unknown command '" + cmnd.name + "' at " + dataHexOffset(b));
    cmnd.command = static_cast<std::uint8_t>(row);
    // Checked only for nesting commands, below; for the others it is stored as read.
    cmnd.argc = chunk.i32(b + 16);

    const ActCommandRow& info = kActCommands[row];
    const std::uint64_t areaStart = b + 20;
    if (info.nested) {
        cmnd.operands.reserve(static_cast<std::size_t>(info.lead));
        for (int i = 0; i < info.lead; ++i) {
            ActOperand& lead = cmnd.operands.emplace_back();
            lead.kind = kActOperandInt;
            lead.intValue = chunk.i32(areaStart + 4 * static_cast<std::uint64_t>(i));
        }
        // Top-level commands have depth 0. At depth 64 a nesting command is refused even if it
        // holds no children, because the test comes before its list is read.
        if (depth + 1 > kActMaxNesting)
            throw FormatError("commands nested too deeply at " + dataHexOffset(b));
        // Passing on the list's own allocator puts the children in the same arena, so the
        // assignment takes over the buffer instead of moving element by element.
        cmnd.children = parseActCmnd(chunk, areaStart + 4 * static_cast<std::uint64_t>(info.lead), chunkEnd, depth + 1,
                                     cmnd.children.get_allocator());
        // argc counts lead operands and children together: ChkFlag with argc 5 and 2 lead operands
        // must hold 3 children. The 64-bit subtraction keeps a very negative argc from
        // overflowing.
        const std::int64_t expected = static_cast<std::int64_t>(cmnd.argc) - info.lead;
        if (static_cast<std::int64_t>(cmnd.children.size()) != expected)
            throw FormatError(cmnd.name + " argc=" + std::to_string(cmnd.argc) + " lead=" + std::to_string(info.lead) +
                              " nested=" + std::to_string(cmnd.children.size()) + " at " + dataHexOffset(b));
    } else {
        // Without this test a nested chunk would be split up silently into operands and extra
        // words.
        if (containsCmndTag(chunk.data() + areaStart, chunkEnd - areaStart))
            throw FormatError("unexpected nested CMND in " + cmnd.name + " at " + dataHexOffset(b));
        parseActOperands(info.operands, chunk, areaStart, cmnd.operands);
    }
}

// Fills `op`, already in its list, with the operand `token` names at `pos`.
void readOperand(std::string_view token, DataSpan area, std::uint64_t& pos, ActOperand& op) {
    if (token == "i") {
        op.kind = kActOperandInt;
        op.intValue = area.i32(pos);
        pos += 4;
    } else if (token == "f") {
        op.kind = kActOperandFloat;
        // The raw word is kept beside the float, so its exact bits remain available.
        op.intValue = area.i32(pos);
        op.floatValue = area.f32(pos);
        pos += 4;
    } else if (token == "s4") {
        op.kind = kActOperandString4;
        op.intValue = area.i32(pos);
        op.text.assign(area.fixedString(pos, 4));
        pos += 4;
    } else if (token == "s8") {
        op.kind = kActOperandString8;
        op.text.assign(area.fixedString(pos, 8));
        pos += 8;
    } else if (token == "S") {
        op.kind = kActOperandString;
        op.text.assign(area.stringAt(pos));
        // Steps over the text and its zero, rounded up to whole words: 3 characters take 4 bytes,
        // 5 take 8, and 8 take 12.
        pos += (op.text.size() + 1 + 3) / 4 * 4;
    } else {
        throw FormatError("bad operand template " + std::string(token));
    }
}

// The arena's first block, from the file's size: the tree takes about ten times
// the bytes of its chunks (each 4-byte operand becomes a record with a string),
// so most files fit one block. Capped so that a huge file of padding reserves
// little; a bigger tree takes further, growing blocks.
constexpr std::uint64_t kArenaBytesPerFileByte = 12;
constexpr std::uint64_t kArenaMinBlock = 4096;
constexpr std::uint64_t kArenaMaxBlock = 16u << 20;

// A 2048-byte file gets a first block of 24576 bytes. A monotonic resource reuses nothing until it
// is destroyed, so a list that outgrows its buffer leaves the old one behind; that is why the
// parser reserves from chunk counts.
std::unique_ptr<std::pmr::monotonic_buffer_resource> newArena(std::uint64_t fileBytes) {
    const std::uint64_t block = std::clamp(fileBytes * kArenaBytesPerFileByte, kArenaMinBlock, kArenaMaxBlock);
    return std::make_unique<std::pmr::monotonic_buffer_resource>(static_cast<std::size_t>(block));
}

}  // namespace

// The plain action vector does not hand an allocator to its elements, so each is copied with the
// new arena's one explicitly. A source without actions leaves the arena null.
ActFile::ActFile(const ActFile& other) : bytes(other.bytes) {
    if (other.actions.empty()) return;
    arena = newArena(bytes.size());
    const ActAllocator alloc(arena.get());
    actions.reserve(other.actions.size());
    for (const ActAction& action : other.actions) actions.emplace_back(action, alloc);
}

// The action buffer changes hands without its elements being moved, so their pointers into the
// other file's arena stay valid when its ownership follows.
ActFile& ActFile::operator=(ActFile&& other) noexcept {
    if (this == &other) return *this;
    actions = std::move(other.actions);
    bytes = std::move(other.bytes);
    arena = std::move(other.arena);
    return *this;
}

// The copy is complete before the target is touched, so an exception while copying leaves the
// target as it was.
ActFile& ActFile::operator=(const ActFile& other) {
    if (this != &other) *this = ActFile(other);
    return *this;
}

std::span<const ActCommandRow> actCommandTable() { return kActCommands; }

// Template and area may differ in length. For "i f", a 4-byte area gives just the integer, while a
// 12-byte one gives the integer, the float and one extra word.
void parseActOperands(std::string_view templ, DataSpan area, std::uint64_t start, ActOperandList& operands) {
    const std::uint64_t end = area.size();
    std::uint64_t pos = start;
    // Every operand takes at least one word of the area.
    if (end > start) operands.reserve(operands.size() + static_cast<std::size_t>((end - start) / 4));
    std::size_t i = 0;
    while (i < templ.size()) {
        while (i < templ.size() && templ[i] == ' ') ++i;
        if (i == templ.size()) break;
        std::size_t j = i;
        while (j < templ.size() && templ[j] != ' ') ++j;
        const std::string_view token = templ.substr(i, j - i);
        i = j;
        if (pos >= end) break;
        readOperand(token, area, pos, operands.emplace_back());
    }
    // The first test guards the unsigned subtraction, which would wrap if a string's padding had
    // carried `pos` beyond `end`.
    while (pos < end && end - pos >= 4) {
        ActOperand& extra = operands.emplace_back();
        extra.kind = kActOperandExtra;
        extra.intValue = area.i32(pos);
        pos += 4;
    }
}

// The list ends at a zero word, at an ACTN tag or when fewer than 8 bytes remain; any other tag is
// an error.
ActCmndList parseActCmnd(DataSpan bytes, std::uint64_t start, std::uint64_t end, int depth, const ActAllocator& alloc) {
    ActCmndList commands(alloc);
    commands.reserve(countChunks(bytes, start, end));
    while (start + 8 <= end) {
        const std::uint32_t tag = bytes.u32(start);
        if (tag == 0 || tag == kTagActn) break;
        if (tag != kTagCmnd) throw FormatError("bad chunk tag at " + dataHexOffset(start));
        // The reference stays valid during the recursive parse because nested commands go into
        // their own list, not this one.
        ActCmnd& cmnd = commands.emplace_back();
        parseCommandChunk(bytes, start, end, depth, cmnd);
        start += 8 + static_cast<std::uint64_t>(cmnd.size);
    }
    return commands;
}

ActFile parseAct(DataSpan bytes) {
    if (bytes.size() % kActFileAlign != 0) throw FormatError("ACT size not a multiple of 2048");
    ActFile file;
    file.arena = newArena(bytes.size());
    const ActAllocator alloc(file.arena.get());
    file.actions.reserve(countActions(bytes));
    std::uint64_t p = 0;
    while (bytes.has(p, 8) && bytes.u32(p) == kTagActn) {
        const std::uint32_t c = bytes.u32(p + 4);
        // The size covers the 8-byte action name and the commands after it, so 8 means an action
        // without commands.
        if (c < 8 || c % 4 != 0 || !bytes.has(p + 8, c)) throw FormatError("bad ACTN size at " + dataHexOffset(p));
        ActAction& action = file.actions.emplace_back(alloc);
        action.name = std::string(bytes.fixedString(p + 8, 8));
        action.commands = parseActCmnd(bytes, p + 16, p + 8 + c, 0, alloc);
        action.offset = static_cast<std::uint32_t>(p);
        action.size = c;
        p += 8 + static_cast<std::uint64_t>(c);
    }
    // Also refuses an empty input, which passes the size test because 0 is a multiple of 2048.
    if (file.actions.empty()) throw FormatError("bad ACTN list terminator");
    // The last action must be followed by a zero word or the end of the file; bytes after that
    // word are not examined.
    if (p < bytes.size() && bytes.u32(p) != 0) throw FormatError("bad ACTN list terminator");
    file.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    return file;
}

std::optional<ActFile> readAct(DataSpan bytes, std::string* error) {
    return runReader(error, [&] { return parseAct(bytes); });
}

}  // namespace zimbrel::data
