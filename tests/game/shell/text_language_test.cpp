#include "game/shell/text_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../render/post/post_pixels.h"
#include "base_folders.h"
#include "data/string_table.h"
#include "game/app/session_control.h"
#include "game/ui2d/texture_bank.h"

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

std::vector<int> loadedSlots(const TextureBank& bank) {
    std::vector<int> slots;
    for (int slot = 0; slot <= 26; ++slot)
        if (bank.isLoaded(slot)) slots.push_back(slot);
    return slots;
}

// Every font slot with a path gets a small PNG; slot 26 (not a font) stays loaded throughout.
TEST(TextLanguage, InitSwapsTheFontTexturesForTheLanguage) {
    test::post::PostGlWindow window;
    TextureBank& bank = TextureBank::instance();
    bank.unloadAll();
    for (int slot : {0, 1, 2, 3, 25, 26}) {
        ASSERT_TRUE(test::post::installAssetPng(bank.path(slot), 2, 2, [](int, int) {
            return test::post::Rgba{1, 2, 3, 4};
        }));
    }
    bank.load(26);
    gameSessionReset();

    stringsInit();
    EXPECT_EQ(loadedSlots(bank), (std::vector<int>{0, 1, 2, 3, 25, 26}));

    // Japanese asks for every slot 0-25; those without a path log and stay empty.
    stringsSetLanguage(TextLanguage::Japanese);
    bank.unload(1);
    testing::internal::CaptureStderr();
    stringsInit();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture: no path for id 4"), std::string::npos) << log;
    EXPECT_EQ(loadedSlots(bank), (std::vector<int>{0, 1, 2, 3, 25, 26}));

    bank.unloadAll();
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
