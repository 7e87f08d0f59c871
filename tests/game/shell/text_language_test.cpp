#include "game/shell/text_language.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base_folders.h"
#include "data/string_table.h"
#include "game/app/session_control.h"

namespace zimbrel::game {
namespace {

// The test program has no disc folder beside it: only the English replacements remain.
TEST(TextLanguage, WithoutTheExecutableOnlyTheReplacementsRemain) {
    gameSessionReset();
    ASSERT_FALSE(std::filesystem::exists(zimbrel::discDir() / "SLUS_483.05"));
    EXPECT_EQ(stringsLanguage(), TextLanguage::English);
    EXPECT_STREQ(stringsGet(0), "");
    EXPECT_STREQ(stringsGet(-1), "");
    EXPECT_STREQ(stringsGet(881), "");
    EXPECT_STREQ(stringsGet(363), "No save data was found.");
    const char* first = stringsGet(100);
    EXPECT_EQ(stringsGet(100), first);  // the same storage on every call
    EXPECT_TRUE(data::stringsLoad().attempted());
    stringsSetLanguage(TextLanguage::Japanese);
    EXPECT_STREQ(stringsGet(363), "");
    gameSessionReset();
    EXPECT_EQ(stringsLanguage(), TextLanguage::English);
}

}  // namespace
}  // namespace zimbrel::game
