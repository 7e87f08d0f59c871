/*
 * Runs the status HUD tick by tick for a fake character and checks its counters, sprite nodes and
 * gauge texels. The first tick that shows the HUD builds the sprites and captures the character's
 * HP; later ticks move the shown values towards their targets. Tests of counting therefore set the
 * targets after a first tick, while tests that need a new value at once release the sprites and
 * tick again. The HUD comes from itemsStatusHud() and not from the fixture, so the teardown has to
 * free its sprites.
 */
#include "game/hud/status_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/access_doubles.h"
#include "game/hud/game_ui.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/sprite_list.h"
#include "hud_test_support.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::AccessJournal;
using zimbrel::test::FakeCharacter;

HudContext visibleHud() {
    HudContext c;
    c.bytes = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    return c;
}

// The character a glyph cell of texture 35 shows, read back from its texel rectangle.
char glyphOf(const SpriteNode* cell) {
    // A blank is a cell without texel width, so padding shows up as spaces in the compared
    // strings.
    if (cell->uR == cell->uL) return ' ';
    const float u = cell->uL * 128.0f;
    // The two signs and the zero are tested before the formula below, which holds for 1 to 9
    // alone: u 63 would give the character after "9".
    if (std::fabs(u - 75) < 0.01f) return '-';
    if (std::fabs(u - 70) < 0.01f) return '/';
    if (std::fabs(u - 63) < 0.01f) return '0';
    // For example u 42 gives 42 / 7 = 6, and "1" plus 6 is "7".
    return static_cast<char>('1' + static_cast<int>(std::lround(u / 7)));
}

// Works for the 7 cells of HP and VT as well as the 8 of the depth.
template <size_t N>
std::string glyphsOf(const std::array<SpriteNode*, N>& cells) {
    std::string s;
    for (const SpriteNode* cell : cells) s += glyphOf(cell);
    return s;
}

// The player lives for one test while the HUD is only referenced, so SetUp must point owner at the
// new player before the first tick.
class StatusHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        zimbrel::game::test::loadHudArt(bank);
        hud.createTextures();
        player.player = true;
        player.kindValue = 0;
        hud.owner = &player;
    }
    void TearDown() override { hud.releaseSprites(); }
    // Gauge texels are stored row by row, 64 to a row, so (63, 2) is entry 191.
    uint32_t gaugePixel(int32_t texture, int x, int y) { return TextureBank::instance().pixels(texture)[y * 64 + x]; }

    zimbrel::game::test::MemoryBank bank;
    AccessJournal journal;
    FakeCharacter player{journal, "player"};
    StatusHud& hud = itemsStatusHud();
};

TEST_F(StatusHudTest, HpCountsDownByThreeAndTheGaugeChangesBand) {
    hud.tick(visibleHud());
    ASSERT_EQ(hud.active, 1);
    EXPECT_EQ(hud.hpShown, 100);
    EXPECT_EQ(glyphsOf(hud.hpGlyphs), "100/100");
    // Alpha is the top byte and red the lowest, which is why the red band further down reads
    // 0x3333FF.
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 0, 1), 0x40000000u | 0x44FF44u);  // green
    // The fake's HP stays at 100, so the count down also shows that an active HUD does not reread
    // it.
    hud.hpTarget = 20;
    std::vector<int32_t> shown;
    std::vector<int32_t> bands;
    // The limit ends the loop if the value never arrives; 27 ticks are enough.
    for (int i = 0; i < 30 && hud.hpShown != 20; ++i) {
        hud.tick(visibleHud());
        shown.push_back(hud.hpShown);
        bands.push_back(hud.hpGaugeState);
    }
    ASSERT_EQ(shown.size(), 27u);
    EXPECT_EQ(shown.front(), 97);
    // 26 steps of 3 reach 100 - 78 = 22. The last step is cut to 2 so that the count stops on the
    // target.
    EXPECT_EQ(shown[25], 22);
    EXPECT_EQ(shown.back(), 20);
    for (size_t i = 0; i < shown.size(); ++i) {
        // With a maximum of 100 the shown value is the percentage, so the band limits are 80, 50
        // and 30.
        const int32_t expected = shown[i] >= 80 ? 4 : shown[i] >= 50 ? 3 : shown[i] >= 30 ? 2 : 1;
        EXPECT_EQ(bands[i], expected) << shown[i];
    }
    EXPECT_EQ(glyphsOf(hud.hpGlyphs), " 20/100");
    // Red: rows 0 and 3 faint, rows 1 and 2 rising from 0x40 at the left to 0xFD at the right.
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 5, 0), 0x10000000u | 0x3333FFu);
    // Alpha rises by 3 a texel: 0x40 + 63 x 3 = 253, which is 0xFD.
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 63, 2), 0xFD000000u | 0x3333FFu);
    // The value bar follows the shown value; the back bar keeps the maximum.
    EXPECT_NEAR(hud.hpBar->hw * 2, statusHudBarLength(20), 1e-3);
    // The left end stays at x 100, so the centre lies half the bar's length further right.
    EXPECT_NEAR(hud.hpBar->cx, 100 + statusHudBarLength(20) / 2, 1e-3);
    EXPECT_NEAR(hud.maxHpBar->hw * 2, statusHudBarLength(100), 1e-3);
    EXPECT_FLOAT_EQ(hud.hpBar->cy, 41);
    EXPECT_FLOAT_EQ(hud.vtBar->cy, 63);
}

