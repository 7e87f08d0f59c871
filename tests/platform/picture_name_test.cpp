// The names a picture option takes: each character Windows refuses in a file name
// is refused on every system, a drive letter's colon is not one of them, and the
// picture writer's five file types are taken in either case. A picture is then
// written whole under its name or not at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "option_values.h"
#include "os.h"
#include "path_text.h"
#include "picture_file.h"
#include "raylib.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

struct PictureNameRow {
    std::string name;
    bool refused;
};

TEST(PictureNames, EachCharacterWindowsRefusesInTheLastPart) {
    // clang-format off
    const PictureNameRow rows[] = {
        {"a<b.png", true}, {"a>b.png", true}, {"ab:c.png", true}, {"a\"b.png", true},
        {"a|b.png", true}, {"a?b.png", true}, {"a*b.png", true},
        {"a\x01" "b.png", true}, {"a\x1f" "b.png", true},
        {"a b.png", false}, {"a!b#c$%&'()+,;=@[]^_`{}~-.png", false}, {"caf\xc3\xa9.png", false},
        // A drive letter, A to Z in either case, keeps its colon; nothing else does.
        {"C:shot.png", false}, {"A:shot.png", false}, {"Z:shot.png", false},
        {"a:shot.png", false}, {"z:shot.png", false},
        {"@:shot.png", true}, {"[:shot.png", true}, {"`:shot.png", true}, {"{:shot.png", true},
        {"1:shot.png", true}, {"CD:shot.png", true}, {"C:sh:ot.png", true}, {":shot.png", true},
        // After a separator the name has no drive.
        {"dir/C:shot.png", true}, {"dir\\C:shot.png", true},
        // Only the last part is the new file's name; the folders exist already.
        {"a?b/shot.png", false}, {"a<b\\shot.png", false}, {"dir/a|b.png", true}, {"dir\\a*b.png", true},
        {"a?/shot.png", false}, {"dir/|b.png", true},
        // A drive alone is no name; after a drive's colon the name's own characters count.
        {"C:", false}, {"C:|shot.png", true},
    };
    // clang-format on
    for (const PictureNameRow& row : rows) EXPECT_EQ(hasCharacterWindowsRefuses(row.name), row.refused) << row.name;
}

TEST(PictureNames, ThePictureWritersTypesInEitherCase) {
    test::TempDir dir;
    const std::string d = dir.path().string() + "/";
    const std::string wrongType = "is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)";
    const std::string character = "has a character Windows does not allow in a file name (< > : \" | ? *)";
    struct Row {
        std::string name;
        std::string why;  // empty: taken
    };
    // clang-format off
    const Row rows[] = {
        {"shot.png", ""}, {"shot.bmp", ""}, {"shot.tga", ""}, {"shot.jpg", ""}, {"shot.jpeg", ""},
        {"SHOT.PNG", ""}, {"shot.Bmp", ""}, {"shot.TGA", ""}, {"shot.JpG", ""}, {"shot.JPEG", ""},
        {"shot.v2.png", ""},
        {"shot", wrongType}, {"shot.gif", wrongType}, {"shot.jpe", wrongType}, {"shot.pngx", wrongType},
        {"shot.pn", wrongType}, {"shot.png.bak", wrongType}, {"shot.png ", wrongType},
        {"why?.png", character}, {"a\x1f" "b.jpeg", character},
    };
    // clang-format on
    for (const Row& row : rows) {
        OptionReader reader;
        const std::string path = d + row.name;
        EXPECT_EQ(reader.pictureFile("--shot", path.c_str()).has_value(), row.why.empty()) << row.name;
        if (row.why.empty()) {
            EXPECT_TRUE(reader.messages().empty()) << row.name;
        } else {
            ASSERT_EQ(reader.messages().size(), 1u) << row.name;
            EXPECT_EQ(reader.messages()[0].substr(reader.messages()[0].size() - row.why.size()), row.why) << row.name;
        }
    }
    // A drive-relative name is taken, in the current folder here and on the drive's on Windows.
    OptionReader reader;
    EXPECT_TRUE(reader.pictureFile("--shot", "c:drive-relative.png").has_value());
}

