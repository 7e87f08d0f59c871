// scripts/failure-digest --outside over ctest logs and console output of its own: which
// failed suites failed for a cause outside the project (Wine, the display server) and so
// run once more, and which crashed and never do.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kDigestScript = std::string("env -u LD_PRELOAD '") + ZIMBREL_SOURCE_DIR + "/scripts/failure-digest'";

// ctest's console line for one suite, as ctest writes it: how it ended.
std::string resultLine(int index, const std::string& name, const std::string& ending) {
    return std::to_string(index) + "/3 Test #" + std::to_string(index) + ": " + name + " " +
           std::string(30 - name.size(), '.') + ending + "  1.00 sec\n";
}

// ctest's log of one suite, as ctest writes it; command: its words, each quoted.
std::string suiteLog(int index, const std::string& name, const std::string& output, std::string command = "",
                     const std::string& directory = "/build/tests", const std::string& seconds = "1.00") {
    if (command.empty()) command = "\"" + name + "\"";
    return std::to_string(index) + "/3 Testing: " + name + "\n" + std::to_string(index) + "/3 Test: " + name +
           "\nCommand: " + command + "\nDirectory: " + directory +
           "\nOutput:\n----------------------------------------------------------\n" + output +
           "<end of output>\nTest time =   " + seconds + " sec\n";
}

struct OutsideCase {
    const char* name;
    std::string output;                // the failed suite's
    std::string expected;              // the line --outside prints for it; empty: none
    std::string ending = "***Failed";  // in ctest's console output
    std::string seconds = "1.00";      // the failed suite's time in ctest's log
};

class FailureDigestOutside : public testing::TestWithParam<OutsideCase> {};