TEST_F(StatusHudTest, VtCountsUpByThreeAndCommitCopiesTheTargetsOfItsMask) {
    hud.tick(visibleHud());
    ASSERT_EQ(hud.active, 1);
    // Starting below the target makes the value count up: 23, 26, then 27 where a full step would
    // give 29.
    hud.vtShown = 20;
    hud.vtTarget = 27;
    std::vector<int32_t> shown;
    for (int i = 0; i < 4; ++i) {
        hud.tick(visibleHud());
        shown.push_back(hud.vtShown);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{23, 26, 27, 27}));
    struct Row {
        uint32_t mask;
        bool hp, vt, depth;
    };
    // Bit 1 is HP, 2 is VT and 4 the depth; a mask of 0 commits all three.
    const Row rows[] = {
        {0, true, true, true}, {1, true, false, false}, {2, false, true, false}, {4, false, false, true}};
    for (const Row& row : rows) {
        // Shown and target differ before every commit, so a copied value reads 50 and an untouched
        // one 1.
        hud.hpShown = hud.vtShown = hud.depthShown = 1;
        hud.hpTarget = hud.vtTarget = hud.depthTarget = 50;
        hud.commit(row.mask);
        EXPECT_EQ(hud.hpShown, row.hp ? 50 : 1) << row.mask;
        EXPECT_EQ(hud.vtShown, row.vt ? 50 : 1) << row.mask;
        EXPECT_EQ(hud.depthShown, row.depth ? 50 : 1) << row.mask;
    }
}