// A write that fails partway (a full disk, the system's limit on a file's size) or
// whose flush fails leaves the name as it was, an earlier picture there whole, and no
// temporary file beside it; the reason is the failing call's own. The raylib layer's
// plain file writer keeps the same rule.
TEST(PictureFiles, AWriteThatFailsLeavesTheNameAsItWas) {
    test::TempDir dir;
    // An uncompressed picture of 12 KB: the size limit below stops it partway.
    std::vector<unsigned char> pixels(64 * 64 * 3, 0x80);
    const Image image{pixels.data(), 64, 64, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8};
    const std::filesystem::path path = dir / "shot.bmp";
    std::filesystem::path partial = path;
    partial += os::kPartialSuffix;
    // A link or a folder standing at the temporary name is not the write's: refused, left.
    enum class Fault { DiskFull, FlushFails, SizeLimit, LinkAtPartial, FolderAtPartial };
    struct Row {
        const char* name;
        Fault fault;
        bool earlier;    // a picture of an earlier run stands under the name
        bool plainData;  // SaveFileData, else the picture writer
        std::string reason;
    };
    const Row rows[] = {
        {"the disk is full", Fault::DiskFull, false, false, test::diskFullMessage()},
        {"the flush fails", Fault::FlushFails, true, false, test::diskFullMessage()},
        {"the file size limit", Fault::SizeLimit, true, false, std::generic_category().message(EFBIG)},
        {"plain data on a full disk", Fault::DiskFull, true, true, ""},
        {"a link at the temporary name", Fault::LinkAtPartial, true, false, std::generic_category().message(ELOOP)},
        {"an empty folder at the temporary name", Fault::FolderAtPartial, true, false,
         test::kOnWindows ? "is a folder" : std::generic_category().message(EISDIR)},
    };
    std::string skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(path);
        if (row.earlier) test::writeFile(path, "earlier");
        const bool planted = row.fault == Fault::LinkAtPartial || row.fault == Fault::FolderAtPartial;
        if (row.fault == Fault::LinkAtPartial) {
            // Windows replaces a link there instead; POSIX systems refuse it.
            if (test::kOnWindows) continue;
            test::writeFile(dir / "elsewhere", "elsewhere");
            std::filesystem::create_symlink("elsewhere", partial);
        }
        if (row.fault == Fault::FolderAtPartial) std::filesystem::create_directory(partial);
        std::string reason;
        bool written = true;
        {
            std::optional<test::FileSizeLimit> limit;
            if (row.fault == Fault::SizeLimit) {
                limit.emplace(4096);
                if (!limit->ok()) {
                    skipped = "the file size limit: this system has no limit on the size of a process's files";
                    continue;
                }
            } else if (!planted) {
                const os::WriteStep failing = row.fault == Fault::DiskFull ? os::WriteStep::Write : os::WriteStep::Sync;
                os::setWriteFaultHook([partial, failing](const std::filesystem::path& p, os::WriteStep step) {
                    return p == partial && step == failing;
                });
            }
            written = row.plainData ? SaveFileData(utf8Text(path).c_str(), pixels.data(), 1000)
                                    : writePictureFile(image, utf8Text(path).c_str(), &reason);
            os::setWriteFaultHook({});
        }
        EXPECT_FALSE(written);
        if (!row.plainData) {
            EXPECT_EQ(reason, row.reason);
        }
        EXPECT_EQ(std::filesystem::exists(path) ? test::readFile(path) : "nothing",
                  row.earlier ? "earlier" : "nothing");
        if (row.fault == Fault::LinkAtPartial) {
            EXPECT_TRUE(std::filesystem::is_symlink(partial));
            EXPECT_EQ(test::readFile(dir / "elsewhere"), "elsewhere");
        } else if (row.fault == Fault::FolderAtPartial) {
            EXPECT_TRUE(std::filesystem::is_directory(partial));
        } else {
            EXPECT_FALSE(std::filesystem::exists(partial));
        }
        std::filesystem::remove(partial);
    }
    // Whole, it replaces the earlier one.
    std::string reason;
    ASSERT_TRUE(writePictureFile(image, utf8Text(path).c_str(), &reason)) << reason;
    EXPECT_EQ(std::filesystem::file_size(path), 54u + pixels.size());
    EXPECT_FALSE(std::filesystem::exists(partial));

    // A link at the name leads the picture where it points, as opening the name would.
    if (!test::kOnWindows) {
        std::filesystem::create_symlink("shot.bmp", dir / "linked.bmp");
        pixels.assign(pixels.size(), 0x40);
        ASSERT_TRUE(writePictureFile(image, utf8Text(dir / "linked.bmp").c_str(), &reason)) << reason;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked.bmp"));
        EXPECT_EQ(static_cast<unsigned char>(test::readFile(path).back()), 0x40);
    }
    // Every other row ran; the one that needs the limit says it could not.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace zimbrel
