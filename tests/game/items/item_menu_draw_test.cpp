#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/png_writer.h"
#include "game/items/item_menu.h"
#include "game/items/item_menu_tables.h"
#include "game/ui2d/button_label.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::RuleBench;

// The character a glyph sprite of the digit font shows, read back from its u range: a blank for an empty cell,
// '-' for a missing sprite.
char glyphChar(const SpriteNode* g) {
    if (g == nullptr) return '-';
    const int u = static_cast<int>(g->uL * 128 + 0.5f);
    if (g->uR == 0) return ' ';
    if (u < 63) return char('1' + u / 7);
    if (u == 63) return '0';
    if (u == 70) return '/';
    if (u == 81) return 'K';
    if (u == 101) return 'D';
    if (u == 112) return 'U';
    return '?';
}

template <size_t N>
std::string glyphText(const std::array<SpriteNode*, N>& glyphs, size_t first = 0, size_t count = N) {
    std::string out;
    for (size_t i = first; i < first + count; ++i) out += glyphChar(glyphs[i]);
    return out;
}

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
        EXPECT_EQ(glyphText(slots).substr(0, 9), std::string(r.text).substr(0, 9));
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
    EXPECT_EQ(menu.fade, 56u) << "the close fades the menu out 8 a tick";
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(SpriteList::instance().liveCount(), before);
}

TEST(ItemMenuFrameTables, EveryPieceLiesInsideItsGroupAndShowsTexelsOfItsTexture) {
    struct Group {
        const char* name;
        std::vector<MenuPiece> pieces;
        float left, top, right, bottom;
    };
    auto flat = [](const auto& layouts) {
        std::vector<MenuPiece> out;
        for (const auto& layout : layouts) out.insert(out.end(), layout.begin(), layout.end());
        return out;
    };
    auto list = [](const auto& pieces) { return std::vector<MenuPiece>(pieces.begin(), pieces.end()); };
    // clang-format off
    const Group groups[] = {
        {"description frame", list(kItemMenuDescriptionFrame), -1,  347, 363, 447},
        {"detail tabs",       flat(kItemMenuDetailTabs),       -1,  347, 363, 447},
        {"list frame",        list(kItemMenuListFrame),        239, 43,  512, 363},
        {"list header",       flat(kItemMenuListHeader),       319, 43,  483, 363},
        {"action frame",      list(kItemMenuActionFrame),      249, 124, 410, 222},
    };
    // clang-format on
    for (const Group& g : groups) {
        for (size_t i = 0; i < g.pieces.size(); ++i) {
            const MenuPiece& p = g.pieces[i];
            if (p.w == 0 && p.h == 0) continue;  // empty in this layout
            EXPECT_TRUE(p.w > 0 && p.h > 0) << g.name << " " << i;
            EXPECT_TRUE(p.x >= g.left && p.y >= g.top && p.x + p.w <= g.right && p.y + p.h <= g.bottom)
                << g.name << " " << i;
            EXPECT_TRUE(p.u0 >= 0 && p.u0 < p.u1 && p.u1 <= 128 && p.v0 >= 0 && p.v0 < p.v1 && p.v1 <= 128)
                << g.name << " " << i;
        }
    }
    for (const MenuPiece& p : kItemMenuDetailTabs[1]) EXPECT_EQ(p.w, 0) << "no tabs without detail pages";
}

// The centre of a sprite made from a piece.
bool showsPiece(const SpriteNode* s, const MenuPiece& p) {
    return s != nullptr && s->cx == p.x + p.w / 2 && s->cy == p.y + p.h / 2;
}

