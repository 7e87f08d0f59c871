#include <gtest/gtest.h>

#include <cstdarg>

#include "host/setup_entry.h"

namespace zimbrel {
namespace {

// What raylib does with each TraceLog call once the callback is installed.
void trace(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    raylibLogToLog(level, format, args);
    va_end(args);
}

TEST(RaylibLogToLog, LinesCarryTheLevelWordAndAreCutAt1024Bytes) {
    testing::internal::CaptureStderr();
    trace(7, "above fatal");
    trace(6, "fatal %d", 1);
    trace(5, "error %s", "two");
    trace(4, "warning");
    trace(3, "info");
    trace(2, "debug");
    trace(1, "trace");
    trace(3, "%s", std::string(2000, 'x').c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "raylib FATAL: above fatal\nraylib FATAL: fatal 1\nraylib ERROR: error two\nraylib WARNING: warning\n"
              "raylib INFO: info\nraylib DEBUG: debug\nraylib DEBUG: trace\nraylib INFO: " +
                  std::string(1023, 'x') + "\n");
}

}  // namespace
}  // namespace zimbrel
