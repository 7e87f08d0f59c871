#include "host/crash_report.h"

#include <signal.h>
#ifdef _WIN32
#include "windows_win32.h"
#else
#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>

#include "host/console.h"
#include "host/fatal_error.h"
#include "os.h"
#include "platform/log.h"
#include "test_process.h"
#include "test_support.h"

using zimbrel::test::readFile;
using zimbrel::test::TempDir;

namespace {

// A full match with ECMAScript syntax on every platform (GoogleTest's own regular
// expressions are a small subset on Windows).
MATCHER_P(MatchesRegex, pattern, "matches " + std::string(pattern)) {
    return std::regex_match(arg, std::regex(pattern));
}

// The child runs the same test again with these set: which call of runCrashingChild in
// the test is its own, and where its log goes.
constexpr const char* kChildCallVariable = "ZIMBREL_CRASH_CHILD";
constexpr const char* kChildLogVariable = "ZIMBREL_CRASH_LOG_DIR";

#ifdef _WIN32
const char* const kModule = "test_host\\.exe";
const char* const kNullPointer = "0000000000000000";
// Windows' pointer form: 16 upper-case digits, nothing before them.
const char* const kAddress = "[0-9A-F]{16}";
#else
const char* const kModule = "test_host";
const char* const kNullPointer = "(nil)";
const char* const kAddress = "0x[0-9a-f]+";
#endif

enum class Ending { AccessViolation, DivisionByZero, Abort };

struct ChildEnd {
    bool finished = false;  // false: still running after the time limit (a deadlock)
    int signal = 0;         // POSIX: the signal that ended it
    int exitCode = -1;      // Windows: a crash ends the process with its exception code
    std::vector<std::string> crashLines;
    std::vector<std::string> lines;  // every line of the log after the started line, without time stamps
    std::string output;              // its standard output and error
};

// How each platform's crash handlers end the process: POSIX raises the signal again,
// Windows ends with the exception code (3, the C runtime's code, for abort()).
testing::AssertionResult endedBy(const ChildEnd& end, Ending ending) {
#ifdef _WIN32
    const int expected = ending == Ending::AccessViolation  ? int(0xC0000005u)
                         : ending == Ending::DivisionByZero ? int(0xC0000094u)
                                                            : 3;
    if (end.exitCode == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit code " << std::hex << end.exitCode << ", expected " << expected;
#else
    const int expected = ending == Ending::AccessViolation  ? SIGSEGV
                         : ending == Ending::DivisionByZero ? SIGFPE
                                                            : SIGABRT;
    if (end.signal == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "signal " << end.signal << " (exit code " << end.exitCode << "), expected "
                                       << expected;
#endif
}

[[noreturn]] void runAsChild(const std::function<void()>& body) {
#ifndef _WIN32
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#endif
    zimbrel::installCrashHandlers();
    zimbrel::openLog(std::getenv(kChildLogVariable));
    body();
    std::_Exit(0);
}

// Runs `body` in a child process (this test program running the current test again)
// with the crash handlers installed and a log of its own, and returns how it ended
// with the "crash:" lines of its log. In the child, the call whose number it was given
// runs the body; earlier calls return at once.
int& childCalls() {
    static int calls = 0;
    return calls;
}

ChildEnd runCrashingChild(const std::function<void()>& body) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const int call = ++childCalls();
    if (const char* child = std::getenv(kChildCallVariable)) {
        if (std::atoi(child) == call) runAsChild(body);
        return {};
    }

    TempDir dir;
    zimbrel::test::ProcessRun run;
    run.program = zimbrel::os::executablePath();
    run.args = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    run.outputFile = dir / "output.txt";
    run.setEnv = {std::string(kChildCallVariable) + "=" + std::to_string(call),
                  std::string(kChildLogVariable) + "=" + dir.path().string()};
    run.timeoutSeconds = 20;
    const zimbrel::test::ProcessResult result = zimbrel::test::runProcess(run);
    ChildEnd end;
    end.finished = result.started && !result.timedOut;
    end.signal = result.signal;
    end.exitCode = result.exitCode;
    end.output = readFile(dir / "output.txt");
    std::string log = readFile(dir / "zimbrel.log");
    std::size_t start = 0;
    for (std::size_t stop; (stop = log.find("\r\n", start)) != std::string::npos; start = stop + 2) {
        std::string line = log.substr(start, stop - start);
        auto stamp = line.find("] ");
        if (line.rfind("[", 0) == 0 && stamp != std::string::npos) end.lines.push_back(line.substr(stamp + 2));
        auto at = line.find("] crash:");
        if (at != std::string::npos) end.crashLines.push_back(line.substr(at + 2));
    }
    return end;
}

// Each run of a test numbers its children from 1, also when gtest runs it again.
class CrashReport : public testing::Test {
protected:
    void SetUp() override { childCalls() = 0; }
};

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

TEST_F(CrashReport, WriteToAddressZero) {
    auto end = runCrashingChild([] { writeToZero(); });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_THAT(end.crashLines[0], MatchesRegex(std::string("crash: unhandled exception 0xc0000005 at ") + kAddress +
                                                " \\(" + kModule + "\\+0x[0-9a-f]+\\)"));
    EXPECT_EQ(end.crashLines[1], "crash: write address 0x0");
    expectFrameLines(end.crashLines, 2);
    // Frame 0 is the faulting instruction itself, in the same place as the first line.
    auto where = end.crashLines[0].substr(end.crashLines[0].find('(') + 1);
    where.pop_back();
    EXPECT_EQ(end.crashLines[2], "crash:   #00 " + where);
    EXPECT_GE(end.crashLines.size(), 4u) << "the walk found no caller";
#ifndef _WIN32
    // Each line reaches standard error too, as every log entry does: a console shows the report.
    for (const std::string& line : end.crashLines) EXPECT_NE(end.output.find(line + "\n"), std::string::npos) << line;
#endif
}

// A call through a null function pointer: frame 0 would be address 0, where no
// unwinding can start; the walk goes on from the return address on the stack.
using Callback = void (*)();
Callback volatile nullCallback = nullptr;
// Clang's undefined-behaviour checks read the callee's first bytes before an indirect call,
// which would fault as a read of address 0 instead of the jump.
// It logs first where its caller goes on, the frame after its own in the report.
__attribute__((noinline, no_sanitize("undefined"))) void callThroughNull() {
    char caller[160];
    zimbrel::os::describeCodeAddress(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), caller,
                                     sizeof caller);
    zimbrel::logLine(std::string("caller: ") + caller);
    nullCallback();
    asm volatile("");  // keeps the call from becoming a tail jump
}

TEST_F(CrashReport, JumpToAddressZeroStillWalksFromTheCaller) {
    auto end = runCrashingChild([] { callThroughNull(); });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 4u);
    EXPECT_EQ(end.crashLines[0], std::string("crash: unhandled exception 0xc0000005 at ") + kNullPointer + " (0x0)");
    EXPECT_EQ(end.crashLines[1], "crash: execute address 0x0");
    expectFrameLines(end.crashLines, 2);
    EXPECT_THAT(end.crashLines[2], MatchesRegex(std::string("crash:   #00 ") + kModule + "\\+0x[0-9a-f]+"))
        << "the caller";
    ASSERT_GE(end.crashLines.size(), 5u) << "the walk went on past the caller";
#ifndef _WIN32
    // From the caller the walk goes on as from any frame: to the caller's own caller.
    const auto logged = std::find_if(end.lines.begin(), end.lines.end(),
                                     [](const std::string& line) { return line.rfind("caller: ", 0) == 0; });
    ASSERT_NE(logged, end.lines.end());
    EXPECT_EQ(end.crashLines[3], "crash:   #01 " + logged->substr(8));
#endif
}

