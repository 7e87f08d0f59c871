// The main of every test program, linked into each as an object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/controls_config.h"
#if defined(_WIN32)
#include "host/crash_report.h"
#endif

namespace {

// Keeps the name of the case running in "<program>.running-case" in the working folder,
// from main's start until every case is done; only then is the file removed. A suite whose
// cases never finished (it ended with code 0 midway, even by _exit, which runs no handler;
// it crashed; it ran out of time) leaves it behind, naming the case, for scripts/test-common
// and scripts/failure-digest. Written whole for each case: a child of the suite that runs
// this program too writes it meanwhile, and the suite's next case puts its own name back.
class RunningCaseRecord : public testing::EmptyTestEventListener {
public:
    explicit RunningCaseRecord(const char* program) {
        std::error_code error;
        path_ = std::filesystem::absolute(std::filesystem::path(program).stem().string() + ".running-case", error);
        write("(none yet: it ended before its first case)");
    }
    void OnTestStart(const testing::TestInfo& info) override {
        write(std::string(info.test_suite_name()) + "." + info.name());
    }
    void done() const {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }

private:
    void write(const std::string& name) const {
        // Closed at once: what _exit leaves is what the system already has.
        if (std::FILE* file = std::fopen(path_.string().c_str(), "w")) {
            std::fputs((name + "\n").c_str(), file);
            std::fclose(file);
        }
    }
    std::filesystem::path path_;
};

}  // namespace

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
    auto* record = new RunningCaseRecord(argc > 0 ? argv[0] : "test");
    // Code under test that reads the pad loads the controls lazily; a missing file must
    // not be written with its defaults beside the test programs. Tests of the file itself
    // turn it on.
    zimbrel::setControlsDefaultsWritable(false);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(record);  // GoogleTest owns it
    const int result = RUN_ALL_TESTS();
    record->done();
    return result;
}
