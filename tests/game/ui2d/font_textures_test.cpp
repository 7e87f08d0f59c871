#include "game/ui2d/font_textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/post/post_pixels.h"
#include "game/app/session_control.h"
#include "game/shell/text_language.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {
namespace {

std::vector<int> loadedSlots(const TextureBank& bank) {
    std::vector<int> slots;
    for (int slot = 0; slot <= 26; ++slot)
        if (bank.isLoaded(slot)) slots.push_back(slot);
    return slots;
}

// Every font slot with a path gets a small PNG; slot 26 (not a font) stays loaded throughout.
TEST(FontTextures, LoadSwapsTheFontTexturesForTheLanguage) {
    zimbrel::test::post::PostGlWindow window;
    TextureBank& bank = TextureBank::instance();
    bank.unloadAll();
    for (int slot : {0, 1, 2, 3, 25, 26}) {
        ASSERT_TRUE(zimbrel::test::post::installAssetPng(bank.path(slot), 2, 2, [](int, int) {
            return zimbrel::test::post::Rgba{1, 2, 3, 4};
        }));
    }
    bank.load(26);
    gameSessionReset();

    fontTexturesLoad();
    EXPECT_EQ(loadedSlots(bank), (std::vector<int>{0, 1, 2, 3, 25, 26}));

    // Japanese asks for every slot 0-25; those without a path log and stay empty.
    stringsSetLanguage(TextLanguage::Japanese);
    bank.unload(1);
    testing::internal::CaptureStderr();
    fontTexturesLoad();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture: no path for id 4"), std::string::npos) << log;
    EXPECT_EQ(loadedSlots(bank), (std::vector<int>{0, 1, 2, 3, 25, 26}));

    bank.unloadAll();
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
