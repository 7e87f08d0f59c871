// Paths made from the program's UTF-8 text and back, in a folder whose name is not
// ASCII: a player's own folder may be named in any language.
#include "path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "option_values.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// "Zimbrel Ünï 日本" in UTF-8.
constexpr const char* kFolderUtf8 = "Zimbrel \xC3\x9C\xC3\xB1\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC";

TEST(PathText, ANonAsciiFolderIsMadeWrittenAndReadThroughUtf8Text) {
    test::TempDir dir;
    const fs::path folder = dir.path() / pathFromUtf8(kFolderUtf8);
    ASSERT_TRUE(fs::create_directory(folder));
    // The system holds the real name, not its bytes taken one by one.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        names.push_back(utf8Text(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{kFolderUtf8});

    // The raylib layer's files and the option reader take the same text.
    const std::string file = utf8Text(folder / "shot.bin");
    char bytes[] = {'z', 'i', 'm'};
    ASSERT_TRUE(SaveFileData(file.c_str(), bytes, 3));
    EXPECT_TRUE(FileExists(file.c_str()));
    int size = 0;
    unsigned char* read = LoadFileData(file.c_str(), &size);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), static_cast<std::size_t>(size)), "zim");
    UnloadFileData(read);

    OptionReader reader;
    EXPECT_EQ(reader.inputFile("--f", file.c_str()), folder / "shot.bin");
    EXPECT_EQ(reader.outputFile("--f", utf8Text(folder / "new.png").c_str()), folder / "new.png");
    EXPECT_EQ(reader.folder("--f", utf8Text(folder / "below").c_str()), folder / "below");
    EXPECT_TRUE(reader.messages().empty());
}

}  // namespace
}  // namespace zimbrel
