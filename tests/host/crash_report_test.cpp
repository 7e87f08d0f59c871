#include "host/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "host/console.h"
#include "host/fatal_error.h"
#include "log.h"
#include "os.h"
#include "test_support.h"

using testing::MatchesRegex;
using zimbrel::test::readFile;
using zimbrel::test::TempDir;

namespace {

struct ChildEnd {
    bool finished = false;  // false: still running after the time limit (a deadlock)
    int signal = 0;         // the signal that ended it, 0 when it exited
    std::vector<std::string> crashLines;
};

// Runs `body` in a child process with the crash handlers installed and a log in
// `dir`, and returns how it ended with the "crash:" lines of its log.
ChildEnd runCrashingChild(const TempDir& dir, const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        zimbrel::installCrashHandlers();
        zimbrel::openLog(dir.path());
        body();
        ::_exit(0);
    }
    ChildEnd end;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.finished = true;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::string log = readFile(dir / "zimbrel.log");
    std::size_t start = 0;
    for (std::size_t stop; (stop = log.find("\r\n", start)) != std::string::npos; start = stop + 2) {
        std::string line = log.substr(start, stop - start);
        auto at = line.find("] crash:");
        if (at != std::string::npos) end.crashLines.push_back(line.substr(at + 2));
    }
    return end;
}

void expectFrameLines(const std::vector<std::string>& lines, std::size_t first) {
    ASSERT_GT(lines.size(), first) << "no frame lines";
    EXPECT_LE(lines.size() - first, 24u);
    for (std::size_t i = first; i < lines.size(); ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "#%02zu ", i - first);
        EXPECT_EQ(lines[i].rfind(std::string("crash:   ") + number, 0), 0u) << lines[i];
    }
}

// Volatile, so the compiler cannot see the null pointer and turn the store into a trap.
int* volatile nullTarget = nullptr;
const int* volatile lowAddress = reinterpret_cast<const int*>(0x10);

// The faults are real ones even in the sanitizer build, whose undefined-behaviour
// checks would otherwise stop the process before the fault happens.
__attribute__((noinline, no_sanitize("undefined"))) void writeToZero() { *nullTarget = 42; }
__attribute__((noinline, no_sanitize("undefined"))) int divideBy(int value, int divisor) { return value / divisor; }
__attribute__((noinline)) int readLowAddress() { return *lowAddress; }

TEST(CrashReport, WriteToAddressZero) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] { writeToZero(); });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_THAT(end.crashLines[0],
                MatchesRegex("crash: unhandled exception 0xc0000005 at 0x[0-9a-f]+ \\(test_host\\+0x[0-9a-f]+\\)"));
    EXPECT_EQ(end.crashLines[1], "crash: write address 0x0");
    expectFrameLines(end.crashLines, 2);
    // Frame 0 is the faulting instruction itself, in the same place as the first line.
    auto where = end.crashLines[0].substr(end.crashLines[0].find('(') + 1);
    where.pop_back();
    EXPECT_EQ(end.crashLines[2], "crash:   #00 " + where);
    EXPECT_GE(end.crashLines.size(), 4u) << "the walk found no caller";
}

// A call through a null function pointer: frame 0 would be address 0, where no
// unwinding can start; the walk goes on from the return address on the stack.
using Callback = void (*)();
Callback volatile nullCallback = nullptr;
__attribute__((noinline)) void callThroughNull() {
    nullCallback();
    asm volatile("");  // keeps the call from becoming a tail jump
}

TEST(CrashReport, JumpToAddressZeroStillWalksFromTheCaller) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] { callThroughNull(); });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 4u);
    EXPECT_EQ(end.crashLines[0], "crash: unhandled exception 0xc0000005 at (nil) (0x0)");
    EXPECT_EQ(end.crashLines[1], "crash: execute address 0x0");
    expectFrameLines(end.crashLines, 2);
    EXPECT_THAT(end.crashLines[2], MatchesRegex("crash:   #00 test_host\\+0x[0-9a-f]+")) << "the caller";
    EXPECT_GE(end.crashLines.size(), 5u) << "the walk went on past the caller";
}

