// scripts/test-common's run_suites over a ctest project of its own, whose one suite is this
// test program: a suite that crashes, ends with code 0 before its cases are done or runs
// out of time fails the run and never runs again, whatever it printed before, and
// scripts/failure-digest shows afterwards what it printed and the case that was running.
// And its start_private_display, which the suites' runs stand on.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr const char* kEndVariable = "ZIMBREL_SUITE_END";
constexpr const char* kMarkerVariable = "ZIMBREL_SUITE_MARKER";

// Run by the table below as the suite of its ctest project: the first run ends the way
// the row says before the colon, a run after it the way it says after (without a colon:
// it passes). So an end of one run in two that run_suites took for a cause outside the
// project would end green on its second run.
TEST(RunSuites, SuiteProgram) {
    const char* end = std::getenv(kEndVariable);
    if (end == nullptr) GTEST_SKIP() << "run by RunSuites.ASuiteThatEndsBeforeItsCasesAreDoneFailsTheRun";
    const char* marker = std::getenv(kMarkerVariable);
    std::string how = end;
    const std::size_t colon = how.find(':');
    if (std::filesystem::exists(marker)) {
        how = colon == std::string::npos ? "pass" : how.substr(colon + 1);
    } else {
        writeFile(marker, "");
        how = how.substr(0, colon);
    }
    if (how == "crash" || how == "refused") {
        // On standard error, which keeps nothing back: a flush of standard output here
        // would flush what the program printed before the case too.
        std::fputs("raylib WARNING: GLFW: Error: 65544 Description: X11: Failed to open display :99\n", stderr);
        if (how == "refused") std::exit(1);
        std::raise(SIGSEGV);
    }
    if (how == "exit") std::exit(0);
    if (how == "_exit") _exit(0);
    if (how == "quick_exit") std::quick_exit(0);
    if (how == "hang") std::this_thread::sleep_for(std::chrono::seconds(60));
}

struct SuiteEnd {
    const char* name;
    const char* how;                    // RunSuites.SuiteProgram's end
    int timeoutSeconds;                 // the suite's limit in the ctest project; 0: none
    std::vector<std::string> expected;  // in what run_suites and the digest print
    bool fails = true;                  // the run
    bool runsAgain = false;             // the suite, once more
    const char* otherHow = nullptr;     // a second suite's end, test_other's; nullptr: none
    const char* digest = nullptr;       // a stand-in for scripts/failure-digest; nullptr: the checkout's
};

class RunSuites : public testing::TestWithParam<SuiteEnd> {};

TEST_P(RunSuites, ASuiteThatEndsBeforeItsCasesAreDoneFailsTheRun) {
    const SuiteEnd& c = GetParam();
    TempDir dir;
    const std::filesystem::path marker = dir / "ended";
    const auto suite = [&](const std::string& name, const std::string& how, const std::filesystem::path& ended) {
        return "add_test(NAME " + name + " COMMAND \"" + test::thisProgram().string() +
               "\" --gtest_filter=RunSuites.SuiteProgram --gtest_brief=1)\nset_tests_properties(" + name +
               " PROPERTIES LABELS suite ENVIRONMENT \"" + kEndVariable + "=" + how + ";" + kMarkerVariable + "=" +
               ended.string() + "\"" + (c.timeoutSeconds > 0 ? " TIMEOUT " + std::to_string(c.timeoutSeconds) : "") +
               ")\n";
    };
    writeFile(dir / "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.20)\nproject(ending NONE)\nenable_testing()\n" +
                  suite("test_ending", c.how, marker) +
                  (c.otherHow != nullptr ? suite("test_other", c.otherHow, dir / "other-ended") : ""));
    const std::filesystem::path out = dir / "out.txt";
    // A stand-in digest sits beside the checkout's test-common in a root of its own.
    std::filesystem::path root = ZIMBREL_SOURCE_DIR;
    if (c.digest != nullptr) {
        root = dir / "root";
        writeFile(root / "scripts" / "failure-digest", c.digest);
        std::filesystem::permissions(root / "scripts" / "failure-digest", std::filesystem::perms::owner_all);
        std::filesystem::create_symlink(std::filesystem::path(ZIMBREL_SOURCE_DIR) / "scripts" / "test-common",
                                        root / "scripts" / "test-common");
    }
    // Without the library the sanitizer run preloads for the GL driver (as for the other
    // scripts). What failed, again at the end when the run failed, as scripts/test prints it.
    const std::string command =
        "env -u LD_PRELOAD bash -c 'cd \"$1\" && cmake -S .. -B . >/dev/null && "
        "root=\"$2\" && . \"$root/scripts/test-common\" && { run_suites probe; status=$?; "
        "[ $status -eq 0 ] || \"$root/scripts/failure-digest\" .; exit $status; }' probe '" +
        (dir / "build").string() + "' '" + root.string() + "' >'" + out.string() + "' 2>&1";
    std::filesystem::create_directories(dir / "build");
    const int status = std::system(command.c_str());
    const std::string output = readFile(out);
    ASSERT_TRUE(std::filesystem::exists(marker)) << output;
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) != 0, c.fails) << output;
    EXPECT_EQ(output.find("once more") != std::string::npos, c.runsAgain) << output;
    if (c.fails && c.digest == nullptr) {
        // The suite program's first line reached ctest before its end, through the pipe.
        EXPECT_NE(output.find("Running main() from"), std::string::npos) << output;
        // The digest: the end of the suite's output (under the sanitizers its report),
        // which ctest's log still holds.
        EXPECT_NE(output.find("--- what failed in test_ending"), std::string::npos) << output;
        EXPECT_EQ(output.find("its output is not in ctest's log"), std::string::npos) << output;
    } else {
        EXPECT_EQ(output.find("what failed"), std::string::npos) << output;
    }
    for (const std::string& text : c.expected)
        EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
}

