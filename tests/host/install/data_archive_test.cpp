/*
 * Builds small archives with the fixture writer and checks how planDataExtraction turns the bytes
 * of DATA.DIR and the size of DATA.BIN into a flat list of files to extract. The plan helpers wrap
 * that call into one result. The first tests pin what a valid table gives: paths, offsets, order
 * and the limits still accepted. The BadCase rows then spoil the sample, either in its description
 * before writing or in its bytes afterwards, and expect an exact message. The last test reads the
 * archive back out of a disc image and compares the bytes.
 */
#include "host/data_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "fixtures/data_archive_writer.h"
#include "fixtures/disc_image.h"
#include "host/iso_reader.h"
#include "test_support.h"

using zimbrel::ExtractEntry;
using zimbrel::planDataExtraction;
using namespace zimbrel::fixtures;

namespace {

// What one planning call gives back. The tests assert ok before they index plan, and after a
// refusal they look only at error.
struct PlanResult {
    bool ok;
    std::vector<ExtractEntry> plan;
    std::string error;
};

// The size is all that the planning learns about DATA.BIN, so its range checks work on numbers
// alone and no data has to be loaded.
PlanResult plan(const std::string& dir, std::uint64_t binSize) {
    PlanResult r;
    // The span views the string's characters as unsigned bytes without copying them, so dir has to
    // live until the call returns.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(dir.data()), dir.size());
    r.ok = planDataExtraction(bytes, binSize, r.plan, &r.error);
    return r;
}

PlanResult plan(const DataArchive& archive) { return plan(archive.dir, archive.bin.size()); }

// Shared by the cases where the table's structure or a stored name is refused. Files out of range
// and clashing names have messages of their own that name the file.
const std::string kLayout = "DATA.DIR has an unexpected layout (not the Zimbrel USA disc?)";

// The last three fields stay empty for the writer to work out. Bad cases set span, fileTableOffset
// or fileCount themselves to store a false value.
ArchiveDir dir(std::string name, std::vector<ArchiveFile> files = {}, std::vector<ArchiveDir> dirs = {}) {
    return ArchiveDir{std::move(name), std::move(files), std::move(dirs), {}, {}, {}};
}

ArchiveFile file(std::string name, std::string bytes) { return ArchiveFile{std::move(name), std::move(bytes), {}, {}}; }

TEST(DataArchivePlan, SampleArchiveMatchesItsBytes) {
    auto archive = writeDataArchive(sampleDataArchiveDesc());
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    // Equal counts, together with every expected path being found below, rule out surplus entries.
    ASSERT_EQ(r.plan.size(), archive.files.size());
    // Keyed by output path because the order has its own test. The pointers hold only as long as
    // r.plan is not changed.
    std::map<std::string, const ExtractEntry*> byOutput;
    for (const auto& e : r.plan) byOutput[e.outputPath] = &e;
    for (const auto& expected : archive.files) {
        ASSERT_TRUE(byOutput.count(expected.outputPath)) << expected.outputPath;
        const auto& e = *byOutput[expected.outputPath];
        EXPECT_EQ(e.dataOffset, expected.dataOffset) << e.path;
        // Cutting DATA.BIN at the planned offset and size must return the bytes that were written,
        // which ties both numbers to real content.
        EXPECT_EQ(archive.bin.substr(e.dataOffset, e.size), expected.bytes) << e.path;
    }
    // Kinds of output: plain files, the pack container, its members.
    ASSERT_TRUE(byOutput.count("DATA/MAP/ROOM/R001.RDT"));
    ASSERT_TRUE(byOutput.count("DATA/F001.pack"));
    ASSERT_TRUE(byOutput.count("PACKS/F001/MAP/ROOM/R001.RDT"));
    const auto& member = *byOutput["PACKS/F001/MAP/ROOM/R001.RDT"];
    EXPECT_EQ(member.path, "F001/MAP/ROOM/R001.RDT");
    EXPECT_EQ(member.tree, 1u);
    // A member's offset counts from the start of its pack, while dataOffset counts from the start
    // of DATA.BIN. A member at 32 in a pack at 2048, for instance, lies at 2080.
    EXPECT_EQ(member.dataOffset, member.offset + byOutput["DATA/F001.pack"]->offset);
    // An empty file stays in the plan with size 0; it is not dropped.
    EXPECT_EQ(byOutput["DATA/EMPTY.DAT"]->size, 0u);
}

TEST(DataArchivePlan, FilesComeBeforeSubfoldersInTableOrder) {
    auto archive = writeDataArchive(sampleDataArchiveDesc());
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> paths;
    for (const auto& e : r.plan) paths.push_back(e.path);
    // The order is the table's and not the alphabet's: SYSTEM.BIN precedes EMPTY.DAT, and MAP
    // precedes CHR. The pack's members follow after the whole main tree.
    std::vector<std::string> expected{"DATA/SYSTEM.BIN",         "DATA/EMPTY.DAT",         "DATA/F001",
                                      "DATA/MAP/FLOOR/F001.FDT", "DATA/MAP/ROOM/R001.RDT", "DATA/MAP/ROOM/R002.RDT",
                                      "DATA/CHR/C00A.IGB",       "F001/MAP/ROOM/R001.RDT"};
    EXPECT_EQ(paths, expected);
}

TEST(DataArchivePlan, OutputNamesAreUpperCase) {
    DataArchiveDesc desc;
    desc.main = dir("data", {file("sys.bin", "s"), file("f002", "pack")}, {dir("Map", {file("r1.rdt", "r")})});
    // The false tells the writer to add no container, because the main tree already lists f002.
    // Its 4 bytes are enough to hold the 1-byte member.
    desc.packs.push_back({dir("f002", {file("m.bin", "a")}), false});
    auto archive = writeDataArchive(desc);
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> outputs;
    for (const auto& e : r.plan) outputs.push_back(e.outputPath);
    // Only stored names change case. The suffix added to a pack container stays lower case.
    EXPECT_EQ(outputs,
              (std::vector<std::string>{"DATA/SYS.BIN", "DATA/F002.pack", "DATA/MAP/R1.RDT", "PACKS/F002/M.BIN"}));
    EXPECT_EQ(r.plan[2].path, "data/Map/r1.rdt");  // the stored names stay in `path`
}

// A name of 16 bytes has no zero after it: it ends there, and the field behind it,
// which is not read, does not lengthen it.
TEST(DataArchivePlan, ANameOfSixteenBytesEndsAtItsField) {
    const std::string folder = "FOLDERNAMEOF16BY";
    const std::string name = "FILENAMEOF16BYTE";
    DataArchiveDesc desc;
    desc.main = dir("DATA", {}, {dir(folder, {file(name, "x")})});
    auto archive = writeDataArchive(desc);
    for (const std::string& n : {folder, name}) {
        const auto at = archive.dir.find(n);
        ASSERT_NE(at, std::string::npos) << n;
        // With the next 4 bytes filled, a reader that searched for a closing zero would run on and
        // return the folder as FOLDERNAMEOF16BYZZZZ.
        archive.dir.replace(at + 16, 4, "ZZZZ");
    }
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.plan.size(), 1u);
    EXPECT_EQ(r.plan[0].path, "DATA/" + folder + "/" + name);
}

