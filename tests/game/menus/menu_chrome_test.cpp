// The shared look of the pages and the drawing helpers.
#include "game/menus/menu_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/menu_panel_table.h"
#include "game/menus/menu_test_support.h"
#include "game/menus/sound_test_panel.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/screen_fade.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

// A page with nothing of its own, to drive the base operations.
class BarePage final : public ui::MenuPage {
public:
    void enter() override {}
    void leave() override {}
    void update() override {}
    void handleInput() override {}
    bool hasNext() const override { return false; }
    std::unique_ptr<MenuPage> makeNext() override { return nullptr; }
    const char* title() const override { return "BARE"; }
};

class MenuChromeTest : public testing::Test {
protected:
    void SetUp() override {
        MenuRig::loadMenuTextures();
        TextureBank::instance().load(35);
        TextureBank::instance().load(37);  // the help window body, loaded by the host in the menu scenes
        baseline = MenuRig::liveSprites();
    }
    MenuRig rig;
    int baseline = 0;
};

TEST_F(MenuChromeTest, TheTitleLeavesGapsAndIsCutAtSixtyFourBytes) {
    BarePage page;
    page.buildTitle("AB C1Q");
    ASSERT_NE(page.titleLetters[0], nullptr);
    EXPECT_EQ(page.titleLetters[2], nullptr);
    EXPECT_EQ(page.titleLetters[4], nullptr);
    // A is 28 wide, B 25, then a gap of 16: C starts at 26 + 28 + 25 + 16.
    const SpriteNode* c = page.titleLetters[3];
    EXPECT_FLOAT_EQ(c->cx - c->hw, 26 + 28 + 25 + 16);
    EXPECT_FLOAT_EQ(c->cy, -80);
    const SpriteNode* q = page.titleLetters[5];  // of texture 45, 64 high
    EXPECT_EQ(q->texture, 45);
    EXPECT_FLOAT_EQ(q->vB, 69.0f / 64);
    page.freeFrame();
    EXPECT_NE(MenuRig::liveSprites(), baseline) << "freeFrame without a built frame does nothing";
    page.frameBuilt = 1;
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);

    const std::string longTitle(70, 'W');
    page.buildTitle(longTitle.c_str());
    EXPECT_NE(page.titleLetters[63], nullptr);
    page.frameBuilt = 1;
    page.freeFrame();
}

TEST_F(MenuChromeTest, TheTitleDropsInTwentySevenTicksAndTheBarStopsDuringAFade) {
    BarePage page;
    page.buildFrame();
    page.buildTitle("TITLE");
    int calls = 0;
    while (!page.titleSettled && calls < 100) {
        page.animateTitle();
        ++calls;
    }
    EXPECT_EQ(calls, 27);
    EXPECT_FLOAT_EQ(page.titleSlide, 28);
    EXPECT_FLOAT_EQ(page.titleBar->cx, 256);
    ScreenFade::instance().start(0x80000000u, 10, 0);
    page.titleBar->cx = 400;
    const float strip = page.titleStrip->cx;
    page.animateTitle();
    EXPECT_FLOAT_EQ(page.titleBar->cx, 400);
    EXPECT_FLOAT_EQ(page.titleStrip->cx, strip);
    EXPECT_FLOAT_EQ(page.titleLetters[0]->cy, page.titleLetters[0]->hh + 28);
    ScreenFade::instance().reset();
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
}

TEST_F(MenuChromeTest, TheFrameIsBuiltOnceAndTheBackgroundOnlyWhereEmpty) {
    BarePage page;
    page.buildFrame();
    const int withFrame = MenuRig::liveSprites();
    EXPECT_EQ(withFrame, baseline + ui::MenuPage::kFramePieces);
    page.buildFrame();
    EXPECT_EQ(MenuRig::liveSprites(), withFrame);
    EXPECT_EQ(page.frame[0]->anchor, 1);
    page.buildBackground();
    page.buildBackground();
    EXPECT_EQ(MenuRig::liveSprites(), withFrame + 4);
    EXPECT_TRUE(TextureBank::instance().isLoaded(61));
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
    EXPECT_FALSE(TextureBank::instance().isLoaded(61));
}

