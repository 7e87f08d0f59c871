#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "host/setup_entry.h"
#include "platform/log.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel {
namespace {

// What raylib does with each TraceLog call once the callback is installed.
void trace(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    raylibLogToLog(level, format, args);
    va_end(args);
}

// Every line keeps its level word in the log; the terminal shows warnings and worse
// only, not the information lines a window's start brings.
TEST(RaylibLogToLog, LinesCarryTheLevelWordAndOnlyWarningsReachTheTerminal) {
    test::TempDir dir;
    const std::filesystem::path path = openLog(dir.path());
    ASSERT_FALSE(path.empty());
    testing::internal::CaptureStderr();
    trace(7, "above fatal");
    trace(6, "fatal %d", 1);
    trace(5, "error %s", "two");
    trace(4, "warning");
    trace(3, "info");
    trace(2, "debug");
    trace(1, "trace");
    trace(3, "%s", std::string(2000, 'x').c_str());
    // Through raylib itself, as the windows' starts log.
    SetTraceLogCallback(raylibLogToLog);
    SetTraceLogLevel(LOG_INFO);
    TraceLog(LOG_INFO, "DISPLAY: Device initialized successfully");
    TraceLog(LOG_WARNING, "GLFW: Error: %i", 65544);
    SetTraceLogLevel(LOG_WARNING);
    SetTraceLogCallback(nullptr);
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal,
              "raylib FATAL: above fatal\nraylib FATAL: fatal 1\nraylib ERROR: error two\nraylib WARNING: warning\n"
              "raylib WARNING: GLFW: Error: 65544\n");

    std::string log = test::readFile(path);
    for (std::size_t stamp; (stamp = log.find("\r\n[")) != std::string::npos;)
        log.erase(stamp + 2, log.find("] ", stamp) + 2 - (stamp + 2));
    const std::string entries = log.substr(log.find("\r\n") + 2);
    EXPECT_EQ(entries,
              "raylib FATAL: above fatal\r\nraylib FATAL: fatal 1\r\nraylib ERROR: error two\r\n"
              "raylib WARNING: warning\r\nraylib INFO: info\r\nraylib DEBUG: debug\r\nraylib DEBUG: trace\r\n"
              "raylib INFO: " +
                  std::string(1023, 'x') +
                  "\r\nraylib INFO: DISPLAY: Device initialized successfully\r\n"
                  "raylib WARNING: GLFW: Error: 65544\r\n");
}

}  // namespace
}  // namespace zimbrel