TEST_F(StatusHudTest, BarLengthsAndBands) {
    EXPECT_FLOAT_EQ(statusHudBarLength(999), 275);
    // The missing share is squared: at 500 it is 499 / 999, squared about 0.25, so half the value
    // already fills some 206 of 275.
    EXPECT_NEAR(statusHudBarLength(500), 275 * (1 - (499.0 / 999) * (499.0 / 999)), 1e-2);
    EXPECT_FLOAT_EQ(statusHudBarLength(0), 0);
    // clang-format off
    const struct { int32_t shown, maximum, band; } cases[] = {
        {0, 100, 4}, {80, 100, 4}, {79, 100, 3}, {50, 100, 3}, {49, 100, 2}, {30, 100, 2}, {29, 100, 1}, {1, 100, 1},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(statusHudGaugeBand(c.shown, c.maximum), c.band) << c.shown;
}

TEST_F(StatusHudTest, DepthShowsMinusTheValueRightAligned) {
    // Set before the first tick and still there after it: the capture leaves the depth alone,
    // unlike HP.
    hud.depthTarget = 1234;
    hud.commit(4);
    hud.tick(visibleHud());
    EXPECT_EQ(glyphsOf(hud.depthGlyphs), "   -1234");
    // The minus runs from u 75 to 79, 4 wide where a digit has 7.
    EXPECT_FLOAT_EQ(hud.depthGlyphs[3]->uR * 128, 79);
}

TEST_F(StatusHudTest, LevelDigitsMoveAtTenAndTheLevelUpRunsTwentyFramesOfThreeTicks) {
    player.levelValue = 9;
    hud.tick(visibleHud());
    const SpriteNode* digit1 = hud.frame[StatusHud::kLevelDigit0 + 1];
    // A single digit sits in the middle at 42.5; two digits stand 6 to either side of it.
    EXPECT_FLOAT_EQ(digit1->cx, 42.5f);
    EXPECT_EQ(hud.frame[StatusHud::kLevelDigit0]->hw, 0);  // the leading space
    EXPECT_EQ(hud.levelUpFrame, -1);

    // Kept to tell that the animation shifts the ring and puts it back.
    const float ring0 = hud.frame[StatusHud::kFramePieces]->cy;
    player.levelValue = 10;
    hud.tick(visibleHud());
    EXPECT_FLOAT_EQ(hud.frame[StatusHud::kLevelDigit0]->cx, 36.5f);
    EXPECT_FLOAT_EQ(hud.frame[StatusHud::kLevelDigit0 + 1]->cx, 48.5f);
    // The tick that sees the level change already shows frame 0, while the first tick of the HUD
    // started no animation.
    EXPECT_EQ(hud.levelUpFrame, 0);
    // The list begins with the frame already on screen, so that frame 0 also counts its three
    // ticks.
    std::vector<int32_t> frames{hud.levelUpFrame};
    uint32_t lowest = hud.levelDigitsAlpha;
    for (int i = 0; i < 80 && hud.levelUpFrame != -1; ++i) {
        hud.tick(visibleHud());
        frames.push_back(hud.levelUpFrame);
        lowest = std::min(lowest, hud.levelDigitsAlpha);
        if (hud.levelUpFrame == 9) {
            EXPECT_GT(hud.frame[StatusHud::kFramePieces]->cy, ring0);
        }
    }
    ASSERT_EQ(frames.back(), -1);
    EXPECT_EQ(frames.size(), 61u);  // 20 frames x 3 ticks, then freed
    for (int f = 0; f < 20; ++f) EXPECT_EQ(std::count(frames.begin(), frames.end(), f), 3) << f;
    // The digits vanish at some point of the run and are back at alpha 64 when it ends.
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(hud.levelDigitsAlpha, 64u);
    EXPECT_EQ(hud.frame[StatusHud::kLevelUpSprite], nullptr);
    EXPECT_NEAR(hud.frame[StatusHud::kFramePieces]->cy, ring0, 1e-3);  // the ring is back
    EXPECT_EQ(hud.frame[StatusHud::kLevelDigit0 + 1]->colour >> 24, 64u);
}

TEST_F(StatusHudTest, HidesForAMenuPageAndRecapturesWhenShownAgain) {
    // Counts are compared with this one, since the sprite list is shared and need not be empty.
    const int before = SpriteList::instance().liveCount();
    hud.tick(visibleHud());
    EXPECT_GT(SpriteList::instance().liveCount(), before + 50);
    HudContext page = visibleHud();
    page.bytes[HudContext::menuPage] = 1;
    hud.tick(page);
    EXPECT_EQ(hud.active, 0);
    EXPECT_EQ(SpriteList::instance().liveCount(), before);
    // Changed while hidden: the next shown tick jumps to 40 instead of counting by 3, and 40 of
    // 100 lies in band 2.
    player.hpValue = 40;
    hud.tick(visibleHud());
    EXPECT_EQ(hud.hpShown, 40);
    EXPECT_EQ(hud.hpGaugeState, 2);
    for (const HudContext::Byte b : {HudContext::eventRuns, HudContext::fade, HudContext::talkState}) {
        HudContext c = visibleHud();
        c.bytes[b] = 1;
        hud.tick(c);
        EXPECT_EQ(hud.active, 0) << b;
        // Shown again, so that the next byte also has an active HUD to hide.
        hud.tick(visibleHud());
    }
}

TEST_F(StatusHudTest, TalkPromptShowsTheBoxAndTheLastButtonsIcon) {
    hud.tick(visibleHud());
    EXPECT_EQ(hud.modeFrame[0]->hw, 0);  // mode 0: the pieces have no size
    EXPECT_EQ(hud.modeFrame[StatusHud::kModeIcon], nullptr);
    HudContext talk = visibleHud();
    talk.bytes[HudContext::talkPrompt] = 1;
    // The prompt draws the last of the four masks; 64 has its texels at u 16 of the face button
    // texture.
    hud.buttonMasks = {4, 8, 16, 64};  // talk on Cross
    hud.tick(talk);
    EXPECT_EQ(hud.mode, 2);
    EXPECT_FLOAT_EQ(hud.modeFrame[0]->cx, 28);
    EXPECT_FLOAT_EQ(hud.modeFrame[0]->cy, 123);
    const SpriteNode* icon = hud.modeFrame[StatusHud::kModeIcon];
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->texture, hudTextureFaceButtons);
    EXPECT_FLOAT_EQ(icon->uL * 128, 16);
    // Two ticks have passed, the one in mode 0 included, so 2 x 21 = 42.
    EXPECT_EQ(icon->colour >> 24, 42u);  // the mode frame fades in: 21 a tick
    hud.tick(visibleHud());
    EXPECT_EQ(hud.mode, 0);
    EXPECT_EQ(hud.modeFrame[StatusHud::kModeIcon], nullptr);
}