const std::string kEndedEarlyLine =
    "probe: test_ending ended with code 0 before its cases were done, in case RunSuites.SuiteProgram";
const std::string kEndedEarlyDigest =
    "--- what failed in test_ending (ended with code 0 before its cases were done, the case running: "
    "RunSuites.SuiteProgram) ---";
const std::string kRefused =
    "probe: test_ending failed for a cause outside the project (\"raylib WARNING: GLFW: Error: 65544 Description: "
    "X11: Failed to open display :99\")";

INSTANTIATE_TEST_SUITE_P(
    Ends, RunSuites,
    testing::Values(SuiteEnd{"crash_of_the_first_case", "crash", 0, {"the case running: RunSuites.SuiteProgram) ---"}},
                    SuiteEnd{"exit_0_midway", "exit", 0, {kEndedEarlyLine, kEndedEarlyDigest}},
                    SuiteEnd{"underscore_exit_0_midway", "_exit", 0, {kEndedEarlyLine, kEndedEarlyDigest}},
                    SuiteEnd{"quick_exit_0_midway", "quick_exit", 0, {kEndedEarlyLine, kEndedEarlyDigest}},
                    SuiteEnd{"hang_past_the_limit",
                             "hang",
                             4,
                             {"--- what failed in test_ending (timed out: ended at its time limit, the case running: "
                              "RunSuites.SuiteProgram) ---"}},
                    SuiteEnd{"passes", "pass", 0, {}, false},
                    // The display refused it before any case failed: once more, and that run counts.
                    SuiteEnd{"display_refused_then_passes",
                             "refused:pass",
                             0,
                             {kRefused, "probe: running test_ending once more"},
                             false,
                             true},
                    SuiteEnd{"display_refused_then_exit_0_midway",
                             "refused:exit",
                             0,
                             {kRefused, "probe: running test_ending once more", kEndedEarlyLine, kEndedEarlyDigest},
                             true,
                             true},
                    SuiteEnd{"display_refused_twice",
                             "refused:refused",
                             0,
                             {kRefused, "probe: running test_ending once more"},
                             true,
                             true},
                    // One run of the other suite would leave no trace of this one's end.
                    SuiteEnd{"exit_0_midway_beside_a_suite_the_display_refused",
                             "exit",
                             0,
                             {kEndedEarlyLine, "probe: not run again, since other suites failed on their own"},
                             true,
                             false,
                             "refused:pass"},
                    // A digest that cannot run cannot tell whether the suite finished its
                    // cases: a run that cannot look never passes.
                    SuiteEnd{"passes_where_the_digest_cannot_run",
                             "pass",
                             0,
                             {"probe: could not tell whether every suite finished its cases"},
                             true,
                             false,
                             nullptr,
                             "#!/bin/sh\nexit 1\n"}),
    [](const testing::TestParamInfo<SuiteEnd>& info) { return std::string(info.param.name); });

struct DisplayStart {
    const char* name;
    const char* xvfb;      // a stand-in for Xvfb on the PATH; nullptr: the real one
    std::string expected;  // what the probe prints
};

class PrivateDisplay : public testing::TestWithParam<DisplayStart> {};

// The display the suites run on: the screen asked for, on a display number Xvfb picked and
// reported, with software GL; or a line saying why there is none, and a failure.
TEST_P(PrivateDisplay, StartsWithTheScreenAskedForOrSaysWhyNot) {
    const DisplayStart& c = GetParam();
    TempDir dir;
    std::string path = "\"$PATH\"";
    if (c.xvfb != nullptr) {
        writeFile(dir / "bin" / "Xvfb", c.xvfb);
        std::filesystem::permissions(dir / "bin" / "Xvfb", std::filesystem::perms::owner_all);
        path = "'" + (dir / "bin").string() + "':" + path;
    }
    // The screen's size and depth as a client of the display sees them, through Xlib.
    writeFile(dir / "screen.py",
              "import ctypes, os\nx = ctypes.CDLL('libX11.so.6')\nx.XOpenDisplay.restype = ctypes.c_void_p\n"
              "for f in (x.XDisplayWidth, x.XDisplayHeight, x.XDefaultDepth):\n"
              "    f.argtypes = [ctypes.c_void_p, ctypes.c_int]\n"
              "d = x.XOpenDisplay(os.environ['DISPLAY'].encode())\n"
              "print(x.XDisplayWidth(d, 0), x.XDisplayHeight(d, 0), x.XDefaultDepth(d, 0) if d else 'no display')\n");
    const std::filesystem::path out = dir / "out.txt";
    const std::string command =
        "env -u LD_PRELOAD -u DISPLAY PATH=" + path + " bash -c '. \"$1/scripts/test-common\"; " +
        "start_private_display probe 320x200x24; status=$?; echo \"status $status\"; [ $status -ne 0 ] || { " +
        "[[ $DISPLAY =~ ^:[0-9]+$ ]] && echo \"display :N, software GL $LIBGL_ALWAYS_SOFTWARE\"; " +
        "python3 \"$2\"; kill $private_display; }' probe '" + ZIMBREL_SOURCE_DIR + "' '" +
        (dir / "screen.py").string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(readFile(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PrivateDisplay,
    testing::Values(DisplayStart{"xvfb", nullptr, "status 0\ndisplay :N, software GL 1\n320 200 24\n"},
                    DisplayStart{"xvfb_ends_at_once", "#!/bin/sh\nexit 1\n", "probe: Xvfb did not start\nstatus 1\n"}),
    [](const testing::TestParamInfo<DisplayStart>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
