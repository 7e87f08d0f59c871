// The brightness slider and the overlay it drives.
#include "game/menus/brightness_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/shell/game_config.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

// Drives a real brightness page with pad and pointer input and checks what it leaves in the
// configuration, the knob, the overlay, the sounds and the help line. SetUp puts the page into the
// menu host by hand, enters it at step 10 and lets it settle before a test sends input. The
// configuration, the text boxes and the screen fade are shared instances, so tests change them
// directly and let the next tick carry the change to the page.
class BrightnessPageTest : public testing::Test {
protected:
    // The steps are stored before enter(), because backing out must later bring back these 10 and
    // 4. The sounds are cleared last, so a test compares its own sounds alone.
    void SetUp() override {
        MenuRig::loadMenuTextures();
        GameConfig::instance().brightnessStep = 10;
        GameConfig::instance().bgmStep = 4;
        ui::menuHost().page = std::make_unique<ui::BrightnessPage>();
        ui::menuHost().open = 1;
        page = static_cast<ui::BrightnessPage*>(MenuRig::page());
        page->enter();
        ASSERT_NE(page->knob, nullptr);
        rig.ticksN(32);
        rig.sound.effects.clear();
    }

    MenuRig rig;
    // Borrowed from the menu host, which owns the page. After a tick that changes pages, read
    // MenuRig::page() instead.
    ui::BrightnessPage* page = nullptr;
};

TEST_F(BrightnessPageTest, TheKnobFollowsTheStepAndTheEndsAreQuiet) {
    EXPECT_FLOAT_EQ(page->knob->cx, 193 + 16 * 10);
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "Set the brightness.");
    rig.tick(0, kPadRight);
    EXPECT_TRUE(rig.sound.effects.empty()) << "at 10 already";
    ScreenFade::instance().start(0x80000000u, 20, 0);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().brightnessStep, 10) << "no input while a screen fade runs";
    ScreenFade::instance().reset();
    // Ten presses go from 10 to 0 and the eleventh finds the end, so sound 6 is heard ten times,
    // not eleven.
    for (int i = 0; i < 11; ++i) rig.tick(0, kPadLeftStickLeft);
    EXPECT_EQ(GameConfig::instance().brightnessStep, 0);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>(10, 6));
    EXPECT_FLOAT_EQ(page->knob->cx, 193);
    ASSERT_NE(ui::menuStatics().brightnessOverlay, nullptr);
    EXPECT_EQ(ui::menuStatics().brightnessOverlay->colour, 64u << 24) << "step 0 is the darkest";
}

TEST_F(BrightnessPageTest, BackRestoresTheConfigurationAndTheOverlayFollows) {
    rig.tick(0, kPadLeft);
    rig.tick(0, kPadLeft);
    // Changed behind the page's back: the slider never touches this value, so getting 4 again
    // shows that more than the brightness is restored.
    GameConfig::instance().bgmStep = 9;
    ASSERT_NE(ui::menuStatics().brightnessOverlay, nullptr);
    rig.tick(kPadCircle);
    EXPECT_EQ(GameConfig::instance().brightnessStep, 10);
    EXPECT_EQ(GameConfig::instance().bgmStep, 4) << "the whole configuration";
    EXPECT_EQ(ui::menuStatics().brightnessOverlay, nullptr);
    EXPECT_EQ(rig.sound.effects.back(), 2);
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_STREQ(MenuRig::page()->title(), "GAME CONFIG");
}

TEST_F(BrightnessPageTest, ConfirmKeepsTheStepAndTheWheelMovesTheSlider) {
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    // The pointer lies inside the slider's region, where (250 - 193) / 16 falls between steps 3
    // and 4. The expected 9 therefore comes from one wheel notch down, not from the pointer's
    // place.
    ui::menuPointerInput(true, 250, 360, true, false, false, -1.0f);
    rig.tick();
    rig.tick();
    EXPECT_EQ(GameConfig::instance().brightnessStep, 9);
    rig.tick(kPadCross);
    EXPECT_EQ(GameConfig::instance().brightnessStep, 9);
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 1}));
}