// An expected sprite by its top left corner and full size. A SpriteNode keeps its centre and half
// sizes, which expectRect converts.
struct Rect {
    float x, y, w, h;
    int texture;
    float u0, v0, u1, v1;  // texels of the 128 x 128 art
};

// A glyph cell of texture 35 built at (x, y) w x h: the character shown sets
// its width and texels about the cell's centre.
void expectCell(const SpriteNode* s, float x, float y, float w, const std::string& what) {
    ASSERT_NE(s, nullptr) << what;
    EXPECT_EQ(s->texture, 35) << what;
    // w is the width the cell was built with and serves to find its centre. The current width
    // depends on the character shown, so it is not compared.
    EXPECT_FLOAT_EQ(s->cx, x + w / 2) << what;
    EXPECT_FLOAT_EQ(s->cy, y + 6) << what;
    EXPECT_FLOAT_EQ(2 * s->hh, 12) << what;
}

void expectRect(const SpriteNode* s, const Rect& r, const std::string& what) {
    // A failed ASSERT leaves this helper alone; the calling test goes on to its next piece.
    ASSERT_NE(s, nullptr) << what;
    EXPECT_EQ(s->texture, r.texture) << what;
    EXPECT_FLOAT_EQ(s->cx - s->hw, r.x) << what;
    EXPECT_FLOAT_EQ(s->cy - s->hh, r.y) << what;
    EXPECT_FLOAT_EQ(2 * s->hw, r.w) << what;
    EXPECT_FLOAT_EQ(2 * s->hh, r.h) << what;
    EXPECT_FLOAT_EQ(s->uL * 128, r.u0) << what;
    EXPECT_FLOAT_EQ(s->vT * 128, r.v0) << what;
    EXPECT_FLOAT_EQ(s->uR * 128, r.u1) << what;
    EXPECT_FLOAT_EQ(s->vB * 128, r.v1) << what;
}

// The number cells, the labels, the ring pieces and the level label at their
// places: the cells of texture 35 are 7 x 12 (the slash 5 wide, the first
// depth cell 6).
TEST_F(StatusHudTest, CellsLabelsAndRingAtTheirPlaces) {
    hud.tick(visibleHud());
    // Digits step by 8, but the slash in fourth place is 5 wide and its neighbour follows 6
    // further on. VT uses the same columns 23 lower.
    const float hpX[7] = {98, 106, 114, 123, 129, 137, 145};
    for (size_t i = 0; i < 7; ++i) {
        const float w = i == 3 ? 5 : 7;
        expectCell(hud.hpGlyphs[i], hpX[i], 25, w, "hp cell " + std::to_string(i));
        expectCell(hud.vtGlyphs[i], hpX[i], 48, w, "vt cell " + std::to_string(i));
    }
    const float depthX[8] = {46, 52, 60, 68, 76, 84, 92, 100};
    for (size_t i = 0; i < 8; ++i)
        expectCell(hud.depthGlyphs[i], depthX[i], 71, i == 0 ? 6.0f : 7.0f, "depth cell " + std::to_string(i));
    expectRect(hud.depthUnit, {109, 73, 24, 10, 35, 0, 48, 24, 58}, "depth unit");
    expectRect(hud.hpLabel, {76, 24, 19, 13, 35, 0, 11, 18, 24}, "hp label");
    expectRect(hud.vtLabel, {76, 47, 18, 13, 35, 18, 11, 35, 24}, "vt label");
    // clang-format off
    const Rect ring[6] = {
        {38, 18, 9, 10, 36, 87, 67, 96, 77}, {19, 42, 10, 9, 36, 86, 58, 96, 67}, {55, 42, 10, 9, 36, 86, 49, 96, 58},
        {38, 65, 9, 10, 36, 56, 95, 65, 105}, {50, 82, 4, 7, 36, 83, 105, 87, 112}, {39, 93, 7, 4, 36, 84, 112, 91, 116},
    };
    // clang-format on
    for (size_t i = 0; i < 6; ++i)
        expectRect(hud.frame[StatusHud::kFramePieces + i], ring[i], "ring piece " + std::to_string(i + 1));
    expectRect(hud.frame[StatusHud::kLevelLabel], {21, 14, 15, 13, 35, 36, 12, 51, 25}, "level label");
    // The edge pieces follow the ring pieces in the frame array. Just their anchor and a least x
    // and y are checked, not their exact places.
    for (int i = 0; i < StatusHud::kEdgePieces; ++i) {
        const SpriteNode* s = hud.frame[StatusHud::kFramePieces + StatusHud::kRingPieces + i];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->anchor, 2) << "edge piece " << i;
        EXPECT_GE(s->cx - s->hw, 342) << "edge piece " << i;
        EXPECT_GE(s->cy - s->hh, 301) << "edge piece " << i;
    }
}

