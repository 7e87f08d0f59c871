// scripts/test-common's run_suites over a ctest project of its own, whose one suite is this
// test program: a suite that crashes fails the run and never runs again, whatever it
// printed before, and scripts/failure-digest shows afterwards what it printed.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr const char* kCrashMarkerVariable = "ZIMBREL_CRASH_MARKER";

// Run by the next case as the suite of its ctest project: the first run prints what a
// display that refused the connection prints, then crashes; a run after it passes. So a
// crash of one run in two that run_suites took for a cause outside the project would end
// green on its second run.
TEST(RunSuites, CrashingSuiteProgram) {
    const char* marker = std::getenv(kCrashMarkerVariable);
    if (marker == nullptr) GTEST_SKIP() << "run by RunSuites.ACrashOfTheFirstCaseFailsTheRun";
    if (std::filesystem::exists(marker)) return;
    writeFile(marker, "");
    // On standard error, which keeps nothing back: a flush of standard output here would
    // flush what the program printed before the case too.
    std::fputs("raylib WARNING: GLFW: Error: 65544 Description: X11: Failed to open display :99\n", stderr);
    std::raise(SIGSEGV);
}

TEST(RunSuites, ACrashOfTheFirstCaseFailsTheRun) {
    TempDir dir;
    const std::filesystem::path marker = dir / "crashed";
    writeFile(dir / "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.20)\nproject(crashing NONE)\nenable_testing()\n"
              "add_test(NAME test_crashing COMMAND \"" +
                  test::thisProgram().string() +
                  "\" --gtest_filter=RunSuites.CrashingSuiteProgram --gtest_brief=1)\n"
                  "set_tests_properties(test_crashing PROPERTIES LABELS suite ENVIRONMENT \"" +
                  kCrashMarkerVariable + "=" + marker.string() + "\")\n");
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
    // The suite program's first line reached ctest before the crash, through the pipe.
    EXPECT_NE(output.find("Running main() from"), std::string::npos) << output;
    // What failed, again at the end, as scripts/test prints it: the end of the suite's
    // output (under the sanitizers its report), which ctest's log still holds.
    EXPECT_NE(output.find("--- what failed in test_crashing"), std::string::npos) << output;
    EXPECT_EQ(output.find("its output is not in ctest's log"), std::string::npos) << output;
}

}  // namespace
}  // namespace zimbrel
