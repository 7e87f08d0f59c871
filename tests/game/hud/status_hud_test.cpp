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

HudContext visible() {
    HudContext c;
    c.bytes = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    return c;
}

// The character a glyph cell of texture 35 shows, read back from its texel rectangle.
char glyphOf(const SpriteNode* cell) {
    if (cell->uR == cell->uL) return ' ';
    const float u = cell->uL * 128.0f;
    if (std::fabs(u - 75) < 0.01f) return '-';
    if (std::fabs(u - 70) < 0.01f) return '/';
    if (std::fabs(u - 63) < 0.01f) return '0';
    return static_cast<char>('1' + static_cast<int>(std::lround(u / 7)));
}

template <size_t N>
std::string glyphsOf(const std::array<SpriteNode*, N>& cells) {
    std::string s;
    for (const SpriteNode* cell : cells) s += glyphOf(cell);
    return s;
}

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
    uint32_t gaugePixel(int32_t texture, int x, int y) { return TextureBank::instance().pixels(texture)[y * 64 + x]; }

    zimbrel::game::test::MemoryBank bank;
    AccessJournal journal;
    FakeCharacter player{journal, "player"};
    StatusHud& hud = itemsStatusHud();
};

TEST_F(StatusHudTest, HpCountsDownByThreeAndTheGaugeChangesBand) {
    hud.tick(visible());
    ASSERT_EQ(hud.active, 1);
    EXPECT_EQ(hud.hpShown, 100);
    EXPECT_EQ(glyphsOf(hud.hpGlyphs), "100/100");
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 0, 1), 0x40000000u | 0x44FF44u);  // green
    hud.hpTarget = 20;
    std::vector<int32_t> shown;
    std::vector<int32_t> bands;
    for (int i = 0; i < 30 && hud.hpShown != 20; ++i) {
        hud.tick(visible());
        shown.push_back(hud.hpShown);
        bands.push_back(hud.hpGaugeState);
    }
    ASSERT_EQ(shown.size(), 27u);
    EXPECT_EQ(shown.front(), 97);
    EXPECT_EQ(shown[25], 22);
    EXPECT_EQ(shown.back(), 20);
    for (size_t i = 0; i < shown.size(); ++i) {
        const int32_t expected = shown[i] >= 80 ? 4 : shown[i] >= 50 ? 3 : shown[i] >= 30 ? 2 : 1;
        EXPECT_EQ(bands[i], expected) << shown[i];
    }
    EXPECT_EQ(glyphsOf(hud.hpGlyphs), " 20/100");
    // Red: rows 0 and 3 faint, rows 1 and 2 rising from 0x40 at the left to 0xFD at the right.
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 5, 0), 0x10000000u | 0x3333FFu);
    EXPECT_EQ(gaugePixel(hud.hpGaugeTexture, 63, 2), 0xFD000000u | 0x3333FFu);
    // The value bar follows the shown value; the back bar keeps the maximum.
    EXPECT_NEAR(hud.hpBar->hw * 2, statusHudBarLength(20), 1e-3);
    EXPECT_NEAR(hud.hpBar->cx, 100 + statusHudBarLength(20) / 2, 1e-3);
    EXPECT_NEAR(hud.maxHpBar->hw * 2, statusHudBarLength(100), 1e-3);
    EXPECT_FLOAT_EQ(hud.hpBar->cy, 41);
    EXPECT_FLOAT_EQ(hud.vtBar->cy, 63);
}

TEST_F(StatusHudTest, BarLengthsAndBands) {
    EXPECT_FLOAT_EQ(statusHudBarLength(999), 275);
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
    hud.depthTarget = 1234;
    hud.commit(4);
    hud.tick(visible());
    EXPECT_EQ(glyphsOf(hud.depthGlyphs), "   -1234");
    EXPECT_FLOAT_EQ(hud.depthGlyphs[3]->uR * 128, 79);
}

