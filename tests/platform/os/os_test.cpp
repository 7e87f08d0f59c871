#include "os.h"

#if defined(_WIN32)
#include "windows_win32.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base_folders.h"
#include "file_copy.h"
#include "test_process.h"
#include "test_support.h"

using testing::HasSubstr;
using testing::MatchesRegex;
using zimbrel::test::readFile;
using zimbrel::test::TempDir;
using zimbrel::test::writeFile;
namespace os = zimbrel::os;

namespace {

TEST(BaseFolders, BesideTheExecutable) {
    auto exe = os::executablePath();
    EXPECT_EQ(exe.stem(), "test_platform_os");
    EXPECT_EQ(zimbrel::exeDir(), exe.parent_path());
    EXPECT_EQ(zimbrel::assetsDir(), exe.parent_path() / "assets");
    EXPECT_EQ(zimbrel::discDir(), exe.parent_path() / "disc");
    // Started from another folder (a shortcut's working folder): still beside the executable.
    const std::filesystem::path before = std::filesystem::current_path();
    zimbrel::test::TempDir elsewhere;
    std::filesystem::current_path(elsewhere.path());
    const std::filesystem::path fromElsewhere = zimbrel::exeDir();
    std::filesystem::current_path(before);
    EXPECT_EQ(fromElsewhere, exe.parent_path());
}

#if !defined(_WIN32)
// A copy of this program, started from a folder whose path is longer than the first
// buffers the system is asked into (260 and 520 bytes), still finds itself there.
TEST(BaseFolders, ChildSide) {
    const char* out = std::getenv("ZIMBREL_EXE_PATH_CHILD");
    if (!out) GTEST_SKIP() << "started only by BaseFolders.AnExecutableInADeepFolderFindsItself";
    writeFile(out, os::executablePath().string());
}

TEST(BaseFolders, AnExecutableInADeepFolderFindsItself) {
    TempDir dir;
    std::filesystem::path deep = dir.path();
    for (char c = 'a'; c < 'k'; ++c) deep /= std::string(60, c);
    std::filesystem::create_directories(deep);
    const std::filesystem::path program = deep / "test_platform_os";
    ASSERT_GT(program.native().size(), 520u);
    // A link where the temp folder shares the build's volume, else a copy.
    std::error_code linkError;
    std::filesystem::create_hard_link(zimbrel::test::thisProgram(), program, linkError);
    if (linkError) ASSERT_TRUE(std::filesystem::copy_file(zimbrel::test::thisProgram(), program));
    zimbrel::test::ProcessRun run;
    run.program = program;
    run.args = {"--gtest_filter=BaseFolders.ChildSide", "--gtest_brief=1"};
    run.setEnv = {"ZIMBREL_EXE_PATH_CHILD=" + (dir / "found.txt").string()};
    EXPECT_EQ(zimbrel::test::runProcess(run).exitCode, 0);
    EXPECT_EQ(readFile(dir / "found.txt"), program.string());
}
#endif

std::optional<std::string> environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void putEnvironment(const char* name, const std::optional<std::string>& value) {
#if defined(_WIN32)
    // An empty value removes the variable here.
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
#endif
}

#if defined(_WIN32)
TEST(OsServices, LocalAppDataFromTheEnvironmentOrTheKnownFolder) {
    const auto saved = environmentValue("LOCALAPPDATA");
    putEnvironment("LOCALAPPDATA", "C:\\la");
    EXPECT_EQ(os::localAppDataDir(), std::filesystem::path("C:\\la"));
    putEnvironment("LOCALAPPDATA", std::nullopt);
    EXPECT_FALSE(os::localAppDataDir().empty()) << "the system's own folder";
    putEnvironment("LOCALAPPDATA", saved);
}
#else
TEST(OsServices, LocalAppDataFallsBackToTheXdgDataFolder) {
    struct Case {
        const char* localAppData;  // nullptr: unset
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/la", "/xdg", "/home/u", "/la"},
        {nullptr, "/xdg", "/home/u", "/xdg"},
        {"", "/xdg", "/home/u", "/xdg"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, nullptr, ""},
    };
    auto keep = environmentValue;
    auto put = putEnvironment;
    auto savedLa = keep("LOCALAPPDATA"), savedXdg = keep("XDG_DATA_HOME"), savedHome = keep("HOME");
    for (const auto& c : cases) {
        auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        put("LOCALAPPDATA", opt(c.localAppData));
        put("XDG_DATA_HOME", opt(c.xdg));
        put("HOME", opt(c.home));
        EXPECT_EQ(os::localAppDataDir(), std::filesystem::path(c.expected)) << c.expected;
    }
    put("LOCALAPPDATA", savedLa);
    put("XDG_DATA_HOME", savedXdg);
    put("HOME", savedHome);
}
#endif

TEST(OsServices, FreeDiskSpace) {
    TempDir dir;
    auto free = os::freeDiskSpace(dir.path());
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    // A folder that does not exist yet is answered for its nearest existing parent.
    auto later = os::freeDiskSpace(dir / "not" / "yet");
    ASSERT_TRUE(later);
    EXPECT_GT(*later, 0u);
    // The bytes free to this user, as the system's own count gives them (give or take
    // what other programs write meanwhile).
    EXPECT_NEAR(double(*free), double(std::filesystem::space(dir.path()).available), 64.0 * 1024 * 1024);
}

#if !defined(_WIN32)
// A folder is writable when a file can be made in it, and none is left there after. A
// probe that an earlier process of the same number left behind (it ended between making
// and removing it) does not stand in the way.
TEST(OsServices, AFolderIsWritableWhenAFileCanBeMadeInIt) {
    TempDir dir;
    std::string error;
    EXPECT_TRUE(os::folderWritable(dir.path(), &error)) << error;
    writeFile(dir / (".zimbrel-write-test-" + std::to_string(::getpid())), "left behind");
    EXPECT_TRUE(os::folderWritable(dir.path(), &error)) << error;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_FALSE(os::folderWritable(dir / "missing", &error));
    EXPECT_EQ(error, std::system_category().message(ENOENT));
}

// A display is there for a Wayland session, for a DISPLAY left to the window system (a
// launcher's socket path, a remote host), and for a local X server that takes a
// connection on its socket; otherwise the reason says what was missing. The display's
// name, for a message when the window system refuses it, is the one it is asked for.
TEST(OsServices, ADisplayIsThereWhenItsServerAnswers) {
    // A stand-in X server: a socket listening where the X library looks first.
    const std::string number = std::to_string(5000 + ::getpid() % 1000);
    const std::string silent = std::to_string(6000 + ::getpid() % 1000);  // nothing listens there
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + number;
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: a zero byte first
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), length), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(server, 8), 0);
    struct Case {
        std::optional<std::string> wayland, display;
        bool available;
        std::string reason;
        std::string name;
    };
    const std::string neither = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    const Case cases[] = {
        {"wayland-0", std::nullopt, true, "", "WAYLAND_DISPLAY=wayland-0"},
        {"wayland-0", ":" + silent, true, "", "WAYLAND_DISPLAY=wayland-0"},
        {std::nullopt, std::nullopt, false, neither, ""},
        {"", "", false, neither, ""},
        {std::nullopt, ":" + number, true, "", "DISPLAY=:" + number},
        {std::nullopt, ":" + number + ".0", true, "", "DISPLAY=:" + number + ".0"},
        {std::nullopt, "unix:" + number, true, "", "DISPLAY=unix:" + number},
        {std::nullopt, ":" + silent, false, "no X server answers on DISPLAY :" + silent, "DISPLAY=:" + silent},
        {std::nullopt, "unix:" + silent + ".1", false, "no X server answers on DISPLAY unix:" + silent + ".1",
         "DISPLAY=unix:" + silent + ".1"},
        {std::nullopt, "/tmp/launch-a1/org.xquartz:0", true, "", "DISPLAY=/tmp/launch-a1/org.xquartz:0"},
        {std::nullopt, "otherhost:" + silent, true, "", "DISPLAY=otherhost:" + silent},
        {std::nullopt, ":x1", false, "DISPLAY is \":x1\", which names no display", "DISPLAY=:x1"},
        {std::nullopt, ":", false, "DISPLAY is \":\", which names no display", "DISPLAY=:"},
    };
    const auto savedWayland = environmentValue("WAYLAND_DISPLAY");
    const auto savedDisplay = environmentValue("DISPLAY");
    for (const Case& c : cases) {
        putEnvironment("WAYLAND_DISPLAY", c.wayland);
        putEnvironment("DISPLAY", c.display);
        std::string reason;
        EXPECT_EQ(os::displayAvailable(&reason), c.available) << c.display.value_or("-");
        EXPECT_EQ(reason, c.reason) << c.display.value_or("-");
        EXPECT_EQ(os::displayName(), c.name) << c.display.value_or("-");
    }
    putEnvironment("WAYLAND_DISPLAY", savedWayland);
    putEnvironment("DISPLAY", savedDisplay);
    ::close(server);
}
#endif