TEST_P(FailureDigestOutside, ListsOnlySuitesThatFailedBeforeAnyAssertion) {
    const OutsideCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path temporary = dir / "Testing" / "Temporary";
    writeFile(temporary / "LastTestsFailed.log", "2:test_game_chr\n");
    writeFile(temporary / "LastTest.log", suiteLog(1, "test_data", "all fine\n") +
                                              suiteLog(2, "test_game_chr", c.output, "", "/build/tests", c.seconds));
    writeFile(temporary / "LastTestConsole.log", "[HANDLER_OUTPUT] \nTest project /build\n" +
                                                     resultLine(1, "test_data", "   Passed") +
                                                     resultLine(2, "test_game_chr", c.ending) + c.output);
    const std::filesystem::path out = dir / "out.txt";
    const int status =
        std::system((kDigestScript + " --outside '" + dir.path().string() + "' >'" + out.string() + "'").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(readFile(out), c.expected.empty() ? "" : "test_game_chr\t" + c.expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Logs, FailureDigestOutside,
    testing::Values(
        OutsideCase{"wine_client_lost_its_server", "wine client error:0: recvmsg: Connection reset by peer\n",
                    "wine client error:0: recvmsg: Connection reset by peer"},
        OutsideCase{"display_refused_in_a_set_up",
                    "raylib WARNING: GLFW: Error: 65544 Description: X11: Failed to open display :3\n"
                    "window_test.cpp:40: Failure\nValue of: IsWindowReady()\n[  FAILED  ] Window.Opens (5 ms)\n",
                    "raylib WARNING: GLFW: Error: 65544 Description: X11: Failed to open display :3"},
        OutsideCase{"wine_without_a_display", "Application tried to create a window, but no driver could be loaded.\n",
                    "Application tried to create a window, but no driver could be loaded."},
        OutsideCase{"assertion_before_the_display_went",
                    "chr_test.cpp:12: Failure\nExpected equality\n[  FAILED  ] Chr.Walks (3 ms)\n"
                    "X11: Failed to open display :3\n",
                    ""},
        OutsideCase{"silent_end_before_main", "", "no output at all after 1.00 s: it ended before its main"},
        // Silent for 30 seconds or more: it may have hung in a case of its own, so it is ours.
        OutsideCase{"silent_end_just_within_the_start", "", "no output at all after 29.99 s: it ended before its main",
                    "***Failed", "29.99"},
        OutsideCase{"silent_end_after_the_start", "", "", "***Failed", "30.00"},
        OutsideCase{"sanitizer_report", "==123==ERROR: AddressSanitizer: heap-use-after-free\n", ""},
        OutsideCase{"crash_without_output", "Segmentation fault\n", ""},
        // A crash is the project's, whatever came before it: ctest's console says the
        // suite ended by a signal, or the output shows a crash report.
        OutsideCase{"segfault_with_no_output", "", "", "***Exception: SegFault"},
        OutsideCase{"abort_after_wine_lost_its_server", "wine client error:0: recvmsg: Connection reset by peer\n", "",
                    "Subprocess aborted***Exception:"},
        OutsideCase{"an_older_ctests_abort", "X11: Failed to open display :3\n", "", "Child aborted***Exception:"},
        OutsideCase{"sanitizer_report_after_the_display_went",
                    "X11: Failed to open display :3\n==123==ERROR: AddressSanitizer: SEGV on unknown address\n", ""},
        OutsideCase{"our_crash_report_under_wine",
                    "Application tried to create a window, but no driver could be loaded.\n"
                    "crash: unhandled exception 0xc0000005 at 00000001400015A0 (test_game_chr.exe+0x15a0)\n"
                    "crash: write address 0x0\n",
                    ""},
        OutsideCase{"a_fault_wine_caught",
                    "wine client error:0: recvmsg: Connection reset by peer\n"
                    "wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140001560 "
                    "(thread 00cc), starting debugger...\n",
                    ""},
        OutsideCase{"timed_out_after_the_display_went", "X11: Failed to open display :3\n",
                    "X11: Failed to open display :3", "***Timeout"}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

// How a suite ended, in the heading of what the digest prints for it, with the case that
// was running when the suite left its record of it (tests/test_environment.cpp); and
// --ended-early, which lists a suite ctest saw pass whose cases were not done.
struct EndCase {
    const char* name;
    std::string failed;      // LastTestsFailed.log
    std::string ending;      // test_game_chr's in ctest's console output
    const char* record;      // the case its record names; nullptr: it left none
    std::string heading;     // the digest's for test_game_chr; empty: none
    std::string endedEarly;  // the line --ended-early prints; empty: none
    std::string command = "\"/build/tests/programs/test_game_chr/test_game_chr\" \"--gtest_brief=1\"";
    std::string output = "Running main() from tests/test_environment.cpp\n";  // test_game_chr's
    std::string shown;                                                        // under the heading; empty: not checked
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class FailureDigestEnds : public testing::TestWithParam<EndCase> {};

TEST_P(FailureDigestEnds, SaysHowASuiteEndedAndTheCaseRunning) {
    const EndCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path temporary = dir / "Testing" / "Temporary";
    const std::filesystem::path tests = dir / "tests";
    std::filesystem::create_directories(tests);
    if (!c.failed.empty()) writeFile(temporary / "LastTestsFailed.log", c.failed);
    writeFile(temporary / "LastTest.log", suiteLog(1, "test_data", "all fine\n", "", tests.string()) +
                                              suiteLog(2, "test_game_chr", c.output, c.command, tests.string()));
    writeFile(temporary / "LastTestConsole.log", "Test project /build\n" + resultLine(1, "test_data", "   Passed") +
                                                     resultLine(2, "test_game_chr", c.ending));
    // Every suite program leaves one while it runs; test_data's is gone, as at a whole run's end.
    if (c.record != nullptr) writeFile(tests / "test_game_chr.running-case", std::string(c.record) + "\n");
    for (const char* mode : {"", "--ended-early "}) {
        const std::filesystem::path out = dir / "out.txt";
        const int status =
            std::system((kDigestScript + " " + mode + "'" + dir.path().string() + "' >'" + out.string() + "'").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << mode;
        const std::string output = readFile(out);
        if (*mode != '\0') {
            EXPECT_EQ(output, c.endedEarly.empty() ? "" : c.endedEarly + "\n");
        } else if (c.heading.empty()) {
            EXPECT_EQ(output.find("test_game_chr"), std::string::npos) << output;
        } else if (c.shown.empty()) {
            EXPECT_NE(output.find(c.heading + "\n"), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, c.heading + "\n" + c.shown);  // each failed case once
        }
        EXPECT_EQ(output.find("test_data"), std::string::npos) << mode << output;
    }
}

const std::string kEndedEarly =
    "--- what failed in test_game_chr (ended with code 0 before its cases were done, the case running: Chr.Walks) ---";

INSTANTIATE_TEST_SUITE_P(
    Logs, FailureDigestEnds,
    testing::Values(
        // std::exit(0) and _exit(0) in a case leave alike: ctest saw the suite pass.
        EndCase{"ended_with_code_0_midway", "", "   Passed", "Chr.Walks", kEndedEarly, "test_game_chr\tChr.Walks"},
        EndCase{"ended_with_code_0_midway_under_wine", "", "   Passed", "Chr.Walks", kEndedEarly,
                "test_game_chr\tChr.Walks",
                "\"/usr/bin/wine\" \"/build/tests/programs/test_game_chr/test_game_chr.exe\" \"--gtest_brief=1\""},
        EndCase{
            "hang_past_the_limit", "2:test_game_chr\n", "***Timeout", "Chr.Walks",
            "--- what failed in test_game_chr (timed out: ended at its time limit, the case running: Chr.Walks) ---",
            ""},
        EndCase{"crash", "2:test_game_chr\n", "***Exception: SegFault", "Chr.Walks",
                "--- what failed in test_game_chr (ctest: ***Exception: SegFault, the case running: Chr.Walks) ---",
                ""},
        // Each failure's message and the failed cases, not the rest of the output.
        EndCase{"failed_its_own_assertion", "2:test_game_chr\n", "***Failed", nullptr,
                "--- what failed in test_game_chr ---", "", EndCase{}.command,
                "Running main() from tests/test_environment.cpp\n[       OK ] Chr.Sits (1 ms)\nchr_test.cpp:12: "
                "Failure\nExpected equality\n"
                "[  FAILED  ] Chr.Walks (3 ms)\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] Chr.Walks\n",
                "  chr_test.cpp:12: Failure\n  Expected equality\n  \n  [  FAILED  ] Chr.Walks (3 ms)\n"},
        // A case that called exit(1): a failure that says no more than the case.
        EndCase{"ended_with_code_1_midway", "2:test_game_chr\n", "***Failed", "Chr.Walks",
                "--- what failed in test_game_chr (the case running: Chr.Walks) ---", ""},
        EndCase{"passed_whole", "", "   Passed", nullptr, "", ""},
        // ctest keeps the list of failed suites of an earlier run when all of the last passed.
        EndCase{"failed_in_an_earlier_run", "2:test_game_chr\n", "   Passed", nullptr, "", ""}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
