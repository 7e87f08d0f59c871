// The one way installed files are read: a regular file of a bounded size, whole or
// at chosen offsets, every failure returned with its reason and none thrown.
#include "file_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "os.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Bytes = std::vector<std::uint8_t>;

// What stands at the path is read whole, or refused with the reason; nothing waits or throws.
TEST(ReadWholeFile, ReadsRegularFilesAndRefusesEverythingElseWithTheReason) {
    TempDir dir;
    test::writeFile(dir / "bytes.bin", std::string("a\0b", 3));
    test::writeFile(dir / "empty.bin", "");
    test::writeFile(dir / "ten.bin", "0123456789");
    fs::create_directories(dir / "folder.bin");
    const bool fifo = test::kHaveFifos && test::makeFifo(dir / "pipe.bin");
    struct Case {
        fs::path path;
        std::uint64_t maxBytes;
        std::optional<Bytes> bytes;
        std::string reason;  // empty: any text of the system's
    };
    std::vector<Case> cases = {
        {dir / "bytes.bin", kMaxInstalledFileBytes, Bytes{'a', 0, 'b'}, ""},
        {dir / "empty.bin", kMaxInstalledFileBytes, Bytes{}, ""},
        {dir / "ten.bin", 10, Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, ""},
        {dir / "ten.bin", 9, std::nullopt, "larger than 9 bytes"},
        {dir / "missing.bin", kMaxInstalledFileBytes, std::nullopt, ""},
        {dir / "folder.bin", kMaxInstalledFileBytes, std::nullopt, "is a folder"},
    };
    if (fifo) cases.push_back({dir / "pipe.bin", kMaxInstalledFileBytes, std::nullopt, "not a regular file"});
    if (!test::kOnWindows) cases.push_back({"/dev/zero", kMaxInstalledFileBytes, std::nullopt, "not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " at most " + std::to_string(c.maxBytes));
        std::string reason = "untouched";
        const std::optional<Bytes> bytes = readWholeFile(c.path, &reason, c.maxBytes);
        EXPECT_EQ(bytes, c.bytes);
        if (c.bytes) continue;
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_NE(reason, "untouched");
        EXPECT_FALSE(reason.empty());
    }
}

// A file this process may not read is refused with the system's reason (the superuser
// reads it anyway, and Windows keeps it readable: there the case has nothing to show).
TEST(ReadWholeFile, AFileThatMayNotBeReadGivesTheSystemsReason) {
    TempDir dir;
    test::writeFile(dir / "locked.bin", "secret");
    fs::permissions(dir / "locked.bin", fs::perms::none);
    const bool readable = std::ifstream(dir / "locked.bin").is_open();
    std::string reason;
    const std::optional<Bytes> bytes = readWholeFile(dir / "locked.bin", &reason);
    fs::permissions(dir / "locked.bin", fs::perms::owner_all);
    if (readable) GTEST_SKIP() << "this process reads files without read permission";
    EXPECT_FALSE(bytes);
    EXPECT_EQ(reason, std::make_error_code(std::errc::permission_denied).message());
}

// Reads at offsets keep to the file's end: one past it fails and says so, and a file
// once closed reads nothing.
TEST(RegularFile, ReadsAtOffsetsWithinTheFileAndSaysWhenItEnds) {
    TempDir dir;
    test::writeFile(dir / "ten.bin", "0123456789");
    RegularFile file;
    std::string reason;
    ASSERT_TRUE(file.open(dir / "ten.bin", &reason)) << reason;
    EXPECT_EQ(file.size(), 10u);
    char piece[4] = {};
    ASSERT_TRUE(file.readAt(6, piece, 4, &reason)) << reason;
    EXPECT_EQ(std::string(piece, 4), "6789");
    EXPECT_FALSE(file.readAt(7, piece, 4, &reason));
    EXPECT_EQ(reason, os::kShortReadText);

    RegularFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
    ASSERT_TRUE(moved.readAt(0, piece, 2));
    EXPECT_EQ(std::string(piece, 2), "01");
    // Moved onto an open file, the file closes that one and takes the other's place.
    test::writeFile(dir / "two.bin", "ab");
    RegularFile other;
    ASSERT_TRUE(other.open(dir / "two.bin", &reason)) << reason;
    other = std::move(moved);
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(other.size(), 10u);
    ASSERT_TRUE(other.readAt(8, piece, 2));
    EXPECT_EQ(std::string(piece, 2), "89");
    moved = std::move(other);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_FALSE(moved.readAt(0, piece, 2, &reason));
    EXPECT_FALSE(reason.empty());

    EXPECT_FALSE(file.open(dir.path(), &reason));
    EXPECT_EQ(reason, "is a folder");
}

}  // namespace
}  // namespace zimbrel
