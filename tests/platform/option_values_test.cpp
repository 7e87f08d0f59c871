// The strict reader of option values: numbers whole and finite, files of the
// kind each option needs. The options' own tables test each option's range.
#include "option_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "base_folders.h"
#include "file_status.h"
#include "os.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

using test::TempDir;
using test::writeFile;

TEST(OptionValues, NumbersAreReadWholeAndFinite) {
    struct Case {
        const char* text;
        bool integer;  // else a float
        std::string result;
    };
    const Case cases[] = {
        {"42", true, "42"},
        {"-7", true, "-7"},
        {"+7", true, "7"},
        {"", true, "--o: an empty value is not a whole number"},
        {" 7", true, "--o:  7 is not a whole number"},
        {"7 ", true, "--o: 7  is not a whole number"},
        {"0x10", true, "--o: 0x10 is not a whole number"},
        {"2147483648", true, "--o: 2147483648 is out of range (-2147483648 to 2147483647)"},
        {"-2147483648", true, "-2147483648"},
        {"2147483647", true, "2147483647"},
        {"1.5", false, "1.5"},
        {"-.25", false, "-0.25"},
        {"1e-50", false, "0"},
        {"3.4e38", false, "3.4e+38"},
        {"3.5e38", false, "--o: 3.5e38 is not a finite number"},
        {"1e400", false, "--o: 1e400 is not a finite number"},
        {"nan", false, "--o: nan is not a number"},
        {"-infinity", false, "--o: -infinity is not a number"},
        {"1.5f", false, "--o: 1.5f is not a number"},
    };
    for (const Case& c : cases) {
        OptionReader reader;
        std::string result;
        if (c.integer) {
            if (const auto value = reader.integer("--o", c.text)) result = std::to_string(*value);
        } else if (const auto value = reader.number("--o", c.text)) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", *value);
            result = text;
        }
        if (!reader.ok()) result = reader.messages().front();
        EXPECT_EQ(result, c.result) << c.text;
    }
    OptionReader reader;
    EXPECT_EQ(reader.bits("--b", "0x1f"), 31u);
    EXPECT_EQ(reader.bits("--b", "017"), 15u);
    EXPECT_FALSE(reader.bits("--b", "-1"));
    EXPECT_FALSE(reader.bits("--b", "0x100000000"));
    EXPECT_EQ(reader.bits("--b", "0xffffffff"), 0xffffffffu);
    // A code is exactly its length of printable ASCII, '~' (0x7E) the last of it.
    EXPECT_EQ(reader.code("--c", " AB~", 4), " AB~");
    EXPECT_FALSE(reader.code("--c", "ABCDE", 4));
    EXPECT_FALSE(reader.code("--c", "A\tBC", 4));
    EXPECT_EQ(reader.integer64("--s", "-0x10"), -16);
    EXPECT_EQ(reader.messages(),
              (std::vector<std::string>{
                  "--b: -1 is not a whole number", "--b: 0x100000000 is out of range (0 to 4294967295)",
                  "--c: ABCDE is not a code of 4 characters", "--c: A\\x09BC is not a code of 4 characters"}));
}

enum Kind { In, Out, Picture, Folder };

struct FileCase {
    Kind kind;
    std::string path;
    std::string why;  // empty: accepted
};

