/*
 * Checks readRdt on room files written from an RdtDesc: a 32-byte header, a grid of 4-byte cells,
 * then doors, spawns, emitters and lights in that order. Each section must start where the one
 * before it ends, and an empty one must store offset 0, so the tests compare offsets as well as
 * fields. Other tests cover the rules that tie doors to cells and flag ids to flag bits, and the
 * float values that are refused.
 */
#include "data/rdt_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "fixtures/map_writers.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::fourCC;
using test::RdtDesc;

// Records follow one another at their strides: 24 bytes a spawn, 32 a light.
TEST(ReadRdt, SecondSpawnAndLightFollowTheirStrides) {
    RdtDesc desc;
    desc.spawns = {{fourCC("C00A"), {1, 2, 3, 4, 0x01000000}}, {fourCC("E01B"), {6, 7, 8, 9, 10}}};
    desc.lights = {{{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}}, {{21, 22, 23, 24, 25, 26, 27}, {28, 29, 30, 31}}};
    const Bytes bytes = test::writeRdt(desc);
    std::string error;
    auto rdt = readRdt(bytes, &error);
    ASSERT_TRUE(rdt) << error;
    ASSERT_EQ(rdt->spawns.size(), 2u);
    EXPECT_EQ(rdt->spawns[1].tag, fourCC("E01B"));
    EXPECT_EQ(rdt->spawns[1].values[0], 6u);
    ASSERT_EQ(rdt->lights.size(), 2u);
    EXPECT_EQ(rdt->lights[1].values[0], 21u);
    EXPECT_EQ(rdt->lights[1].bytes[3], 31);
}

TEST(ReadRdt, ReadsEveryField) {
    RdtDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.flags = 0x3;
    // A flag id needs a matching bit in flags. Here 0x3 contains bit 0x2, which satisfies it; the
    // bad cases below show that id 5 with flags 1 and flags 4 without an id are both refused.
    desc.flagId = 120;
    desc.emitters = {{{9, 8, 7, 6, 5, 4}}};
    const Bytes bytes = test::writeRdt(desc);
    std::string error = "untouched";
    auto rdt = readRdt(bytes, &error);
    ASSERT_TRUE(rdt) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(rdt->roomId, 3);
    EXPECT_EQ(rdt->width, 2);
    EXPECT_EQ(rdt->height, 1);
    EXPECT_EQ(rdt->flags, 3);
    EXPECT_EQ(rdt->flagId, 120u);
    EXPECT_EQ(rdt->gridOffset, 32u);
    // Each unit of width and height stands for 8 cells, so a room of 2 by 1 has 16 * 8 = 128
    // cells. They take 512 bytes, which puts the doors at 544.
    ASSERT_EQ(rdt->cells.size(), 128u);
    EXPECT_EQ(rdt->doorOffset, 32u + 512u);
    EXPECT_EQ(rdt->spawnOffset, rdt->doorOffset + 4);
    EXPECT_EQ(rdt->emitterOffset, rdt->spawnOffset + 24);
    EXPECT_EQ(rdt->lightOffset, rdt->emitterOffset + 24);
    ASSERT_EQ(rdt->doors.size(), 1u);
    EXPECT_EQ(rdt->doors[0].row, 3);
    ASSERT_EQ(rdt->spawns.size(), 1u);
    EXPECT_EQ(rdt->spawns[0].tag, fourCC("C00A"));
    EXPECT_EQ(rdt->spawns[0].values[4], 5u);
    ASSERT_EQ(rdt->emitters.size(), 1u);
    EXPECT_EQ(rdt->emitters[0].values[0], 9u);
    ASSERT_EQ(rdt->lights.size(), 1u);
    EXPECT_EQ(rdt->lights[0].values[6], 7u);
    EXPECT_EQ(rdt->lights[0].bytes[3], 11);
    EXPECT_EQ(rdt->dataEnd, bytes.size());
}

TEST(ReadRdt, LargestRoomWithNoSectionsEndsAtItsGrid) {
    RdtDesc desc;
    desc.width = 6;
    desc.height = 5;
    desc.doors.clear();
    desc.spawns.clear();
    desc.lights.clear();
    const Bytes bytes = test::writeRdt(desc);
    // The size is 32 + 6 * 5 * 64 * 4 = 7712, with nothing after the grid.
    ASSERT_EQ(bytes.size(), 7712u);
    auto rdt = readRdt(bytes);
    ASSERT_TRUE(rdt);
    EXPECT_EQ(rdt->cells.size(), 1920u);
    EXPECT_EQ(rdt->doorOffset, 0u);
    EXPECT_EQ(rdt->lightOffset, 0u);
    EXPECT_EQ(rdt->dataEnd, 7712u);
}

