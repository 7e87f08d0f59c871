// The shipped Windows program as the system sees it: its manifest and version
// information are in its resources, its debug information lies beside it, not in it, and
// its text reaches a console however it was started.
#ifdef _WIN32
#include "windows_win32.h"
// After windows.h (through windows_win32.h), which it needs.
#include <winver.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/synthetic_install.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

#if defined(_WIN32) && defined(ZIMBREL_EXE)

// The build passes paths of the build machine; Wine shows its root as drive Z.
std::filesystem::path onWine(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return std::filesystem::path(path);
}

std::filesystem::path programPath() { return onWine(ZIMBREL_EXE); }

// One resource's bytes, read from the program's file without running it.
class ProgramResources {
public:
    ProgramResources()
        : module_(::LoadLibraryExW(programPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramResources() {
        if (module_) ::FreeLibrary(module_);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    bool loaded() const { return module_ != nullptr; }
    std::string bytes(LPCWSTR type, WORD id) const {
        HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) return {};
        HGLOBAL data = ::LoadResource(module_, found);
        const DWORD size = ::SizeofResource(module_, found);
        const void* at = data ? ::LockResource(data) : nullptr;
        return at ? std::string(static_cast<const char*>(at), size) : std::string();
    }

private:
    HMODULE module_;
};

// UTF-16 text as the version resource stores its strings.
std::string utf16(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        out += *c;
        out += '\0';
    }
    return out;
}

TEST(WindowsProgram, TheManifestAsksForUtf8PerMonitorDpiAndLongPaths) {
    ProgramResources program;
    ASSERT_TRUE(program.loaded()) << programPath().string();
    const std::string manifest = program.bytes(MAKEINTRESOURCEW(24), 1);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    const char* const wanted[] = {
        ">UTF-8</activeCodePage>",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        ">true/pm</dpiAware>",
        ">true</longPathAware>",
        "level=\"asInvoker\"",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    for (const char* text : wanted) EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

TEST(WindowsProgram, TheVersionInformationNamesTheProgram) {
    ProgramResources program;
    ASSERT_TRUE(program.loaded()) << programPath().string();
    const std::string version = program.bytes(MAKEINTRESOURCEW(16), 1);
    ASSERT_FALSE(version.empty()) << "no version resource";
    // The fixed part starts with its signature and gives the version as 16-bit numbers.
    const char signature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
    const std::size_t fixed = version.find(std::string(signature, 4));
    ASSERT_NE(fixed, std::string::npos);
    ASSERT_LE(fixed + sizeof(VS_FIXEDFILEINFO), version.size());
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, version.data() + fixed, sizeof info);
    EXPECT_EQ(info.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_NE(info.dwFileVersionMS | info.dwFileVersionLS, 0u);
    for (const char* text : {"ProductName", "Zimbrel", "FileVersion", "OriginalFilename", "zimbrel.exe"})
        EXPECT_NE(version.find(utf16(text)), std::string::npos) << text;
}

TEST(WindowsProgram, TheDebugInformationLiesBesideTheProgram) {
    std::error_code ec;
    const std::uintmax_t program = std::filesystem::file_size(programPath(), ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::path debugFile = programPath();
    debugFile += ".debug";
    const std::uintmax_t debug = std::filesystem::file_size(debugFile, ec);
    ASSERT_FALSE(ec) << debugFile.string() << ": " << ec.message();
    // The program alone is some megabytes; with its debug information it was some 200.
    EXPECT_LT(program, 40u * 1024 * 1024);
    EXPECT_GT(debug, program);
}

#if defined(ZIMBREL_CONSOLE_STARTER)

// What the starter saw of a run of the program started detached, with no standard
// handles, as cmd, PowerShell and a shortcut start it: its exit code line, whether it
// waited for Enter in the console ("waited for Enter" or "did not wait for Enter"), then
// the text of the console. `console` is "parent" (the starter's own console, which the
// program may take) or "none" (the starter has none, and reads the one the program makes
// without counting among its processes).
std::string startedDetached(const char* console, const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    test::TempDir outputDir;
    test::ProcessRun run;
    run.program = onWine(ZIMBREL_CONSOLE_STARTER);
    run.args = {console, program.string()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.outputFile = outputDir / "starter.txt";
    run.timeoutSeconds = 300;
    const test::ProcessResult result = test::runProcess(run);
    const std::string output = test::readFile(run.outputFile);
    EXPECT_EQ(result.exitCode, 0) << output;
    return output;
}

// The program copied alone into a folder of its own, so that it finds no game data.
class DetachedStart : public testing::Test {
protected:
    void SetUp() override { std::filesystem::copy_file(programPath(), program); }
    test::TempDir dir;
    std::filesystem::path program = dir / "zimbrel.exe";
};

// Started from cmd or PowerShell, the program (of the windows subsystem) has no
// standard handles: it answers in the console it was started from all the same, each
// line of its text a line of the console.
TEST_F(DetachedStart, TheAnswersReachTheConsoleItWasStartedFrom) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
        int exitCode;
    };
    const Case cases[] = {
        {{"--help"}, {"\nusage: zimbrel.exe [image.iso]\n", "\nOptions, by what they are for:\n"}, 0},
        {{"--flooor", "101"}, {"\nusage error: --flooor is not an option"}, 2},
        {{"--floor", "101"},
         {"\nerror: Zimbrel - game data needed: Zimbrel needs the game data",
          "You can also drag the .iso file onto zimbrel.exe."},
         2},
        // --console takes the shell's console too, rather than making one.
        {{"--console", "--help"}, {"\nusage: zimbrel.exe [image.iso]\n"}, 0},
    };
    for (const Case& c : cases) {
        const std::string seen = startedDetached("parent", program, c.args);
        // The console is the shell's, which stays when the program ends: it is never held.
        EXPECT_EQ(seen.rfind("exit " + std::to_string(c.exitCode) + "\ndid not wait for Enter\n", 0), 0u) << seen;
        // The error is one log line, which the console wraps at its width: a text without
        // a line break is looked for with the wraps taken out.
        std::string unwrapped = seen;
        std::erase(unwrapped, '\n');
        for (const std::string& text : c.says) {
            const bool oneLine = text.find('\n') == std::string::npos;
            EXPECT_NE((oneLine ? unwrapped : seen).find(text), std::string::npos) << text << "\n" << seen;
        }
    }
}

// Started from a shortcut, there is no console to take: --console opens one, and the
// log's lines appear there while the game runs; the console closes with the game.
TEST_F(DetachedStart, TheConsoleOptionOpensAConsoleThatShowsTheLog) {
    test::writeSyntheticInstall(dir.path());
    const std::string seen = startedDetached(
        "none", program, {"--console", "--start-scene", "Title...", "--shot", (dir / "shot.png").string(), "30"});
    EXPECT_EQ(seen.rfind("exit 0\ndid not wait for Enter\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("\nZimbrel native port "), std::string::npos) << seen;
    EXPECT_NE(seen.find("\nasset root "), std::string::npos) << seen;
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png")) << seen;
}

// The help and a refused line get the console --console asks for too, from a shortcut.
// That console is the program's own and would close with it: the program shows its text
// and runs on until Enter is typed there.
TEST_F(DetachedStart, TheHelpAndARefusedLineShowInTheConsoleOptionsConsoleUntilEnter) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
        int exitCode;
    };
    const Case cases[] = {
        {{"--console", "--help"}, "\nusage: zimbrel.exe [image.iso]\n", 0},
        {{"--console", "--flooor", "101"}, "\nusage error: --flooor is not an option", 2},
        {{"--console", "--kill", "x"}, "\nusage error: --kill: x is not a whole number", 2},
    };
    for (const Case& c : cases) {
        const std::string seen = startedDetached("none", program, c.args);
        EXPECT_EQ(seen.rfind("exit " + std::to_string(c.exitCode) + "\nwaited for Enter\n", 0), 0u) << seen;
        EXPECT_NE(seen.find(c.says), std::string::npos) << c.says << "\n" << seen;
        EXPECT_NE(seen.find("\nPress Enter to close this window.\n"), std::string::npos) << seen;
    }
}

#endif

#else

TEST(WindowsProgram, TheManifestAsksForUtf8PerMonitorDpiAndLongPaths) {
    GTEST_SKIP() << "a Windows program's resources";
}

#endif

}  // namespace
}  // namespace zimbrel
