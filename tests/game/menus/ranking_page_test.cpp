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

// Clears the shared table first, so rows of an earlier test cannot stay behind a shorter fill.
// Ranks rise from 1 while experience falls: with 12 rows the first gets 12000 and the last 1000.
// Rows past the count stay as the clear left them, and the page shows nothing for them.
void fillRanking(int rows) {
    rankingTableClear();
    for (int i = 0; i < rows; ++i) {
        RankingEntry& row = rankingTable()[static_cast<size_t>(i)];
        row.rank = i + 1;
        std::snprintf(row.name, sizeof row.name, "RUN%d", i + 1);
        row.stats.level = 10 + i;
        row.stats.experience = 1000 * (rows - i);
        row.stats.floor = static_cast<uint32_t>(i + 1);
        // Every row gets the same area, which is why the tests further down expect the text "area
        // 2" on each line.
        row.stats.areaKind = 2;
        row.stats.hours = 1;
        row.stats.minutes = 2;
        row.stats.seconds = 3;
    }
}

// Both functions return references into state kept outside the page. A test can therefore set a
// scroll position or view before a page exists, and the page finds it when it opens.
int32_t& firstRow() { return ui::menuStatics().rankingFirstRow; }
int32_t& view() { return ui::menuStatics().rankingView; }

// The ranking page opened over `rows` rows and run until it is drawn.
class RankingPageTest : public testing::Test {
protected:
    // The table is filled before the page opens because the page keeps a row count of its own; a
    // later change to the number of rows has to be written to that count as well. ASSERT_NE can
    // stand only in a function returning void, so the page is passed on through the member.
    void open(int rows) {
        fillRanking(rows);
        MenuRig::inOptionScene();
        ui::menuHostOpen(ui::kPageRanking);
        // The cast gives null when some other page is open, so the check below covers a wrong page
        // as well as a missing one.
        page = dynamic_cast<ui::RankingPage*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        rig.ticksN(40);
        // Drops the sounds made while opening, so each test counts only the effects of its own
        // input.
        rig.sound.effects.clear();
    }
    // The table is global and outlives the fixture, so its rows are removed before the next test
    // starts.
    void TearDown() override { rankingTableClear(); }
    // Whether a sprite shows (a colour with alpha).
    static bool shows(const SpriteNode* s) { return s && (s->colour >> 24) != 0; }

    MenuRig rig;
    // Borrowed: the host holds its page in a unique_ptr, so this pointer is good only until the
    // page is closed or replaced.
    ui::RankingPage* page = nullptr;
};

TEST_F(RankingPageTest, TenRowsOrFewerDoNotScroll) {
    open(10);
    EXPECT_EQ(ui::rankingRowCount(), 10);
    EXPECT_FALSE(shows(page->arrows[2]));
    EXPECT_FALSE(shows(page->arrows[3]));
    // Ten lines fit on the screen, so the largest first row is the row count minus 10, here 0. The
    // press is refused, and a refused move plays no effect.
    rig.tick(0, kPadDown);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_TRUE(rig.sound.effects.empty());
    // The tenth line is filled: rank 10 uses both digit sprites, and this one is its "0".
    EXPECT_TRUE(shows(page->lines[9].rank[1]));
}