// The talk prompt's box: 13 pieces 24 high at y 111 from x 22 to 127, the
// button icon at (34, 115) and the label of texture 41.
TEST_F(StatusHudTest, ThePromptBoxPieces) {
    HudContext talk = visibleHud();
    talk.bytes[HudContext::talkPrompt] = 1;
    hud.tick(talk);
    ASSERT_EQ(hud.mode, 2);
    expectRect(hud.modeFrame[0], {22, 111, 12, 24, 37, 0, 0, 12, 24}, "piece 0");
    // Pieces 1 to 10 repeat one strip 8 texels wide and fill x 34 to 114.
    for (size_t i = 1; i <= 10; ++i)
        expectRect(hud.modeFrame[i], {34 + 8.0f * (i - 1), 111, 8, 24, 37, 12, 0, 20, 24},
                   "piece " + std::to_string(i));
    // The end overlaps: this piece covers 113 to 120 and the next starts at 114. It squeezes the 8
    // texel strip into a width of 7.
    expectRect(hud.modeFrame[11], {113, 111, 7, 24, 37, 12, 0, 20, 24}, "piece 11");
    expectRect(hud.modeFrame[12], {114, 111, 13, 24, 37, 20, 0, 33, 24}, "piece 12");
    expectRect(hud.modeFrame[StatusHud::kModeIcon], {34, 115, 16, 17, 40, 0, 0, 16, 17}, "icon");
    expectRect(hud.modeFrame[StatusHud::kModeLabel], {53, 117, 57, 13, 41, 0, 0, 57, 13}, "label");
}

// The big level digits of texture 35 (row v 25..48): "1".."7" ten wide from
// u 0, "8" at 70..81, "9" at 81..91, "0" at 91..102.
TEST_F(StatusHudTest, LevelDigitTexels) {
    // clang-format off
    const struct { int32_t level; float u0, u1; } rows[] = {
        {1, 0, 10}, {2, 10, 20}, {3, 20, 30}, {4, 30, 40}, {5, 40, 50}, {6, 50, 60}, {7, 60, 70},
        {8, 70, 81}, {9, 81, 91}, {10, 91, 102},
    };
    // clang-format on
    for (const auto& row : rows) {
        player.levelValue = row.level;
        // Without the release the new level would start the level-up animation; a fresh build just
        // shows the digits.
        hud.releaseSprites();
        hud.tick(visibleHud());
        // The second cell holds the last digit, so level 10 tests the "0".
        const SpriteNode* last = hud.frame[StatusHud::kLevelDigit0 + 1];
        ASSERT_NE(last, nullptr);
        EXPECT_FLOAT_EQ(last->uL * 128, row.u0) << row.level;
        EXPECT_FLOAT_EQ(last->uR * 128, row.u1) << row.level;
        EXPECT_FLOAT_EQ(last->vT * 128, 25) << row.level;
        EXPECT_FLOAT_EQ(last->vB * 128, 48) << row.level;
        EXPECT_FLOAT_EQ(last->cy, 47.5f) << row.level;
    }
}