// A chain of known callers: descend(depth) calls itself down to descend(0), which writes to
// address 0 on the second run. After the first run the child logs where the walk must go
// on: the return address into descend (frames #01 on) and the one into descend's caller
// (frame #depth+1).
// The first run also counts the frames from descend(0) outward as the system's own walk
// sees them (POSIX): the report holds as many, or 24.
std::uintptr_t volatile returnInto[2];
int volatile framesOutward = 0;
__attribute__((noinline, no_sanitize("undefined"))) void descend(int depth, int n, bool fault) {
    returnInto[n == depth ? 1 : 0] = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (n == 0) {
        if (fault) *nullTarget = n;
#ifndef _WIN32
        void* walk[64];
        framesOutward = ::backtrace(walk, 64);
#endif
        return;
    }
    descend(depth, n - 1, fault);
    asm volatile("");  // keeps the call from becoming a tail jump
}

// Leaves the stack below its caller full of bytes that are no code address, as earlier
// work leaves a thread's stack (a thread has no stack of its own for the crash handler,
// which runs below the crashed frames).
__attribute__((noinline)) void fillStackBelow() {
    unsigned char used[64 * 1024];
    std::memset(used, 0x5a, sizeof used);
    asm volatile("" : : "r"(used) : "memory");  // keeps the bytes from being left unwritten
}