TEST(DataArchivePlan, PackSuffixOnlyDirectlyInTheRoot) {
    DataArchiveDesc desc;
    // F003 occurs twice: here as a plain file in a subfolder, and in the root as the container
    // that the writer adds for the pack. A match by name alone would give both the suffix.
    desc.main = dir("DATA", {}, {dir("SUB", {file("F003", "not a pack")})});
    desc.packs.push_back({dir("F003", {file("M.BIN", "member")}), true});
    auto archive = writeDataArchive(desc);
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> outputs;
    for (const auto& e : r.plan) outputs.push_back(e.outputPath);
    EXPECT_EQ(outputs, (std::vector<std::string>{"DATA/F003.pack", "DATA/SUB/F003", "PACKS/F003/M.BIN"}));
}

TEST(DataArchivePlan, TableMustEndAtEntry1187) {
    // One main tree spanning all 1187 entries, entry 1187 empty: accepted.
    DataArchiveDesc desc;
    desc.main = dir("DATA", {file("ONLY.BIN", "1")});
    auto good = writeDataArchive(desc);
    // Entries count from 0, so 1187 used entries are 0 to 1186, and entry 1187 is the empty one
    // behind them.
    EXPECT_EQ(good.entriesUsed, 1187u);
    EXPECT_TRUE(plan(good).ok);
    // The same table with entry 1187 named.
    desc.entry1187Name = "EXTRA";
    EXPECT_EQ(plan(writeDataArchive(desc)).error, kLayout);
    // Trees that stop short of 1187.
    desc.entry1187Name.clear();
    // The extra name is cleared before this, so the short tree is the only fault left. Both faults
    // give the same message and could not be told apart.
    desc.padTo1187 = false;
    EXPECT_EQ(plan(writeDataArchive(desc)).error, kLayout);
}