// The level-up animation's frames: 0..15 from the 4 x 4 grid of texture 42,
// 16..19 from the 2 x 2 grid of texture 43, 32 x 32 at (28, 31).
TEST_F(StatusHudTest, LevelUpFrameCells) {
    // clang-format off
    const struct { int32_t frame; int texture; float u0, v0; } rows[] = {
        {0, 42, 0, 0}, {1, 42, 32, 0}, {3, 42, 96, 0}, {4, 42, 0, 32}, {6, 42, 64, 32}, {15, 42, 96, 96},
        {16, 43, 0, 0}, {17, 43, 32, 0}, {18, 43, 0, 32}, {19, 43, 32, 32},
    };
    // clang-format on
    hud.tick(visibleHud());
    for (const auto& row : rows) {
        // -1 is the idle value; passing through it keeps a row from depending on the frame of the
        // row before.
        hud.showLevelUpFrame(-1);
        hud.showLevelUpFrame(row.frame);
        // Frame 6 is column 2 of row 1 in a grid of four columns, so (64, 32). Frame 18 is cell 2
        // in a grid of two columns, so (0, 32).
        expectRect(hud.frame[StatusHud::kLevelUpSprite],
                   {28, 31, 32, 32, row.texture, row.u0, row.v0, row.u0 + 32, row.v0 + 32},
                   "frame " + std::to_string(row.frame));
    }
}

// Each band's colour in the gauge (rows 1 and 2 at the left: alpha 0x40), and
// the gauges' back texture (rows 0 and 3 darker than rows 1 and 2).
TEST_F(StatusHudTest, GaugeColoursAndTheBackTexture) {
    const struct {
        int32_t hp;
        uint32_t colour;
    } rows[] = {{100, 0x44FF44u}, {79, 0x55FFFFu}, {49, 0x3355FFu}, {29, 0x3333FFu}, {0, 0x44FF44u}};
    for (const auto& row : rows) {
        player.hpValue = row.hp;
        // Makes the next tick capture the new HP; an active HUD would keep the old value.
        hud.releaseSprites();
        hud.tick(visibleHud());
        EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 0, 1), 0x40000000u | row.colour) << row.hp;
        EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 0, 3), 0x10000000u | row.colour) << row.hp;
        // One texel in from the left the alpha is 0x40 + 3.
        EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 1, 2), 0x43000000u | row.colour) << row.hp;
    }
    const uint32_t* back = TextureBank::instance().pixels(hud.barTexture);
    ASSERT_NE(back, nullptr);
    // Each row has one colour over all its 4 texels, and the alpha is 0x7F throughout.
    const uint32_t rowColour[4] = {0x7F222222u, 0x7F444444u, 0x7F444444u, 0x7F222222u};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(back[y * 4 + x], rowColour[y]) << x << " " << y;
}

TEST(StatusHudIcons, EveryButtonHasItsTexelsAndOtherBitsNone) {
    // clang-format off
    const struct { uint32_t bit; int texture; float u0, v0, u1, v1; } cases[] = {
        {32, 40, 0, 0, 16, 17},   {64, 40, 16, 0, 32, 17},  {128, 40, 32, 0, 48, 17}, {16, 40, 48, 0, 64, 17},
        {4, 39, 94, 26, 112, 41}, {8, 39, 94, 11, 112, 26}, {1, 39, 94, 58, 112, 75}, {2, 39, 94, 41, 112, 58},
        {0, -1, 0, 0, 0, 0}, {3, -1, 0, 0, 0, 0}, {256, -1, 0, 0, 0, 0}, {0x800, -1, 0, 0, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The mask is matched whole: 3 joins two known bits and still gives no icon, which texture
        // -1 marks.
        const ui::ButtonIcon icon = ui::menuButtonIconFor(c.bit);
        EXPECT_EQ(icon.texture, c.texture) << c.bit;
        EXPECT_EQ(icon.u0, c.u0) << c.bit;
        EXPECT_EQ(icon.v0, c.v0) << c.bit;
        EXPECT_EQ(icon.v1, c.v1) << c.bit;
        EXPECT_EQ(icon.u1, c.u1) << c.bit;
    }
}

}  // namespace