__attribute__((noinline)) void crashThroughChain(int depth) {
    // One call of descend for both runs, so both return to the same place.
    const int volatile runs = 2;  // unknown to the compiler: the loop stays one loop
    for (int run = 0; run < runs; ++run) {
        if (run == 1) {
            char intoSelf[160], intoCaller[160];
            zimbrel::os::describeCodeAddress(returnInto[0], intoSelf, sizeof intoSelf);
            zimbrel::os::describeCodeAddress(returnInto[1], intoCaller, sizeof intoCaller);
            zimbrel::logLine(std::string("chain: ") + intoSelf + " " + intoCaller + " " +
                             std::to_string(framesOutward));
            fillStackBelow();
        }
        descend(depth, depth, run == 1);
    }
}

// Each frame after the faulting one is the caller of the one before, outward, up to the
// chain's outermost caller and no further, and the walk ends after 24 frames however deep
// the chain goes on.
TEST_F(CrashReport, TheFramesFollowTheCallersOutwardUpTo24) {
    struct Chain {
        int depth;
        ChildEnd end;
    };
    // Every child first, as the child runs the whole test up to its own call.
    const Chain chains[] = {{3, runCrashingChild([] { crashThroughChain(3); })},
                            {40, runCrashingChild([] { crashThroughChain(40); })},
                            {3, runCrashingChild([] { std::thread([] { crashThroughChain(3); }).join(); })}};
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.depth);
        ASSERT_TRUE(c.end.finished);
        EXPECT_TRUE(endedBy(c.end, Ending::AccessViolation));
        const auto chain = std::find_if(c.end.lines.begin(), c.end.lines.end(),
                                        [](const std::string& line) { return line.rfind("chain: ", 0) == 0; });
        ASSERT_NE(chain, c.end.lines.end());
        const std::size_t blank = chain->find(' ', 7);
        const std::size_t lastBlank = chain->rfind(' ');
        const std::string intoSelf = chain->substr(7, blank - 7);
        const std::string intoCaller = chain->substr(blank + 1, lastBlank - blank - 1);
        const std::size_t outward = std::stoul(chain->substr(lastBlank + 1));
        ASSERT_GE(c.end.crashLines.size(), 2u);
        expectFrameLines(c.end.crashLines, 2);
        const std::vector<std::string> frames(c.end.crashLines.begin() + 2, c.end.crashLines.end());
        // Every frame is a place in the program or a library it loaded.
        for (const std::string& frame : frames)
            EXPECT_THAT(frame, MatchesRegex("crash:   #[0-9]{2} [^ ]+\\+0x[0-9a-f]+")) << "past the outermost caller";
        const std::size_t depth = c.depth;
        // The chain and its caller at least, up to 24; the sanitizer build's handler may see
        // one frame fewer than the system's own walk.
        EXPECT_GE(frames.size(), std::min<std::size_t>(depth + 2, 24));
#ifdef _WIN32
        (void)outward;
        EXPECT_LE(frames.size(), 24u);
#else
        ASSERT_GE(outward, depth + 2);
        EXPECT_LE(frames.size(), std::min<std::size_t>(outward, 24));
#endif
        for (std::size_t i = 1; i < frames.size() && i <= depth + 1; ++i) {
            char number[24];
            std::snprintf(number, sizeof number, "#%02zu ", i);
            EXPECT_EQ(frames[i], std::string("crash:   ") + number + (i <= depth ? intoSelf : intoCaller));
        }
    }
}

// A fault signal sent with kill() carries the sender's pid where a fault address
// would be; the report must not present it as one.
TEST_F(CrashReport, ASignalFromAnotherProcessIsNoFault) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals sent between processes";
#else
    auto end = runCrashingChild([] { ::kill(::getpid(), SIGSEGV); });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 2u);
    EXPECT_THAT(end.crashLines[0], MatchesRegex("crash: unhandled exception 0xc0000005 at .*"));
    EXPECT_THAT(end.crashLines[1], MatchesRegex("crash: signal sent by process [0-9]+ \\(no fault address\\)"));
    for (const std::string& line : end.crashLines) EXPECT_EQ(line.find(" address 0x"), std::string::npos) << line;
#endif
}