TEST_F(MenuChromeTest, PanelShapesAnchorTheirEndsAndTheThinBarHasNoBody) {
    for (int layout = 0; layout < ui::kPanelLayouts; ++layout) {
        BarePage page;
        page.buildPanel(layout);
        EXPECT_EQ(MenuRig::liveSprites(), baseline + 62) << layout;
        const ui::PanelRect& body = ui::menuPanelBodies()[static_cast<size_t>(layout)];
        EXPECT_EQ(body.visible(), layout != 4);
        // The body lies inside the window's top and bottom edges.
        int visible = 0;
        for (size_t i = 0; i < page.panel.size(); ++i) {
            const ui::PanelRect& r = ui::menuPanelPieces()[i].at[static_cast<size_t>(layout)];
            const SpriteNode* s = page.panel[i];
            ASSERT_NE(s, nullptr);
            if (!r.visible()) {
                EXPECT_EQ(s->anchor, 0) << layout << " " << i;
                continue;
            }
            ++visible;
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.w, 512);
        }
        EXPECT_GT(visible, 20) << layout;
        EXPECT_EQ(page.panel[0]->anchor, 1) << layout;
        if (layout == 0) {
            EXPECT_EQ(page.panel[4]->anchor, 2);
            EXPECT_EQ(page.panel[12]->flags, spriteFlagTileLeft);
            EXPECT_EQ(page.panelFill->flags, spriteFlagSplitLeft | spriteFlagSplitRight);
        }
        page.freePanel();
        EXPECT_EQ(MenuRig::liveSprites(), baseline);
    }
}

TEST_F(MenuChromeTest, SmallFontGlyphs) {
    SpriteNode* s = SpriteList::instance().alloc(0, 0, 1, 8, 12, 0, 0, 0, 0, 35, 1);
    ASSERT_NE(s, nullptr);
    struct Case {
        char c;
        float u0, u1, hw;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {'1', 0, 7, 3.5f}, {'9', 56, 63, 3.5f}, {'0', 63, 70, 3.5f}, {'x', 63, 70, 3.5f},
        {'/', 70, 75.2f, 2.5f}, {':', 123, 128, 3.5f}, {'D', 101, 112, 5}, {'K', 81, 87, 3.5f},
        {'U', 112, 123, 5}, {'%', 117, 126, 3.5f}, {' ', 0, 0, 3.5f},
    };
    // clang-format on
    for (const Case& c : cases) {
        ui::menuGlyphSet(s, c.c);
        EXPECT_NEAR(s->uL * 128, c.u0, 1e-4) << c.c;
        EXPECT_NEAR(s->uR * 128, c.u1, 1e-4) << c.c;
        EXPECT_FLOAT_EQ(s->hw, c.hw) << c.c;
    }
    s->hw = 9;
    ui::menuGlyphSet(s, '-');
    EXPECT_FLOAT_EQ(s->hw, 9) << "the dash keeps the half size";
    ui::menuGlyphSet(s, '\0');
    EXPECT_FLOAT_EQ(s->uR, 0);
    SpriteList::instance().free(s);
}

TEST_F(MenuChromeTest, ButtonIconsOnlyForTheEightButtons) {
    EXPECT_EQ(ui::menuButtonIcon(0, 0, 1, 16, 17, kPadSelect, true), nullptr);
    EXPECT_EQ(ui::menuButtonIcon(0, 0, 1, 16, 17, kPadCross | kPadCircle, true), nullptr);
    SpriteNode* r2 = ui::menuButtonIcon(10, 20, 1, 18, 17, kPadR2, false);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->texture, 39);
    EXPECT_FLOAT_EQ(r2->cx, 19);
    EXPECT_FLOAT_EQ(r2->cy, 28.5f);
    EXPECT_FLOAT_EQ(r2->vT * 128, 41);
    EXPECT_EQ(r2->colour, 0x888888u);
    SpriteList::instance().free(r2);
}

TEST_F(MenuChromeTest, SineAndSoundTestPanel) {
    EXPECT_NEAR(ui::menuSinDeg(90), 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(ui::menuSinDeg(360), ui::menuSinDeg(0));
    TextureBank::instance().load(39);
    ui::menuSoundTestPanelBuild();
    ui::menuSoundTestPanelBuild();
    EXPECT_EQ(MenuRig::liveSprites(), baseline + 30);
    ui::menuSoundTestPanelRecolour(0x20000000);
    EXPECT_EQ(ui::menuStatics().soundTest.sprites[0]->colour, 0x207f7f7fu);
    ui::menuSoundTestPanelFree();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
}

}  // namespace
}  // namespace zimbrel::game
