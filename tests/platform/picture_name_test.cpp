// The names a picture option takes: each character Windows refuses in a file name
// is refused on every system, a drive letter's colon is not one of them, and the
// picture writer's five file types are taken in either case.
#include <gtest/gtest.h>

#include <string>

#include "option_values.h"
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

}  // namespace
}  // namespace zimbrel