TEST(ReadRdt, DoorsStandOnFloorCellsOfTheirOwnLevel) {
    RdtDesc desc;
    desc.cells.assign(64, 0);
    // In a room one unit wide a cell's index is row * 8 + column. The 2 in 0x1200 is the level and
    // must match the flags of the door that stands on this cell.
    desc.cells[3 * 8 + 0] = 0x00001200;  // raised floor, level 2
    // These bits are accepted on a floor cell, unlike bit 20, bit 28 and the low nibble, which the
    // bad cases below set.
    desc.cells[5] = test::kRdtFloorCell | 0x0F0700F0;  // a floor cell with every free attribute bit
    // A door is given as side, column, row and flags, so the first stands at column 0 of row 3 and
    // the second at column 5 of row 0.
    desc.doors = {{0, 0, 3, 0x2}, {2, 5, 0, 0}};
    auto rdt = readRdt(test::writeRdt(desc));
    ASSERT_TRUE(rdt);
    EXPECT_EQ(rdt->doors[0].flags, 2);

    desc.cells[3 * 8 + 0] = test::kRdtFloorCell;  // the same door on a level-0 cell
    std::string error;
    EXPECT_FALSE(readRdt(test::writeRdt(desc), &error));
    EXPECT_EQ(error, "RDT door level != cell level");
}

TEST(ReadRdt, SpawnTagOfZeroBytesIsAccepted) {
    RdtDesc desc;
    // Zero passes as a tag, while a byte such as 0xE1 is refused as non-ASCII.
    desc.spawns[0].tag = 0;
    EXPECT_TRUE(readRdt(test::writeRdt(desc)));
}

// Either change may be null; message is the exact text expected from the first check that fails.
struct RdtBadCase {
    const char* name;
    std::function<void(RdtDesc&)> desc;
    std::function<void(Bytes&)> bytes;
    const char* message;
};