TEST(OsServices, MoveReplacesFilesAndMovesFolders) {
    TempDir dir;
    writeFile(dir / "new.partial", "new");
    writeFile(dir / "target", "old");
    std::string error;
    ASSERT_TRUE(os::moveReplace(dir / "new.partial", dir / "target", &error)) << error;
    EXPECT_EQ(readFile(dir / "target"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.partial"));

    writeFile(dir / "assets.partial" / "DATA" / "A.BIN", "a");
    ASSERT_TRUE(os::moveReplace(dir / "assets.partial", dir / "assets", &error)) << error;
    EXPECT_EQ(readFile(dir / "assets" / "DATA" / "A.BIN"), "a");

    EXPECT_FALSE(os::moveReplace(dir / "missing", dir / "elsewhere", &error));
#if defined(_WIN32)
    EXPECT_EQ(error, std::system_category().message(ERROR_FILE_NOT_FOUND));
#else
    EXPECT_EQ(error, std::system_category().message(ENOENT));
#endif
}

#if defined(_WIN32)
// Windows refuses to replace a file that another program holds open without delete
// sharing: the move fails with the system's reason, and both files stay as they were.
// Files this program opens allow it, as on Linux.
TEST(OsServices, AFileHeldOpenElsewhereIsNotReplaced) {
    // Wine renames over a file whatever its sharing.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine does not refuse to replace a file held open";
    TempDir dir;
    writeFile(dir / "save", "old");
    writeFile(dir / "save.partial", "new");
    HANDLE held = ::CreateFileW((dir / "save").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    EXPECT_FALSE(os::moveReplace(dir / "save.partial", dir / "save", &error));
    EXPECT_THAT(error, HasSubstr("denied"));
    EXPECT_EQ(os::writeFileReplacing(dir / "save", "newer", &error), os::ReplaceResult::RenameFailed);
    EXPECT_THAT(error, HasSubstr("denied"));
    EXPECT_FALSE(std::filesystem::exists(dir / "save.partial.partial"));
    ::CloseHandle(held);
    EXPECT_EQ(readFile(dir / "save"), "old");
    EXPECT_EQ(readFile(dir / "save.partial"), "new");
    EXPECT_TRUE(os::moveReplace(dir / "save.partial", dir / "save", &error)) << error;
    EXPECT_EQ(readFile(dir / "save"), "new");

    const os::FileHandle ours = os::openRegularForReading(dir / "save", &error);
    ASSERT_NE(ours, os::kInvalidFile) << error;
    EXPECT_EQ(os::writeFileReplacing(dir / "save", "newest", &error), os::ReplaceResult::Done) << error;
    os::closeFile(ours);
    EXPECT_EQ(readFile(dir / "save"), "newest");
}
#endif

TEST(OsServices, MoveAcrossVolumes) {
#if defined(_WIN32)
    GTEST_SKIP() << "no second volume known on Windows";
#else
    // /dev/shm is a memory file system on Linux, a different volume from the temp folder.
    struct stat shm {
    }, tmp{};
    TempDir dir;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume";
    auto source = std::filesystem::path("/dev/shm") / ("zimbrel-move-" + std::to_string(::getpid()));
    writeFile(source / "inner" / "file.bin", "across");
    writeFile(dir / "target" / "stale", "x");
    std::filesystem::remove_all(dir / "target");
    std::string error;
    ASSERT_TRUE(os::moveReplace(source, dir / "target", &error)) << error;
    EXPECT_EQ(readFile(dir / "target" / "inner" / "file.bin"), "across");
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_FALSE(std::filesystem::exists(dir / "target.moving"));

    auto file = std::filesystem::path("/dev/shm") / ("zimbrel-file-" + std::to_string(::getpid()));
    writeFile(file, "file across");
    writeFile(dir / "over", "old");
    ASSERT_TRUE(os::moveReplace(file, dir / "over", &error)) << error;
    EXPECT_EQ(readFile(dir / "over"), "file across");
#endif
}

// Outside files are opened without waiting: a named pipe with no writer would
// otherwise hold the program at its start for ever.
#if defined(_WIN32)
// A device name opens the device, wherever the path points.
const std::filesystem::path kDevice = "NUL";
#else
const std::filesystem::path kDevice = "/dev/zero";
#endif

TEST(OsServices, OnlyRegularFilesAreOpenedForReading) {
    TempDir dir;
    writeFile(dir / "plain", "bytes");
#if !defined(_WIN32)
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
#endif
    std::string error;
    os::FileHandle file = os::openRegularForReading(dir / "plain", &error);
    ASSERT_NE(file, os::kInvalidFile) << error;
    EXPECT_EQ(os::fileSize(file), 5u);
    char bytes[3] = {};
    EXPECT_TRUE(os::readAt(file, 2, bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "tes");
    EXPECT_FALSE(os::readAt(file, 3, bytes, 3, &error)) << "a short read fails";
    EXPECT_EQ(error, os::kShortReadText);
    os::closeFile(file);
#if defined(__linux__)
    // A read the system refuses (a failing drive's EIO) fails at once with its message:
    // the first page of this process's memory, which is never mapped, reads so.
    file = os::openRegularForReading("/proc/self/mem", &error);
    ASSERT_NE(file, os::kInvalidFile) << error;
    EXPECT_FALSE(os::readAt(file, 0, bytes, 3, &error));
    EXPECT_EQ(error, std::system_category().message(EIO));
    os::closeFile(file);
#endif
    for (const char* name : {"pipe", ".", "missing"}) {
        error.clear();
        EXPECT_EQ(os::openRegularForReading(dir / name, &error), os::kInvalidFile) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(os::openRegularForReading(kDevice, &error), os::kInvalidFile);
    EXPECT_EQ(error, "not a regular file");
#if !defined(_WIN32)
    // Started with standard input closed, the first file opened takes descriptor 0: a file like any other.
    const int input = ::dup(STDIN_FILENO);
    ::close(STDIN_FILENO);
    file = os::openRegularForReading(dir / "plain", &error);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(os::fileSize(file), 5u);
    os::closeFile(file);
    ::dup2(input, STDIN_FILENO);
    ::close(input);
#endif
}

// A file to write is made or emptied without waiting: a named pipe without a
// reader, a device or a folder standing at its path is refused, not opened.
TEST(OsServices, OnlyRegularFilesAreOpenedForWriting) {
    TempDir dir;
    writeFile(dir / "old", "old bytes");
#if defined(_WIN32)
    const std::filesystem::path refused = kDevice;
#else
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::filesystem::path refused = dir / "pipe";
#endif
    std::string error;
    for (const char* name : {"old", "new"}) {
        os::FileHandle file = os::openRegularForWriting(dir / name, &error);
        ASSERT_NE(file, os::kInvalidFile) << name << " " << error;
        EXPECT_TRUE(os::writeAll(file, "new", 3));
        os::closeFile(file);
        EXPECT_EQ(readFile(dir / name), "new") << name;
    }
    // An earlier file is emptied, even when nothing is written; a new one is no program.
    for (auto open : {&os::openRegularForWriting, &os::createPartialFile}) {
        writeFile(dir / "earlier", "earlier bytes");
        os::closeFile(open(dir / "earlier", &error));
        EXPECT_EQ(readFile(dir / "earlier"), "");
        std::filesystem::remove(dir / "made");
        os::closeFile(open(dir / "made", &error));
        const auto perms = std::filesystem::status(dir / "made").permissions();
        EXPECT_EQ(perms & std::filesystem::perms::others_exec, std::filesystem::perms::none);
    }
#if defined(_WIN32)
    const std::filesystem::path fullDevice = "NUL";
#else
    const std::filesystem::path fullDevice = "/dev/full";
#endif
    for (const std::filesystem::path& path : {refused, dir.path(), fullDevice, dir / "missing" / "file"}) {
        error.clear();
        EXPECT_EQ(os::openRegularForWriting(path, &error), os::kInvalidFile) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(os::openRegularForWriting(refused, &error), os::kInvalidFile);
    EXPECT_EQ(error, "not a regular file");
}

class ReplacingWrite : public testing::Test {
protected:
    void TearDown() override { os::setWriteFaultHook({}); }
    TempDir dir;
};

TEST_F(ReplacingWrite, ReplacesTheFileAndLeavesNoPartial) {
    const auto path = dir / "settings.ini";
    writeFile(path, "old contents, longer than the new");
    std::vector<std::pair<std::string, os::WriteStep>> asked;
    os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep step) {
        asked.emplace_back(p.filename().string(), step);
        return false;
    });
    EXPECT_EQ(os::writeFileReplacing(path, "new"), os::ReplaceResult::Done);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini.partial"));
    // Written and flushed under the temporary name, then the folder flushed after the rename.
    const std::vector<std::pair<std::string, os::WriteStep>> expected = {
        {"settings.ini.partial", os::WriteStep::Write},
        {"settings.ini.partial", os::WriteStep::Sync},
        {dir.path().filename().string(), os::WriteStep::Sync}};
    EXPECT_EQ(asked, expected);
}

// A full disk (or a kill) in the middle of a save never costs the old file.
TEST_F(ReplacingWrite, AFailedWriteOrFlushLeavesTheOldFileWhole) {
    const auto path = dir / "controls.ini";
    for (os::WriteStep failing : {os::WriteStep::Write, os::WriteStep::Sync}) {
        writeFile(path, "the old settings");
        os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep step) {
            return step == failing && p.filename() == "controls.ini.partial";
        });
        std::string error;
        EXPECT_EQ(os::writeFileReplacing(path, "new", &error), os::ReplaceResult::WriteFailed);
#if defined(_WIN32)
        EXPECT_EQ(error, std::system_category().message(ERROR_DISK_FULL));
#else
        EXPECT_EQ(error, std::system_category().message(ENOSPC));
#endif
        EXPECT_EQ(readFile(path), "the old settings");
        EXPECT_FALSE(std::filesystem::exists(dir / "controls.ini.partial"));
    }
    os::setWriteFaultHook({});
    std::string error;
#if defined(__linux__)
    // Nor does a copy whose source the system cannot read (as /proc/self/mem's first page).
    EXPECT_FALSE(os::copyFileReplacing("/proc/self/mem", path, &error));
    EXPECT_EQ(error, std::system_category().message(EIO));
    EXPECT_EQ(readFile(path), "the old settings");
    EXPECT_FALSE(std::filesystem::exists(dir / "controls.ini.partial"));
#endif
    std::filesystem::create_directories(dir / "folder");
    EXPECT_EQ(os::writeFileReplacing(dir / "folder", "x", &error), os::ReplaceResult::RenameFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.partial"));
    error.clear();
    EXPECT_FALSE(os::copyFileReplacing(path, dir / "folder", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.partial"));
    // A link planted under the temporary name is not written through (making links
    // takes a privilege on Windows).
#if !defined(_WIN32)
    writeFile(dir / "target", "untouched");
    std::filesystem::create_symlink(dir / "target", dir / "linked.partial");
    EXPECT_EQ(os::writeFileReplacing(dir / "linked", "x"), os::ReplaceResult::WriteFailed);
    EXPECT_EQ(readFile(dir / "target"), "untouched");
    // Nor by a copy, or by the install's own files; and it is not the write's to remove.
    EXPECT_FALSE(os::copyFileReplacing(path, dir / "linked", &error));
    os::OutputFile installed;
    EXPECT_FALSE(installed.create(dir / "linked.partial"));
    EXPECT_EQ(readFile(dir / "target"), "untouched");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked.partial"));
#endif
    // A folder standing at the temporary name is not the write's either: it stays.
    std::filesystem::create_directory(dir / "blocked.partial");
    EXPECT_EQ(os::writeFileReplacing(dir / "blocked", "x", &error), os::ReplaceResult::WriteFailed);
    EXPECT_FALSE(os::copyFileReplacing(path, dir / "blocked", &error));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked.partial"));
    EXPECT_FALSE(std::filesystem::exists(dir / "blocked"));
}

// A link is followed to the name a write lands on; one through which nothing can be
// reached (its target missing, a file taken for a folder, a loop) leads nowhere.
TEST(OsServices, LinksLeadWhereTheyPoint) {
    if (zimbrel::test::kOnWindows) GTEST_SKIP() << "making links takes a privilege on Windows";
    TempDir dir;
    writeFile(dir / "file", "x");
    std::filesystem::create_symlink("file", dir / "to-file");
    std::filesystem::create_symlink("to-file", dir / "to-link");
    std::filesystem::create_symlink("missing", dir / "to-missing");
    std::filesystem::create_symlink("file/below", dir / "through-file");
    std::filesystem::create_symlink("loop", dir / "loop");
    std::filesystem::create_directory_symlink(dir.path(), dir / "to-folder");
    struct Row {
        const char* name;
        bool dangling;
        const char* landsOn;  // where a write at the name lands, within the folder
    };
    const Row rows[] = {
        {"file", false, "file"},
        {"absent", false, "absent"},
        {"to-file", false, "file"},
        {"to-link", false, "file"},
        {"to-folder", false, nullptr},
        {"to-missing", true, "missing"},
        {"through-file", true, "file/below"},
        {"loop", true, "loop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(os::isDanglingLink(dir / row.name), row.dangling);
        const std::filesystem::path lands = os::followLinks(dir / row.name);
        EXPECT_EQ(lands, row.landsOn ? dir / row.landsOn : dir.path());
    }
}

TEST(OsServices, SyncFlushesFilesAndFolders) {
    TempDir dir;
    writeFile(dir / "f", "x");
    std::string error;
    EXPECT_TRUE(os::syncFile(dir / "f", &error)) << error;
    EXPECT_TRUE(os::syncFolder(dir.path(), &error)) << error;
    EXPECT_FALSE(os::syncFile(dir / "missing", &error));
    EXPECT_FALSE(os::syncFolder(dir / "f", &error)) << "not a folder";
}

// A flush list flushes what it names, each once, files first and the deeper folders
// before the folders that hold them, and stops at the first failure with its path.
TEST(OsServices, AFlushListFlushesWhatItNamesAndStopsAtAFailure) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a" / "b");
    writeFile(dir / "a" / "b" / "f", "x");
    writeFile(dir / "g", "y");
    std::vector<std::filesystem::path> flushed;
    os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep step) {
        if (step == os::WriteStep::Sync) flushed.push_back(p);
        return p == dir / "g";
    });
    os::FlushList list;
    EXPECT_TRUE(list.empty());
    list.addFile(dir / "a" / "b" / "f");
    for (const std::filesystem::path& folder : {dir.path(), dir / "a", dir / "a" / "b", dir / "a"})
        list.addFolder(folder);
    std::filesystem::path failed;
    std::string error;
    const bool flushedAll = list.flush(&failed, &error);
    EXPECT_TRUE(flushedAll) << error;
    EXPECT_TRUE(list.empty());
    const std::vector<std::filesystem::path> expected = {dir / "a" / "b" / "f", dir / "a" / "b", dir / "a", dir.path()};
    EXPECT_EQ(flushed, expected);

    flushed.clear();
    list.addFile(dir / "g");
    list.addFile(dir / "a" / "b" / "f");
    list.addFolder(dir / "a");
    EXPECT_FALSE(list.flush(&failed, &error));
    EXPECT_EQ(failed, dir / "g");
#if defined(_WIN32)
    EXPECT_EQ(error, std::system_category().message(ERROR_DISK_FULL));
#else
    EXPECT_EQ(error, std::system_category().message(ENOSPC));
#endif
    EXPECT_EQ(flushed, std::vector<std::filesystem::path>{dir / "g"});
    EXPECT_TRUE(list.empty());
    os::setWriteFaultHook({});

    list.addFile(dir / "missing");
    EXPECT_FALSE(list.flush(&failed, &error));
    EXPECT_EQ(failed, dir / "missing");
    // A folder that cannot be flushed fails the list too, before the shallower ones.
    list.addFolder(dir.path());
    list.addFolder(dir / "a" / "gone");
    EXPECT_FALSE(list.flush(&failed, &error));
    EXPECT_EQ(failed, dir / "a" / "gone");
    EXPECT_TRUE(list.empty());
}

TEST(OsServices, AppendFileAndStandardError) {
    TempDir dir;
    auto file = os::openAppend(dir / "append.txt");
    ASSERT_NE(file, os::kInvalidFile);
    EXPECT_TRUE(os::writeAll(file, "ab", 2));
    os::closeFile(file);
    file = os::openAppend(dir / "append.txt");
    EXPECT_TRUE(os::writeAll(file, "cd", 2));
    os::closeFile(file);
    EXPECT_EQ(readFile(dir / "append.txt"), "abcd");
    // The log file is no program.
    const auto perms = std::filesystem::status(dir / "append.txt").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_exec, std::filesystem::perms::none);
    EXPECT_EQ(os::openAppend(dir / "missing" / "x.txt"), os::kInvalidFile);
    EXPECT_FALSE(os::writeAll(os::kInvalidFile, "x", 1));

    EXPECT_TRUE(os::standardErrorValid());
    testing::internal::CaptureStderr();
    os::writeStandardError("direct\n", 7);
    os::writeStandardError("!", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "direct\n!");
}

#if !defined(_WIN32)
// Standard error is ready while a write would not wait: a pipe with room is, a full one that nobody reads
// is not (a crash report then skips it).
TEST(OsServices, StandardErrorIsReadyUnlessItsPipeIsFull) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    const bool empty = os::standardErrorReady();
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const char block[4096] = {};
    while (::write(ends[1], block, sizeof block) > 0) {
    }
    const bool full = os::standardErrorReady();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(empty);
    EXPECT_FALSE(full);
}
#endif

TEST(OsServices, MessageBoxGoesToTheHookOrStandardError) {
    std::string seen;
    os::setMessageBoxHook([&](std::string_view title, std::string_view message, os::MessageKind kind) {
        seen = std::string(title) + "|" + std::string(message) + (kind == os::MessageKind::Warning ? "|warning" : "");
    });
    os::showMessageBox("Zimbrel - setup failed", "text", os::MessageKind::Error);
    EXPECT_EQ(seen, "Zimbrel - setup failed|text");
    os::showMessageBox("Zimbrel - disc image not used", "text", os::MessageKind::Warning);
    EXPECT_EQ(seen, "Zimbrel - disc image not used|text|warning");
    os::setMessageBoxHook({});

#if !defined(_WIN32)
    // Without a desktop there is no dialog: the text goes to standard error.
    const char* display = std::getenv("DISPLAY");
    std::optional<std::string> savedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::optional<std::string> savedWayland = wayland ? std::optional<std::string>(wayland) : std::nullopt;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    os::showMessageBox("Title", "Message", os::MessageKind::Warning);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\n\nMessage\n");
    if (savedDisplay) ::setenv("DISPLAY", savedDisplay->c_str(), 1);
    if (savedWayland) ::setenv("WAYLAND_DISPLAY", savedWayland->c_str(), 1);
#endif
}

TEST(OsServices, CodeAddressesNameTheirModule) {
    char text[160];
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(&os::describeCodeAddress), text, sizeof text);
#if defined(_WIN32)
    // GoogleTest's own regular expressions here have no brackets.
    EXPECT_THAT(std::string(text), testing::StartsWith("test_platform_os.exe+0x"));
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(&::GetTickCount), text, sizeof text);
    EXPECT_THAT(std::string(text), HasSubstr(".dll+0x"));
