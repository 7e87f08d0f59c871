// The main of every test program, linked into each as an object.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/controls_config.h"
#if defined(_WIN32)
#include "host/crash_report.h"
#endif

int main(int argc, char** argv) {
    // The first line out at once, flushed: a suite program whose output is a pipe keeps
    // it in stdio's buffer otherwise, and one whose first case crashes would show nothing,
    // as one that never started does (scripts/failure-digest tells the two apart by it).
    std::printf("Running main() from %s\n", "tests/test_environment.cpp");
    std::fflush(stdout);
#if defined(_WIN32)
    // A fault nobody catches ends the program with the program's own crash report and
    // the fault's code. Left to Wine, its debugger takes the process: under a display it
    // waits on a dialog until the time limit, and without one the program may end with
    // code 0, as a passing suite does.
    zimbrel::installCrashHandlers();
#endif
    // Code under test that reads the pad loads the controls lazily; a missing file must
    // not be written with its defaults beside the test programs. Tests of the file itself
    // turn it on.
    zimbrel::setControlsDefaultsWritable(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
