// Running another program from a test, the same way on every platform: arguments and
// environment changes in, standard output and error into one file, the exit code out.
// Also the system features that a few cases need and that not every platform has.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::test {

struct ProcessRun {
    std::filesystem::path program;
    std::vector<std::string> args;      // after the program's own name
    std::filesystem::path workingDir;   // empty: this process's
    std::filesystem::path outputFile;   // standard output and error; empty: this process's
    std::filesystem::path errorFile;    // standard error apart from the output, when given
    std::vector<std::string> unsetEnv;  // names removed from this process's environment
    std::vector<std::string> setEnv;    // NAME=VALUE entries added or replaced
    int timeoutSeconds = 30;            // then the program is killed
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when it did not end by itself
    int signal = 0;     // POSIX: the signal that ended it; Windows ends a crash with its code
};

ProcessResult runProcess(const ProcessRun& run);

// The file of the running test program, for cases that start a child of their own suite.
std::filesystem::path thisProgram();

// Sets a variable of this process's environment as getenv sees it, or removes it
// without a value. Windows cannot hold an empty value: there it is removed.
void setEnvironment(const std::string& name, const std::optional<std::string>& value);

// The system's message for a full disk, as the OS services report it.
std::string diskFullMessage();

// A Linux program a test uses as its peer (xorriso), found on the PATH. A Windows build
// has none: Wine starts Linux programs but cannot wait for them to end.
std::optional<std::filesystem::path> peerProgram(const std::string& name);

// Cases whose premise holds on POSIX systems only skip on Windows, saying why.
extern const bool kOnWindows;

// Named pipes in the file system (POSIX FIFOs): cases that show a pipe is never
// opened skip where the system has none.
extern const bool kHaveFifos;
bool makeFifo(const std::filesystem::path& path);

// A limit on the size of files this process writes, as a full disk would stop a write
// part way: set while the object lives where the system has one (ok() says).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool changed_ = false;
    unsigned long long saved_[2] = {0, 0};
    void (*savedSignal_)(int) = nullptr;
};

}  // namespace zimbrel::test

#define ZIMBREL_SKIP_WITHOUT_PEER(name) \
    if (!::zimbrel::test::peerProgram(name)) GTEST_SKIP() << name << ", the peer of this case, is a Linux program"

#define ZIMBREL_SKIP_WITHOUT_FIFOS() \
    if (!::zimbrel::test::kHaveFifos) GTEST_SKIP() << "this system has no named pipes in the file system"