// Cases that cut a section empty the ones behind it, so the missing bytes belong to the section
// under test. Counts such as doorCount 2 and lightCount 255 claim more records than are written.
// In the default room the grid ends at 32 + 256 = 288 and one door at 292, so the spawn's 4-byte
// tag puts its first value at 296, the 0x128 in the message; the third and fourth follow at 0x130
// and 0x134.
TEST(ReadRdt, RejectsBadFilesWithTheFirstFailedCheck) {
    // The returned function outlives this call, so it holds value by copy. Cell 10 is row 1,
    // column 2, away from the default door on cell 24, so it is the cell check that fails and not
    // the door check.
    auto cell = [](std::uint32_t value) {
        return [value](RdtDesc& s) {
            s.cells.assign(64, test::kRdtFloorCell);
            s.cells[10] = value;
        };
    };
    // clang-format off
    const RdtBadCase cases[] = {
        {"too short", nullptr, [](Bytes& b) { b.resize(31); }, "RDT too short"},
        {"width 0", [](RdtDesc& s) { s.width = 0; }, nullptr, "RDT size out of range"},
        {"width 7", [](RdtDesc& s) { s.width = 7; }, nullptr, "RDT size out of range"},
        {"height 6", [](RdtDesc& s) { s.height = 6; }, nullptr, "RDT size out of range"},
        {"grid offset", [](RdtDesc& s) { s.gridOffset = 0x30; }, nullptr, "RDT gridOffset 0x30"},
        {"flags", [](RdtDesc& s) { s.flags = 0x8; }, nullptr, "RDT flags 0x8"},
        {"flag id without flag bits", [](RdtDesc& s) { s.flagId = 5; s.flags = 1; }, nullptr,
         "RDT flagId/flags mismatch"},
        {"flag bit without flag id", [](RdtDesc& s) { s.flags = 4; }, nullptr, "RDT flagId/flags mismatch"},
        {"grid cut", [](RdtDesc& s) { s.doors.clear(); s.spawns.clear(); s.lights.clear(); },
         [](Bytes& b) { b.pop_back(); }, "RDT grid truncated"},
        {"cell type", cell(0x00002000), nullptr, "RDT cell type 0x2000"},
        {"cell room slot", cell(0x00001001), nullptr, "RDT cell low nibble 0x1001"},
        {"cell mark", cell(0x00101000), nullptr, "RDT cell high bits 0x101000"},
        {"cell reserved", cell(0x10001000), nullptr, "RDT cell high bits 0x10001000"},
        {"void with attribute", cell(0x00000010), nullptr, "RDT void cell with bits 0x10"},
        {"door offset", [](RdtDesc& s) { s.doorOffset = 300; }, nullptr, "RDT doorOffset"},
        {"empty doors with offset", [](RdtDesc& s) { s.doors.clear(); s.doorOffset = 288; }, nullptr,
         "RDT doorOffset != 0"},
        {"doors cut", [](RdtDesc& s) { s.spawns.clear(); s.lights.clear(); s.doorCount = 2; }, nullptr,
         "RDT doors truncated"},
        {"door side", [](RdtDesc& s) { s.doors[0].side = 4; }, nullptr, "RDT door out of range"},
        {"door column", [](RdtDesc& s) { s.doors[0].column = 8; }, nullptr, "RDT door out of range"},
        {"door row", [](RdtDesc& s) { s.doors[0].row = 8; }, nullptr, "RDT door out of range"},
        {"door flags", [](RdtDesc& s) { s.doors[0].flags = 0x10; }, nullptr, "RDT door flags 0x10"},
        {"door on void", [](RdtDesc& s) { s.cells.assign(64, test::kRdtFloorCell); s.cells[24] = 0; }, nullptr,
         "RDT door not on a floor cell"},
        {"door level", [](RdtDesc& s) { s.doors[0].flags = 1; }, nullptr, "RDT door level != cell level"},
        {"spawn offset", [](RdtDesc& s) { s.spawnOffset = 0; }, nullptr, "RDT spawnOffset"},
        {"empty spawns with offset", [](RdtDesc& s) { s.spawns.clear(); s.spawnOffset = 4; }, nullptr,
         "RDT spawnOffset != 0"},
        {"spawns cut", [](RdtDesc& s) { s.lights.clear(); }, [](Bytes& b) { b.pop_back(); }, "RDT spawns truncated"},
        {"spawn tag", [](RdtDesc& s) { s.spawns[0].tag = 0x41E14141; }, nullptr, "RDT non-ascii spawn tag"},
        // Position and facing are floats; the condition after them is a flag number.
        {"spawn x not a number", [](RdtDesc& s) { s.spawns[0].values[0] = 0x7FC00000; }, nullptr,
         "RDT non-finite spawn value at 0x128"},
        {"spawn z infinite", [](RdtDesc& s) { s.spawns[0].values[2] = 0xFF800000; }, nullptr,
         "RDT non-finite spawn value at 0x130"},
        {"spawn facing infinite", [](RdtDesc& s) { s.spawns[0].values[3] = 0x7F800000; }, nullptr,
         "RDT non-finite spawn value at 0x134"},
        {"emitter offset", [](RdtDesc& s) { s.emitters = {{}}; s.emitterOffset = 1; }, nullptr, "RDT emitterOffset"},
        {"empty emitters with offset", [](RdtDesc& s) { s.emitterOffset = 1; }, nullptr, "RDT emitterOffset != 0"},
        {"emitters cut", [](RdtDesc& s) { s.emitters = {{}}; s.lights.clear(); }, [](Bytes& b) { b.pop_back(); },
         "RDT emitters truncated"},
        {"light offset", [](RdtDesc& s) { s.lightOffset = 2; }, nullptr, "RDT lightOffset"},
        {"empty lights with offset", [](RdtDesc& s) { s.lights.clear(); s.lightOffset = 2; }, nullptr,
         "RDT lightOffset != 0"},
        {"lights cut", nullptr, [](Bytes& b) { b.pop_back(); }, "RDT lights truncated"},
        {"light count past the end", [](RdtDesc& s) { s.lightCount = 255; }, nullptr, "RDT lights truncated"},
    };
    // clang-format on
    for (const RdtBadCase& c : cases) {
        RdtDesc desc;
        if (c.desc) c.desc(desc);
        Bytes bytes = test::writeRdt(desc);
        // The patch has to come after writing, because writeRdt builds the bytes anew from the
        // description.
        if (c.bytes) c.bytes(bytes);
        std::string error;
        EXPECT_FALSE(readRdt(bytes, &error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

// Only numbers that are no numbers are refused: a far position is the floor
// layout's to handle, and the condition word is an integer whatever its bits.
TEST(ReadRdt, FarSpawnsAndAnyConditionAreRead) {
    RdtDesc desc;
    // The floats are all finite: -3e38 is still inside the range of float, which ends near 3.4e38.
    // 0x7FC00000 is a NaN pattern and would be refused in the position or facing, but the fifth
    // word is an integer and must come back unchanged.
    desc.spawns[0].values = {std::bit_cast<std::uint32_t>(1e30f), 0, std::bit_cast<std::uint32_t>(-3e38f),
                             std::bit_cast<std::uint32_t>(-1.0f), 0x7FC00000};
    std::string error;
    const auto rdt = readRdt(test::writeRdt(desc), &error);
    ASSERT_TRUE(rdt) << error;
    EXPECT_EQ(rdt->spawns[0].values, desc.spawns[0].values);
}

TEST(ReadRdt, EveryTruncationFailsCleanly) {
    RdtDesc desc;
    // The added emitter makes all four sections present, so the cuts below fall inside each of
    // them as well as in the header and the grid.
    desc.emitters = {{}};
    const Bytes bytes = test::writeRdt(desc);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(readRdt(DataSpan(bytes.data(), n), &error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zimbrel::data