TEST_F(RankingPageTest, ScrollingShowsTheArrowsAndEmptyLinesShowNothing) {
    open(12);
    EXPECT_FALSE(shows(page->arrows[2]));
    EXPECT_TRUE(shows(page->arrows[3]));
    // Twelve rows over ten lines let the first row reach 2. Of the three presses the third is
    // refused, which leaves the first row at 2 and two effects rather than three.
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    EXPECT_EQ(firstRow(), 2);
    EXPECT_TRUE(shows(page->arrows[2]));
    EXPECT_FALSE(shows(page->arrows[3]));
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 6}));
    // The rank " 3" of the first line: an empty first digit, "3" at u 20..30.
    const SpriteNode* digit = page->lines[0].rank[1];
    // Texture coordinates are fractions of a sheet 128 texels wide, so multiplying by 128 gives
    // texels.
    EXPECT_FLOAT_EQ(digit->uL * 128, 20);
    EXPECT_FLOAT_EQ(digit->uR * 128, 30);
    // A blank character keeps its sprite but gets no texel width.
    EXPECT_FLOAT_EQ(page->lines[0].rank[0]->uR, 0);
    // Rank 0 marks a row as empty. With the first row at 2, the tenth line (index 9) shows table
    // row 2 + 9 = 11, the one emptied here.
    rankingTable()[11].rank = 0;  // the last line empties
    // The page does not count again by itself after the table changes, so its count is renewed by
    // hand, from 12 to 11.
    page->rowCount = ui::rankingRowCount();
    rig.tick();
    EXPECT_FALSE(shows(page->lines[9].rank[1]));
    EXPECT_FALSE(shows(page->lines[9].level[0]));
    rig.sound.effects.clear();
    // The first row was still 2, although 11 rows allow no more than 1, so this press leads to 1.
    // The next leads to 0 and the third is refused, which gives two effects after the clear above.
    rig.tick(0, kPadUp);
    rig.tick();
    EXPECT_EQ(firstRow(), 1);
    EXPECT_TRUE(shows(page->arrows[2])) << "one row scrolled";
    rig.tick(0, kPadUp);
    rig.tick(0, kPadUp);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 6})) << "the last up is refused silently";
}

TEST_F(RankingPageTest, AFirstRowThatNoLongerFitsStartsAgainAtTheTop) {
    // Set before the page opens. Twelve rows allow a first row of 2 at most, so 5 does not fit,
    // and the page then resets the view together with the first row.
    firstRow() = 5;
    view() = 1;
    open(12);
    EXPECT_EQ(firstRow(), 0);
    EXPECT_EQ(view(), 0);
}

TEST_F(RankingPageTest, TheViewsShowTheirColumns) {
    open(3);
    // The row is changed while the page is open and one tick is enough to show it: the page reads
    // row contents from the table as it draws and keeps no copy of them.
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
    // The marker: a run that did not end by death, then one that did.
    for (const auto& [bits, u0, v0, u1, v1] : {std::array<float, 5>{1, 81, 48, 127, 62}, {0, 69, 104, 115, 118}}) {
        rankingTable()[0].notByDeath = static_cast<int32_t>(bits);
        rig.tick();
        EXPECT_FLOAT_EQ(line.marker->uL * 128, u0) << bits;
        EXPECT_FLOAT_EQ(line.marker->vT * 128, v0) << bits;
        EXPECT_FLOAT_EQ(line.marker->uR * 128, u1) << bits;
        EXPECT_FLOAT_EQ(line.marker->vB * 128, v1) << bits;
    }
    // The view number is checked right after the press, the sprites only after a further tick has
    // drawn the lines for the new view.
    rig.tick(0, kPadRight);
    EXPECT_EQ(view(), 1);
    rig.tick();
    EXPECT_FALSE(shows(line.experience[0]));
    EXPECT_FALSE(shows(line.marker));
    EXPECT_TRUE(shows(line.difficulty));
    // Sprites store half sizes. 37 is the width of the plate for mode 0; the rows here were filled
    // without setting a difficulty.
    EXPECT_FLOAT_EQ(line.difficulty->hw, 37.0f / 2);
    // Header 3 belongs to the first view only and header 7 to the second only, so the pair shows
    // that the headers switch along with the columns.
    EXPECT_FALSE(shows(page->headers[3]));
    EXPECT_TRUE(shows(page->headers[7]));
}

TEST_F(RankingPageTest, TheDepthColumnAlternatesWithTheAreaName) {
    open(1);
    // Placed just before the change: the first tick still shows the depth, the second shows the
    // area name instead.
    page->cycleTimer = 119;
    rig.tick();
    EXPECT_TRUE(shows(page->lines[0].depth[6]));
    // The printer's glyph count serves as a baseline that already includes the line's name. The
    // area name then adds 6, its space included.
    const int glyphsWithDepth = TextPrinter::instance().count;
    rig.tick();
    EXPECT_FALSE(shows(page->lines[0].depth[6]));
    EXPECT_EQ(TextPrinter::instance().count, glyphsWithDepth + 6) << "\"area 2\" is printed";
    // The end of the cycle: this tick sets the timer back to 1. The area name is no longer
    // printed, and the depth glyphs are not shown again yet.
    page->cycleTimer = 240;
    rig.tick();
    EXPECT_FALSE(shows(page->lines[0].depth[6]));
    EXPECT_EQ(TextPrinter::instance().count, glyphsWithDepth);
    EXPECT_EQ(page->cycleTimer, 1);
}