TEST_F(ItemMenuDrawTest, ListMarksShowEquippedProtectedKindAndValueAndFollowTheListPage) {
    rows(kCatSD, 1);
    rows(kCatCT, 1);
    rows(kCatGN, 1);
    rows(kCatBN, 1);
    rows(kCatHT, 1);
    ItemInstance* sword = known("SD00");
    sword->attackBase = 12;
    sword->attackMod = 3;
    ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
    ItemInstance* coat = known("CT00");
    coat->defenseBase = 7;
    coat->state |= item_state::kProtected;
    known("GN00")->counter = 5;
    known("BN00")->counter = 12;
    give("BN00")->counter = 3;  // unidentified: no value
    for (int i = 0; i < 6; ++i) known("HT00");
    known("SD00");  // row 11, on the second list page
    menu.cursor[0] = 0;
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    const auto& marks = menu.sprites;
    ASSERT_NE(marks.equippedMarks[0], nullptr);
    EXPECT_FLOAT_EQ(marks.equippedMarks[0]->cy, 102 + 9);
    EXPECT_FLOAT_EQ(marks.equippedMarks[0]->uL * 128, 62);
    EXPECT_EQ(marks.equippedMarks[1], nullptr);
    EXPECT_EQ(marks.protectedMarks[0], nullptr);
    ASSERT_NE(marks.protectedMarks[1], nullptr);
    EXPECT_FLOAT_EQ(marks.protectedMarks[1]->cy, 122 + 9);
    EXPECT_FLOAT_EQ(marks.protectedMarks[1]->vT * 128, 31);
    ASSERT_NE(marks.kindIcons[0], nullptr);
    ASSERT_NE(marks.kindIcons[1], nullptr);
    EXPECT_FLOAT_EQ(marks.kindIcons[0]->vT * 128, 13) << "the sword icon";
    EXPECT_FLOAT_EQ(marks.kindIcons[1]->vT * 128, 31) << "the coat icon";
    EXPECT_EQ(marks.kindIcons[2], nullptr);
    EXPECT_EQ(glyphText(marks.valueDigits, 0, 15), " 15  7K 5K12---");
    EXPECT_FLOAT_EQ(marks.valueDigits[6]->cy, 142 + 6 + 6);
    EXPECT_FLOAT_EQ(marks.valueDigits[6]->cx, 451 + 3.5f);

    tick(0x2000);  // Right: the second list page
    ASSERT_EQ(menu.listPage[0], 1);
    EXPECT_EQ(marks.equippedMarks[0], nullptr);
    ASSERT_NE(marks.kindIcons[1], nullptr) << "row 11";
    EXPECT_EQ(marks.kindIcons[0], nullptr);
    EXPECT_EQ(glyphText(marks.valueDigits, 0, 6), "---  0");

    // Back on the first page, the eleventh entry (protected now) gets no mark: ten rows at most.
    bag.items[10]->state |= item_state::kProtected;
    tick(0x8000);  // Left
    ASSERT_EQ(menu.listPage[0], 0);
    ASSERT_NE(marks.protectedMarks[1], nullptr);
    std::vector<SpriteDrawRecord> records;
    SpriteList::instance().exportAll(records);
    for (const SpriteDrawRecord& r : records) {
        const bool mark = r.texture == 39 || r.texture == 35;  // the marks, icons and value digits
        EXPECT_FALSE(mark && r.cy > 302 && r.cy < 322) << "a mark on an eleventh row, texture " << r.texture;
    }
}

TEST_F(ItemMenuDrawTest, ExperienceFillsItsCellsAndLeavesTheRestEmpty) {
    player.experienceValue = 12345;
    player.nextExperience = 23456;
    menu.openRequest = 1;
    tick();
    tick();
    ASSERT_NE(menu.sprites.experienceLabel, nullptr);
    EXPECT_EQ(glyphText(menu.sprites.experienceGlyphs), "12345/23456  ");
    EXPECT_FLOAT_EQ(menu.sprites.experienceGlyphs[12]->cx, 95 + 8 * 12 + 3.5f);
}

TEST_F(ItemMenuDrawTest, AMenuPageFadesEverySpriteButTheOverlayOutAndBack) {
    rows(kCatSD, 1);
    known("SD00");
    ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
    known("SD00");
    menu.cursor[0] = 0;
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    // The alpha of every textured sprite there is (the overlay is the one untextured).
    auto alphas = [] {
        std::vector<SpriteDrawRecord> records;
        SpriteList::instance().exportAll(records);
        std::set<uint32_t> out;
        for (const SpriteDrawRecord& r : records)
            if (r.texture != SpriteList::kUntextured) out.insert(r.colour >> 24);
        return out;
    };
    EXPECT_EQ(alphas(), std::set<uint32_t>{0x40});
    mc.bytes[ItemMenuContext::kMenuPage] = 1;
    for (int i = 0; i < 7; ++i) tick();
    EXPECT_EQ(alphas(), std::set<uint32_t>{8});
    tick();
    EXPECT_EQ(alphas(), std::set<uint32_t>{0});
    mc.bytes[ItemMenuContext::kMenuPage] = 0;
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(alphas(), std::set<uint32_t>{0x40});
}

