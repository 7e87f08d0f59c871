#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/png_writer.h"
#include "game/items/item_menu.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::RuleBench;

TEST(ItemMenuGlyphs, EachCharacterTakesItsCellOfTheDigitFont) {
    struct Row {
        char c;
        float uL, uR, vT, vB, hw, hh;
    };
    // clang-format off
    const Row rows[] = {
        {'1', 0,     7,     0,  12, 3.5f, 6},
        {'9', 56,    63,    0,  12, 3.5f, 6},
        {'0', 63,    70,    0,  12, 3.5f, 6},
        {'x', 63,    70,    0,  12, 3.5f, 6},   // anything unlisted shows 0
        {'/', 70,    75.2f, 0,  12, 2.5f, 6},
        {'-', 75,    79,    0,  12, 9,    9},   // keeps its size
        {'D', 101,   112,   0,  12, 5,    6},
        {'%', 117,   126,   76, 88, 3.5f, 6},
        {' ', 0,     0,     0,  0,  3.5f, 6},
        {'\0', 0,    0,     0,  0,  9,    9},   // cleared, size unchanged
    };
    // clang-format on
    for (const Row& r : rows) {
        SpriteNode glyph;
        glyph.uL = glyph.uR = glyph.vT = glyph.vB = 0.5f;
        glyph.hw = glyph.hh = 9;
        glyphSetChar(&glyph, r.c);
        EXPECT_FLOAT_EQ(glyph.uL * 128, r.uL) << r.c;
        EXPECT_FLOAT_EQ(glyph.uR * 128, r.uR) << r.c;
        EXPECT_FLOAT_EQ(glyph.vT * 128, r.vT) << r.c;
        EXPECT_FLOAT_EQ(glyph.vB * 128, r.vB) << r.c;
        EXPECT_FLOAT_EQ(glyph.hw, r.hw) << r.c;
        EXPECT_FLOAT_EQ(glyph.hh, r.hh) << r.c;
    }
    glyphSetChar(nullptr, '1');  // an empty slot is skipped
}

TEST(ItemMenuGlyphs, StatRowShowsTheRatingSignAndMagnitudeUpTo99) {
    // The character each glyph shows, read back from its u range.
    auto shown = [](const std::array<SpriteNode, 10>& glyphs) {
        std::string out;
        for (const SpriteNode& g : glyphs) {
            const int u = static_cast<int>(g.uL * 128 + 0.5f);
            if (g.uR == 0)
                out += ' ';
            else if (u < 63)
                out += char('1' + u / 7);
            else if (u == 63)
                out += '0';
            else if (u == 70)
                out += '/';
            else if (u == 101)
                out += 'D';
            else if (u == 112)
                out += 'U';
            else
                out += '?';
        }
        return out;
    };
    struct Row {
        int32_t current, maximum, rating;
        const char* text;
    };
    const Row rows[] = {{12, 34, -3, " 12/ 34D 3"}, {5, 150, 150, "  5/150U99"}, {7, 7, 0, "  7/  7U 0"}};
    for (const Row& r : rows) {
        std::array<SpriteNode, 10> glyphs{};
        std::array<SpriteNode*, 10> slots{};
        for (size_t i = 0; i < 10; ++i) slots[i] = &glyphs[i];
        slots[9] = nullptr;  // a missing glyph is skipped
        itemMenuSetStatGlyphs(slots, r.current, r.maximum, r.rating);
        EXPECT_EQ(shown(glyphs).substr(0, 9), std::string(r.text).substr(0, 9));
    }
}

// The menu over a memory texture bank with the menu's textures as plain PNGs.
class ItemMenuDrawTest : public RuleBench {
protected:
    void SetUp() override {
        RuleBench::SetUp();
        for (int slot : {35, 37, 38, 39, 40}) {
            ASSERT_TRUE(zimbrel::test::writeSolidPng(textures.assets.path() / TextureBank::instance().path(slot), 128,
                                                     128, 200, 200, 200, 128));
            TextureBank::instance().load(slot);
        }
        mc.bytes[ItemMenuContext::kGameScene] = 1;
        mc.bytes[ItemMenuContext::kFloorAllows] = 1;
        player.hpValue = 10;
    }
    void TearDown() override {
        menu.reset();
        RuleBench::TearDown();
    }
    void tick(uint32_t pressed = 0) {
        menu.handleInput(ctx, pressed, pressed & 0x5000, mc);
        menu.tick(ctx, mc, true, false);
    }
    bool lit(const SpriteNode* tab, float top) const { return tab != nullptr && tab->vT * 128 == top + 1; }

    zimbrel::game::test::MemoryBank textures;
    ItemMenu menu;
    ItemMenuContext mc;
};

TEST_F(ItemMenuDrawTest, StoragePageTabsAndArrowsFollowTheListPage) {
    game.flags.insert(734);  // a storage of 35
    menu.storageOpenRequest = 1;
    int32_t window = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, window);
    for (int i = 0; i < 8; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    EXPECT_EQ(menu.pageTabCount, 4);
    ASSERT_NE(menu.sprites.pageTabs[3], nullptr);
    EXPECT_EQ(menu.sprites.pageTabs[4], nullptr);
    EXPECT_TRUE(lit(menu.sprites.pageTabs[0], 46));
    EXPECT_FALSE(lit(menu.sprites.pageTabs[1], 46));
    ASSERT_NE(menu.sprites.pageArrows[0], nullptr);
    EXPECT_FLOAT_EQ(menu.sprites.pageArrows[0]->uL * 128, 73) << "no page to the left";
    for (int i = 0; i < 12; ++i) tick(0x4000);
    EXPECT_EQ(menu.cursor[1], 12);
    EXPECT_TRUE(lit(menu.sprites.pageTabs[1], 46));
    EXPECT_FALSE(lit(menu.sprites.pageTabs[0], 46));
    EXPECT_FLOAT_EQ(menu.sprites.pageArrows[0]->uL * 128, 61) << "the lit left arrow";
}

TEST_F(ItemMenuDrawTest, FadeDrivesTheOverlayAndSpritesAndAMenuPageFadesThemOut) {
    rows(kCatHT, 1);
    known("HT00");
    menu.openRequest = 1;
    tick();
    ASSERT_NE(menu.sprites.overlay, nullptr);
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(menu.sprites.overlay->colour, uint32_t(57) << 24) << "64 x 0.9";
    ASSERT_NE(menu.sprites.panels[0], nullptr);
    EXPECT_EQ(menu.sprites.panels[0]->colour, 0x407F7F7Fu);
    mc.bytes[ItemMenuContext::kMenuPage] = 1;
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(menu.fade, 0u);
    EXPECT_EQ(menu.sprites.panels[0]->colour, 0x007F7F7Fu);
    mc.bytes[ItemMenuContext::kMenuPage] = 0;
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_TRUE(menu.isSettled());
}

TEST_F(ItemMenuDrawTest, ClosingFreesEverySprite) {
    const int before = SpriteList::instance().liveCount();
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    EXPECT_GT(SpriteList::instance().liveCount(), before + 20);
    tick(0x20);  // Circle
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(SpriteList::instance().liveCount(), before);
}

}  // namespace