// Reads the case's value as its kind of option value: taken, or refused with its message alone.
void expectRead(const FileCase& c) {
    OptionReader reader;
    const char* text = c.path.c_str();
    const bool read = c.kind == In        ? reader.inputFile("--f", text).has_value()
                      : c.kind == Out     ? reader.outputFile("--f", text).has_value()
                      : c.kind == Picture ? reader.pictureFile("--f", text).has_value()
                                          : reader.folder("--f", text).has_value();
    EXPECT_EQ(read, c.why.empty()) << c.path;
    const std::string message = "--f: " + optionEcho(c.path) + " " + c.why;
    EXPECT_EQ(reader.messages(), c.why.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
}

// Files to read exist and are regular; files to write are names in an existing
// folder where nothing but a regular file stands; pictures are files the picture
// writer can write; folders are taken where one stands or can be made, and made
// only by makeFolder, once every value is read. A pipe or a device is refused
// before anything opens it.
TEST(OptionValues, FilesAreOfTheKindTheOptionNeeds) {
    TempDir dir;
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    writeFile(dir / "plain", "x");
    ASSERT_TRUE(test::makeFifo(dir / "pipe"));
    const std::string d = dir.path().string();
    const FileCase cases[] = {
        {In, d + "/plain", ""},
        {In, d + "/missing", "does not exist"},
        {In, "", "does not exist"},
        {In, d, "is not a regular file"},
        {In, d + "/pipe", "is not a regular file"},
        {In, "/dev/zero", "is not a regular file"},
        {Out, d + "/plain", ""},
        {Out, d + "/new", ""},
        {Out, "relative-name", ""},
        {Out, "", "is not a file name"},
        {Out, d, "is not a regular file"},
        {Out, d + "/pipe", "is not a regular file"},
        {Out, "/dev/full", "is not a regular file"},
        {Out, d + "/missing/new", "is not in an existing folder"},
        {Out, d + "/plain/new", "is not in an existing folder"},
        {Picture, d + "/shot.png", ""},
        {Picture, d + "/shot.v2.JPG", ""},
        {Picture, "relative.bmp", ""},
        {Picture, "c:drive-relative.png", ""},
        {Picture, d + "/shot.txt", "is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {Picture, d + "/trail.png.", "is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {Picture, d + "/shot.png:x", "has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {Picture, d + "/shot", "is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {Picture, d + "/a<b.png", "has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {Picture, d + "/why?.png", "has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {Picture, d + "/missing/s.png", "is not in an existing folder"},
        {Picture, d + "/pipe", "is not a regular file"},
        {Folder, d, ""},
        {Folder, d + "/made", ""},
        {Folder, d + "/made/", ""},
        {Folder, d + "/made/below", "is not in an existing folder"},
        {Folder, d + "/plain", "is not a folder"},
        {Folder, d + "/pipe", "is not a folder"},
    };
    for (const FileCase& c : cases) expectRead(c);
    EXPECT_FALSE(std::filesystem::exists(dir / "made")) << "reading a value makes no folder";
    OptionReader reader;
    EXPECT_TRUE(reader.makeFolder("--f", dir / "made"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "made"));
    const std::filesystem::path blocked = dir / "plain" / "below";
    EXPECT_FALSE(reader.makeFolder("--f", blocked));
    ASSERT_EQ(reader.messages().size(), 1u);
    EXPECT_EQ(reader.messages()[0].rfind("--f: " + blocked.string() + " cannot be made a folder: ", 0), 0u)
        << reader.messages()[0];
}

// Every file to write, and a folder to make, is refused before the run, not by its
// write or its making once the run is under way: a name Windows cannot hold, or one
// longer than the system takes. A file is written as its name + .partial first, and
// that name must fit too. A link in a folder's place must lead to one.
TEST(OptionValues, NamesThatCannotBeMadeAreRefused) {
    TempDir dir;
    const std::string d = dir.path().string();
#if defined(_WIN32)
    const std::string tooLong = "has a name longer than the 255 characters a file name may have";
    const std::string partialTooLong =
        "has a name longer than 247 characters: it is written as its name + .partial "
        "first, which must fit the 255 characters a file name may have";
    // A name that fits still makes the whole path longer than Windows takes without long paths.
    const std::string fileFits =
        "has a path longer than 251 characters: it is written as its path + .partial "
        "first, which must fit the 259 characters this system takes";
    const std::string folderFits = "has a path longer than the 259 characters this system takes";
#else
    const std::string tooLong = "has a name longer than the 255 bytes a file name may have";
    const std::string partialTooLong =
        "has a name longer than 247 bytes: it is written as its name + .partial first, "
        "which must fit the 255 bytes a file name may have";
    const std::string fileFits;
    const std::string folderFits;
#endif
    const std::string character = "has a character Windows does not allow in a file name (< > : \" | ? *)";
    std::vector<FileCase> cases = {
        {Out, d + "/hash|1.txt", character},
        {Out, d + "/" + std::string(247, 'n'), fileFits},
        {Out, d + "/" + std::string(248, 'n'), partialTooLong},
        {Out, d + "/" + std::string(256, 'n'), partialTooLong},
        {Folder, d + "/sh?ts", character},
        {Folder, d + "/sh<ts/", character},
        {Folder, d + "/" + std::string(255, 'n'), folderFits},
        {Folder, d + "/" + std::string(300, 'n'), tooLong},
        {Folder, d + "/" + std::string(256, 'n') + "/", tooLong},
    };
    if (!test::kOnWindows) {
        // To a folder a link is taken; to nothing, or round in a loop, nothing can be made there.
        std::filesystem::create_directory_symlink(dir / "made-elsewhere", dir / "dangling");
        std::filesystem::create_directory_symlink(dir.path(), dir / "linked");
        std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
        const std::string loop = "cannot be reached: " + std::generic_category().message(ELOOP);
        // The whole path on either side of the system's limit, a file's with its
        // temporary name: folders of up to 200 bytes, then a name that ends the path there.
        std::string deep = d + "/";
        const std::size_t folders = PATH_MAX - 150;  // the names are then 141 to 150 bytes
        while (deep.size() + 201 < folders) deep += std::string(200, 'd') + "/";
        deep += std::string(folders - deep.size() - 1, 'f') + "/";
        std::filesystem::create_directories(deep);
        auto ending = [&](std::size_t length) { return deep + std::string(length - deep.size(), 'e'); };
        const std::string limit = std::to_string(PATH_MAX - 1);
        cases.insert(cases.end(),
                     {{Out, ending(PATH_MAX - 9), ""},
                      {Out, ending(PATH_MAX - 8),
                       "has a path longer than " + std::to_string(PATH_MAX - 9) +
                           " bytes: it is written as its path + .partial first, which must fit the " + limit +
                           " bytes this system takes"},
                      {Folder, ending(PATH_MAX - 1), ""},
                      {Folder, ending(PATH_MAX), "has a path longer than the " + limit + " bytes this system takes"}});
        cases.insert(cases.end(), {{Folder, d + "/linked", ""},
                                   {Folder, d + "/dangling", "is a link whose target does not exist"},
                                   {Folder, d + "/dangling/", "is a link whose target does not exist"},
                                   {Folder, d + "/loop", loop}});
    }
    // The program's own files and folders, by their names, in another case, through
    // a link; the program's folder itself, and other names in it, are free.
    const std::string own =
        "would replace one of the program's own files (its lock, log, settings, saves, game data or the program)";
    const std::string program = exeDir().string();
    cases.insert(cases.end(), {{Out, program + "/zimbrel.lock", own},
                               {Out, program + "/Zimbrel.Log", own},
                               {Out, program + "/zimbrel.old.log.", own},
                               {Out, program + "/save/slot.sav", own},
                               {Picture, program + "/assets/DATA/ZM.PNG", own},
                               {Picture, program + "/ASSETS/DATA/ZM.PNG", own},
                               {Out, os::executablePath().string(), own},
                               {Out, d + "/zimbrel.lock", ""},
                               {Out, program + "/zimbrel.lock.txt", ""},
                               {Out, program + "/zimbrel.lo", ""},
                               {Folder, program + "/disc", own},
                               {Folder, program + "/assets/shots", own},
                               {Folder, program + "/savings", ""},
                               {Folder, program, ""}});
    // The log's fallback folder holds the program's log too.
    if (const std::filesystem::path local = os::localAppDataDir(); !local.empty())
        cases.push_back({Out, (local / "Zimbrel" / "ZIMBREL.LOG").string(), own});
    if (!test::kOnWindows) {
        std::filesystem::create_symlink(exeDir() / "ZIMBREL_PORT.INI", dir / "settings.png");
        cases.push_back({Picture, d + "/settings.png", own});
    }
    for (const FileCase& c : cases) expectRead(c);
}

// Windows writes a file named like a device to the device: the picture is lost
// and the run succeeds. Such names are refused on every system alike.
TEST(OptionValues, FilesNamedLikeWindowsDevicesAreRefused) {
    for (const char* name : {"aux.png",
                             "AUX",
                             "con",
                             "Nul.txt",
                             "prn.tar.gz",
                             "COM1.png",
                             "lpt9",
                             "com\xC2\xB9.png",
                             "aux .png",
                             "shots/aux.png",
                             "shots\\CON.png",
                             "conin$",
                             "CONOUT$.log",
                             "CON:",
                             "NUL:",
                             "aux:",
                             "COM1:",
                             "com1:.png",
                             "C:NUL",
                             "d:aux.png",
                             "A:NUL",
                             "Z:con",
                             "a:prn",
                             "z:aux",
                             "LPT\xC2\xB2",
                             "com\xC2\xB3.txt"}) {
        EXPECT_TRUE(isWindowsDeviceName(name)) << name;
    }
    for (const char* name : {"auxx.png", "aux_1.png", "xaux.png", "com0.png", "com10", "lpt", "com.png", "aux/shot.png",
                             "connect.png", "nul-shot.png", ".aux", "", "a.aux", "C:", "c:shot.png", "con-x:y",
                             // Only COM and LPT take a number; a drive is a letter.
                             "aux1.png", "abc1", "1:NUL", "@:aux", "[:con", "`:nul", "{:prn"}) {
        EXPECT_FALSE(isWindowsDeviceName(name)) << name;
    }
    TempDir dir;
    const std::string why = " is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    OptionReader reader;
    EXPECT_FALSE(reader.outputFile("--f", (dir.path() / "Aux.png").string().c_str()));
    EXPECT_FALSE(reader.folder("--f", (dir.path() / "lpt1/").string().c_str()));
    EXPECT_EQ(reader.messages(), (std::vector<std::string>{"--f: " + (dir.path() / "Aux.png").string() + why,
                                                           "--f: " + (dir.path() / "lpt1/").string() + why}));
    EXPECT_FALSE(std::filesystem::exists(dir / "lpt1")) << "no folder is made";
}

// A small outside file is read whole; a longer one is cut and says so, and a pipe
// or a device is refused rather than read without end.
TEST(OptionValues, SmallFilesAreReadWithABound) {
    TempDir dir;
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    writeFile(dir / "plain", "0123456789");
    ASSERT_TRUE(test::makeFifo(dir / "pipe"));
    bool truncated = true;
    EXPECT_EQ(readRegularFile(dir / "plain", 10, &truncated), "0123456789");
    EXPECT_FALSE(truncated);
    EXPECT_EQ(readRegularFile(dir / "plain", 4, &truncated), "0123");
    EXPECT_TRUE(truncated);
    for (const std::filesystem::path& path : {dir / "pipe", std::filesystem::path("/dev/zero"), dir.path()}) {
        std::string error;
        EXPECT_FALSE(readRegularFile(path, 10, nullptr, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

}  // namespace
}  // namespace zimbrel
