/*
 * Decodes a room file from a span of bytes into an RdtFile and refuses it at the first value that
 * breaks a rule of the format. The parser reads and checks the header, then takes the grid, doors,
 * spawns, emitters and lights in that order. The order matters twice: a running end offset,
 * started by the grid, says where the next non-empty section has to begin, and the door checks
 * look into cells that were read before. Checks fail by throwing FormatError inside the parser,
 * which readRdt turns into an empty result with a message.
 */
#include "data/rdt_file.h"

#include <bit>
#include <cmath>

namespace zimbrel::data {

namespace {

constexpr std::uint64_t kRdtHeaderSize = 32;
constexpr std::uint32_t kGridOffset = 32;
constexpr unsigned kMaxWidth = 6;   // blocks across the room grid
constexpr unsigned kMaxHeight = 5;  // blocks down the room grid
constexpr unsigned kBlockCells = 8;
constexpr std::uint8_t kFlagsLimit = 8;
// Bits 1 and 2 of the flags; checkHeader wants flagId to be nonzero exactly when at least one of
// them is set.
constexpr std::uint8_t kFlagGatedBits = 0x6;
constexpr std::uint32_t kCellRoomSlotBits = 0x0000000F;
constexpr std::uint32_t kCellForbiddenHighBits = 0xF0F80000;  // bits 19-23 (run-time marks) and 28-31
constexpr std::uint32_t kFloorType = 1;
// A spawn's first four values are floats (x, y, z, facing): one that is not a
// finite number would stand a character nowhere.
constexpr unsigned kSpawnFloatValues = 4;

// Zero passes besides printable ASCII, so a tag can have fewer than four characters. Each byte is
// judged alone, so a zero may stand at any position.
bool tagByteOk(std::uint8_t b) { return b == 0 || (b >= 0x20 && b <= 0x7E); }

class RdtParser {
public:
    explicit RdtParser(DataSpan bytes) : bytes_(bytes) {}

    // Moves the finished record out of the parser, so a parser object is good for one call.
    RdtFile parse() {
        // The header fields fill bytes 0 to 31, so this one test covers every read in readHeader.
        if (bytes_.size() < kRdtHeaderSize) throw FormatError("RDT too short");
        readHeader();
        checkHeader();
        readCells();
        readDoors();
        readSpawns();
        readEmitters();
        readLights();
        rdt_.dataEnd = end_;
        return std::move(rdt_);
    }

private:
    void readHeader() {
        rdt_.roomId = bytes_.u8(0);
        rdt_.width = bytes_.u8(1);
        rdt_.height = bytes_.u8(2);
        rdt_.doorCount = bytes_.u8(3);
        rdt_.spawnCount = bytes_.u8(4);
        rdt_.emitterCount = bytes_.u8(5);
        rdt_.lightCount = bytes_.u8(6);
        rdt_.flags = bytes_.u8(7);
        rdt_.flagId = bytes_.u32(8);
        rdt_.gridOffset = bytes_.u32(12);
        rdt_.doorOffset = bytes_.u32(16);
        rdt_.spawnOffset = bytes_.u32(20);
        rdt_.emitterOffset = bytes_.u32(24);
        rdt_.lightOffset = bytes_.u32(28);
    }

    void checkHeader() const {
        if (rdt_.width < 1 || rdt_.width > kMaxWidth || rdt_.height < 1 || rdt_.height > kMaxHeight)
            throw FormatError("RDT size out of range");
        if (rdt_.gridOffset != kGridOffset) throw FormatError("RDT gridOffset " + dataHexOffset(rdt_.gridOffset));
        if (rdt_.flags >= kFlagsLimit) throw FormatError("RDT flags " + dataHexOffset(rdt_.flags));
        // Both directions are refused: flags 2 with flagId 0, and flags 1 with flagId 5, because
        // bit 0 alone does not count as gated.
        const bool gated = (rdt_.flags & kFlagGatedBits) != 0;
        if (gated != (rdt_.flagId != 0)) throw FormatError("RDT flagId/flags mismatch");
    }

    // Cells, not blocks: a width of 6 gives 48 columns, and a height of 5 gives 40 rows below.
    std::uint64_t columns() const { return std::uint64_t{kBlockCells} * rdt_.width; }
    std::uint64_t rows() const { return std::uint64_t{kBlockCells} * rdt_.height; }

    void readCells() {
        const std::uint64_t cellCount = columns() * rows();
        // A room of 1 x 1 blocks has 64 cells, so its grid ends at 32 + 256 = 288. The largest, 48
        // x 40 cells, ends at 32 + 7680 = 7712.
        end_ = kGridOffset + 4 * cellCount;
        // Tested before the loop, so the cell reads below stay inside the data.
        if (end_ > bytes_.size()) throw FormatError("RDT grid truncated");
        rdt_.cells.reserve(cellCount);
        for (std::uint64_t i = 0; i < cellCount; ++i) {
            const std::uint32_t cell = bytes_.u32(kGridOffset + 4 * i);
            const std::uint32_t type = rdtCellType(cell);
            if (type > kFloorType) throw FormatError("RDT cell type " + dataHexOffset(cell));
            if (cell & kCellRoomSlotBits) throw FormatError("RDT cell low nibble " + dataHexOffset(cell));
            if (cell & kCellForbiddenHighBits) throw FormatError("RDT cell high bits " + dataHexOffset(cell));
            // Attribute, level and bits 16-18 and 24-27 have passed unchecked so far; a void cell
            // may carry none of them. The word 0x00000100, type 0 with level 1, is refused here.
            if (type == 0 && cell != 0) throw FormatError("RDT void cell with bits " + dataHexOffset(cell));
            rdt_.cells.push_back(cell);
        }
    }

