/*
 * Builds small asset trees in a temporary folder and checks which file AssetRoot picks for a
 * relative path. A lookup tries the pack's folder under PACKS first and then the root itself, and
 * gives nothing for a folder, a missing file or a path of a refused form. AssetRootTest writes the
 * common tree before each test, and the tests then set pack, a plain field, to steer the lookup.
 * The remaining tests cover whole-file reads, names outside ASCII and the names of floor packs.
 */
#include "data/asset_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_status.h"
#include "test_support.h"

namespace zimbrel::data {
namespace {

namespace fs = std::filesystem;

// The marker keeps an unreadable file apart from an empty one, which gives an empty string.
std::string readString(const AssetRoot& assets, const char* relative) {
    auto bytes = assets.readFile(relative);
    if (!bytes) return "<none>";
    return std::string(bytes->begin(), bytes->end());
}

class AssetRootTest : public testing::Test {
protected:
    // F007.FDT exists in both places with different text, R01.RDT only in the main data and A.CLS
    // only in the pack, so the text that is read tells which place it came from.
    void SetUp() override {
        test::writeFile(dir / "DATA/MAP/FLOOR/F007.FDT", "main fdt");
        test::writeFile(dir / "PACKS/F007/DATA/MAP/FLOOR/F007.FDT", "pack fdt");
        test::writeFile(dir / "DATA/MAP/ROOM/R01.RDT", "main rdt");
        test::writeFile(dir / "PACKS/F007/DATA/CLS/A.CLS", "pack cls");
    }
    test::TempDir dir;
};

TEST_F(AssetRootTest, PackFirstThenMainData) {
    AssetRoot assets(dir.path());
    EXPECT_TRUE(assets.pack.empty());
    EXPECT_EQ(readString(assets, "DATA/MAP/FLOOR/F007.FDT"), "main fdt");
    EXPECT_EQ(readString(assets, "DATA/CLS/A.CLS"), "<none>");  // an empty pack never looks under PACKS

    // The new pack takes effect on an object that has already answered lookups, so an earlier
    // result must not be reused.
    assets.pack = assetFloorPack(7);
    EXPECT_EQ(readString(assets, "DATA/MAP/FLOOR/F007.FDT"), "pack fdt");
    EXPECT_EQ(assets.resolve("DATA/MAP/FLOOR/F007.FDT"), dir.path() / "PACKS/F007/DATA/MAP/FLOOR/F007.FDT");
    EXPECT_EQ(readString(assets, "DATA/MAP/ROOM/R01.RDT"), "main rdt");
    EXPECT_EQ(readString(assets, "DATA/CLS/A.CLS"), "pack cls");

    assets.pack = "F099";  // no folder for this pack
    EXPECT_EQ(readString(assets, "DATA/MAP/FLOOR/F007.FDT"), "main fdt");
    EXPECT_EQ(readString(assets, "DATA/MISSING.BIN"), "<none>");
}

// A folder is never read as a file: the pack's folder gives way to the main file, and a
// folder with no file behind it is named as a folder, not as missing, in the pack too.
TEST_F(AssetRootTest, FoldersResolveToNothingAndAreNamed) {
    fs::create_directories(dir / "PACKS/F007/DATA/MAP/ROOM/R01.RDT");
    fs::create_directories(dir / "DATA/DIRNAME.BIN");
    fs::create_directories(dir / "PACKS/F007/DATA/PACKDIR.BIN");
    AssetRoot assets(dir.path());
    assets.pack = "F007";
    EXPECT_EQ(readString(assets, "DATA/MAP/ROOM/R01.RDT"), "main rdt");
    // An empty reason has two meanings: the path resolves, as here, or nothing exists there. A
    // caller tells them apart by the result of resolve or readFile.
    EXPECT_EQ(assets.unresolvedReason("DATA/MAP/ROOM/R01.RDT"), "");
    struct Row {
        const char* path;
        const char* line;  // as a log line names it
    };
    // The rows are a folder in the main data, a folder in the pack only, and a path that exists in
    // neither.
    for (const Row& row : {Row{"DATA/DIRNAME.BIN", "DATA/DIRNAME.BIN: is a folder"},
                           Row{"DATA/PACKDIR.BIN", "DATA/PACKDIR.BIN: is a folder"},
                           Row{"DATA/MISSING.BIN", "missing DATA/MISSING.BIN"}}) {
        SCOPED_TRACE(row.path);
        EXPECT_FALSE(assets.resolve(row.path));
        // Filled beforehand to show that a failed read replaces the old text, even for a missing
        // file, which has no reason of its own.
        std::string reason = "stale";
        EXPECT_FALSE(assets.readFile(row.path, &reason));
        EXPECT_EQ(reason, assets.unresolvedReason(row.path));
        EXPECT_EQ(assetFileFault(row.path, reason), row.line);
    }
}

TEST_F(AssetRootTest, LinksAreFollowed) {
#if defined(_WIN32)
    GTEST_SKIP() << "making links takes a privilege on Windows";
#endif
    fs::create_symlink(dir / "DATA/MAP/ROOM/R01.RDT", dir / "DATA/LINK.RDT");
    // A link can be created without its target, which gives the broken link needed here.
    fs::create_symlink(dir / "DATA/NOWHERE", dir / "DATA/BROKEN.RDT");
    AssetRoot assets(dir.path());
    EXPECT_EQ(readString(assets, "DATA/LINK.RDT"), "main rdt");
    EXPECT_FALSE(assets.resolve("DATA/BROKEN.RDT"));
    EXPECT_EQ(assets.unresolvedReason("DATA/BROKEN.RDT"), "");  // nothing at its end: missing
}

TEST_F(AssetRootTest, PathsThatCouldLeaveTheRootResolveToNothing) {
    test::TempDir outside;
    test::writeFile(dir / "secret.txt", "secret");
    AssetRoot assets(dir / "DATA");
    // Several of these would reach an existing file if the file system got them as they are, for
    // example ../secret.txt and MAP//ROOM/R01.RDT. They are refused for their form, not because
    // nothing is there.
    for (const char* bad : {"", "/etc/passwd", "../secret.txt", "MAP/../../secret.txt", "MAP//ROOM/R01.RDT",
                            "MAP\\ROOM\\R01.RDT", "C:/x", "MAP/ROOM/\x01.RDT", "./MAP/ROOM/R01.RDT", "MAP/ROOM/"})
        EXPECT_FALSE(assets.resolve(bad)) << bad;
    EXPECT_TRUE(assets.resolve("MAP/ROOM/R01.RDT"));
    // A pack name with separators is not followed out of PACKS.
    test::writeFile(dir / "DATA/PACKS/x/MAP/ROOM/R01.RDT", "odd");
    // Seen from DATA, PACKS/../.. is the parent folder, so this is the file a followed pack name
    // would find. The file written just before makes PACKS exist, without which that path might
    // lead nowhere.
    test::writeFile(dir / "MAP/ROOM/R01.RDT", "escaped");
    AssetRoot outer(dir / "DATA");
    outer.pack = "../..";
    EXPECT_EQ(readString(outer, "MAP/ROOM/R01.RDT"), "main rdt");
}

TEST(AssetFiles, ReadWholeFile) {
    test::TempDir dir;
    test::writeFile(dir / "empty.bin", "");
    // The explicit length is needed, since a plain literal would end at the zero byte.
    test::writeFile(dir / "bytes.bin", std::string("a\0b", 3));
    auto empty = readWholeFile(dir / "empty.bin");
    // An empty file is a successful read of no bytes, unlike the missing file below.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto bytes = readWholeFile(dir / "bytes.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));
    EXPECT_FALSE(readWholeFile(dir / "missing.bin"));
    EXPECT_FALSE(readWholeFile(dir.path()));  // a folder is not a file
}

TEST(AssetFiles, UnicodeNames) {
    test::TempDir dir;
    test::writeFile(dir.path() / fs::path(u8"DATA/\u30C6.BIN"), "kana");
    AssetRoot assets(dir.path());
    // E3 83 86 is U+30C6 in UTF-8, so the relative path has to be taken as UTF-8 and not in the
    // system's narrow encoding.
    EXPECT_EQ(readString(assets, "DATA/\xE3\x83\x86.BIN"), "kana");
}

// Numbers are padded with zeros to three digits, and a longer number is kept whole: 7 gives F007
// and 1000 gives F1000.
TEST(AssetFiles, FloorPackNames) {
    EXPECT_EQ(assetFloorPack(0), "F000");
    EXPECT_EQ(assetFloorPack(7), "F007");
    EXPECT_EQ(assetFloorPack(99), "F099");
    EXPECT_EQ(assetFloorPack(140), "F140");
    EXPECT_EQ(assetFloorPack(499), "F499");
    EXPECT_EQ(assetFloorPack(1000), "F1000");
}

}  // namespace
}  // namespace zimbrel::data