#else
    EXPECT_THAT(std::string(text), MatchesRegex("test_platform_os\\+0x[0-9a-f]+"));
    // getpid: a libc function that no sanitizer replaces with its own.
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(&::getpid), text, sizeof text);
    EXPECT_THAT(std::string(text), MatchesRegex("libc\\.so.*\\+0x[0-9a-f]+"));
#endif
    os::describeCodeAddress(0, text, sizeof text);
    EXPECT_STREQ(text, "0x0");
    os::describeCodeAddress(0x10, text, sizeof text);
    EXPECT_STREQ(text, "0x10");
    char tiny[6];
    os::describeCodeAddress(0x123456789, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "0x123");
}

#if defined(_WIN32)
// A module loaded from a folder longer than the old 260-character limit still
// names itself in a crash report.
TEST(OsServices, ACodeAddressInAModuleUnderALongFolderNamesItsModule) {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::wstring module = self.substr(0, self.find_last_of(L"\\/") + 1) + L"zimbrel_test_module.dll";
    TempDir dir;
    std::wstring folder = L"\\\\?\\" + std::filesystem::absolute(dir.path()).make_preferred().wstring();
    for (int i = 0; i < 5; ++i) {
        folder += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    }
    const std::wstring copy = folder + L"\\zimbrel_test_module.dll";
    ASSERT_GT(copy.size(), 320u);
    ASSERT_TRUE(::CopyFileW(module.c_str(), copy.c_str(), FALSE)) << ::GetLastError();
    HMODULE loaded = ::LoadLibraryW(copy.c_str());
    ASSERT_NE(loaded, nullptr) << ::GetLastError();
    const auto answer = ::GetProcAddress(loaded, "zimbrelTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    char text[160];
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(answer), text, sizeof text);
    EXPECT_THAT(std::string(text), testing::StartsWith("zimbrel_test_module.dll+0x"));
    ::FreeLibrary(loaded);
    ::DeleteFileW(copy.c_str());
    for (int i = 0; i < 5; ++i) {
        ::RemoveDirectoryW(folder.c_str());
        folder.resize(folder.find_last_of(L'\\'));
    }
}
#endif

