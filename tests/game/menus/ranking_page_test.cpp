// The ranking page over a ranking table of our own, and the database factory.
#include "game/menus/ranking_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/menus/database_page.h"
#include "game/menus/menu_test_support.h"
#include "game/progress/ranking.h"
#include "game/shell/game_config.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

void fillRanking(int rows) {
    rankingTableClear();
    for (int i = 0; i < rows; ++i) {
        RankingEntry& row = rankingTable()[static_cast<size_t>(i)];
        row.rank = i + 1;
        std::snprintf(row.name, sizeof row.name, "RUN%d", i + 1);
        row.stats.level = 10 + i;
        row.stats.experience = 1000 * (rows - i);
        row.stats.floor = static_cast<uint32_t>(i + 1);
        row.stats.areaKind = 2;
        row.stats.hours = 1;
        row.stats.minutes = 2;
        row.stats.seconds = 3;
    }
}

int32_t& firstRow() { return ui::menuStatics().rankingFirstRow; }
int32_t& view() { return ui::menuStatics().rankingView; }

// The ranking page opened over `rows` rows and run until it is drawn.
class RankingPageTest : public testing::Test {
protected:
    void open(int rows) {
        fillRanking(rows);
        MenuRig::inOptionScene();
        ui::menuHostOpen(ui::kPageRanking);
        page = dynamic_cast<ui::RankingPage*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        rig.ticksN(40);
        rig.sound.effects.clear();
    }
    void TearDown() override { rankingTableClear(); }
    // Whether a sprite shows (a colour with alpha).
    static bool shows(const SpriteNode* s) { return s && (s->colour >> 24) != 0; }

    MenuRig rig;
    ui::RankingPage* page = nullptr;
};

TEST_F(RankingPageTest, TenRowsOrFewerDoNotScroll) {
    open(10);
    EXPECT_EQ(ui::rankingRowCount(), 10);
    EXPECT_FALSE(shows(page->arrows[2]));
    EXPECT_FALSE(shows(page->arrows[3]));
    rig.tick(0, kPadDown);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_TRUE(rig.sound.effects.empty());
    EXPECT_TRUE(shows(page->lines[9].rank[1]));
}

TEST_F(RankingPageTest, ScrollingShowsTheArrowsAndEmptyLinesShowNothing) {
    open(12);
    EXPECT_FALSE(shows(page->arrows[2]));
    EXPECT_TRUE(shows(page->arrows[3]));
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    EXPECT_EQ(firstRow(), 2);
    EXPECT_TRUE(shows(page->arrows[2]));
    EXPECT_FALSE(shows(page->arrows[3]));
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 6}));
    // The rank " 3" of the first line: an empty first digit, "3" at u 20..30.
    const SpriteNode* digit = page->lines[0].rank[1];
    EXPECT_FLOAT_EQ(digit->uL * 128, 20);
    EXPECT_FLOAT_EQ(digit->uR * 128, 30);
    EXPECT_FLOAT_EQ(page->lines[0].rank[0]->uR, 0);
    rankingTable()[11].rank = 0;  // the last line empties
    page->rowCount = ui::rankingRowCount();
    rig.tick();
    EXPECT_FALSE(shows(page->lines[9].rank[1]));
    EXPECT_FALSE(shows(page->lines[9].level[0]));
}

TEST_F(RankingPageTest, AFirstRowThatNoLongerFitsStartsAgainAtTheTop) {
    firstRow() = 5;
    view() = 1;
    open(12);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_EQ(view(), 0);
}

TEST_F(RankingPageTest, TheViewsShowTheirColumns) {
    open(3);
    rankingTable()[0].stats.floor = 99;
    rankingTable()[0].stats.areaKind = 1;
    rig.tick();
    // "-99999" right-aligned in seven glyphs: a space, then "-" at u 75..79.
    const ui::RankingPage::Line& line = page->lines[0];
    EXPECT_FLOAT_EQ(line.depth[0]->uR, 0);
    EXPECT_FLOAT_EQ(line.depth[1]->uL * 128, 75);
    EXPECT_FLOAT_EQ(line.depth[2]->uL * 128, 56);  // "9"
    EXPECT_TRUE(shows(line.playTime[2]));
    EXPECT_FALSE(shows(line.difficulty));
    rig.tick(0, kPadRight);
    EXPECT_EQ(view(), 1);
    rig.tick();
    EXPECT_FALSE(shows(line.experience[0]));
    EXPECT_FALSE(shows(line.marker));
    EXPECT_TRUE(shows(line.difficulty));
    EXPECT_FLOAT_EQ(line.difficulty->hw, 37.0f / 2);
    EXPECT_FALSE(shows(page->headers[3]));
    EXPECT_TRUE(shows(page->headers[7]));
}

TEST_F(RankingPageTest, TheDepthColumnAlternatesWithTheAreaName) {
    open(1);
    page->cycleTimer = 119;
    rig.tick();
    EXPECT_TRUE(shows(page->lines[0].depth[6]));
    const int glyphsWithDepth = TextPrinter::instance().count;
    rig.tick();
    EXPECT_FALSE(shows(page->lines[0].depth[6]));
    EXPECT_EQ(TextPrinter::instance().count, glyphsWithDepth + 6) << "\"area 2\" is printed";
    page->cycleTimer = 240;
    rig.tick();
    EXPECT_FALSE(shows(page->lines[0].depth[6]));
    EXPECT_EQ(TextPrinter::instance().count, glyphsWithDepth);
    EXPECT_EQ(page->cycleTimer, 1);
}

TEST_F(RankingPageTest, BackWithCrossHeldDoesNothing) {
    open(3);
    rig.tick(kPadCircle | kPadCross);
    EXPECT_STREQ(MenuRig::page()->title(), "RANKING");
    rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{8});
    EXPECT_FALSE(TextureBank::instance().isLoaded(34));
}

TEST_F(RankingPageTest, ClicksOnTheArrowsScrollAndSwitch) {
    open(12);
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 30, 405, true, true, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(firstRow(), 1);
    ui::menuPointerInput(true, 480, 95, true, true, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(view(), 1);
}

TEST(DatabaseFactory, NumbersOutsideTheDatabaseGiveThePlaceholderWhoseBackReturnsToTheOptions) {
    MenuRig rig;
    MenuRig::loadMenuTextures();
    std::unique_ptr<ui::MenuPage> stub = ui::databasePageMake(9);
    ASSERT_STREQ(stub->title(), "DATABASE (not translated)");
    ui::menuHost().page = std::move(stub);
    ui::menuHost().page->enter();
    ui::menuHost().open = 1;
    rig.ticksN(31);
    rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    EXPECT_STREQ(ui::databasePageMake(0)->title(), "RANKING");
}

}  // namespace
}  // namespace zimbrel::game