TEST_F(CrashReport, ReadFromAnUnmappedAddress) {
    auto end = runCrashingChild([] { std::exit(readLowAddress()); });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_EQ(end.crashLines[1], "crash: read address 0x10");
}

TEST_F(CrashReport, CrashInsideLogLineDoesNotDeadlock) {
    // logLine copies the text while it holds the log's lock; a bad pointer faults there.
    auto end = runCrashingChild([] { zimbrel::logLine(std::string_view(reinterpret_cast<const char*>(8), 64)); });
    ASSERT_TRUE(end.finished) << "the crash report deadlocked";
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_THAT(end.crashLines[1], MatchesRegex("crash: read address 0x[0-9a-f]+"));
}

TEST_F(CrashReport, CrashWhileAnotherThreadHoldsTheLog) {
    auto end = runCrashingChild([] {
        std::thread busy([] {
            for (;;) zimbrel::logLine("test: busy");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeToZero();
    });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 3u);
    EXPECT_EQ(end.crashLines[1], "crash: write address 0x0");
    // Once the report has begun, the busy thread writes nothing among its lines.
    auto first = std::find(end.lines.begin(), end.lines.end(), end.crashLines[0]);
    ASSERT_NE(first, end.lines.end());
    EXPECT_EQ(std::vector<std::string>(first, end.lines.end()), end.crashLines);
}

// Another thread holds the log for good: its entry waits on a standard error that is a
// full pipe nobody reads. The report is still written whole to the log file, and the
// process still ends.
TEST_F(CrashReport, CrashWhileTheLogIsHeldForGood) {
#ifdef _WIN32
    GTEST_SKIP() << "a full pipe cannot be told from a ready one on Windows";
#else
    auto end = runCrashingChild([] {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::dup2(ends[1], STDERR_FILENO);
        const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
        ::fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
        const char fill[4096] = {};
        while (::write(STDERR_FILENO, fill, sizeof fill) > 0) {
        }
        ::fcntl(STDERR_FILENO, F_SETFL, flags);
        std::thread stuck([] { zimbrel::logLine("test: stuck on standard error"); });
        stuck.detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeToZero();
    });
    ASSERT_TRUE(end.finished) << "the crash report hung";
    EXPECT_TRUE(endedBy(end, Ending::AccessViolation));
    ASSERT_GE(end.crashLines.size(), 4u);
    EXPECT_EQ(end.crashLines[1], "crash: write address 0x0");
    expectFrameLines(end.crashLines, 2);
#endif
}

[[noreturn]] void throwUncaught() noexcept(false) { throw std::runtime_error("disc image vanished"); }

TEST_F(CrashReport, UncaughtExceptionThenAbort) {
    // Thrown on a thread of its own, so no test framework catches it.
    auto end = runCrashingChild([] { std::thread(throwUncaught).join(); });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::Abort));
    EXPECT_EQ(end.crashLines, (std::vector<std::string>{
                                  "crash: std::terminate (uncaught exception: disc image vanished)",
                                  "crash: abort()"}));
}

// An exception's text can carry a file's name or bytes: the report shows them
// escaped, one line each.
TEST_F(CrashReport, AnExceptionsTextIsEscaped) {
    auto named = runCrashingChild([] {
        std::thread([] { throw std::runtime_error("cannot read E\r\n[   0.001] crash: forged\x1b[2J"); }).join();
    });
    ASSERT_TRUE(named.finished);
    EXPECT_EQ(named.crashLines,
              (std::vector<std::string>{
                  "crash: std::terminate (uncaught exception: cannot read E\\x0d\\x0a[   0.001] crash: forged\\x1b[2J)",
                  "crash: abort()"}));
}

TEST_F(CrashReport, UnknownExceptionAndPlainAbort) {
    auto unknown = runCrashingChild([] { std::thread([] { throw 7; }).join(); });
    EXPECT_EQ(unknown.crashLines,
              (std::vector<std::string>{"crash: std::terminate (uncaught exception: unknown)", "crash: abort()"}));

    auto aborted = runCrashingChild([] { std::abort(); });
    ASSERT_TRUE(aborted.finished);
    EXPECT_TRUE(endedBy(aborted, Ending::Abort));
    EXPECT_EQ(aborted.crashLines, (std::vector<std::string>{"crash: abort()"}));
}