TEST(DataArchivePlan, BoundariesThatAreAccepted) {
    // A member ending exactly at the pack's end, and a file ending exactly at the end of DATA.BIN.
    DataArchiveDesc desc;
    // Alignment 1 leaves no padding behind a file, so the end of M2 is also the end of the pack
    // and of DATA.BIN. A check that wanted the end below the size, and not at most equal to it,
    // would refuse this archive.
    desc.dataAlignment = 1;
    desc.main = dir("DATA", {file("A.BIN", "aaaa")});
    desc.packs.push_back({dir("P", {file("M1", "12"), file("M2", "345")}), true});
    auto archive = writeDataArchive(desc);
    auto r = plan(archive);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.plan.back().dataOffset + r.plan.back().size, archive.bin.size());
    EXPECT_EQ(archive.bin.substr(r.plan.back().dataOffset, 3), "345");
}

TEST(DataArchivePlan, NestingUpTo64Levels) {
    // Builds from the inside out: the deepest folder gets the file, then each step wraps it in the
    // folder above. chain(3) gives DATA/D1/D2/D3/LEAF, with DATA itself not counted as a level.
    auto chain = [](int levels) {
        DataArchiveDesc desc;
        ArchiveDir inner = dir("D" + std::to_string(levels), {file("LEAF", "x")});
        for (int i = levels - 1; i >= 1; --i) inner = dir("D" + std::to_string(i), {}, {inner});
        desc.main = dir("DATA", {}, {inner});
        return writeDataArchive(desc);
    };
    EXPECT_TRUE(plan(chain(64)).ok);  // deepest directory at depth 64
    EXPECT_EQ(plan(chain(65)).error, kLayout);
}

// Each bad-input case changes one thing of the sample archive.
struct BadCase {
    const char* label;
    // Edits the description before it is written, so the writer still works out everything that
    // the case does not set. May be empty.
    std::function<void(DataArchiveDesc&)> desc;
    // Edits the finished bytes, for damage such as a cut-off end that comes after the writing. May
    // be empty.
    std::function<void(DataArchive&)> bytes;
    // Compared in full, including the path of the file that the message names.
    std::string error;
};

const std::string kRoom1 = "DATA/MAP/ROOM/R001.RDT";