// The slider: nine track pieces at y 362, the knob 6 x 15 at y 359, and the
// one click region over them.
TEST_F(BrightnessPageTest, TheSliderAndItsRegionWhereTheyBelong) {
    // clang-format off
    const struct { float x, w; } pieces[] = {
        {185, 18}, {203, 20}, {223, 20}, {243, 20}, {263, 20}, {283, 20}, {303, 20}, {323, 20}, {343, 18},
    };
    // clang-format on
    ASSERT_EQ(page->track.size(), 9u);
    // Sprites store a centre and half sizes: piece 0 at x 185, 18 wide, has centre 194 and half
    // width 9.
    for (size_t i = 0; i < 9; ++i) {
        const SpriteNode* s = page->track[i];
        ASSERT_NE(s, nullptr) << i;
        EXPECT_FLOAT_EQ(s->cx, pieces[i].x + pieces[i].w / 2) << "piece " << i;
        EXPECT_FLOAT_EQ(s->hw, pieces[i].w / 2) << "piece " << i;
        EXPECT_FLOAT_EQ(s->cy, 362 + 4.5f) << "piece " << i;
        EXPECT_FLOAT_EQ(s->hh, 4.5f) << "piece " << i;
        EXPECT_EQ(s->texture, 46) << "piece " << i;
        EXPECT_FLOAT_EQ(s->depth, 1) << "piece " << i;
    }
    test::expectHelpBox(32, 403, 448, 40, "help line");
    const SpriteNode* knob = page->knob;
    EXPECT_FLOAT_EQ(knob->cy, 359 + 7.5f);
    EXPECT_FLOAT_EQ(knob->hw, 3);
    EXPECT_FLOAT_EQ(knob->hh, 7.5f);
    EXPECT_EQ(knob->texture, 48);
    EXPECT_FLOAT_EQ(knob->uL * 128, 115);
    EXPECT_FLOAT_EQ(knob->vT * 128, 0);
    EXPECT_FLOAT_EQ(knob->uR * 128, 121);
    EXPECT_FLOAT_EQ(knob->vB * 128, 15);
    EXPECT_FLOAT_EQ(knob->depth, 2);
    for (int step : {1, 5}) {
        GameConfig::instance().brightnessStep = step;
        rig.tick();
        EXPECT_FLOAT_EQ(page->knob->cx, 193 + 16.0f * step) << step;
    }
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].index, 0);
    EXPECT_FLOAT_EQ(regions[0].x0, 177);
    EXPECT_FLOAT_EQ(regions[0].y0, 352);
    // The region reaches 16 beyond the knob's end positions: 193 - 16 is 177 and 353 + 16 is 369.
    EXPECT_FLOAT_EQ(regions[0].x1, 177 + 192);
    EXPECT_FLOAT_EQ(regions[0].y1, 352 + 28);
    EXPECT_EQ(regions[0].padBits, kPadCross);
    EXPECT_EQ(regions[0].layer, 0);
}

// Over the item menu its two help lines hide while the page is up; leaving clears
// only the page's own help line.
TEST_F(BrightnessPageTest, OverTheItemMenuItsHelpLinesHideAndKeepTheirTexts) {
    // SetUp entered the page without the item menu behind it, so it must leave and enter again to
    // meet the two help lines.
    page->leave();
    TextBoxes& boxes = test::overTheItemMenu();
    boxes.set(32, 360, 448, 20, 1, "%s", "item help 1");
    boxes.set(32, 380, 448, 20, 2, "%s", "item help 2");
    page->enter();
    EXPECT_EQ(boxes.boxes[1].visible, 0);
    EXPECT_EQ(boxes.boxes[2].visible, 0);
    rig.ticksN(20);
    ASSERT_TRUE(boxes.isActive(0));
    page->leave();
    EXPECT_FALSE(boxes.isActive(0));
    EXPECT_TRUE(boxes.isActive(1));
    EXPECT_TRUE(boxes.isActive(2));
    // The item menu is shared, so it is closed again for whatever runs next.
    itemsMenu().open = 0;
}

TEST_F(BrightnessPageTest, TheHelpLineWaitsForTheFadeAndRevealsOnce) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.clear(0);
    page->fadeAlpha = 0;
    rig.tick();
    EXPECT_FALSE(boxes.isActive(0)) << "still fading in";
    rig.ticksN(20);
    EXPECT_STREQ(boxes.boxes[0].text.data(), "Set the brightness.");
    // Setting the text again would restart the reveal, so a count of 19 or more after these ticks
    // shows one single set.
    EXPECT_GE(boxes.boxes[0].revealCount, 19) << "set once, not again every tick";
}

}  // namespace
}  // namespace zimbrel::game
