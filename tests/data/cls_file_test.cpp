/*
 * Writes CLS files from a ClsDesc, reads them with readCls and checks the decoded tables or the
 * first check that fails. The file stores references between its tables as byte offsets, and the
 * reader turns them into indices, so the tests look at both sides of that step. test::clsLayout
 * gives the place of each table for a description, which lets a test patch a single word in the
 * written bytes. The tables follow each other as vertices, vectors, faces, cells and cell lists,
 * so a change in one moves those after it.
 */
#include "data/cls_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/map_writers.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::ClsDesc;

// Two faces sharing an edge, listed in the first of two cells.
ClsDesc twoFaces() {
    // Starts from the writer's default of three vertices, two vectors and one face, and adds a
    // fourth vertex and a wall. The two faces share corners 1 and 2.
    ClsDesc desc;
    desc.vertices.push_back({200, 0, 200});
    desc.faces.push_back({'W', "WALL", 1, {1, 3, 2}, {0, 1, 0}, {1, 0, 1}, {0, -1, -1}});
    // Makes the link mutual, since the wall already names face 0. An entry of -1 stands for no
    // neighbour.
    desc.faces[0].neighbour = {-1, 1, -1};
    // Face 1 is listed in both cells, so the lists hold three entries for two faces.
    desc.cells = {{0, 1}, {1}};
    return desc;
}

TEST(ReadCls, ReadsEveryFieldAndTurnsOffsetsIntoIndices) {
    const ClsDesc desc = twoFaces();
    const Bytes bytes = test::writeCls(desc);
    // Filled beforehand to show that a successful read leaves the caller's error string alone.
    std::string error = "untouched";
    auto cls = readCls(bytes, &error);
    ASSERT_TRUE(cls) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(cls->vertexCount, 4u);
    EXPECT_EQ(cls->vectorCount, 2u);
    EXPECT_EQ(cls->faceCount, 2u);
    EXPECT_EQ(cls->cellCount, 2u);
    EXPECT_EQ(cls->cornerMax.x, 400.0f);
    EXPECT_EQ(cls->cellSizeX, 200.0f);
    EXPECT_EQ(cls->nx, 2);
    EXPECT_EQ(cls->ny, 1);
    EXPECT_EQ(cls->originZ, -1);
    ASSERT_EQ(cls->vertices.size(), 4u);
    EXPECT_EQ(cls->vertices[3].z, 200.0f);
    ASSERT_EQ(cls->vectors.size(), 2u);
    EXPECT_EQ(cls->vectors[1].x, 1.0f);
    ASSERT_EQ(cls->faces.size(), 2u);
    const ClsFace& floor = cls->faces[0];
    EXPECT_EQ(floor.type, 'F');
    EXPECT_STREQ(floor.attr.data(), "FLOOR01");
    EXPECT_EQ(floor.corners, (std::array<std::uint32_t, 3>{0, 1, 2}));
    EXPECT_EQ(floor.neighbour, (std::array<std::int32_t, 3>{-1, 1, -1}));
    const ClsFace& wall = cls->faces[1];
    EXPECT_EQ(wall.type, 'W');
    EXPECT_STREQ(wall.attr.data(), "WALL");
    EXPECT_EQ(wall.normal, 1u);
    // The file holds offsets here: the vertices start at byte 100 and take 12 bytes each, so
    // corner 3 is stored as 136 and read as (136 - 100) / 12 = 3.
    EXPECT_EQ(wall.corners, (std::array<std::uint32_t, 3>{1, 3, 2}));
    EXPECT_EQ(wall.vecA, (std::array<std::uint32_t, 3>{0, 1, 0}));
    EXPECT_EQ(wall.vecB, (std::array<std::uint32_t, 3>{1, 0, 1}));
    EXPECT_EQ(wall.neighbour, (std::array<std::int32_t, 3>{0, -1, -1}));
    ASSERT_EQ(cls->cells.size(), 2u);
    EXPECT_EQ(cls->cells[0].first, 0u);
    EXPECT_EQ(cls->cells[0].count, 2u);
    EXPECT_EQ(cls->cells[1].first, 2u);
    EXPECT_EQ(cls->cells[1].count, 1u);
    // The cell lists are joined into one array, and a cell is a range in it. Cell 0 takes entries
    // 0 and 1, and cell 1 starts at entry 2.
    EXPECT_EQ(cls->faceIndices, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(cls->dataEnd, bytes.size());
}

TEST(ReadCls, FacesStartOnASixteenByteBoundary) {
    ClsDesc desc;  // 3 vertices, 2 vectors: 136 + 24 = 160 needs no padding
    EXPECT_EQ(test::clsLayout(desc).vecOff, 136u);
    EXPECT_EQ(test::clsLayout(desc).faceOff, 160u);
    EXPECT_TRUE(readCls(test::writeCls(desc)));

    desc.vectors.push_back({0, 0, 1});  // 172: four zero bytes up to 176
    EXPECT_EQ(test::clsLayout(desc).faceOff, 176u);
    Bytes bytes = test::writeCls(desc);
    EXPECT_TRUE(readCls(bytes));
    // Byte 175 is the last of the four padding bytes from 172 to 175. They must be zero even
    // though no table uses them.
    bytes[175] = 1;
    std::string error;
    EXPECT_FALSE(readCls(bytes, &error));
    EXPECT_EQ(error, "CLS non-zero pad before faces");
}

TEST(ReadCls, EmptyGridHasNoCellTable) {
    ClsDesc desc;
    // With nx at 0 the grid has no cells, so the cell list is cleared to keep the count equal to
    // the product of the dimensions.
    desc.nx = 0;
    desc.cells.clear();
    const Bytes bytes = test::writeCls(desc);
    auto cls = readCls(bytes);
    ASSERT_TRUE(cls);
    EXPECT_TRUE(cls->cells.empty());
    // With neither a cell table nor lists, the data ends where the cell table would have started.
    EXPECT_EQ(cls->dataEnd, test::clsLayout(desc).cellOff);
}

TEST(ReadCls, EmptyCellsReadAsZeroAndBytesAfterTheListsAreIgnored) {
    ClsDesc desc;
    // The empty first cell adds nothing to the joined lists, so the second also starts at 0. Only
    // count tells an empty cell from one that begins there.
    desc.cells = {{}, {0}};
    Bytes bytes = test::writeCls(desc);
    const std::uint64_t end = bytes.size();
    // Twelve bytes more than the lists need; dataEnd must still give the old length.
    bytes.resize(bytes.size() + 12, 0);
    auto cls = readCls(bytes);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->cells[0].first, 0u);
    EXPECT_EQ(cls->cells[0].count, 0u);
    EXPECT_EQ(cls->cells[1].first, 0u);
    EXPECT_EQ(cls->cells[1].count, 1u);
    EXPECT_EQ(cls->dataEnd, end);
}