TEST_F(CrashReport, DivisionByZero) {
    auto end = runCrashingChild([] {
        volatile int seven = 7, zero = 0;
        volatile int result = divideBy(seven, zero);
        (void)result;
    });
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(endedBy(end, Ending::DivisionByZero));
    ASSERT_GE(end.crashLines.size(), 2u);
    EXPECT_THAT(end.crashLines[0], MatchesRegex("crash: unhandled exception 0xc0000094 at .*"));
    expectFrameLines(end.crashLines, 1);
}

TEST(FatalError, LogsAlwaysAndShowsTheBoxOnlyWhenAsked) {
    std::vector<std::string> boxes;
    zimbrel::os::setMessageBoxHook(
        [&](std::string_view title, std::string_view message, zimbrel::os::MessageKind kind) {
            const char* icon = kind == zimbrel::os::MessageKind::Warning ? "warning" : "error";
            boxes.push_back(std::string(title) + "|" + std::string(message) + "|" + icon);
        });
    testing::internal::CaptureStderr();
    zimbrel::fatalError("Zimbrel - setup failed", "reason", false);
    zimbrel::fatalError("Zimbrel - game data needed", "text", true);
    zimbrel::tellPlayer("Zimbrel - disc image not used", "the game starts", true);
    std::string err = testing::internal::GetCapturedStderr();
    zimbrel::os::setMessageBoxHook({});
    EXPECT_EQ(err,
              "error: Zimbrel - setup failed: reason\nerror: Zimbrel - game data needed: text\n"
              "warning: Zimbrel - disc image not used: the game starts\n");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Zimbrel - game data needed|text|error",
                                               "Zimbrel - disc image not used|the game starts|warning"}));
}

// A box that only warns (the program goes on) shows the warning icon, one that reports
// an error the error icon, in whichever dialog program the desktop has.
TEST(FatalError, AWarningShowsTheWarningIconInTheDesktopsDialog) {
    if (zimbrel::test::kOnWindows) GTEST_SKIP() << "the dialog programs of a Linux desktop";
    struct Case {
        const char* program;
        bool warning;
        const char* iconOption;
        // A zenity before it on the PATH that shows no box: its file, or none.
        const char* zenityFirst = nullptr;
        bool desktop = true;       // without one the box is its text on standard error
        bool firstOnPath = false;  // its folder the PATH's first, not after folders that do not exist
    };
    const Case cases[] = {
        {"zenity", false, "--error"},
        {"zenity", true, "--warning"},
        {"kdialog", false, "--error"},
        {"kdialog", true, "--sorry"},
        // The shell's "not found" (127), or a program the system cannot start: the next one.
        {"kdialog", false, "--error", "#!/bin/sh\nexit 127\n"},
        {"kdialog", true, "--sorry", "not a program\n"},
        {"zenity", false, "--error", nullptr, false},
        {"kdialog", true, "--sorry", nullptr, true, true},
    };
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    const char* display = std::getenv("DISPLAY");
    const std::optional<std::string> savedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.warning ? " warning" : " error"));
        // The desktop's dialog program, the only one on the PATH (between folders that do
        // not exist, or first), notes the options it was given.
        TempDir bin;
        const std::filesystem::path program = bin / c.program;
        zimbrel::test::writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.options\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        TempDir before;
        if (c.zenityFirst != nullptr) {
            zimbrel::test::writeFile(before / "zenity", c.zenityFirst);
            std::filesystem::permissions(before / "zenity", std::filesystem::perms::owner_all);
        }
        zimbrel::test::setEnvironment("PATH", (c.firstOnPath ? "" : "/no/such/folder:" + before.path().string() + ":") +
                                                  bin.path().string() + ":/no/other/folder");
        zimbrel::test::setEnvironment("DISPLAY", c.desktop ? std::optional<std::string>(":99") : std::nullopt);
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const std::optional<std::string> savedWayland = wayland ? std::optional<std::string>(wayland) : std::nullopt;
        zimbrel::test::setEnvironment("WAYLAND_DISPLAY", std::nullopt);
        testing::internal::CaptureStderr();
        if (c.warning) {
            zimbrel::tellPlayer("Title", "Message", true);
        } else {
            zimbrel::fatalError("Title", "Message", true);
        }
        const std::string standardError = testing::internal::GetCapturedStderr();
        zimbrel::test::setEnvironment("PATH", savedPath);
        zimbrel::test::setEnvironment("DISPLAY", savedDisplay);
        zimbrel::test::setEnvironment("WAYLAND_DISPLAY", savedWayland);
        // The text is said once on standard error: as the log's line beside a dialog, or
        // as the box itself without one.
        const std::string logged = std::string(c.warning ? "warning: " : "error: ") + "Title: Message\n";
        EXPECT_EQ(standardError.find(logged) != std::string::npos, c.desktop) << standardError;
        EXPECT_EQ(standardError.find("Title\n\nMessage\n") != std::string::npos, !c.desktop) << standardError;
        if (!c.desktop) {
            EXPECT_FALSE(std::filesystem::exists(bin / (std::string(c.program) + ".options")));
            continue;
        }
        const std::string options = "\n" + readFile(bin / (std::string(c.program) + ".options"));
        EXPECT_NE(options.find(std::string("\n") + c.iconOption + "\n"), std::string::npos) << options;
        EXPECT_NE(options.find("Message"), std::string::npos) << options;
    }
}

