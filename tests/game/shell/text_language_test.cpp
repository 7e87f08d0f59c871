/*
 * Checks the lookup of a text by id and language, first with no table loaded and then with one
 * built in memory. An English replacement wins over the table's English text, while Japanese comes
 * from the table alone. The language and the installed table are shared state, so the tests put
 * both back.
 */
#include "game/shell/text_language.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base_folders.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "game/app/session_control.h"

namespace zimbrel::game {
namespace {

// The test program has no disc folder beside it: only the English replacements remain.
TEST(TextLanguage, WithoutTheExecutableOnlyTheReplacementsRemain) {
    gameSessionReset();
    ASSERT_FALSE(std::filesystem::exists(zimbrel::discDir() / "SLUS_483.05"));
    EXPECT_EQ(stringsLanguage(), TextLanguage::English);
    EXPECT_STREQ(stringsGet(0), "");
    // Ids outside the list give an empty string, not null, so callers can print the result
    // unchecked.
    EXPECT_STREQ(stringsGet(-1), "");
    EXPECT_STREQ(stringsGet(881), "");
    EXPECT_STREQ(stringsGet(363), "No save data was found.");
    const char* first = stringsGet(100);
    EXPECT_EQ(stringsGet(100), first);  // the same storage on every call
    // A load that found nothing still counts as attempted.
    EXPECT_TRUE(data::stringsLoad().attempted());
    stringsSetLanguage(TextLanguage::Japanese);
    EXPECT_STREQ(stringsGet(363), "");
    gameSessionReset();
    EXPECT_EQ(stringsLanguage(), TextLanguage::English);
}

// Ids 0 and 880 are the list's ends; an English replacement gives way to the
// Japanese list's own text.
TEST(TextLanguage, ALoadedTableGivesEveryIdFromZeroToTheLastInItsLanguage) {
    gameSessionReset();
    zimbrel::test::BootExeDesc desc;
    // Id 363 has a different text in each list, which shows which source answered.
    desc.english = {{0, "first"}, {363, "console wording"}, {880, "last"}};
    desc.japanese = {{0, "jp first"}, {363, "jp 363"}, {880, "jp last"}};
    const zimbrel::test::Bytes image = zimbrel::test::writeBootExe(desc);
    data::StringTable table;
    ASSERT_TRUE(table.readExecutable(data::DataSpan(image)));
    data::stringsInstall(table);
    EXPECT_STREQ(stringsGet(0), "first");
    EXPECT_STREQ(stringsGet(880), "last");
    EXPECT_STREQ(stringsGet(363), "No save data was found.");
    EXPECT_STREQ(stringsGet(-1), "");
    EXPECT_STREQ(stringsGet(881), "");
    stringsSetLanguage(TextLanguage::Japanese);
    EXPECT_STREQ(stringsGet(0), "jp first");
    EXPECT_STREQ(stringsGet(880), "jp last");
    EXPECT_STREQ(stringsGet(363), "jp 363");
    EXPECT_STREQ(stringsGet(-1), "");
    EXPECT_STREQ(stringsGet(881), "");
    // An empty table takes the place of this one, so later tests do not see its texts.
    data::stringsInstall(data::StringTable{});
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
