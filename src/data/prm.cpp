/*
 * Reads the character and item parameter tables, which share one shape: fixed-size records from
 * offset 0, a zero word where the next record would start, then the strings the records point to.
 * A parser reads record by record until it meets that word, and only then can it check that the
 * names lie behind it. Items differ by class, whose record size decides which optional parts a
 * record has. The read functions wrap the parsers and turn a FormatError into an empty result.
 */
#include "data/prm.h"

#include <cstdio>
#include <cstring>

namespace zimbrel::data {
namespace {

// Indexed by item class: the two letters that start each id of the class, and the size of its
// records in bytes.
constexpr std::array<PrmItemClassInfo, kPrmItemClassCount> kItemClasses = {{
    {"SD", 160}, {"CT", 140}, {"WG", 136}, {"HT", 128}, {"MT", 128}, {"BX", 140}, {"LQ", 128},
    {"ST", 128}, {"TL", 132}, {"TP", 132}, {"BN", 124}, {"WM", 128}, {"GN", 116}, {"IS", 116},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A name or description: a zero-terminated string, its terminator searched no
// further than kPrmMaxTextBytes.
SjisString readText(DataSpan bytes, std::uint64_t offset) {
    // The search runs only when more than kPrmMaxTextBytes remain, so memchr cannot pass the end
    // of the file. It covers one byte more than the limit, which lets a text of exactly that
    // length keep its terminator. The first comparison keeps the subtraction from wrapping.
    if (offset < bytes.size() && bytes.size() - offset > kPrmMaxTextBytes) {
        const void* zero = std::memchr(bytes.data() + offset, 0, kPrmMaxTextBytes + 1);
        if (zero == nullptr) throw FormatError("text too long at " + dataHexOffset(offset));
    }
    return DataSpan::sjisText(bytes.stringAt(offset));
}

// Name and description offsets: each non-zero and inside the file.
void readNameAndDescription(DataSpan bytes, std::uint64_t r, std::uint32_t& nameOffset, std::uint32_t& descOffset,
                            SjisString& name, SjisString& description) {
    nameOffset = bytes.u32(r + 4);
    descOffset = bytes.u32(r + 8);
    if (nameOffset == 0 || nameOffset >= bytes.size() || descOffset == 0 || descOffset >= bytes.size())
        throw FormatError("bad name/desc offset at " + dataHexOffset(r));
    name = readText(bytes, nameOffset);
    description = readText(bytes, descOffset);
}

template <std::size_t N>
void readWords(DataSpan bytes, std::uint64_t offset, std::array<std::int32_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes.i32(offset + 4 * i);
}

void checkPool(std::uint64_t terminator, const auto& records, const char* message) {
    // The terminator's own offset is refused as well, so a name must start behind it.
    for (const auto& record : records)
        if (record.nameOffset <= terminator) throw FormatError(message);
}

PrmCharRecord readCharRecord(DataSpan bytes, std::uint64_t r) {
    PrmCharRecord rec;
    rec.fileOffset = r;
    rec.id = std::string(bytes.fixedString(r, 4));
    // The length is tested first because the characters are then indexed. The fourth character may
    // be anything here, while item ids need digits in both last places.
    if (rec.id.size() != 4 || (rec.id[0] != 'C' && rec.id[0] != 'E') || !isDigit(rec.id[1]) || !isDigit(rec.id[2]))
        throw FormatError("bad PRMCHAR id '" + rec.id + "'");
    readNameAndDescription(bytes, r, rec.nameOffset, rec.descOffset, rec.name, rec.description);
    readWords(bytes, r + 12, rec.params1);
    readWords(bytes, r + 64, rec.params2);
    // Three groups of four 16-bit values, at 120, 128 and 136; they end at 144, where params4
    // begins.
    for (std::size_t g = 0; g < 3; ++g)
        for (std::size_t i = 0; i < 4; ++i) rec.params3[g][i] = bytes.i16(r + 120 + 8 * g + 2 * i);
    readWords(bytes, r + 144, rec.params4);
    return rec;
}

PrmItemRecord readItemRecord(DataSpan bytes, std::uint64_t r, unsigned itemClass) {
    const PrmItemClassInfo& info = kItemClasses[itemClass];
    PrmItemRecord rec;
    rec.fileOffset = r;
    rec.id = std::string(bytes.fixedString(r, 4));
    if (rec.id.size() != 4 || rec.id[0] != info.letters[0] || rec.id[1] != info.letters[1] || !isDigit(rec.id[2]) ||
        !isDigit(rec.id[3]))
        throw FormatError("bad item id '" + rec.id + "'");
    readNameAndDescription(bytes, r, rec.nameOffset, rec.descOffset, rec.name, rec.description);
    readWords(bytes, r + 12, rec.params1);
    readWords(bytes, r + 44, rec.params2);
    readWords(bytes, r + 108, rec.params3);
    // Records of 116 bytes end before this word. The flag tells a missing word from a stored zero.
    if (info.recordSize >= 120) {
        rec.word116 = bytes.i32(r + 116);
        rec.hasWord116 = true;
    }
    rec.groupCount = prmItemGroupCount(info.recordSize);
    for (std::int32_t g = 0; g < rec.groupCount; ++g) {
        const std::uint64_t at = r + 120 + 8 * static_cast<std::uint64_t>(g);
        bytes.need(at, 8);
        PrmItemGroup& group = rec.groups[g];
        group.byte0 = bytes.u8(at);
        group.byte1 = bytes.u8(at + 1);
        for (std::size_t i = 0; i < 3; ++i) group.values[i] = bytes.i16(at + 2 + 2 * i);
    }
    // The tail is what the groups leave of the record, as 32-bit words. A size of 160 has two
    // groups, so the tail starts at 136 and holds 6 words; 124 has no group and a tail of one
    // word; at 116 the start of 120 is already past the end and the tail stays empty.
    rec.tailStart = 120 + 8 * static_cast<std::uint32_t>(rec.groupCount);
    for (std::uint64_t pos = rec.tailStart; pos + 4 <= info.recordSize; pos += 4) rec.tail.push_back(bytes.i32(r + pos));
    return rec;
}

}  // namespace

std::span<const PrmItemClassInfo> prmItemClasses() { return kItemClasses; }

std::int32_t prmItemGroupCount(std::uint32_t recordSize) {
    // Returning early keeps the unsigned subtraction from wrapping for sizes below 120.
    if (recordSize < 121) return 0;
    const std::uint32_t groups = (recordSize - 120) / 8;
    // Size 132 gives 12 / 8 = 1 group; size 160 gives 5, cut to 2, and the other bytes go to the
    // record's tail.
    return groups > 2 ? 2 : static_cast<std::int32_t>(groups);
}

const PrmCharRecord* PrmCharTable::findById(std::uint32_t tag) const {
    // A tag holds the id's first character in its low byte. Any tag not starting with 'C' is
    // searched from the first enemy on; without enemies firstEnemy equals the record count, so the
    // loop does not run.
    const std::uint64_t start = (tag & 0xFF) == 'C' ? 0 : firstEnemy;
    for (std::uint64_t i = start; i < records.size(); ++i) {
        const std::string& id = records[i].id;
        std::uint32_t packed = 0;
        // Packs the id as a little-endian word: "C01A" becomes 0x41313043. The cast to an unsigned
        // byte prevents sign extension from filling the higher bytes.
        for (std::size_t k = 0; k < id.size() && k < 4; ++k)
            packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[k])) << (8 * k);
        // The first match wins. The pointer refers into records and is valid only as long as that
        // vector is not changed.
        if (packed == tag) return &records[i];
    }
    return nullptr;
}

PrmCharTable parsePrmChar(DataSpan bytes) {
    // The loop below reads a record before it looks for the terminator, so an empty table has to
    // be caught here.
    if (bytes.u32(0) == 0) throw FormatError("PRMCHAR has no records");
    PrmCharTable table;
    bool haveEnemy = false;
    std::uint64_t r = 0;
    for (;;) {
        table.records.push_back(readCharRecord(bytes, r));
        if (!haveEnemy && table.records.back().id[0] == 'E') {
            table.firstEnemy = table.records.size() - 1;
            haveEnemy = true;
        }
        // r stays on the last record when the loop ends, so r + kPrmCharRecordSize is the
        // terminator's offset for checkPool.
        if (bytes.u32(r + kPrmCharRecordSize) == 0) break;
        r += kPrmCharRecordSize;
    }
    if (!haveEnemy) table.firstEnemy = table.records.size();
    checkPool(r + kPrmCharRecordSize, table.records, "PRMCHAR string pool does not follow the terminator");
    // The table keeps its own copy of the file, in which the offsets stored in the records still
    // apply.
    table.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    return table;
}

PrmItemTable parsePrmItem(DataSpan bytes, unsigned itemClass) {
    // Must come before the class is used as an index into kItemClasses.
    if (itemClass >= kPrmItemClassCount) throw FormatError("bad item class");
    if (bytes.u32(0) == 0) throw FormatError("PRMITEM has no records");
    const std::uint64_t recordSize = kItemClasses[itemClass].recordSize;
    PrmItemTable table;
    table.itemClass = static_cast<std::uint8_t>(itemClass);
    std::uint64_t r = 0;
    for (;;) {
        table.records.push_back(readItemRecord(bytes, r, itemClass));
        if (bytes.u32(r + recordSize) == 0) break;
        r += recordSize;
    }
    checkPool(r + recordSize, table.records, "PRMITEM string pool does not follow the terminator");
    table.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    return table;
}

std::optional<PrmCharTable> readPrmChar(DataSpan bytes, std::string* error) {
    return runReader(error, [&] { return parsePrmChar(bytes); });
}

std::optional<PrmItemTable> readPrmItem(DataSpan bytes, unsigned itemClass, std::string* error) {
    return runReader(error, [&] { return parsePrmItem(bytes, itemClass); });
}

std::string prmCharPath(bool japanese) {
    return japanese ? "DATA/PARAM/PRMCHAR.PRM" : "DATA/PARAM_EN/PRMCHAR.PRM";
}

std::string prmItemPath(bool japanese, unsigned itemClass) {
    char number[16];
    // The class is padded to two digits: 3 gives PRMITEM03.PRM.
    std::snprintf(number, sizeof number, "%02u", itemClass);
    return std::string(japanese ? "DATA/PARAM/PRMITEM" : "DATA/PARAM_EN/PRMITEM") + number + ".PRM";
}

}  // namespace zimbrel::data