// Detail pages of a description: which pages a step shows, what the L1/R1 arrows and the tabs behind them say.
TEST_F(ItemMenuDrawTest, DetailPagesStepOverEmptyPagesAndTheArrowsAndTabsFollow) {
    constexpr uint32_t kL1 = 0x4, kR1 = 0x8;
    auto named = [this](unsigned category, int count, const char* what) {
        table(category, count, [&](int n, zimbrel::test::PrmItemRecordDesc& row) {
            row.description = std::string(what) + " " + std::to_string(n);
        });
    };
    named(kCatSD, 31, "Sword");
    named(kCatCT, 2, "Coat");
    named(kCatIS, 1, "Skill");
    named(kCatST, 3, "Seal");
    named(kCatWM, 3, "Part");
    struct Step {
        uint32_t press;
        int32_t page, arrows;
        std::string text;
    };
    struct Case {
        const char* name;
        const char* sword;  // none: the status row
        bool seal, link, secondLink;
        std::vector<Step> steps;  // a step without a press checks the state after opening
    };
    const std::string plus = "\x81\x7B";
    // clang-format off
    const Case cases[] = {
        {"paired sword, seal, link", "SD30", true, true, false, {
            {0,   0, 2, "Sword 30\n"},
            {kL1, 1, 0, plus + "Skill 0\n"},
            {kL1, 2, 0, plus + "Seal 2\n"},
            {kL1, 3, 3, "Part 1\n"},
            {kL1, 3, 3, "Part 1\n"},     // no next page: refused
            {kR1, 2, 0, plus + "Seal 2\n"}}},
        {"sword without a skill", "SD29", true, false, false, {
            {0,   0, 2, "Sword 29\n"},
            {kL1, 2, 3, plus + "Seal 2\n"},
            {kR1, 0, 2, "Sword 29\n"}}},
        {"sealed coat: no skill page", "CT01", true, false, false, {
            {0,   0, 2, "Coat 1\n"},
            {kL1, 2, 3, plus + "Seal 2\n"},
            {kR1, 0, 2, "Coat 1\n"}}},
        {"plain sword", "SD29", false, false, false, {
            {0,   0, 1, "Sword 29\n"},
            {kL1, 0, 1, "Sword 29\n"}}},
        {"status row: worn seal and item", nullptr, true, true, true, {
            {kL1, 2, 0, plus + "Seal 2\n"},
            {kL1, 3, 0, "Part 1\n"},
            {kL1, 4, 3, "Part 2\n"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        menu.reset();
        bag.clear(ctx);
        player.seal = 0;
        player.worn = nullptr;
        ItemInstance* part = make("WM01");
        part->linkB = c.secondLink ? make("WM02") : nullptr;
        if (c.sword != nullptr) {
            const std::string code = c.sword;
            ItemInstance* sword = code == "SD30" ? known("SD30") : code == "CT01" ? known("CT01") : known("SD29");
            sword->sealCode = c.seal ? itemCode("ST02") : 0;
            sword->linkB = c.link ? part : nullptr;
            menu.cursor[0] = 0;
        } else {
            known("SD00");
            player.seal = c.seal ? itemCode("ST02") : 0;
            player.worn = c.link ? part : nullptr;
            menu.cursor[0] = -1;
        }
        menu.openRequest = 1;
        for (int i = 0; i < 9; ++i) tick();
        ASSERT_TRUE(menu.isSettled()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            journal.clear();
            if (step.press != 0) tick(step.press);
            const std::string where = std::string(c.name) + ", step " + std::to_string(i);
            EXPECT_EQ(menu.detailPage, step.page) << where;
            EXPECT_EQ(menu.detailArrows, step.arrows) << where;
            EXPECT_EQ(std::string(TextBoxes::instance().boxes[1].text.data()), step.text) << where;
            const auto& box = TextBoxes::instance().boxes[1];
            EXPECT_EQ((std::array{box.x, box.y, box.width, box.height}), (std::array{24.0f, 369.0f, 480.0f, 40.0f}))
                << where;
            if (step.press != 0 && i > 0 && step.page != c.steps[i - 1].page) {
                EXPECT_THAT(journal.with("game.playSe"), testing::ElementsAre("game.playSe(8)")) << where;
            }
            const auto& tabs = kItemMenuDetailTabs[size_t(step.arrows)];
            for (size_t k = 0; k < tabs.size(); ++k) {
                const bool shown = tabs[k].w == 0 ? menu.sprites.detailTabs[k] == nullptr
                                                  : showsPiece(menu.sprites.detailTabs[k], tabs[k]);
                EXPECT_TRUE(shown) << where << " tab " << k;
            }
            EXPECT_EQ(menu.sprites.detailPageArrows[0] != nullptr, step.arrows == 0 || step.arrows == 2) << where;
            EXPECT_EQ(menu.sprites.detailPageArrows[1] != nullptr, step.arrows == 0 || step.arrows == 3) << where;
            // L1 at (83, 347), R1 at (271, 347), 18 x 15 of texture 39.
            const MenuPiece arrows[2] = {{83, 347, 18, 15, 94, 26, 112, 41}, {271, 347, 18, 15, 94, 11, 112, 26}};
            for (size_t a = 0; a < 2; ++a) {
                const SpriteNode* arrow = menu.sprites.detailPageArrows[a];
                if (arrow == nullptr) continue;
                EXPECT_TRUE(showsPiece(arrow, arrows[a])) << where << " arrow " << a;
                EXPECT_EQ(arrow->texture, 39) << where << " arrow " << a;
                EXPECT_EQ(std::vector<float>({arrow->hw * 2, arrow->hh * 2, arrow->uL * 128, arrow->vT * 128,
                                              arrow->uR * 128, arrow->vB * 128}),
                          std::vector<float>({18, 15, arrows[a].u0, arrows[a].v0, arrows[a].u1, arrows[a].v1}))
                    << where << " arrow " << a;
            }
        }
        // A menu page fades the arrows shown with everything else.
        mc.bytes[ItemMenuContext::kMenuPage] = 1;
        for (int i = 0; i < 8; ++i) tick();
        for (const SpriteNode* arrow : menu.sprites.detailPageArrows)
            if (arrow != nullptr) EXPECT_EQ(arrow->colour, 0x007F7F7Fu) << c.name;
        mc.bytes[ItemMenuContext::kMenuPage] = 0;
        player.worn = nullptr;
    }
}

// Where each sprite of the open menu stands: rectangle (left, top, width, height), texels of its 128 x 128
// texture, texture, layer and depth. Glyph cells keep their centre whatever glyph they show; their texels
// are the glyph's. A depth of 99 is a run's, left unchecked.
struct Placed {
    const char* name;
    const SpriteNode* sprite;
    float x, y, w, h;
    float l, t, r, b;  // l below 0: a glyph cell, checked by its centre alone
    int texture, layer;
    float depth;
};

void expectPlaced(const Placed& p) {
    ASSERT_NE(p.sprite, nullptr) << p.name;
    const SpriteNode& s = *p.sprite;
    EXPECT_EQ(s.texture, p.texture) << p.name;
    EXPECT_EQ(s.layer, p.layer) << p.name;
    if (p.depth != 99) {
        EXPECT_NEAR(s.depth, p.depth, 1e-4f) << p.name;
    }
    EXPECT_FLOAT_EQ(s.cx, p.x + p.w / 2) << p.name;
    EXPECT_FLOAT_EQ(s.cy, p.y + p.h / 2) << p.name;
    if (p.l < 0) return;
    EXPECT_FLOAT_EQ(s.hw * 2, p.w) << p.name;
    EXPECT_FLOAT_EQ(s.hh * 2, p.h) << p.name;
    const float texels = p.texture == SpriteList::kUntextured ? 1.0f : 128.0f;
    EXPECT_FLOAT_EQ(s.uL * texels, p.l) << p.name;
    EXPECT_FLOAT_EQ(s.vT * texels, p.t) << p.name;
    EXPECT_FLOAT_EQ(s.uR * texels, p.r) << p.name;
    EXPECT_FLOAT_EQ(s.vB * texels, p.b) << p.name;
}

TEST_F(ItemMenuDrawTest, EverySpriteStandsWhereTheLayoutPutsIt) {
    rows(kCatSD, 1);
    rows(kCatCT, 1);
    rows(kCatHT, 1);
    ItemInstance* sword = known("SD00");
    sword->attackBase = 12;
    ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
    known("CT00")->state |= item_state::kProtected;
    for (int i = 0; i < 9; ++i) known("HT00");  // eleven entries: a second list page
    menu.cursor[0] = 0;
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    const auto& s = menu.sprites;
    constexpr int kNone = SpriteList::kUntextured;
    constexpr float kCell = -1;  // a glyph cell
    // clang-format off
    const Placed opened[] = {
        {"overlay",            s.overlay,              -5,  -5,  522, 458, 0,   0,   0,   0,   kNone, 0, -1},
        {"footer 0",           s.descriptionFooter[0], 380, 364, 15,  15,  0,   0,   15,  15,  38, 1, 99},
        {"footer 1",           s.descriptionFooter[1], 395, 367, 15,  9,   15,  0,   30,  9,   38, 1, 99},
        {"footer 2",           s.descriptionFooter[2], 349, 374, 31,  5,   30,  5,   61,  10,  38, 1, 99},
        {"footer 3",           s.descriptionFooter[3], 349, 364, 31,  5,   30,  0,   61,  5,   38, 1, 99},
        {"list panel",         s.panels[0],            258, 96,  226, 207, 50,  42,  58,  50,  37, 0, -0.8f},
        {"status-row panel",   s.panels[1],            258, 313, 226, 20,  50,  42,  58,  50,  37, 0, -0.8f},
        // After the 56 list-frame and 18 header pieces from -0.79: the page arrows, title and sort hint.
        {"left arrow",         s.pageArrows[0],        311, 76,  12,  12,  73,  81,  83,  91,  38, 1, -0.05f},
        {"right arrow, lit",   s.pageArrows[1],        390, 76,  12,  12,  61,  93,  71,  103, 38, 1, -0.04f},
        {"title",              s.title,                336, 74,  38,  11,  63,  0,   101, 11,  39, 0, -0.03f},
        {"sort hint",          s.sortHint[0],          410, 50,  63,  13,  0,   0,   63,  13,  39, 0, -0.02f},
        {"Square button",      s.sortHint[1],          391, 48,  16,  17,  32,  0,   48,  17,  40, 0, -0.01f},
        {"tab 0, lit",         s.pageTabs[0],          432, 81,  9,   9,   98,  47,  105, 54,  38, 1, -0.7f},
        {"tab 1",              s.pageTabs[1],          443, 81,  9,   9,   98,  56,  105, 63,  38, 1, -0.7f},
        {"equipped mark",      s.equippedMarks[0],     270, 102, 16,  18,  62,  13,  78,  31,  39, 1, 0},
        {"protected mark",     s.protectedMarks[1],    270, 122, 16,  18,  62,  31,  78,  49,  39, 1, 0},
        {"sword icon",         s.kindIcons[0],         435, 102, 16,  18,  78,  13,  94,  31,  39, 1, 0},
        {"coat icon",          s.kindIcons[1],         435, 122, 16,  18,  78,  31,  94,  49,  39, 1, 0},
        {"sword value 0",      s.valueDigits[0],       451, 108, 7,   12,  0,   0,   0,   0,   35, 0, 0},   // ' '
        {"sword value 1",      s.valueDigits[1],       459, 108, 7,   12,  0,   0,   7,   12,  35, 0, 0},   // '1'
        {"sword value 2",      s.valueDigits[2],       467, 108, 7,   12,  7,   0,   14,  12,  35, 0, 0},   // '2'
        {"experience label",   s.experienceLabel,      59,  141, 25,  12,  51,  12,  76,  24,  35, 1, 0},
        {"experience cell 5",  s.experienceGlyphs[5],  135, 141, 7,   12,  kCell, 0, 0,   0,   35, 1, 0},
        {"experience cell 6",  s.experienceGlyphs[6],  143, 141, 8,   12,  kCell, 0, 0,   0,   35, 1, 0},
        {"experience cell 7",  s.experienceGlyphs[7],  151, 141, 7,   12,  kCell, 0, 0,   0,   35, 1, 0},
        {"attack label",       s.labels[0],            58,  159, 27,  12,  76,  12,  103, 24,  35, 1, 0},
        {"defence label",      s.labels[1],            59,  177, 25,  12,  103, 12,  128, 24,  35, 1, 0},
    };
    // clang-format on
    for (const Placed& p : opened) expectPlaced(p);
    for (size_t i = 0; i < s.descriptionFrame.size(); ++i) {
        EXPECT_TRUE(showsPiece(s.descriptionFrame[i], kItemMenuDescriptionFrame[i])) << "description frame " << i;
    }
    // The attack and defence rows: cells at these x, 7 wide but the fourth (5) and the eighth (11).
    const float cellX[10] = {95, 103, 111, 120, 126, 134, 142, 151, 163, 171};
    const float cellW[10] = {7, 7, 7, 5, 7, 7, 7, 11, 7, 7};
    for (size_t k = 0; k < 10; ++k) {
        expectPlaced({"attack cell", s.attackGlyphs[k], cellX[k], 159, cellW[k], 12, kCell, 0, 0, 0, 35, 1, 0});
        expectPlaced({"defence cell", s.defenceGlyphs[k], cellX[k], 177, cellW[k], 12, kCell, 0, 0, 0, 35, 1, 0});
    }

    tick(0x40);  // Cross on the sword opens the action menu
    ASSERT_NE(menu.actionMenuOpen, 0);
    expectPlaced({"action window", s.actionWindow, 275, 134, 115, 78, 50, 42, 58, 50, 39, 1, 2});
    for (size_t i = 0; i < s.actionFrame.size(); ++i) {
        ASSERT_NE(s.actionFrame[i], nullptr) << "action frame piece " << i;
        EXPECT_EQ(s.actionFrame[i]->texture, 39) << i;
        EXPECT_GT(s.actionFrame[i]->depth, 2.0f) << i;
    }
    tick(0x20);  // Circle closes the action menu
    ASSERT_EQ(menu.actionMenuOpen, 0);

    tick(0x2000);  // Right: the second list page lights the left arrow and its tab and dims the right arrow
    ASSERT_EQ(menu.listPage[0], 1);
    expectPlaced({"left arrow, lit", s.pageArrows[0], 311, 76, 12, 12, 61, 81, 71, 91, 38, 1, -0.05f});
    expectPlaced({"right arrow", s.pageArrows[1], 390, 76, 12, 12, 73, 93, 83, 103, 38, 1, -0.04f});
    expectPlaced({"tab 1, lit", s.pageTabs[1], 443, 81, 9, 9, 98, 47, 105, 54, 38, 1, -0.7f});
}

// The lines the menu prints in a tick, by pen y (a glyph stands 9 below its pen): how many glyphs, their
// colour and depth.
struct PrintedLine {
    int glyphs = 0;
    uint32_t colour = 0;
    float depth = 0;
    bool operator==(const PrintedLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PrintedLine& l) {
    return out << l.glyphs << " glyphs, colour " << std::hex << l.colour << std::dec << ", depth " << l.depth;
}

std::map<float, PrintedLine> printedLines() {
    const TextPrinter& printer = TextPrinter::instance();
    std::map<float, PrintedLine> lines;
    for (int i = 0; i < printer.count; ++i) {
        const SpriteNode* g = printer.glyphSprites[size_t(i)];
        if (g == nullptr) continue;
        PrintedLine& line = lines[g->cy - 9];
        ++line.glyphs;
        line.colour = g->colour;
        line.depth = g->depth;
    }
    return lines;
}

// The glyphs (place and texels) of the line printed at pen y as the printer lays them out.
std::vector<std::vector<float>> lineGlyphs(float penY) {
    const TextPrinter& printer = TextPrinter::instance();
    std::vector<std::vector<float>> glyphs;
    for (int i = 0; i < printer.count; ++i) {
        const SpriteNode* g = printer.glyphSprites[size_t(i)];
        if (g != nullptr && g->cy - 9 == penY) glyphs.push_back({g->cx, g->uL, g->vT});
    }
    return glyphs;
}
std::vector<std::vector<float>> helpGlyphs() { return lineGlyphs(24); }

// The glyphs the printer lays out for the text from the pen at the list's scale, 8 x 9; the printer is
// cleared before and after.
std::vector<std::vector<float>> glyphsOf(float penX, float penY, const char* text) {
    TextPrinter& printer = TextPrinter::instance();
    printer.clear();
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.penX = penX;
    printer.penY = penY;
    printer.print("%s", text);
    std::vector<std::vector<float>> glyphs = lineGlyphs(penY);
    printer.clear();
    return glyphs;
}

// Each tick prints the help line at y 24, the rows of the list page at 102 + 20 r (ten at most, the
// selected one lit) and the status row's title at 314; with the action menu open the help line goes, the
// rows dim and the item's four actions print at 134 + 20 i, the first "remove" (text 430) for a worn sword.
TEST_F(ItemMenuDrawTest, EachTickPrintsTheHelpLineTheListPageTheStatusRowAndTheActions) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[46] = "H";
    game.texts[455] = "BAG";
    for (int t = 417; t < 430; ++t) game.texts[t] = std::string(size_t(t - 415), 'A');  // two to fourteen
    game.texts[430] = "R";
    rows(kCatSD, 1);
    rows(kCatHT, 1);
    known("SD00");
    ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
    known("SD00");
    for (int i = 0; i < 9; ++i) known("HT00");  // eleven entries: the eleventh on the second page
    menu.cursor[0] = 0;
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    constexpr uint32_t kLit = 0x4022227F, kNormal = 0x40BBBBBB, kDim = 0x4011114F, kDark = 0x403F3F3F;
    const auto rowsAnd = [](uint32_t first, uint32_t others) {
        std::map<float, PrintedLine> lines;
        for (int r = 0; r < 10; ++r) lines[float(102 + 20 * r)] = {4, r == 0 ? first : others, 0};
        lines[314] = {3, kNormal, 0};
        return lines;
    };
    TextPrinter::instance().clear();
    tick();
    std::map<float, PrintedLine> expected = rowsAnd(kLit, kNormal);
    expected[24] = {1, kNormal, 0};
    EXPECT_EQ(printedLines(), expected);

    tick(0x40);  // Cross: the action menu
    ASSERT_NE(menu.actionMenuOpen, 0);
    const std::vector<std::vector<float>> remove = glyphsOf(280, 134, "R");
    TextPrinter::instance().clear();
    tick();
    EXPECT_EQ(lineGlyphs(134), remove);
    expected = rowsAnd(kDim, kDark);
    const std::map<float, PrintedLine> actions = {
        {134, {1, kLit, 3.1f}}, {154, {3, 0, 3.1f}}, {174, {4, 0, 3.1f}}, {194, {13, 0, 3.1f}}};
    for (const auto& [y, line] : actions) expected[y] = line;
    std::map<float, PrintedLine> printed = printedLines();
    for (float y : {154.0f, 174.0f, 194.0f})
        if (printed.count(y) != 0) printed[y].colour = 0;  // an action's availability is the menu's own rule
    EXPECT_EQ(printed, expected);

    tick(0x20);    // Circle closes the action menu
    tick(0x4000);  // Down: the sword that is not worn
    tick(0x40);
    ASSERT_NE(menu.actionMenuOpen, 0);
    TextPrinter::instance().clear();
    tick();
    printed = printedLines();
    ASSERT_EQ(printed.count(134), 1u);
    EXPECT_EQ(printed[134].glyphs, 2) << "equip (text 417), not remove";

    tick(0x20);
    tick(0x2000);  // Right: the second list page holds the eleventh entry alone, on the first row
    ASSERT_EQ(menu.listPage[0], 1);
    TextPrinter::instance().clear();
    tick();
    expected = {{24, {1, kNormal, 0}}, {102, {4, kLit, 0}}, {314, {3, kNormal, 0}}};
    EXPECT_EQ(printedLines(), expected);
}

// The help line starts at (240, 24); with a label for the Select key and a full-width colon in text 46 it
// reads the label, " key" (nothing in Japanese) and text 46 from the colon on.
TEST_F(ItemMenuDrawTest, HelpLineNamesTheSelectKeyBeforeItsColon) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[455] = "BAG";
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    const ButtonLabelFn selectLabel = [](uint32_t bit) -> const char* { return bit == 0x100 ? "F1" : nullptr; };
    struct Row {
        const char* name;
        ButtonLabelFn label;
        int32_t language;
        const char* help;
        const char* shown;
    };
    const Row cases[] = {
        {"no label", nullptr, 0, "AB\x81\x46XY", "AB\x81\x46XY"},
        {"label", selectLabel, 0, "AB\x81\x46XY", "F1 key\x81\x46XY"},
        {"label, Japanese", selectLabel, 1, "AB\x81\x46XY", "F1\x81\x46XY"},
        {"label, no colon", selectLabel, 0, "ABXY", "ABXY"},
    };
    for (const Row& row : cases) {
        setButtonLabelHook(row.label);
        game.lang = row.language;
        game.texts[46] = row.help;
        TextPrinter& printer = TextPrinter::instance();
        printer.clear();
        printer.penX = 240;
        printer.penY = 24;
        printer.print("%s", row.shown);
        const std::vector<std::vector<float>> expected = helpGlyphs();
        ASSERT_GE(expected.size(), 4u) << row.name;
        printer.clear();
        tick();
        EXPECT_EQ(helpGlyphs(), expected) << row.name;
    }
    setButtonLabelHook(nullptr);
}

// A list row reads its item's name from (288, 102 + 20 r) at scale 8 x 9 on layer 1: the generic name of the
// category (text 440 + category) while unidentified, the name from the table once identified, and for a
// marked item the name, a middle dot and "rotten" in English or the Japanese character 0x95 0x85; other
// languages print no row. An identified part with a second part linked shows the combined name. The status
// row's title stands at (288, 314), lit while the bag cursor is on it.
TEST_F(ItemMenuDrawTest, ListRowsShowTheNameOfTheirItem) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[455] = "BAG";
    game.texts[440 + kCatHT] = "CAP";
    rows(kCatHT, 1);
    rows(kCatWM, 3);
    struct Row {
        const char* name;
        bool part;  // WM01 in place of HT00
        uint32_t state;
        int32_t language;
        bool linked;        // WM02 linked as the second part
        const char* shown;  // null: no row
    };
    constexpr uint32_t kKnown = item_state::kIdentified;
    const Row cases[] = {
        {"unidentified", false, 0, 0, false, "CAP"},
        {"identified", false, kKnown, 0, false, "HT00"},
        {"marked, English", false, kKnown | item_state::kMarked, 0, false, "HT00\x81\x45rotten"},
        {"marked, Japanese", false, kKnown | item_state::kMarked, 1, false, "HT00\x81\x45\x95\x85"},
        {"marked, another language", false, kKnown | item_state::kMarked, 2, false, nullptr},
        {"combined part", true, kKnown, 0, true, "WM01/02"},
        {"part alone", true, kKnown, 0, false, "WM01"},
    };
    give("HT00");
    menu.cursor[0] = 0;
    menu.openRequest = 1;
    for (int i = 0; i < 9; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    for (const Row& row : cases) {
        bag.clear(ctx);
        ItemInstance* item = row.part ? give("WM01") : give("HT00");
        item->state = row.state;
        if (row.linked) item->linkB = make("WM02");
        game.lang = row.language;
        std::vector<std::vector<float>> expected;
        if (row.shown != nullptr) {
            expected = glyphsOf(288, 102, row.shown);
            ASSERT_FALSE(expected.empty()) << row.name;
        }
        TextPrinter::instance().clear();
        tick();
        EXPECT_EQ(lineGlyphs(102), expected) << row.name;
    }
    const TextPrinter& printer = TextPrinter::instance();
    ASSERT_GT(printer.count, 0);
    const SpriteNode* glyph = printer.glyphSprites[0];
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ((std::array{glyph->hw, glyph->hh}), (std::array{8.0f, 9.0f}));
    EXPECT_EQ(glyph->layer, 1);
    game.lang = 0;
    const std::vector<std::vector<float>> status = glyphsOf(288, 314, "BAG");
    menu.cursor[0] = -1;
    TextPrinter::instance().clear();
    tick();
    EXPECT_EQ(lineGlyphs(314), status);
    const std::map<float, PrintedLine> printed = printedLines();
    ASSERT_EQ(printed.count(314), 1u);
    EXPECT_EQ(printed.at(314).colour, 0x4022227Fu) << "the bag cursor on the status row";
}

// Choosing a target (mode 3): the row of the target cursor is lit; the chosen item's own row and the rows
// that are no valid target are dark, the valid ones normal; the status row is lit under the target cursor,
// dark when it is no valid target.
TEST_F(ItemMenuDrawTest, TargetRowsLightTheTargetAndDarkenTheRowsNotTaken) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[455] = "BAG";
    constexpr uint32_t kLit = 0x4022227F, kNormal = 0x40BBBBBB, kDark = 0x403F3F3F;
    struct Case {
        const char* name;
        int32_t sealFlags;
        int32_t target;
        std::map<float, PrintedLine> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"a seal for equipment only", 4, 0,
         {{102, {4, kLit, 0}}, {122, {4, kDark, 0}}, {142, {4, kNormal, 0}}, {162, {4, kDark, 0}}, {314, {3, kDark, 0}}}},
        {"a seal for the player only", 1, -1,
         {{102, {4, kDark, 0}}, {122, {4, kDark, 0}}, {142, {4, kDark, 0}}, {162, {4, kDark, 0}}, {314, {3, kLit, 0}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        menu.reset();
        bag.clear(ctx);
        rows(kCatST, 1, {{0, 116, c.sealFlags}});
        rows(kCatSD, 1);
        rows(kCatHT, 1);
        known("SD00");
        known("HT00");
        known("SD00");
        known("ST00");
        menu.cursor[0] = 3;
        menu.openRequest = 1;
        for (int i = 0; i < 9; ++i) tick();
        ASSERT_TRUE(menu.isSettled()) << c.name;
        tick(0x40);
        tick(0x40);  // apply the seal
        ASSERT_EQ(menu.mode, kItemMenuTarget) << c.name;
        ASSERT_EQ(menu.targetCursor, c.target) << c.name;
        TextPrinter::instance().clear();
        tick();
        std::map<float, PrintedLine> printed = printedLines();
        printed.erase(24);  // the help line
        EXPECT_EQ(printed, c.lines) << c.name;
    }
}

// The storage page lists every slot of the storage, an empty one as five middle dots, and reads text 456 on
// its status row, in the normal colour whatever the bag cursor says. Its right arrow is lit while the list
// page is below the slot count / 11: on page 2 of 35 slots, not on page 3, which lists slots 30 to 34.
TEST_F(ItemMenuDrawTest, TheStoragePageListsItsSlotsUnderItsOwnTitle) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[455] = "BAG";
    game.texts[456] = "STORE";
    rows(kCatHT, 1);
    ItemInstance* hat = make("HT00");
    hat->state |= item_state::kIdentified;
    ASSERT_TRUE(storage.deposit(ctx, hat, true));
    game.flags.insert(734);  // a storage of 35
    menu.cursor[0] = -1;
    menu.storageOpenRequest = 1;
    int32_t window = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, window);
    for (int i = 0; i < 8; ++i) tick();
    ASSERT_TRUE(menu.isSettled());
    ASSERT_EQ(menu.cursor[1], 0);
    const std::string dots = "\x81\x45\x81\x45\x81\x45\x81\x45\x81\x45";
    const std::vector<std::vector<float>> emptySlot = glyphsOf(288, 122, dots.c_str());
    const std::vector<std::vector<float>> title = glyphsOf(288, 314, "STORE");
    constexpr uint32_t kLit = 0x4022227F, kNormal = 0x40BBBBBB;
    TextPrinter::instance().clear();
    tick();
    std::map<float, PrintedLine> expected;
    for (int r = 0; r < 10; ++r) expected[float(102 + 20 * r)] = {r == 0 ? 4 : 5, r == 0 ? kLit : kNormal, 0};
    expected[314] = {5, kNormal, 0};
    EXPECT_EQ(printedLines(), expected);
    EXPECT_EQ(lineGlyphs(122), emptySlot);
    EXPECT_EQ(lineGlyphs(314), title);

    tick(0x2000);
    tick(0x2000);  // Right twice: slots 20 to 29
    ASSERT_EQ(menu.listPage[1], 2);
    ASSERT_NE(menu.sprites.pageArrows[1], nullptr);
    EXPECT_FLOAT_EQ(menu.sprites.pageArrows[1]->uL * 128, 61) << "the lit right arrow";
    tick(0x2000);
    ASSERT_EQ(menu.listPage[1], 3);
    EXPECT_FLOAT_EQ(menu.sprites.pageArrows[1]->uL * 128, 73);
    TextPrinter::instance().clear();
    tick();
    expected = {{102, {5, kLit, 0}}, {314, {5, kNormal, 0}}};
    for (int r = 1; r < 5; ++r) expected[float(102 + 20 * r)] = {5, kNormal, 0};
    EXPECT_EQ(printedLines(), expected);
}

// A worn sword's first action takes it off: shown normal when it may be taken off, dark when its seal
// holds it (the action cursor moved to the next action).
TEST_F(ItemMenuDrawTest, TheWornSwordsRemoveActionIsDarkOnlyWhileSealed) {
    textures.loadFontPages();
    TextPrinter::instance().init();
    game.texts[455] = "BAG";
    for (int t = 417; t < 431; ++t) game.texts[t] = "A";
    rows(kCatSD, 1);
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "free");
        menu.reset();
        bag.clear(ctx);
        ItemInstance* sword = known("SD00");
        ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
        if (sealed) sword->state |= item_state::kLocked;
        menu.cursor[0] = 0;
        menu.openRequest = 1;
        for (int i = 0; i < 9; ++i) tick();
        ASSERT_TRUE(menu.isSettled());
        tick(0x40);    // Cross: the action menu
        tick(0x4000);  // Down: the cursor on the second action
        ASSERT_EQ(menu.actionCursor, 1);
        TextPrinter::instance().clear();
        tick();
        const std::map<float, PrintedLine> printed = printedLines();
        ASSERT_EQ(printed.count(134), 1u);
        EXPECT_EQ(printed.at(134).colour, sealed ? 0x403F3F3Fu : 0x40BBBBBBu);
    }
}

}  // namespace