TEST_F(RankingPageTest, BackWithCrossHeldDoesNothing) {
    open(3);
    // Circle alone goes back, but together with Cross it is ignored. The single effect 8 checked
    // at the end shows that the ignored press was silent too.
    rig.tick(kPadCircle | kPadCross);
    EXPECT_STREQ(MenuRig::page()->title(), "RANKING");
    rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{8});
    // Texture 34 holds the difficulty plates; leaving the page has to release it.
    EXPECT_FALSE(TextureBank::instance().isLoaded(34));
}

TEST_F(RankingPageTest, ClicksOnTheArrowsScrollAndSwitch) {
    open(12);
    // The pointer starts outside all four click regions. (30, 405) then lies in the scroll-down
    // region, x 27 to 47 and y 400 to 421, and (480, 95) in the upper view-switch region, x 473 to
    // 491 and y 90 to 111.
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

// Where a sprite placed by its top-left corner and size is centred.
void expectRankingBox(const SpriteNode* s, float x, float y, float w, float h, const std::string& what) {
    // A failed ASSERT leaves only this helper, which keeps the null pointer from being read below;
    // the calling test goes on with its next check.
    ASSERT_NE(s, nullptr) << what;
    // The node stores a centre and half sizes. A box at x 25 with width 11 has cx 30.5 and hw 5.5.
    EXPECT_FLOAT_EQ(s->cx, x + w / 2) << what;
    EXPECT_FLOAT_EQ(s->cy, y + h / 2) << what;
    EXPECT_FLOAT_EQ(s->hw, w / 2) << what;
    EXPECT_FLOAT_EQ(s->hh, h / 2) << what;
}
// A small-font glyph placed 8 x 12 at (x, y): its width follows the character shown.
void expectRankingGlyph(const SpriteNode* s, float x, float y, const std::string& what) {
    ASSERT_NE(s, nullptr) << what;
    // Centre of the 8 x 12 cell: a glyph at x 158 has cx 162. The half width is left unchecked
    // because it differs from character to character.
    EXPECT_FLOAT_EQ(s->cx, x + 4) << what;
    EXPECT_FLOAT_EQ(s->cy, y + 6) << what;
    EXPECT_FLOAT_EQ(s->hh, 6) << what;
}
// Compares in texels of a 128 x 128 sheet. Dividing by 128 loses nothing in a float, so whole
// texel numbers come back exactly.
void expectRankingTexels(const SpriteNode* s, float u0, float v0, float u1, float v1, const std::string& what) {
    ASSERT_NE(s, nullptr) << what;
    EXPECT_FLOAT_EQ(s->uL * 128, u0) << what;
    EXPECT_FLOAT_EQ(s->vT * 128, v0) << what;
    EXPECT_FLOAT_EQ(s->uR * 128, u1) << what;
    EXPECT_FLOAT_EQ(s->vB * 128, v1) << what;
}

// The results view shows each run's difficulty on the plate of its mode.
TEST_F(RankingPageTest, EachDifficultyHasItsPlate) {
    // clang-format off
    const struct { uint8_t mode; float u0, v0, u1, v1, width; } plates[] = {
        {0, 84, 0, 121, 12, 37}, {1, 57, 24, 122, 36, 65}, {2, 77, 12, 121, 24, 44}, {3, 0, 36, 97, 48, 97},
    };
    // clang-format on
    open(4);
    // Gives the four modes to rows 0 to 3 after opening; the plates are drawn from the table in
    // the ticks that follow.
    for (int i = 0; i < 4; ++i) rankingTable()[static_cast<size_t>(i)].difficulty = plates[i].mode;
    rig.tick(0, kPadRight);
    rig.tick();
    ASSERT_EQ(view(), 1);
    for (int i = 0; i < 4; ++i) {
        const std::string what = "mode " + std::to_string(plates[i].mode);
        const SpriteNode* plate = page->lines[static_cast<size_t>(i)].difficulty;
        ASSERT_TRUE(shows(plate)) << what;
        EXPECT_EQ(plate->texture, 34) << what;
        // Plates are drawn at the size of their texels: mode 1 spans u 57 to 122, which is the
        // width 65 checked next.
        expectRankingTexels(plate, plates[i].u0, plates[i].v0, plates[i].u1, plates[i].v1, what);
        EXPECT_FLOAT_EQ(plate->hw, plates[i].width / 2) << what;
        EXPECT_FLOAT_EQ(plate->hh, 6) << what;
        EXPECT_FLOAT_EQ(plate->cy, 115 + 30.0f * i + 6) << what;
    }
    EXPECT_FALSE(shows(page->lines[4].difficulty)) << "an empty line";
}

// The header plates by view: where each sits, its texels, and when it shows.
TEST_F(RankingPageTest, HeaderPlatesOfEachView) {
    // clang-format off
    const struct { float x, w, h, u0, v0, u1, v1; bool view0, view1; } plates[] = {
        {18,  35, 14, 0,  62, 35,  76, true,  true},
        {85,  36, 14, 35, 62, 71,  76, true,  true},
        {161, 16, 14, 71, 62, 87,  76, true,  true},
        {201, 25, 12, 51, 12, 76,  24, true,  false},
        {279, 40, 14, 87, 62, 127, 76, true,  false},
        {375, 31, 14, 0,  76, 31,  90, true,  false},
        {442, 46, 14, 31, 76, 77,  90, true,  false},
        {231, 69, 17, 0,  104, 69, 121, false, true},
    };
    // clang-format on
    open(2);
    // The first pass checks the view the page opens in, the second switches once. Every plate is
    // checked in both passes, so a hidden plate must keep its place and texels too.
    for (int v = 0; v < 2; ++v) {
        if (v == 1) {
            rig.tick(0, kPadRight);
            rig.tick();
        }
        for (const auto& p : plates) {
            const std::string what = "view " + std::to_string(v) + " plate at x " + std::to_string(p.x);
            const SpriteNode* found = nullptr;
            // Finds a plate by its centre, so the order of the header array does not matter. The
            // exact comparison works because all centres are distinct multiples of one half, such
            // as 18 + 17.5 = 35.5.
            for (const SpriteNode* h : page->headers)
                if (h && h->cx == p.x + p.w / 2) found = h;
            ASSERT_NE(found, nullptr) << what;
            expectRankingBox(found, p.x, 68, p.w, p.h, what);
            expectRankingTexels(found, p.u0, p.v0, p.u1, p.v1, what);
            EXPECT_EQ(found->texture, 35) << what;
            EXPECT_FLOAT_EQ(found->depth, 1) << what;
            EXPECT_EQ(found->layer, 2) << what;
            EXPECT_EQ(shows(found), v == 0 ? p.view0 : p.view1) << what;
        }
    }
}

// Each line's sprites, ten lines 30 apart.
TEST_F(RankingPageTest, LineSpritesAreLaidOutInColumns) {
    // Ten rows fill all ten lines, so no line is left empty.
    open(10);
    for (int i = 0; i < 10; ++i) {
        const ui::RankingPage::Line& line = page->lines[static_cast<size_t>(i)];
        // The large rank digits start 7 above the small glyphs of the same line. On the last line,
        // i = 9, the tops are 379 and 386.
        const float big = 109 + 30.0f * i;
        const float small = 116 + 30.0f * i;
        const std::string at = "line " + std::to_string(i);
        expectRankingBox(line.rank[0], 25, big, 11, 23, at + " rank 0");
        expectRankingBox(line.rank[1], 36, big, 11, 23, at + " rank 1");
        expectRankingGlyph(line.level[0], 158, small, at + " level 0");
        expectRankingGlyph(line.level[1], 166, small, at + " level 1");
        for (int k = 0; k < 6; ++k)
            expectRankingGlyph(line.experience[static_cast<size_t>(k)], 189 + 8.0f * k, small, at + " experience");
        for (int k = 0; k < 7; ++k)
            expectRankingGlyph(line.depth[static_cast<size_t>(k)], 272 + 8.0f * k, small, at + " depth");
        for (int k = 0; k < 7; ++k)
            expectRankingGlyph(line.playTime[static_cast<size_t>(k)], 362 + 8.0f * k, small, at + " time");
        // The eighth glyph continues the same step of 8: 362 + 56 = 418.
        expectRankingGlyph(line.playTime[7], 418, small, at + " time 7");
        expectRankingBox(line.marker, 439, 115 + 30.0f * i, 47, 15, at + " marker");
    }
}

// The frame pieces of texture 46, layered: pieces 0 and 1 keep to the right edge, 2 and 3 to
// the left, and piece 4 stretches to both.
TEST_F(RankingPageTest, FramePiecesByTheTable) {
    // clang-format off
    const struct { float x, y, w, h, u0, v0, u1, v1; } pieces[] = {
        {505, 78, 7, 20, 0, 103, 7, 123},   {486, 84, 19, 8, 15, 87, 34, 95},
        {0, 78, 7, 20, 7, 103, 14, 123},    {7, 84, 19, 8, 15, 79, 34, 87},
        {26, 86, 460, 4, 0, 123, 19, 127},  {51, 78, 15, 24, 0, 79, 15, 103},
        {143, 78, 15, 24, 0, 79, 15, 103},  {175, 78, 15, 24, 0, 79, 15, 103},
        {238, 78, 15, 24, 0, 79, 15, 103},  {348, 78, 15, 24, 0, 79, 15, 103},
        {425, 78, 15, 24, 0, 79, 15, 103},  {51, 416, 15, 24, 94, 94, 109, 118},
        {143, 416, 15, 24, 94, 94, 109, 118}, {175, 416, 15, 24, 94, 94, 109, 118},
        {238, 416, 15, 24, 94, 94, 109, 118}, {348, 416, 15, 24, 94, 94, 109, 118},
        {425, 416, 15, 24, 94, 94, 109, 118},
    };
    // clang-format on
    open(1);
    // Piece 4 fills the gap between the side pieces: piece 3 ends at 7 + 19 = 26 and piece 1
    // starts at 486, which leaves its width of 460. Pieces 5 to 10 and 11 to 16 use the same six x
    // positions, above and below.
    for (size_t i = 0; i < 17; ++i) {
        const auto& p = pieces[i];
        const std::string what = "piece " + std::to_string(i);
        const SpriteNode* s = page->framePieces[i];
        ASSERT_NE(s, nullptr) << what;
        EXPECT_EQ(s->texture, 46) << what;
        expectRankingTexels(s, p.u0, p.v0, p.u1, p.v1, what);
        // Each piece lies 0.2 deeper than the one before, from 1 for piece 0 to 4.2 for piece 16.
        EXPECT_FLOAT_EQ(s->depth, 1 + 0.2f * static_cast<float>(i)) << what;
        expectRankingBox(s, p.x, p.y, p.w, p.h, what);
        EXPECT_EQ(s->layer, 1) << what;
        EXPECT_EQ(s->anchor, i <= 1 ? 2 : i <= 3 ? 1 : 0) << what;
        EXPECT_EQ(s->flags, i == 4 ? 3 : 0) << what;
    }
}

// The arrows' texels by view, and the click regions around them.
TEST_F(RankingPageTest, ArrowsAndTheirRegions) {
    open(12);
    expectRankingTexels(page->arrows[0], 35, 17, 45, 30, "view switch, top");
    expectRankingTexels(page->arrows[1], 35, 17, 45, 30, "view switch, bottom");
    expectRankingTexels(page->arrows[2], 13, 17, 25, 30, "scroll up");
    expectRankingTexels(page->arrows[3], 0, 17, 13, 30, "scroll down");
    for (const SpriteNode* a : page->arrows) EXPECT_EQ(a->texture, 40);
    // Turns each region into a row of index, x, y, width, height and pad bits, so that one
    // comparison covers all values, the order and the number of regions.
    const auto regions = [&] {
        std::vector<std::vector<float>> got;
        for (const ui::MenuRegion& r : MenuRig::regionsOf(*page))
            got.push_back(
                {static_cast<float>(r.index), r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, static_cast<float>(r.padBits)});
        return got;
    };
    // Regions are not numbered like the arrows. Regions 0 and 1 surround the scroll arrows 2 and 3
    // on the left; regions 2 and 3 surround the view-switch arrows 0 and 1 on the right.
    const std::vector<std::vector<float>> view0 = {{0, 27, 90, 20, 21, 0x1000},
                                                   {1, 27, 400, 20, 21, 0x4000},
                                                   {2, 473, 90, 18, 21, 0x2000},
                                                   {3, 473, 400, 18, 21, 0x2000}};
    EXPECT_EQ(regions(), view0);
    rig.tick(0, kPadRight);
    rig.tick();
    expectRankingTexels(page->arrows[0], 25, 17, 35, 30, "view switch in view 1");
    expectRankingTexels(page->arrows[1], 25, 17, 35, 30, "view switch in view 1");
    // Only the pad bits of the two view-switch regions differ from the first view, since the same
    // place now has to lead back.
    const std::vector<std::vector<float>> view1 = {{0, 27, 90, 20, 21, 0x1000},
                                                   {1, 27, 400, 20, 21, 0x4000},
                                                   {2, 473, 90, 18, 21, 0x8000},
                                                   {3, 473, 400, 18, 21, 0x8000}};
    EXPECT_EQ(regions(), view1);
}

// Where the page prints each line's name (x 63, lines 30 apart from y 112),
// the area name that stands in the depth's place for part of the cycle (x 252)
// and, in the results view, the result (x 189); and where its four arrows sit.
TEST_F(RankingPageTest, LineTextsAndArrowsWhereTheyBelong) {
    open(12);
    const test::PrintLook look{.scaleX = 8, .scaleY = 9, .depth = 1, .colour = 0x40bbbbbbu, .layer = 1};
    for (int i = 0; i < 10; ++i)
        test::expectPrinted("line " + std::to_string(i) + " name", "RUN" + std::to_string(i + 1), 63, 112 + 30.0f * i,
                            look);
    // 130 lies in the part of the cycle after 120, where the area name replaces the depth.
    page->cycleTimer = 130;
    rig.tick();
    for (int i = 0; i < 10; ++i)
        test::expectPrinted("line " + std::to_string(i) + " area", "area 2", 252, 112 + 30.0f * i, look);
    EXPECT_TRUE(test::printsOf("Cleared").empty()) << "no result in the statistics view";
    EXPECT_EQ(TextPrinter::instance().layer, 1) << "the printer is left on layer 1";
    rig.tick(0, kPadRight);
    rig.tick();
    ASSERT_EQ(view(), 1);
    // The result starts at x 189, where the hidden experience glyphs stand in the first view.
    for (int i = 0; i < 10; ++i)
        test::expectPrinted("line " + std::to_string(i) + " result", "Cleared", 189, 112 + 30.0f * i, look);
    test::expectSpriteBox(page->arrows[0], 477, 94, 10, 13, "view switch, top");
    test::expectSpriteBox(page->arrows[1], 477, 404, 10, 13, "view switch, bottom");
    test::expectSpriteBox(page->arrows[2], 31, 94, 12, 13, "scroll up");
    test::expectSpriteBox(page->arrows[3], 31, 404, 12, 13, "scroll down");
}

TEST_F(RankingPageTest, ClosingFreesEverySprite) {
    // The printer holds sprites of its own, so it is emptied before the count and again after
    // closing. What remains to compare is what the page created.
    TextPrinter::instance().clear();
    const int before = MenuRig::liveSprites();
    open(3);
    ui::menuHostClose();
    TextPrinter::instance().clear();
    EXPECT_EQ(MenuRig::liveSprites(), before);
}

TEST(DatabaseFactory, NumbersOutsideTheDatabaseGiveThePlaceholderWhoseBackReturnsToTheOptions) {
    MenuRig rig;
    // The page is put into the host by hand here rather than through menuHostOpen, so the test
    // itself loads the textures, calls enter and marks the host as open.
    MenuRig::loadMenuTextures();
    std::unique_ptr<ui::MenuPage> stub = ui::databasePageMake(9);
    ASSERT_STREQ(stub->title(), "DATABASE (not translated)");
    // Ownership moves to the host and stub is null from here on.
    ui::menuHost().page = std::move(stub);
    ui::menuHost().page->enter();
    ui::menuHost().open = 1;
    rig.ticksN(31);
    test::expectPrinted("the placeholder's line", "KEY ASSIGN - not translated yet", 63, 200,
                        {.scaleX = 8, .scaleY = 9, .depth = 1, .colour = 0x40bbbbbbu, .layer = 1});
    rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    // The temporary page lives until the end of this statement, long enough for its title to be
    // compared.
    EXPECT_STREQ(ui::databasePageMake(0)->title(), "RANKING");
}

}  // namespace
}  // namespace zimbrel::game