TEST_F(StatusHudTest, LevelDigitsMoveAtTenAndTheLevelUpRunsTwentyFramesOfThreeTicks) {
    player.levelValue = 9;
    hud.tick(visible());
    const SpriteNode* digit1 = hud.frame[StatusHud::kLevelDigit0 + 1];
    EXPECT_FLOAT_EQ(digit1->cx, 42.5f);
    EXPECT_EQ(hud.frame[StatusHud::kLevelDigit0]->hw, 0);  // the leading space
    EXPECT_EQ(hud.levelUpFrame, -1);

    const float ring0 = hud.frame[StatusHud::kFramePieces]->cy;
    player.levelValue = 10;
    hud.tick(visible());
    EXPECT_FLOAT_EQ(hud.frame[StatusHud::kLevelDigit0]->cx, 36.5f);
    EXPECT_FLOAT_EQ(hud.frame[StatusHud::kLevelDigit0 + 1]->cx, 48.5f);
    EXPECT_EQ(hud.levelUpFrame, 0);
    std::vector<int32_t> frames{hud.levelUpFrame};
    uint32_t lowest = hud.levelDigitsAlpha;
    for (int i = 0; i < 80 && hud.levelUpFrame != -1; ++i) {
        hud.tick(visible());
        frames.push_back(hud.levelUpFrame);
        lowest = std::min(lowest, hud.levelDigitsAlpha);
        if (hud.levelUpFrame == 9) {
            EXPECT_GT(hud.frame[StatusHud::kFramePieces]->cy, ring0);
        }
    }
    ASSERT_EQ(frames.back(), -1);
    EXPECT_EQ(frames.size(), 61u);  // 20 frames x 3 ticks, then freed
    for (int f = 0; f < 20; ++f) EXPECT_EQ(std::count(frames.begin(), frames.end(), f), 3) << f;
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(hud.levelDigitsAlpha, 64u);
    EXPECT_EQ(hud.frame[StatusHud::kLevelUpSprite], nullptr);
    EXPECT_NEAR(hud.frame[StatusHud::kFramePieces]->cy, ring0, 1e-3);  // the ring is back
    EXPECT_EQ(hud.frame[StatusHud::kLevelDigit0 + 1]->colour >> 24, 64u);
}

TEST_F(StatusHudTest, HidesForAMenuPageAndRecapturesWhenShownAgain) {
    const int before = SpriteList::instance().liveCount();
    hud.tick(visible());
    EXPECT_GT(SpriteList::instance().liveCount(), before + 50);
    HudContext page = visible();
    page.bytes[HudContext::menuPage] = 1;
    hud.tick(page);
    EXPECT_EQ(hud.active, 0);
    EXPECT_EQ(SpriteList::instance().liveCount(), before);
    player.hpValue = 40;
    hud.tick(visible());
    EXPECT_EQ(hud.hpShown, 40);
    EXPECT_EQ(hud.hpGaugeState, 2);
    for (const HudContext::Byte b : {HudContext::eventRuns, HudContext::fade, HudContext::talkState}) {
        HudContext c = visible();
        c.bytes[b] = 1;
        hud.tick(c);
        EXPECT_EQ(hud.active, 0) << b;
        hud.tick(visible());
    }
}

TEST_F(StatusHudTest, TalkPromptShowsTheBoxAndTheLastButtonsIcon) {
    hud.tick(visible());
    EXPECT_EQ(hud.modeFrame[0]->hw, 0);  // mode 0: the pieces have no size
    EXPECT_EQ(hud.modeFrame[StatusHud::kModeIcon], nullptr);
    HudContext talk = visible();
    talk.bytes[HudContext::talkPrompt] = 1;
    hud.buttonMasks = {4, 8, 16, 64};  // talk on Cross
    hud.tick(talk);
    EXPECT_EQ(hud.mode, 2);
    EXPECT_FLOAT_EQ(hud.modeFrame[0]->cx, 28);
    EXPECT_FLOAT_EQ(hud.modeFrame[0]->cy, 123);
    const SpriteNode* icon = hud.modeFrame[StatusHud::kModeIcon];
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->texture, hudTextureFaceButtons);
    EXPECT_FLOAT_EQ(icon->uL * 128, 16);
    EXPECT_EQ(icon->colour >> 24, 42u);  // the mode frame fades in: 21 a tick
    hud.tick(visible());
    EXPECT_EQ(hud.mode, 0);
    EXPECT_EQ(hud.modeFrame[StatusHud::kModeIcon], nullptr);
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
        const ui::ButtonIcon icon = ui::menuButtonIconFor(c.bit);
        EXPECT_EQ(icon.texture, c.texture) << c.bit;
        EXPECT_EQ(icon.u0, c.u0) << c.bit;
        EXPECT_EQ(icon.v1, c.v1) << c.bit;
        EXPECT_EQ(icon.u1, c.u1) << c.bit;
    }
}

}  // namespace