// A fault signal sent with kill() carries the sender's pid where a fault address
// would be; the report must not present it as one.
TEST(CrashReport, ASignalFromAnotherProcessIsNoFault) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] { ::kill(::getpid(), SIGSEGV); });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 2u);
    EXPECT_THAT(end.crashLines[0], MatchesRegex("crash: unhandled exception 0xc0000005 at .*"));
    EXPECT_THAT(end.crashLines[1], MatchesRegex("crash: signal sent by process [0-9]+ \\(no fault address\\)"));
    for (const std::string& line : end.crashLines) EXPECT_EQ(line.find(" address 0x"), std::string::npos) << line;
}

TEST(CrashReport, ReadFromAnUnmappedAddress) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] { std::exit(readLowAddress()); });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_EQ(end.crashLines[1], "crash: read address 0x10");
}

TEST(CrashReport, CrashInsideLogLineDoesNotDeadlock) {
    TempDir dir;
    // logLine copies the text while it holds the log's lock; a bad pointer faults there.
    auto end = runCrashingChild(dir, [] { zimbrel::logLine(std::string_view(reinterpret_cast<const char*>(8), 64)); });
    ASSERT_TRUE(end.finished) << "the crash report deadlocked";
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_THAT(end.crashLines[1], MatchesRegex("crash: read address 0x[0-9a-f]+"));
}

TEST(CrashReport, CrashWhileAnotherThreadHoldsTheLog) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] {
        std::thread busy([] {
            for (;;) zimbrel::logLine("test: busy");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeToZero();
    });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGSEGV);
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_EQ(end.crashLines[1], "crash: write address 0x0");
}

[[noreturn]] void throwUncaught() noexcept(false) { throw std::runtime_error("disc image vanished"); }

TEST(CrashReport, UncaughtExceptionThenAbort) {
    TempDir dir;
    // Thrown on a thread of its own, so no test framework catches it.
    auto end = runCrashingChild(dir, [] { std::thread(throwUncaught).join(); });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGABRT);
    EXPECT_EQ(end.crashLines, (std::vector<std::string>{
                                  "crash: std::terminate (uncaught exception: disc image vanished)",
                                  "crash: abort()"}));
}

TEST(CrashReport, UnknownExceptionAndPlainAbort) {
    TempDir dir;
    auto unknown = runCrashingChild(dir, [] { std::thread([] { throw 7; }).join(); });
    EXPECT_EQ(unknown.crashLines,
              (std::vector<std::string>{"crash: std::terminate (uncaught exception: unknown)", "crash: abort()"}));

    TempDir dir2;
    auto aborted = runCrashingChild(dir2, [] { std::abort(); });
    ASSERT_TRUE(aborted.finished);
    EXPECT_EQ(aborted.signal, SIGABRT);
    EXPECT_EQ(aborted.crashLines, (std::vector<std::string>{"crash: abort()"}));
}

TEST(CrashReport, DivisionByZero) {
    TempDir dir;
    auto end = runCrashingChild(dir, [] {
        volatile int seven = 7, zero = 0;
        volatile int result = divideBy(seven, zero);
        (void)result;
    });
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.signal, SIGFPE);
    ASSERT_GE(end.crashLines.size(), 2u);
    EXPECT_THAT(end.crashLines[0], MatchesRegex("crash: unhandled exception 0xc0000094 at .*"));
    expectFrameLines(end.crashLines, 1);
}

TEST(FatalError, LogsAlwaysAndShowsTheBoxOnlyWhenAsked) {
    std::vector<std::string> boxes;
    zimbrel::os::setMessageBoxHook([&](std::string_view title, std::string_view message) {
        boxes.push_back(std::string(title) + "|" + std::string(message));
    });
    testing::internal::CaptureStderr();
    zimbrel::fatalError("Zimbrel - setup failed", "reason", false);
    zimbrel::fatalError("Zimbrel - game data needed", "text", true);
    std::string err = testing::internal::GetCapturedStderr();
    zimbrel::os::setMessageBoxHook({});
    EXPECT_EQ(err, "error: Zimbrel - setup failed: reason\nerror: Zimbrel - game data needed: text\n");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Zimbrel - game data needed|text"}));
}

TEST(Console, StreamsThatLeadSomewhereStay) {
    // Under the test runner the streams are pipes or files: nothing to attach.
    EXPECT_FALSE(zimbrel::os::attachConsole(true));
    zimbrel::attachConsole(false);
    testing::internal::CaptureStderr();
    zimbrel::logLine("test: after attach");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: after attach\n");
}

}  // namespace
