/*
 * Runs the os services and the base folder helpers against the real system: actual files, pipes,
 * links, environment variables and descriptors, with POSIX calls setting the scene. The file tests
 * work in a TempDir of their own, call a service and read the result back from disk. Disk failures
 * that cannot be had on demand come from a write fault hook, which is asked before a step and can
 * make it fail. Hooks and environment variables outlive the test that sets them, so a test that
 * changes one has to put it back.
 */
#include "os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base_folders.h"
#include "test_support.h"

using testing::MatchesRegex;
using zimbrel::test::readFile;
using zimbrel::test::TempDir;
using zimbrel::test::writeFile;
namespace os = zimbrel::os;

namespace {

// The folders hang off the executable's own path, not the current folder, so the suite may be
// started from anywhere. The program name is fixed here and again in the code address test;
// renaming the binary means changing both.
TEST(BaseFolders, BesideTheExecutable) {
    auto exe = os::executablePath();
    EXPECT_EQ(exe.filename(), "test_platform");
    EXPECT_EQ(zimbrel::exeDir(), exe.parent_path());
    EXPECT_EQ(zimbrel::assetsDir(), exe.parent_path() / "assets");
    EXPECT_EQ(zimbrel::discDir(), exe.parent_path() / "disc");
}

TEST(OsServices, LocalAppDataFallsBackToTheXdgDataFolder) {
    struct Case {
        const char* localAppData;  // nullptr: unset
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The order is LOCALAPPDATA, then XDG_DATA_HOME, then .local/share under HOME. An empty
    // variable counts as unset and a relative XDG path is passed over; with nothing left to go by
    // the answer is an empty path.
    const Case cases[] = {
        {"/la", "/xdg", "/home/u", "/la"},
        {nullptr, "/xdg", "/home/u", "/xdg"},
        {"", "/xdg", "/home/u", "/xdg"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, nullptr, ""},
    };
    // The value is copied into a string because the pointer from getenv may no longer hold once
    // setenv or unsetenv touches that variable.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // No value removes the variable, while an empty string sets it to empty; the table needs both
    // states.
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) {
            ::setenv(name, v->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    auto savedLa = keep("LOCALAPPDATA"), savedXdg = keep("XDG_DATA_HOME"), savedHome = keep("HOME");
    for (const auto& c : cases) {
        auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        put("LOCALAPPDATA", opt(c.localAppData));
        put("XDG_DATA_HOME", opt(c.xdg));
        put("HOME", opt(c.home));
        EXPECT_EQ(os::localAppDataDir(), std::filesystem::path(c.expected)) << c.expected;
    }
    // The checks in the loop are EXPECT, not ASSERT, so a failing row still reaches this restore
    // and later tests see the real environment.
    put("LOCALAPPDATA", savedLa);
    put("XDG_DATA_HOME", savedXdg);
    put("HOME", savedHome);
}

TEST(OsServices, FreeDiskSpace) {
    TempDir dir;
    auto free = os::freeDiskSpace(dir.path());
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    // A folder that does not exist yet is answered for its nearest existing parent.
    auto later = os::freeDiskSpace(dir / "not" / "yet");
    ASSERT_TRUE(later);
    EXPECT_GT(*later, 0u);
}

TEST(OsServices, MoveReplacesFilesAndMovesFolders) {
    TempDir dir;
    writeFile(dir / "new.partial", "new");
    writeFile(dir / "target", "old");
    std::string error;
    ASSERT_TRUE(os::moveReplace(dir / "new.partial", dir / "target", &error)) << error;
    EXPECT_EQ(readFile(dir / "target"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.partial"));

    // A whole folder tree moves under its new name in one call, here to a name nothing stands at.
    writeFile(dir / "assets.partial" / "DATA" / "A.BIN", "a");
    ASSERT_TRUE(os::moveReplace(dir / "assets.partial", dir / "assets", &error)) << error;
    EXPECT_EQ(readFile(dir / "assets" / "DATA" / "A.BIN"), "a");

    // A missing source is reported with the system's own text for ENOENT, compared in full.
    EXPECT_FALSE(os::moveReplace(dir / "missing", dir / "elsewhere", &error));
    EXPECT_EQ(error, std::system_category().message(ENOENT));
}

TEST(OsServices, MoveAcrossVolumes) {
    // /dev/shm is a memory file system on Linux, a different volume from the temp folder.
    struct stat shm {}, tmp {};
    TempDir dir;
    // A rename cannot cross file systems, so the test means something only when the two device
    // numbers differ and the memory volume can be written.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume";
    // The folder is shared by the whole machine; the process id keeps runs at the same time from
    // meeting.
    auto source = std::filesystem::path("/dev/shm") / ("zimbrel-move-" + std::to_string(::getpid()));
    writeFile(source / "inner" / "file.bin", "across");
    writeFile(dir / "target" / "stale", "x");
    // Removed again so that the moved folder arrives at a free name, inside a parent that exists.
    std::filesystem::remove_all(dir / "target");
    std::string error;
    ASSERT_TRUE(os::moveReplace(source, dir / "target", &error)) << error;
    EXPECT_EQ(readFile(dir / "target" / "inner" / "file.bin"), "across");
    EXPECT_FALSE(std::filesystem::exists(source));
    // Neither the source nor a folder under the in-between name may be left once the move has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir / "target.moving"));

    auto file = std::filesystem::path("/dev/shm") / ("zimbrel-file-" + std::to_string(::getpid()));
    writeFile(file, "file across");
    // The second half moves a single file, and this time onto one that already exists.
    writeFile(dir / "over", "old");
    ASSERT_TRUE(os::moveReplace(file, dir / "over", &error)) << error;
    EXPECT_EQ(readFile(dir / "over"), "file across");
}

// Outside files are opened without waiting: a named pipe with no writer would
// otherwise hold the program at its start for ever.
TEST(OsServices, OnlyRegularFilesAreOpenedForReading) {
    TempDir dir;
    writeFile(dir / "plain", "bytes");
    // Nothing opens the other end of this pipe, so a plain blocking open of it would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string error;
    os::FileHandle file = os::openRegularForReading(dir / "plain", &error);
    ASSERT_NE(file, os::kInvalidFile) << error;
    EXPECT_EQ(os::fileSize(file), 5u);
    char bytes[3] = {};
    // Offset 2 of "bytes" leaves exactly three bytes, "tes"; offset 3 below leaves two, and a read
    // of three must then fail, not return part.
    EXPECT_TRUE(os::readAt(file, 2, bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "tes");
    EXPECT_FALSE(os::readAt(file, 3, bytes, 3)) << "a short read fails";
    os::closeFile(file);
    // A pipe, a folder and a missing name: each must give the invalid handle and also a reason.
    for (const char* name : {"pipe", ".", "missing"}) {
        error.clear();
        EXPECT_EQ(os::openRegularForReading(dir / name, &error), os::kInvalidFile) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(os::openRegularForReading("/dev/zero", &error), os::kInvalidFile);
    EXPECT_EQ(error, "not a regular file");
}

// A file to write is made or emptied without waiting: a named pipe without a
// reader, a device or a folder standing at its path is refused, not opened.
TEST(OsServices, OnlyRegularFilesAreOpenedForWriting) {
    TempDir dir;
    writeFile(dir / "old", "old bytes");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string error;
    // One name exists and one does not. Without emptying, writing three bytes over "old bytes"
    // would read back as "new bytes".
    for (const char* name : {"old", "new"}) {
        os::FileHandle file = os::openRegularForWriting(dir / name, &error);
        ASSERT_NE(file, os::kInvalidFile) << name << " " << error;
        EXPECT_TRUE(os::writeAll(file, "new", 3));
        os::closeFile(file);
        EXPECT_EQ(readFile(dir / name), "new") << name;
    }
    // A pipe, a folder, a device and a file whose parent folder is missing; the last shows that
    // opening does not create folders.
    for (const std::filesystem::path& path :
         {dir / "pipe", dir.path(), std::filesystem::path("/dev/full"), dir / "missing" / "file"}) {
        error.clear();
        EXPECT_EQ(os::openRegularForWriting(path, &error), os::kInvalidFile) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(os::openRegularForWriting(dir / "pipe", &error), os::kInvalidFile);
    EXPECT_EQ(error, "not a regular file");
}

// Clears the fault hook after each test, even one that ended early at an ASSERT. The hooks capture
// locals of the test body by reference, so one left in place would refer to variables that are
// gone.
class ReplacingWrite : public testing::Test {
protected:
    void TearDown() override { os::setWriteFaultHook({}); }
    TempDir dir;
};

TEST_F(ReplacingWrite, ReplacesTheFileAndLeavesNoPartial) {
    const auto path = dir / "settings.ini";
    writeFile(path, "old contents, longer than the new");
    std::vector<std::pair<std::string, os::WriteStep>> asked;
    // Returning false lets the step go ahead, so this hook only records the order in which the
    // steps are asked for.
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
    // The whole sequence is compared, so a missing, extra or reordered step fails. The data must
    // be flushed before the rename, or a crash could leave the final name on a file without its
    // contents.
    EXPECT_EQ(asked, expected);
}

// A full disk (or a kill) in the middle of a save never costs the old file.
TEST_F(ReplacingWrite, AFailedWriteOrFlushLeavesTheOldFileWhole) {
    const auto path = dir / "controls.ini";
    for (os::WriteStep failing : {os::WriteStep::Write, os::WriteStep::Sync}) {
        writeFile(path, "the old settings");
        // The name is checked as well as the step, because the folder's flush is also a Sync and
        // must not be the one that fails.
        os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep step) {
            return step == failing && p.filename() == "controls.ini.partial";
        });
        std::string error;
        EXPECT_EQ(os::writeFileReplacing(path, "new", &error), os::ReplaceResult::WriteFailed);
        // A step failed by the hook reports the disk full error, for the write and the flush
        // alike.
        EXPECT_EQ(error, std::system_category().message(ENOSPC));
        EXPECT_EQ(readFile(path), "the old settings");
        EXPECT_FALSE(std::filesystem::exists(dir / "controls.ini.partial"));
    }
    // The last hook refers to the loop's variable, which has ended, so it goes before the next
    // write.
    os::setWriteFaultHook({});
    // A file cannot be renamed over a folder. The write itself succeeds here, so the result is
    // RenameFailed and the finished temporary file has to be removed.
    std::filesystem::create_directories(dir / "folder");
    std::string error;
    EXPECT_EQ(os::writeFileReplacing(dir / "folder", "x", &error), os::ReplaceResult::RenameFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.partial"));
    // A link planted under the temporary name is not written through.
    writeFile(dir / "target", "untouched");
    std::filesystem::create_symlink(dir / "target", dir / "linked.partial");
    EXPECT_EQ(os::writeFileReplacing(dir / "linked", "x"), os::ReplaceResult::WriteFailed);
    EXPECT_EQ(readFile(dir / "target"), "untouched");
}

TEST(OsServices, SyncFlushesFilesAndFolders) {
    TempDir dir;
    writeFile(dir / "f", "x");
    std::string error;
    EXPECT_TRUE(os::syncFile(dir / "f", &error)) << error;
    EXPECT_TRUE(os::syncFolder(dir.path(), &error)) << error;
    EXPECT_FALSE(os::syncFile(dir / "missing", &error));
    EXPECT_FALSE(os::syncFolder(dir / "f", &error)) << "not a folder";

    // The object has to be opened on an existing path before it can flush. A failed open does not
    // spoil it: the same object is opened again below.
    os::VolumeFlush volume;
    EXPECT_FALSE(volume.flush(&error)) << "not opened";
    EXPECT_FALSE(volume.open(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(volume.open(dir.path(), &error)) << error;
    // Written after the volume was opened, so the flush is asked for with new data about.
    writeFile(dir / "g", "y");
    EXPECT_TRUE(volume.flush(&error)) << error;
}

TEST(OsServices, AppendFileAndStandardError) {
    TempDir dir;
    auto file = os::openAppend(dir / "append.txt");
    ASSERT_NE(file, os::kInvalidFile);
    EXPECT_TRUE(os::writeAll(file, "ab", 2));
    os::closeFile(file);
    // The second open must keep the first "ab" and write behind it, giving "abcd".
    file = os::openAppend(dir / "append.txt");
    EXPECT_TRUE(os::writeAll(file, "cd", 2));
    os::closeFile(file);
    EXPECT_EQ(readFile(dir / "append.txt"), "abcd");
    // A missing parent folder is not created, and writing to the invalid handle returns false.
    EXPECT_EQ(os::openAppend(dir / "missing" / "x.txt"), os::kInvalidFile);
    EXPECT_FALSE(os::writeAll(os::kInvalidFile, "x", 1));

    EXPECT_TRUE(os::standardErrorValid());
    // The capture redirects the descriptor itself, so text that bypasses the C and C++ streams is
    // caught too.
    testing::internal::CaptureStderr();
    os::writeStandardError("direct\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "direct\n");
}

TEST(OsServices, MessageBoxGoesToTheHookOrStandardError) {
    std::string seen;
    os::setMessageBoxHook([&](std::string_view title, std::string_view message) {
        seen = std::string(title) + "|" + std::string(message);
    });
    os::showMessageBox("Zimbrel - setup failed", "text");
    EXPECT_EQ(seen, "Zimbrel - setup failed|text");
    // An empty hook brings back the normal path, and must be set before the local string it writes
    // to goes away.
    os::setMessageBoxHook({});

    // Without a desktop there is no dialog: the text goes to standard error.
    const char* display = std::getenv("DISPLAY");
    // Copied before the variables are removed, for the same reason as in the data folder test.
    std::optional<std::string> savedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::optional<std::string> savedWayland = wayland ? std::optional<std::string>(wayland) : std::nullopt;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    os::showMessageBox("Title", "Message");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\n\nMessage\n");
    // A variable that was unset at the start simply stays unset.
    if (savedDisplay) ::setenv("DISPLAY", savedDisplay->c_str(), 1);
    if (savedWayland) ::setenv("WAYLAND_DISPLAY", savedWayland->c_str(), 1);
}

TEST(OsServices, CodeAddressesNameTheirModule) {
    char text[160];
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(&os::describeCodeAddress), text, sizeof text);
    EXPECT_THAT(std::string(text), MatchesRegex("test_platform\\+0x[0-9a-f]+"));
    // getpid: a libc function that no sanitizer replaces with its own.
    os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(&::getpid), text, sizeof text);
    EXPECT_THAT(std::string(text), MatchesRegex("libc\\.so.*\\+0x[0-9a-f]+"));
    // Addresses in no module come out as the bare number, with no name or plus sign.
    os::describeCodeAddress(0, text, sizeof text);
    EXPECT_STREQ(text, "0x0");
    os::describeCodeAddress(0x10, text, sizeof text);
    EXPECT_STREQ(text, "0x10");
    // Six bytes hold five characters and the ending zero, so 0x123456789 is cut to "0x123" and
    // still ends properly.
    char tiny[6];
    os::describeCodeAddress(0x123456789, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "0x123");
}

TEST(OsServices, ProcessCountersFollowOpenFiles) {
    auto before = os::processCounters();
    ASSERT_TRUE(before);
    EXPECT_GT(before->residentBytes, 0u);
    EXPECT_GE(before->peakResidentBytes, before->residentBytes);
    // One more descriptor must raise the count by exactly one, so taking the counters may not
    // itself leave anything open. It is closed before the ASSERT, which could otherwise return and
    // leak it.
    int fd = ::open("/dev/null", O_RDONLY);
    auto after = os::processCounters();
    ::close(fd);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->openHandles, before->openHandles + 1);
}

}  // namespace