// The two rows about clashing names add entries that differ from the sample's only in case.
// system.bin is a name of its own in the table, but its output would be DATA/SYSTEM.BIN, the same
// as the existing file's.
std::vector<BadCase> badCases() {
    auto rootOf = [](DataArchiveDesc& s) -> ArchiveDir& { return s.main; };
    // dirs[0] is MAP and dirs[1] inside it is ROOM, after FLOOR; its files[0] is R001.RDT.
    // Reordering the sample would aim these rows at another file and break their messages.
    auto roomDir = [](DataArchiveDesc& s) -> ArchiveDir& { return s.main.dirs[0].dirs[1]; };
    // Returns an edit to be run later. It captures by value because the rows are used after this
    // function has returned and its locals are gone.
    auto setFileName = [roomDir](std::string name) {
        return [roomDir, name](DataArchiveDesc& s) { roomDir(s).files[0].name = name; };
    };
    // The first two rows stand on either side of the size check: 38015 bytes are too few, while
    // 38016 zero bytes pass it and fail on the empty first entry.
    std::vector<BadCase> cases = {
        {"dir_one_byte_short", {}, [](DataArchive& a) { a.dir.resize(38015); }, "DATA.DIR is too small"},
        {"empty_first_entry", {}, [](DataArchive& a) { a.dir.assign(38016, '\0'); }, kLayout},
        {"main_root_not_data", [rootOf](DataArchiveDesc& s) { rootOf(s).name = "GAME"; }, {}, kLayout},
        {"no_files_at_all",
         [](DataArchiveDesc& s) {
             // The tree is well formed but holds no file, and the packs are removed too. Having
             // nothing to extract counts as a wrong layout, not as an empty plan.
             s.main = dir("DATA", {}, {dir("EMPTY")});
             s.packs.clear();
         },
         {},
         kLayout},
        {"span_zero", [roomDir](DataArchiveDesc& s) { roomDir(s).span = 0; }, {}, kLayout},
        {"span_huge", [rootOf](DataArchiveDesc& s) { rootOf(s).span = 0xFFFFFFFFu; }, {}, kLayout},
        {"children_overrun_span",
         [](DataArchiveDesc& s) {
             // Root span 3 with children of spans 1 and 2: the second ends at 4.
             s.padTo1187 = false;
             s.main = dir("DATA", {file("A", "a")}, {dir("X"), dir("Y", {}, {dir("Z")})});
             // DATA is entry 0, X is 1, Y is 2 and Z is 3, so a span of 3 leaves Z outside the
             // root's range.
             s.main.span = 3;
             s.packs.clear();
         },
         {},
         kLayout},
        {"file_table_past_end",
         [roomDir](DataArchiveDesc& s) { roomDir(s).fileTableOffset = 0x7FFFFFF0u; },
         {},
         kLayout},
        // The last file record of DATA.DIR ends one byte past it.
        {"last_file_record_cut_short", {}, [](DataArchive& a) { a.dir.pop_back(); }, kLayout},
        {"file_count_huge", [roomDir](DataArchiveDesc& s) { roomDir(s).fileCount = 0xFFFFFFFFu; }, {}, kLayout},
        {"file_name_dotdot", setFileName(".."), {}, kLayout},
        {"file_name_dot", setFileName("."), {}, kLayout},
        {"file_name_empty", setFileName(""), {}, kLayout},
        {"file_name_slash", setFileName("../../EVIL"), {}, kLayout},
        {"file_name_backslash", setFileName("..\\EVIL"), {}, kLayout},
        {"file_name_drive", setFileName("C:EVIL"), {}, kLayout},
        {"file_name_control_byte", setFileName("R\x01.RDT"), {}, kLayout},
        {"dir_name_dotdot", [roomDir](DataArchiveDesc& s) { roomDir(s).name = ".."; }, {}, kLayout},
        {"pack_root_dotdot", [](DataArchiveDesc& s) { s.packs[0].tree.name = ".."; }, {}, kLayout},
        {"pack_member_past_pack",
         [](DataArchiveDesc& s) {
             auto& member = s.packs[0].tree.dirs[0].dirs[0].files[0];
             // This is the sample pack's only member, so one byte more than it holds reaches past
             // the end of the pack.
             member.size = static_cast<std::uint32_t>(member.bytes.size()) + 1;
         },
         {},
         "DATA.DIR pack entry out of range: F001/MAP/ROOM/R001.RDT"},
        {"pack_member_offset_wraps",
         [](DataArchiveDesc& s) {
             auto& member = s.packs[0].tree.dirs[0].dirs[0].files[0];
             // Added in 32 bits, this offset and a size of 10 would wrap round to 9 and look in
             // range. The case passes only if the check does not wrap.
             member.offset = 0xFFFFFFFFu;
         },
         {},
         "DATA.DIR pack entry out of range: F001/MAP/ROOM/R001.RDT"},
        {"pack_without_container",
         [](DataArchiveDesc& s) { s.packs[0].container = false; },
         {},
         "DATA.DIR pack entry out of range: F001/MAP/ROOM/R001.RDT"},
        {"file_size_huge",
         [roomDir](DataArchiveDesc& s) { roomDir(s).files[0].size = 0xFFFFFFFFu; },
         {},
         "DATA.BIN is truncated (" + kRoom1 + ")"},
        {"file_offset_past_bin",
         [roomDir](DataArchiveDesc& s) { roomDir(s).files[0].offset = 0xFFFFFFF0u; },
         {},
         "DATA.BIN is truncated (" + kRoom1 + ")"},
        {"two_names_one_file",
         [rootOf](DataArchiveDesc& s) { rootOf(s).files.push_back(file("system.bin", "other bytes")); },
         {},
         "DATA.DIR lists two files under one name: DATA/SYSTEM.BIN and DATA/system.bin"},
        {"two_folders_one_name",
         [rootOf](DataArchiveDesc& s) { rootOf(s).dirs.push_back(dir("chr", {file("c00a.igb", "other")})); },
         {},
         "DATA.DIR lists two files under one name: DATA/CHR/C00A.IGB and DATA/chr/c00a.igb"},
        {"bin_one_byte_short",
         {},
         [](DataArchive& a) { a.bin.pop_back(); },
         "DATA.BIN is truncated (DATA/CHR/C00A.IGB)"},
    };
    return cases;
}