TEST(OsServices, PointersTakeThePlatformsOwnForm) {
    char text[32];
    os::formatPointer(0xabc1234, text, sizeof text);
#ifdef _WIN32
    EXPECT_STREQ(text, "000000000ABC1234");
#else
    EXPECT_STREQ(text, "0xabc1234");
#endif
    char tiny[5];
    os::formatPointer(0xabc1234, tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny).size(), 4u);
}

TEST(OsServices, ProcessCountersFollowOpenFiles) {
    auto before = os::processCounters();
    ASSERT_TRUE(before);
    EXPECT_GT(before->residentBytes, 0u);
    EXPECT_GE(before->peakResidentBytes, before->residentBytes);
    TempDir dir;
    const os::FileHandle file = os::openAppend(dir / "counted");
    auto after = os::processCounters();
    os::closeFile(file);
    auto closed = os::processCounters();
    ASSERT_TRUE(after);
    ASSERT_TRUE(closed);
    if (before->openHandles == 0) GTEST_SKIP() << "the system counts no handles (Wine)";
    EXPECT_EQ(after->openHandles, before->openHandles + 1);
    EXPECT_EQ(closed->openHandles, before->openHandles) << "a closed file is given back";
}

#if defined(__linux__)
// The memory figures are in bytes: the memory in use as /proc/self/statm counts it in pages; the peak, just
// after the process took more than it ever held, the same; and a private map of 1 GiB, never touched,
// adds that much to the private bytes. The heap may grow between the two counts in steps of 128 KiB
// (the allocator's top pad), so the map is large enough that a thousandth of it stands well above that.
TEST(OsServices, ProcessMemoryIsCountedInBytes) {
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    const auto residentPages = [] {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t size = 0, resident = 0;
        statm >> size >> resident;
        return resident;
    };
    // Made resident at once, so that a slip of a thousandth in either figure is some 24 pages.
    constexpr std::size_t kHeld = std::size_t(80) << 20;
    void* held = ::mmap(nullptr, kHeld, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    ASSERT_NE(held, MAP_FAILED);
    const std::uint64_t pagesBefore = residentPages();
    const auto counters = os::processCounters();
    const std::uint64_t pagesAfter = residentPages();
    ASSERT_TRUE(counters);
    EXPECT_GE(counters->residentBytes, (pagesBefore - 4) * page);
    EXPECT_LE(counters->residentBytes, (pagesAfter + 4) * page);
    EXPECT_GE(counters->peakResidentBytes, counters->residentBytes);
    EXPECT_LE(counters->peakResidentBytes, counters->residentBytes + 8 * page);

    constexpr std::size_t kMapped = std::size_t(1) << 30;
    void* map = ::mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const auto mapped = os::processCounters();
    ::munmap(map, kMapped);
    ::munmap(held, kHeld);
    ASSERT_TRUE(mapped);
    const std::int64_t added = std::int64_t(mapped->privateBytes) - std::int64_t(counters->privateBytes);
    EXPECT_NEAR(double(added), double(kMapped), 512 * 1024.0);
}
#endif

// The folder lock keeps out another process, and goes with its holder however that ends:
// a child of this suite tries the lock the case holds, then holds it and ends at once
// without releasing, as a crash would.
TEST(FileLock, ChildSide) {
    const char* path = std::getenv("ZIMBREL_LOCK_CHILD");
    if (!path) GTEST_SKIP() << "started only by FileLock.AnotherProcessIsKeptOutUntilTheHolderEnds";
    os::FileLock lock;
    const os::LockResult result = lock.take(path);
    if (std::string(std::getenv("ZIMBREL_LOCK_EXPECT")) == "held") {
        EXPECT_EQ(result, os::LockResult::HeldElsewhere);
        return;
    }
    ASSERT_EQ(result, os::LockResult::Taken);
    std::_Exit(0);  // no destructor, no exit handler: the system alone drops the lock
}

TEST(FileLock, AnotherProcessIsKeptOutUntilTheHolderEnds) {
    TempDir dir;
    const std::filesystem::path path = dir / "zimbrel.lock";
    const auto tryInChild = [&](const char* expect) {
        zimbrel::test::ProcessRun run;
        run.program = zimbrel::test::thisProgram();
        run.args = {"--gtest_filter=FileLock.ChildSide", "--gtest_brief=1"};
        run.setEnv = {"ZIMBREL_LOCK_CHILD=" + path.string(), std::string("ZIMBREL_LOCK_EXPECT=") + expect};
        return zimbrel::test::runProcess(run).exitCode;
    };
    {
        os::FileLock held;
        ASSERT_EQ(held.take(path), os::LockResult::Taken);
#if !defined(_WIN32)
        // The next start opens it again, as the same player: theirs to read and write, no program.
        using std::filesystem::perms;
        EXPECT_EQ(std::filesystem::status(path).permissions() & (perms::owner_all | perms::others_exec),
                  perms::owner_read | perms::owner_write);
#endif
        EXPECT_EQ(tryInChild("held"), 0) << "a second process is kept out";
    }
    EXPECT_EQ(tryInChild("taken"), 0) << "a released lock is free";
    os::FileLock after;
    EXPECT_EQ(after.take(path), os::LockResult::Taken) << "a holder that ended without releasing leaves no lock";
}

#if defined(__linux__)
// Started from a terminal with some standard streams leading nowhere (closed by whatever
// started it), the program takes the terminal for those and leaves the others be; without
// a terminal, or with both output streams there, nothing changes. Each row runs in a child
// of its own session on a pseudo-terminal; the child's exit code reports what it saw.
TEST(Console, ClosedStreamsTakeTheTerminalTheProgramWasStartedFrom) {
    enum Stream { Closed, Null, Pipe };
    enum Seen { Attached = 1, KeptFromChildren = 2, InputIsTerminal = 4 };
    struct Row {
        const char* name;
        bool terminal;
        Stream in, out, err;
        int seen;
        const char *onTerminal, *onPipe;
    };
    // clang-format off
    const Row rows[] = {
        {"every stream closed", true,  Closed, Closed, Closed, Attached | InputIsTerminal, "<out><err>", ""},
        {"error closed",        true,  Null,   Pipe,   Closed, Attached,                   "<err>",      "<out>"},
        {"output closed",       true,  Null,   Closed, Pipe,   Attached,                   "<out>",      "<err>"},
        {"both open",           true,  Closed, Pipe,   Pipe,   0,                          "",           "<out><err>"},
        {"no terminal",         false, Null,   Closed, Closed, 0,                          "",           ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string terminal = ::ptsname(master);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Nothing here allocates: this process is a copy of one that may have threads.
            ::setsid();
            // Our controlling terminal, its descriptor kept apart so the reader sees no hang-up before we end.
            const int held = row.terminal ? ::open(terminal.c_str(), O_RDWR) : -1;
            if (row.terminal && held < 0) ::_exit(100);
            const int terminalEnd = held < 0 ? -1 : ::fcntl(held, F_DUPFD, 20);
            const int pipeEnd = ::fcntl(pipeEnds[1], F_DUPFD, 20);
            const int null = ::fcntl(::open("/dev/null", O_RDWR), F_DUPFD, 20);
            const Stream streams[3] = {row.in, row.out, row.err};
            for (int fd = 0; fd < 3; ++fd) {
                if (streams[fd] == Null) ::dup2(null, fd);
                if (streams[fd] == Pipe) ::dup2(pipeEnd, fd);
            }
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != terminalEnd) ::close(fd);
            for (int fd = 0; fd < 3; ++fd)
                if (streams[fd] == Closed) ::close(fd);
            int seen = os::attachConsole(false) ? Attached : 0;
            for (int fd = 0; fd < 3; ++fd)
                if (::fcntl(fd, F_GETFD) > 0) seen |= KeptFromChildren;
            if (::isatty(STDIN_FILENO)) seen |= InputIsTerminal;
            os::writeStandardOutput("<out>");
            os::writeStandardError("<err>");
            ::_exit(seen);
        }
        ::close(pipeEnds[1]);
        std::string onTerminal;
        char buffer[256];
        pollfd ready{master, POLLIN, 0};
        // Without a terminal of the child's the reader sees no hang-up: nothing to wait for.
        while (row.terminal && ::poll(&ready, 1, 5000) == 1) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the child's side closed
            onTerminal.append(buffer, size_t(n));
        }
        std::string onPipe;
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) onPipe.append(buffer, size_t(n));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeEnds[0]);
        ::close(master);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.seen);
        EXPECT_EQ(onTerminal, row.onTerminal);
        EXPECT_EQ(onPipe, row.onPipe);
    }
}
#endif

