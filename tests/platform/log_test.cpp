#include "log.h"

#include <gtest/gtest.h>

TEST(Log, LineReachesStandardError) {
    testing::internal::CaptureStderr();
    zimbrel::logLine("test: hello");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: hello\n");
}
