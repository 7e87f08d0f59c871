// scripts/test-common's run_suites over a ctest project of its own, whose one suite is this
// test program: a suite that crashes, ends with code 0 before its cases are done or runs
// out of time fails the run and never runs again, whatever it printed before, and
// scripts/failure-digest shows afterwards what it printed and the case that was running.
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
// the row says, a run after it passes. So an end of one run in two that run_suites took for
// a cause outside the project would end green on its second run.
TEST(RunSuites, SuiteProgram) {
    const char* end = std::getenv(kEndVariable);
    if (end == nullptr) GTEST_SKIP() << "run by RunSuites.ASuiteThatEndsBeforeItsCasesAreDoneFailsTheRun";
    const char* marker = std::getenv(kMarkerVariable);
    if (std::filesystem::exists(marker)) return;
    writeFile(marker, "");
    const std::string how = end;
    if (how == "crash") {
        // On standard error, which keeps nothing back: a flush of standard output here
        // would flush what the program printed before the case too.
        std::fputs("raylib WARNING: GLFW: Error: 65544 Description: X11: Failed to open display :99\n", stderr);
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
};

class RunSuites : public testing::TestWithParam<SuiteEnd> {};

TEST_P(RunSuites, ASuiteThatEndsBeforeItsCasesAreDoneFailsTheRun) {
    const SuiteEnd& c = GetParam();
    TempDir dir;
    const std::filesystem::path marker = dir / "ended";
    writeFile(dir / "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.20)\nproject(ending NONE)\nenable_testing()\n"
              "add_test(NAME test_ending COMMAND \"" +
                  test::thisProgram().string() +
                  "\" --gtest_filter=RunSuites.SuiteProgram --gtest_brief=1)\n"
                  "set_tests_properties(test_ending PROPERTIES LABELS suite ENVIRONMENT \"" +
                  kEndVariable + "=" + c.how + ";" + kMarkerVariable + "=" + marker.string() + "\"" +
                  (c.timeoutSeconds > 0 ? " TIMEOUT " + std::to_string(c.timeoutSeconds) : "") + ")\n");
    const std::filesystem::path out = dir / "out.txt";
    // Without the library the sanitizer run preloads for the GL driver (as for the other scripts).
    const std::string command =
        "env -u LD_PRELOAD bash -c 'cd \"$1\" && cmake -S .. -B . >/dev/null && "
        "root=\"$2\" && . \"$root/scripts/test-common\" && { run_suites probe; status=$?; "
        "\"$root/scripts/failure-digest\" .; exit $status; }' probe '" +
        (dir / "build").string() + "' '" + ZIMBREL_SOURCE_DIR + "' >'" + out.string() + "' 2>&1";
    std::filesystem::create_directories(dir / "build");
    const int status = std::system(command.c_str());
    const std::string output = readFile(out);
    ASSERT_TRUE(std::filesystem::exists(marker)) << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
    EXPECT_EQ(output.find("once more"), std::string::npos) << output;
    // The suite program's first line reached ctest before its end, through the pipe.
    EXPECT_NE(output.find("Running main() from"), std::string::npos) << output;
    // What failed, again at the end, as scripts/test prints it: the end of the suite's
    // output (under the sanitizers its report), which ctest's log still holds.
    EXPECT_NE(output.find("--- what failed in test_ending"), std::string::npos) << output;
    EXPECT_EQ(output.find("its output is not in ctest's log"), std::string::npos) << output;
    for (const std::string& text : c.expected)
        EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
}

const std::string kEndedEarlyLine =
    "probe: test_ending ended with code 0 before its cases were done, in case RunSuites.SuiteProgram";
const std::string kEndedEarlyDigest =
    "--- what failed in test_ending (ended with code 0 before its cases were done, the case running: "
    "RunSuites.SuiteProgram) ---";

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
                              "RunSuites.SuiteProgram) ---"}}),
    [](const testing::TestParamInfo<SuiteEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