    // Sections follow the grid and each other without gaps; an empty one has offset 0.
    // Returns the section's offset once its records are known to lie inside the data.
    std::uint64_t placeSection(const char* name, std::uint32_t offset, std::uint32_t count,
                               std::uint64_t recordSize) {
        const std::string label = std::string("RDT ") + name;
        // Example: the grid of a 1 x 1 room ends at 288, so three doors of 4 bytes must start at
        // 288 and move end_ to 300. If there are no spawns, spawnOffset must be 0 and the
        // emitters, if present, start at 300.
        if (count > 0 && offset != end_) throw FormatError(label + "Offset");
        if (count == 0 && offset != 0) throw FormatError(label + "Offset != 0");
        // Computed in 64 bits, so a large offset cannot wrap round and pass the size test.
        const std::uint64_t sectionEnd = std::uint64_t{offset} + recordSize * count;
        if (sectionEnd > bytes_.size()) throw FormatError(label + "s truncated");
        // An empty section has sectionEnd 0 here, so storing it would lose the running end.
        if (count > 0) end_ = sectionEnd;
        return offset;
    }

    void readDoors() {
        const std::uint64_t at = placeSection("door", rdt_.doorOffset, rdt_.doorCount, 4);
        rdt_.doors.reserve(rdt_.doorCount);
        for (unsigned i = 0; i < rdt_.doorCount; ++i) {
            const std::uint64_t d = at + 4 * i;
            RdtDoor door{bytes_.u8(d), bytes_.u8(d + 1), bytes_.u8(d + 2), bytes_.u8(d + 3)};
            // This has to come before the cell lookup below, which uses row and column as an
            // index.
            if (door.side > 3 || door.column >= columns() || door.row >= rows())
                throw FormatError("RDT door out of range");
            if (door.flags > 15) throw FormatError("RDT door flags " + dataHexOffset(door.flags));
            const std::uint32_t cell = rdt_.cells[door.row * columns() + door.column];
            if (rdtCellType(cell) != kFloorType) throw FormatError("RDT door not on a floor cell");
            // Only zero against nonzero is compared, not the values: door flags 3 on a level 1
            // cell pass, door flags 0 on that cell do not.
            if (((door.flags & 0xF) == 0) != (rdtCellLevel(cell) == 0))
                throw FormatError("RDT door level != cell level");
            rdt_.doors.push_back(door);
        }
    }

    void readSpawns() {
        const std::uint64_t at = placeSection("spawn", rdt_.spawnOffset, rdt_.spawnCount, 24);
        rdt_.spawns.reserve(rdt_.spawnCount);
        for (unsigned i = 0; i < rdt_.spawnCount; ++i) {
            const std::uint64_t s = at + 24 * i;
            for (unsigned b = 0; b < 4; ++b)
                if (!tagByteOk(bytes_.u8(s + b))) throw FormatError("RDT non-ascii spawn tag");
            RdtSpawn spawn;
            spawn.tag = bytes_.u32(s);
            // All five values are kept as raw words, including the four that are floats; readers
            // of the record must reinterpret the bits themselves.
            for (unsigned v = 0; v < spawn.values.size(); ++v) spawn.values[v] = bytes_.u32(s + 4 + 4 * v);
            // The fifth value is not tested. A word such as 0x7F800000, the bits of infinity, is
            // refused among the first four and accepted as the fifth.
            for (unsigned v = 0; v < kSpawnFloatValues; ++v)
                if (!std::isfinite(std::bit_cast<float>(spawn.values[v])))
                    throw FormatError("RDT non-finite spawn value at " + dataHexOffset(s + 4 + 4 * v));
            rdt_.spawns.push_back(spawn);
        }
    }

    void readEmitters() {
        const std::uint64_t at = placeSection("emitter", rdt_.emitterOffset, rdt_.emitterCount, 24);
        rdt_.emitters.reserve(rdt_.emitterCount);
        for (unsigned i = 0; i < rdt_.emitterCount; ++i) {
            RdtEmitter emitter;
            // Six words fill the 24-byte record; they are stored as found, with no check on their
            // content.
            for (unsigned v = 0; v < emitter.values.size(); ++v) emitter.values[v] = bytes_.u32(at + 24 * i + 4 * v);
            rdt_.emitters.push_back(emitter);
        }
    }

    void readLights() {
        const std::uint64_t at = placeSection("light", rdt_.lightOffset, rdt_.lightCount, 32);
        rdt_.lights.reserve(rdt_.lightCount);
        for (unsigned i = 0; i < rdt_.lightCount; ++i) {
            const std::uint64_t l = at + 32 * i;
            RdtLight light;
            // The seven words take bytes 0 to 27 of the 32-byte record and the four single bytes
            // take 28 to 31.
            for (unsigned v = 0; v < light.values.size(); ++v) light.values[v] = bytes_.u32(l + 4 * v);
            for (unsigned b = 0; b < light.bytes.size(); ++b) light.bytes[b] = bytes_.u8(l + 28 + b);
            rdt_.lights.push_back(light);
        }
    }

    DataSpan bytes_;
    RdtFile rdt_;
    std::uint64_t end_ = 0;  // running end offset of the sections read so far
};

}  // namespace

std::optional<RdtFile> readRdt(DataSpan bytes, std::string* error) {
    // Each call builds its own parser, so no offsets or partial records carry over from an earlier
    // file.
    return runReader(error, [&] { return RdtParser(bytes).parse(); });
}

}  // namespace zimbrel::data