#if defined(_WIN32)
// The console is the player's shell's and outlives the program. A program that takes its
// parent's console writes UTF-8 there and gives the shell its own code page back at exit;
// one that has a console window already leaves it as it is. The child side runs in a
// process of its own, started by the case below (the console_code_page test runs the
// pair under a terminal, which a console needs under Wine).
constexpr UINT kPlayerCodePage = 850;

TEST(ConsoleCodePage, ChildSide) {
    const char* mode = std::getenv("ZIMBREL_CONSOLE_CHILD");
    if (!mode) GTEST_SKIP() << "started only by ConsoleCodePage.ThePlayersCodePageComesBack";
    const bool detached = std::string(mode) == "detached";
    if (detached) ::FreeConsole();
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) ::SetStdHandle(which, nullptr);
    EXPECT_EQ(os::attachConsole(false), detached);
    EXPECT_EQ(::GetConsoleOutputCP(), detached ? CP_UTF8 : kPlayerCodePage);
}

TEST(ConsoleCodePage, ThePlayersCodePageComesBack) {
    if (::GetConsoleWindow() == nullptr) {
        // The console_code_page test gives it a terminal and must not pass on a skip.
        ASSERT_EQ(std::getenv("ZIMBREL_CONSOLE_REQUIRED"), nullptr) << "no console under the terminal";
        GTEST_SKIP() << "no console: the console_code_page test runs this under a terminal";
    }
    const UINT saved = ::GetConsoleOutputCP();
    ASSERT_TRUE(::SetConsoleOutputCP(kPlayerCodePage));
    for (const char* mode : {"detached", "attached"}) {
        zimbrel::test::ProcessRun run;
        run.program = zimbrel::test::thisProgram();
        run.args = {"--gtest_filter=ConsoleCodePage.ChildSide", "--gtest_brief=1"};
        run.setEnv = {std::string("ZIMBREL_CONSOLE_CHILD=") + mode};
        const zimbrel::test::ProcessResult result = zimbrel::test::runProcess(run);
        EXPECT_EQ(result.exitCode, 0) << mode;
        EXPECT_EQ(::GetConsoleOutputCP(), kPlayerCodePage) << mode;
    }
    ::SetConsoleOutputCP(saved);
}
#endif

}  // namespace