// A case can change the description before writing, the bytes after it, or both; a null function
// skips that step. Changing the description keeps offsets and sizes consistent, while changing the
// bytes breaks a single place.
struct ClsBadCase {
    const char* name;
    std::function<void(ClsDesc&)> desc;
    std::function<void(Bytes&, const test::ClsLayout&)> bytes;
    const char* message;
};

TEST(ReadCls, RejectsBadFilesWithTheFirstFailedCheck) {
    using L = test::ClsLayout;
    // Patches a word at a fixed place in the header. The returned lambda copies at and value
    // because it is called long after this call has ended.
    auto word = [](std::size_t at, std::uint32_t value) {
        return [at, value](Bytes& b, const L&) { test::putU32(b, at, value); };
    };
    // Face 1 of twoFaces() lies at faceAt(1); its fields by offset.
    auto faceWord = [](std::size_t field, std::function<std::uint32_t(const L&)> value) {
        // The new value is computed from the layout, because the offsets to be stored are known
        // only once the description is final. A face takes 68 bytes, so face 1 starts at 176 + 68
        // = 244.
        return [field, value](Bytes& b, const L& l) { test::putU32(b, l.faceAt(1) + field, value(l)); };
    };
    // With four vertices the vectors start at 148 and end at 172, and the faces start at 176. A
    // vertex count of 5 would put the vectors at 160, so the mismatch is reported as vecOff. A
    // faceOff of 172 is refused because it lacks the padding. The normal in the padding and the
    // corner at 88 both sit on a 12-byte step of their table yet outside it, so testing the step
    // alone would not be enough. The ny case keeps two cells, so the grid product still matches
    // and the later check is reached.
    const ClsBadCase cases[] = {
        {"too short", nullptr, [](Bytes& b, const L&) { b.resize(99); }, "CLS too short"},
        {"first word", nullptr, word(0, 1), "bad CLS header"},
        {"second word", nullptr, word(4, 1), "bad CLS header"},
        {"vertOff", nullptr, word(8, 112), "bad CLS header"},
        {"vecOff", nullptr, word(16, 160), "CLS vecOff"},
        {"vertex count", nullptr, word(12, 5), "CLS vecOff"},
        {"faceOff", nullptr, word(24, 148 + 24), "CLS faceOff"},
        {"faceOff past the end", [](ClsDesc& s) { s.faces.clear(); s.cells = {{}, {}}; },
         [](Bytes& b, const L&) { b.resize(170); }, "CLS truncated before faces"},
        {"cellOff", nullptr, word(56, 4), "CLS cellOff"},
        {"cell count", nullptr, word(60, 3), "CLS grid dims != cellCount"},
        {"huge grid", nullptr, [](Bytes& b, const L&) {
             test::putU32(b, 76, 0x10000);
             test::putU32(b, 80, 0x10000);
             test::putU32(b, 84, 0x100000);  // 2^68 cells: equals 0 in 64 bits
             test::putU32(b, 60, 0);
         }, "CLS grid dims != cellCount"},
        {"ny", [](ClsDesc& s) { s.nx = 1; s.ny = 2; }, nullptr, "CLS ny/originY"},
        {"originY", [](ClsDesc& s) { s.originY = 1; }, nullptr, "CLS ny/originY"},
        {"cell table cut", [](ClsDesc& s) { s.cells = {{}, {}}; }, [](Bytes& b, const L&) { b.pop_back(); },
         "CLS truncated before cell table end"},
        {"face type", nullptr, [](Bytes& b, const L& l) { b[l.faceAt(1)] = 'X'; }, "CLS face type"},
        {"face attr", nullptr, [](Bytes& b, const L& l) { b[l.faceAt(1) + 3] = 0x80; }, "CLS face attr"},
        {"runtime word 8", nullptr, faceWord(8, [](const L&) { return 1u; }), "CLS face runtime fields"},
        {"runtime word 64", nullptr, faceWord(64, [](const L&) { return 1u; }), "CLS face runtime fields"},
        {"normal off grid", nullptr, faceWord(12, [](const L& l) { return l.vecOff + 4; }), "CLS face normal ptr"},
        {"normal in the padding", [](ClsDesc& s) { s.vectors.push_back({}); },
         faceWord(12, [](const L& l) { return l.vectorsEnd; }), "CLS face normal ptr"},
        {"corner", nullptr, faceWord(20, [](const L& l) { return l.vecOff; }), "CLS face vertex ptr"},
        {"corner before vertices", nullptr, faceWord(16, [](const L&) { return 88u; }), "CLS face vertex ptr"},
        {"edge vecA", nullptr, faceWord(28, [](const L& l) { return l.vertexAt(0); }), "CLS face edge vecA"},
        {"edge vecB", nullptr, faceWord(32 + 24, [](const L& l) { return l.faceOff; }), "CLS face edge vecB"},
        {"neighbour", nullptr, faceWord(36, [](const L& l) { return l.faceAt(1) + 4; }), "CLS face neighbour ptr"},
        {"neighbour past faces", nullptr, faceWord(36, [](const L& l) { return l.cellOff; }),
         "CLS face neighbour ptr"},
        {"edge order: corner 1 before edge 0", nullptr,
         [](Bytes& b, const L& l) {
             // Both words of the same face are bad at once. The message about the vertex shows
             // that corner 1 is checked before the vectors of edge 2.
             test::putU32(b, l.faceAt(1) + 28 + 24, 1);  // edge 2 vecA
             test::putU32(b, l.faceAt(1) + 20, 1);       // corner 1
         }, "CLS face vertex ptr"},
        {"empty cell with count", nullptr, [](Bytes& b, const L& l) {
             // Clears the list offset of the second cell and leaves its count at 1. An offset of
             // zero is accepted only together with a count of zero.
             test::putU32(b, l.cellOff + 8, 0);
         }, "CLS empty cell with count"},
        {"cell list gap", nullptr, [](Bytes& b, const L& l) { test::putU32(b, l.cellOff, l.listsAt + 4); },
         "CLS cell list offset 0x14c != 0x148"},
        {"cell list reused", nullptr, [](Bytes& b, const L& l) { test::putU32(b, l.cellOff + 8, l.listsAt); },
         "CLS cell list offset 0x148 != 0x150"},
        {"cell list cut", nullptr, [](Bytes& b, const L&) { b.pop_back(); }, "CLS cell list truncated"},
        {"cell list count huge", nullptr, [](Bytes& b, const L& l) { test::putU32(b, l.cellOff + 12, 0xFFFFFFFF); },
         "CLS cell list truncated"},
        {"cell face zero", nullptr, [](Bytes& b, const L& l) { test::putU32(b, l.listsAt + 4, 0); },
         "CLS cell face ptr"},
        {"cell face off grid", nullptr, [](Bytes& b, const L& l) { test::putU32(b, l.listsAt, l.faceOff + 1); },
         "CLS cell face ptr"},
    };
    // The lists must follow each other without a gap or reuse. The first starts at 0x148 and has
    // two 4-byte entries, so the second has to start at 0x150.
    for (const ClsBadCase& c : cases) {
        // A fresh description for each case, so that one change cannot leak into the next.
        ClsDesc desc = twoFaces();
        if (c.desc) c.desc(desc);
        Bytes bytes = test::writeCls(desc);
        // The layout is taken from the changed description, so the patch lands in the right place
        // even where a table has moved.
        if (c.bytes) c.bytes(bytes, test::clsLayout(desc));
        std::string error;
        EXPECT_FALSE(readCls(bytes, &error)) << c.name;
        // The exact text shows which check stopped the read, so a file refused by an earlier or
        // later check does not pass.
        EXPECT_EQ(error, c.message) << c.name;
    }
}

// The last cell list ends at the last byte, so every shorter length loses data that is needed and
// must be refused.
TEST(ReadCls, EveryTruncationFailsCleanly) {
    const Bytes bytes = test::writeCls(twoFaces());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        // The span covers only the first n bytes, so nothing is filled in behind the cut, and n =
        // 0 tests an empty input.
        EXPECT_FALSE(readCls(DataSpan(bytes.data(), n), &error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zimbrel::data