TEST(DataArchivePlan, BadInputFailsWithItsMessage) {
    for (const auto& c : badCases()) {
        // Each row starts from a fresh sample, so the edits do not add up.
        auto desc = sampleDataArchiveDesc();
        // An empty function cannot be called, hence the tests before both edits. Their order
        // matters: this one must come before the writing, the other after it.
        if (c.desc) c.desc(desc);
        auto archive = writeDataArchive(desc);
        if (c.bytes) c.bytes(archive);
        auto r = plan(archive);
        // Expected and not asserted, so that one failing row does not hide the rows behind it; the
        // label tells them apart.
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_EQ(r.error, c.error) << c.label;
    }
}

}  // namespace

namespace {

// The archive as it reaches the planning on a first start: read out of a real image.
TEST(DataArchivePlan, FromAnXorrisoImage) {
    // This local hides the dir helper above, which the test does not need.
    zimbrel::test::TempDir dir;
    auto archive = writeDataArchive(sampleDataArchiveDesc());
    buildDiscImage(
        dir / "src", dir / "usa.iso",
        std::vector<DiscFile>{
            {"SYSTEM.CNF", "cnf"}, {kBootNorthAmerica, "boot"}, {"DATA.DIR", archive.dir}, {"DATA.BIN", archive.bin}});
    zimbrel::IsoImage image;
    ASSERT_TRUE(image.open(dir / "usa.iso"));
    auto dirEntry = image.findPath("DATA.DIR");
    auto binEntry = image.findPath("DATA.BIN");
    ASSERT_TRUE(dirEntry && binEntry);
    // Only the table is read into memory. Of DATA.BIN the planning gets just the size recorded on
    // the disc.
    std::vector<std::uint8_t> dirBytes(dirEntry->size);
    ASSERT_TRUE(image.readAt(image.dataOffset(*dirEntry), dirBytes.data(), dirBytes.size()));

    std::vector<ExtractEntry> plan;
    std::string error;
    ASSERT_TRUE(planDataExtraction(dirBytes, binEntry->size, plan, &error)) << error;
    // Asserted because the loop uses one index for both lists. It therefore also expects the
    // writer to list its files in planning order.
    ASSERT_EQ(plan.size(), archive.files.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        std::string bytes(plan[i].size, '\0');
        // dataOffset counts from the start of DATA.BIN, so the place of that file in the image is
        // added. For EMPTY.DAT this is a read of 0 bytes, which has to succeed as well.
        ASSERT_TRUE(image.readAt(image.dataOffset(*binEntry) + plan[i].dataOffset, bytes.data(), bytes.size()));
        EXPECT_EQ(plan[i].outputPath, archive.files[i].outputPath);
        EXPECT_EQ(bytes, archive.files[i].bytes) << plan[i].path;
    }
}

}  // namespace