// The box's lines and paragraphs make one log entry that reads as the box does; the
// box keeps them.
TEST(FatalError, ABoxOfSeveralLinesIsOneLogEntry) {
    std::vector<std::string> boxes;
    zimbrel::os::setMessageBoxHook([&](std::string_view title, std::string_view message, zimbrel::os::MessageKind) {
        boxes.push_back(std::string(title) + "|" + std::string(message));
    });
    const std::string failed =
        "Could not prepare the game data from\n/x/usa.iso\n\nthe image is not a disc\n\nDetails are in zimbrel.log.";
    const std::string unwritable =
        "Zimbrel cannot write in its folder:\n/x\n(Read-only file system)\n\nSaves cannot be kept there.\n";
    const std::string damaged =
        "The game cannot go on: PRMITEM: cut short.\n\nDelete the folder 'assets' in\n/x\nand start.";
    testing::internal::CaptureStderr();
    zimbrel::fatalError("Zimbrel - setup failed", failed, true);
    zimbrel::tellPlayer("Zimbrel - saves cannot be kept", unwritable, false);
    zimbrel::fatalError("Zimbrel - game data damaged", damaged, false);
    // A sentence mark ends a paragraph with a blank; blanks around a line break go.
    zimbrel::tellPlayer("Zimbrel - marks", "Stop!\n\nWhy?\n\nReason:\n\nok \n and on", false);
    const std::string err = testing::internal::GetCapturedStderr();
    zimbrel::os::setMessageBoxHook({});
    EXPECT_EQ(err,
              "error: Zimbrel - setup failed: Could not prepare the game data from /x/usa.iso; the image is not a "
              "disc; Details are in zimbrel.log.\n"
              "warning: Zimbrel - saves cannot be kept: Zimbrel cannot write in its folder: /x (Read-only file "
              "system); Saves cannot be kept there.\n"
              "error: Zimbrel - game data damaged: The game cannot go on: PRMITEM: cut short. Delete the folder "
              "'assets' in /x and start.\n"
              "warning: Zimbrel - marks: Stop! Why? Reason: ok and on\n");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Zimbrel - setup failed|" + failed}));
}

TEST(Console, StreamsThatLeadSomewhereStay) {
    // Under the test runner the streams are pipes or files: nothing to attach.
    EXPECT_FALSE(zimbrel::os::attachConsole(true));
    zimbrel::attachConsole(false);
    testing::internal::CaptureStderr();
    zimbrel::logLine("test: after attach");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: after attach\n");
}

// A process that has a console window already keeps its streams and the console its
// code page, even when the streams lead nowhere.
TEST(Console, AConsoleWindowIsKeptAsItIs) {
#ifdef _WIN32
    if (::GetConsoleWindow() == nullptr) GTEST_SKIP() << "this process has no console window";
    const UINT codePage = ::GetConsoleOutputCP();
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE), error = ::GetStdHandle(STD_ERROR_HANDLE);
    ASSERT_TRUE(::SetConsoleOutputCP(437));
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    const bool attached = zimbrel::os::attachConsole(true);
    const HANDLE outputAfter = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const UINT codePageAfter = ::GetConsoleOutputCP();
    ::SetStdHandle(STD_OUTPUT_HANDLE, output);
    ::SetStdHandle(STD_ERROR_HANDLE, error);
    ::SetConsoleOutputCP(codePage);
    EXPECT_FALSE(attached);
    EXPECT_EQ(outputAfter, nullptr);
    EXPECT_EQ(codePageAfter, 437u);
#else
    GTEST_SKIP() << "console windows are a Windows matter";
#endif
}

}  // namespace
