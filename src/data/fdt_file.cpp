/*
 * Reads a floor table laid out as a 28-byte header, one byte per room id, zero padding to a
 * multiple of 4, and 8-byte entity rows. The two table offsets stored in the header must equal the
 * ones this layout gives. Sizes are checked before the tables are read, and the first failed test
 * ends the parse with a FormatError.
 */
#include "data/fdt_file.h"

namespace zimbrel::data {

namespace {

constexpr std::uint64_t kFdtHeaderSize = 28;
constexpr std::uint32_t kRoomTableOffset = 28;
constexpr unsigned kMaxRooms = 16;  // a floor's room grid holds at most 16 rooms
constexpr std::uint64_t kEntityRowSize = 8;
constexpr std::uint32_t kMaxEntityCount = 256;

// Zero is accepted at any place in a tag, otherwise only printable ASCII.
bool fdtTagByteOk(std::uint8_t b) { return b == 0 || (b >= 0x20 && b <= 0x7E); }

FdtFile parseFdt(DataSpan bytes) {
    if (bytes.size() < kFdtHeaderSize) throw FormatError("FDT too short");
    FdtFile fdt;
    fdt.mapNumber = bytes.u8(0);
    for (unsigned i = 0; i < 4; ++i) fdt.roomCountChoices[i] = bytes.u8(1 + i);
    fdt.roomCount = bytes.u8(5);
    fdt.entityCount = bytes.u8(6);
    fdt.itemCount = bytes.u8(7);
    for (unsigned i = 0; i < 12; ++i) fdt.itemWeights[i] = bytes.u8(8 + i);
    fdt.roomTableOffset = bytes.u32(20);
    fdt.entityTableOffset = bytes.u32(24);

    if (fdt.roomTableOffset != kRoomTableOffset)
        throw FormatError("FDT roomTableOffset " + dataHexOffset(fdt.roomTableOffset));
    // This is 28 + roomCount rounded up to a multiple of 4: 5 rooms give 36 & ~3 = 36, and 9 rooms
    // give 40.
    const std::uint32_t expectedEntityOffset = (fdt.roomCount + 31u) & ~3u;
    if (fdt.entityTableOffset != expectedEntityOffset)
        throw FormatError("FDT entityTableOffset " + dataHexOffset(fdt.entityTableOffset));
    if (fdt.roomCount == 0 || fdt.roomCount > kMaxRooms) throw FormatError("FDT roomCount out of range");
    // The room ids and the padding lie before the entity table, so this one bound covers them too.
    // An entity table at 36 with 3 rows ends at 60; bytes after that are accepted and not read.
    fdt.dataEnd = std::uint64_t{fdt.entityTableOffset} + kEntityRowSize * fdt.entityCount;
    if (fdt.dataEnd > bytes.size()) throw FormatError("FDT truncated");

    // One slot for each value a byte can hold, so an id needs no range check before it is used as
    // index.
    std::array<bool, 256> seen{};
    for (unsigned i = 0; i < fdt.roomCount; ++i) {
        const std::uint8_t id = bytes.u8(kRoomTableOffset + i);
        if (seen[id]) throw FormatError("FDT duplicate room id");
        seen[id] = true;
        fdt.roomIds.push_back(id);
    }
    for (std::uint64_t at = kRoomTableOffset + fdt.roomCount; at < fdt.entityTableOffset; ++at)
        if (bytes.u8(at) != 0) throw FormatError("FDT non-zero pad");

    fdt.entities.reserve(fdt.entityCount);
    for (unsigned i = 0; i < fdt.entityCount; ++i) {
        const std::uint64_t row = fdt.entityTableOffset + kEntityRowSize * i;
        for (unsigned b = 0; b < 4; ++b)
            if (!fdtTagByteOk(bytes.u8(row + b))) throw FormatError("FDT non-ascii tag");
        FdtEntity entity{bytes.u32(row), bytes.u32(row + 4)};
        // The limit itself is excluded: 255 passes, 256 does not.
        if (entity.count >= kMaxEntityCount) throw FormatError("FDT entity count >= 256");
        fdt.entities.push_back(entity);
    }
    return fdt;
}

}  // namespace

std::optional<FdtFile> readFdt(DataSpan bytes, std::string* error) {
    return runReader(error, [&] { return parseFdt(bytes); });
}

}  // namespace zimbrel::data
