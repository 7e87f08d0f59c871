// The shared look of the pages and the drawing helpers.
#include "game/menus/menu_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
    // The hooks do nothing, so a test calls the inherited build, animate and free operations
    // itself, and changes in the sprite count come from those calls alone.
    void enter() override {}
    void leave() override {}
    void update() override {}
    void handleInput() override {}
    bool hasNext() const override { return false; }
    std::unique_ptr<MenuPage> makeNext() override { return nullptr; }
    const char* title() const override { return "BARE"; }
};

// Keeps the number of live sprites from before a test builds anything. Tests compare against it
// after freeing, so a sprite left behind or one freed by mistake shows up as a difference.
class MenuChromeTest : public testing::Test {
protected:
    void SetUp() override {
        MenuRig::loadMenuTextures();
        TextureBank::instance().load(35);
        TextureBank::instance().load(37);  // the help window body, loaded by the host in the menu scenes
        // Taken last, so that sprites which may come with the loading above count as part of the
        // baseline.
        baseline = MenuRig::liveSprites();
    }
    MenuRig rig;
    int baseline = 0;
};

TEST_F(MenuChromeTest, TheTitleLeavesGapsAndIsCutAtSixtyFourBytes) {
    BarePage page;
    // A slot follows the character's position in the string, so the space leaves slot 2 null and
    // the digit, which has no title glyph, leaves slot 4 null, while C and Q stay at 3 and 5.
    page.buildTitle("AB C1Q");
    ASSERT_NE(page.titleLetters[0], nullptr);
    EXPECT_EQ(page.titleLetters[2], nullptr);
    EXPECT_EQ(page.titleLetters[4], nullptr);
    // A is 28 wide, B 25, then a gap of 16: C starts at 26 + 28 + 25 + 16.
    const SpriteNode* c = page.titleLetters[3];
    EXPECT_FLOAT_EQ(c->cx - c->hw, 26 + 28 + 25 + 16);
    // A fresh title stands above the screen; animateTitle brings it down later.
    EXPECT_FLOAT_EQ(c->cy, -80);
    const SpriteNode* q = page.titleLetters[5];  // of texture 45, 64 high
    EXPECT_EQ(q->texture, 45);
    // Q is the one tall letter, from texel 32 to 69 of a texture 64 high, so its lower coordinate
    // goes beyond 1 and is stored unclamped.
    EXPECT_FLOAT_EQ(q->vB, 69.0f / 64);
    page.freeFrame();
    EXPECT_NE(MenuRig::liveSprites(), baseline) << "freeFrame without a built frame does nothing";
    // buildTitle does not set this flag, buildFrame does. As no frame was built here, the test
    // sets it by hand so that freeFrame releases the letters.
    page.frameBuilt = 1;
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);

    // Six characters more than are kept. Slot 63 is the last one to fill, so the cut must come
    // after it and not before.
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
    // The cap of 100 ends the loop if the title never settles, so that case fails on the count
    // below instead of hanging.
    while (!page.titleSettled && calls < 100) {
        page.animateTitle();
        ++calls;
    }
    EXPECT_EQ(calls, 27);
    EXPECT_FLOAT_EQ(page.titleSlide, 28);
    // The bar is built with its left edge at 512, so its centre starts at 768 and travels 512 to
    // the left, until the bar spans the screen from 0 to 512.
    EXPECT_FLOAT_EQ(page.titleBar->cx, 256);
    ScreenFade::instance().start(0x80000000u, 10, 0);
    // Moved off its resting place by hand, so that any update of the bar during the fade would
    // show.
    page.titleBar->cx = 400;
    const float strip = page.titleStrip->cx;
    page.animateTitle();
    EXPECT_FLOAT_EQ(page.titleBar->cx, 400);
    EXPECT_FLOAT_EQ(page.titleStrip->cx, strip);
    // The letters are still placed while the fade holds the bar and the strip. A letter 32 high
    // gets the centre 16 + 28 = 44, so its top edge rests at the slide value.
    EXPECT_FLOAT_EQ(page.titleLetters[0]->cy, page.titleLetters[0]->hh + 28);
    // The fade is a singleton and would go on into later tests if left running.
    ScreenFade::instance().reset();
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
}

TEST_F(MenuChromeTest, TheFrameIsBuiltOnceAndTheBackgroundOnlyWhereEmpty) {
    BarePage page;
    page.buildFrame();
    const int withFrame = MenuRig::liveSprites();
    EXPECT_EQ(withFrame, baseline + ui::MenuPage::kFramePieces);
    // A second build must keep the existing pieces; allocating again would overwrite the pointers
    // to the first set, and those sprites could no longer be freed.
    page.buildFrame();
    EXPECT_EQ(MenuRig::liveSprites(), withFrame);
    EXPECT_EQ(page.frame[0]->anchor, 1);
    page.buildBackground();
    page.buildBackground();
    EXPECT_EQ(MenuRig::liveSprites(), withFrame + 4);
    EXPECT_TRUE(TextureBank::instance().isLoaded(61));
    // One call releases both the frame and the background and unloads the background's texture, so
    // the count returns to the baseline without a separate step.
    page.freeFrame();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
    EXPECT_FALSE(TextureBank::instance().isLoaded(61));
}

TEST_F(MenuChromeTest, PanelShapesAnchorTheirEndsAndTheThinBarHasNoBody) {
    for (int layout = 0; layout < ui::kPanelLayouts; ++layout) {
        BarePage page;
        page.buildPanel(layout);
        // The count is the same for each layout: a piece the layout does not show is still
        // allocated, and the loop below relies on that when it expects no null slot.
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
                // A hidden piece has no edge to hold on to, so its anchor stays 0 whatever it is
                // in the layouts that show it.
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
        // Freed inside the loop, because each layout is counted from the same baseline.
        page.freePanel();
        EXPECT_EQ(MenuRig::liveSprites(), baseline);
    }
}

// Each title letter shows its rectangle of texture 44 (128 x 128) or 45
// (128 x 64) at its own width and height.
TEST_F(MenuChromeTest, EveryTitleLetter) {
    // clang-format off
    const struct { char letter; int texture; float u0, v0, u1, v1; } rows[] = {
        {'A', 44, 0, 0, 28, 32},     {'B', 44, 28, 0, 53, 32},    {'C', 44, 53, 0, 79, 32},
        {'D', 44, 79, 0, 106, 32},   {'E', 44, 0, 32, 24, 64},    {'F', 44, 24, 32, 46, 64},
        {'G', 44, 46, 32, 73, 64},   {'H', 44, 73, 32, 99, 64},   {'I', 44, 106, 0, 115, 32},
        {'J', 44, 99, 32, 117, 64},  {'K', 44, 0, 64, 25, 96},    {'L', 44, 25, 64, 45, 96},
        {'M', 44, 45, 64, 77, 96},   {'N', 44, 77, 64, 103, 96},  {'O', 44, 0, 96, 29, 128},
        {'P', 44, 103, 64, 128, 96}, {'Q', 45, 24, 32, 53, 69},   {'R', 44, 29, 96, 56, 128},
        {'S', 44, 56, 96, 80, 128},  {'T', 44, 80, 96, 102, 128}, {'U', 44, 102, 96, 126, 128},
        {'V', 45, 0, 0, 28, 32},     {'W', 45, 28, 0, 58, 32},    {'X', 45, 58, 0, 87, 32},
        {'Y', 45, 87, 0, 113, 32},   {'Z', 45, 0, 32, 24, 64},
    };
    // clang-format on
    for (const auto& row : rows) {
        BarePage page;
        // Needed for the clean-up: it sets the flag without which freeFrame would leave the letter
        // behind.
        page.buildFrame();
        const char text[2] = {row.letter, 0};
        page.buildTitle(text);
        const SpriteNode* s = page.titleLetters[0];
        ASSERT_NE(s, nullptr) << row.letter;
        // The two textures differ in height, so the same v stands for different texels: 0.5 is row
        // 64 in texture 44 and row 32 in texture 45.
        const float height = row.texture == 44 ? 128.0f : 64.0f;
        EXPECT_EQ(s->texture, row.texture) << row.letter;
        EXPECT_FLOAT_EQ(s->uL * 128, row.u0) << row.letter;
        EXPECT_FLOAT_EQ(s->uR * 128, row.u1) << row.letter;
        EXPECT_FLOAT_EQ(s->vT * height, row.v0) << row.letter;
        EXPECT_FLOAT_EQ(s->vB * height, row.v1) << row.letter;
        // Letters are drawn one texel to one unit, so A is 28 x 32 and Q, the tall one, 29 x 37.
        EXPECT_FLOAT_EQ(2 * s->hw, row.u1 - row.u0) << row.letter;
        EXPECT_FLOAT_EQ(2 * s->hh, row.v1 - row.v0) << row.letter;
        EXPECT_FLOAT_EQ(s->cx - s->hw, 26) << row.letter;
        page.freeFrame();
    }
}

struct Rect {
    float x, y, w, h, u0, v0, u1, v1;  // place on the screen and texels of the texture
};

// Turns the sprite's centre and half size back into a corner and size, and its texture fractions
// into texels, then compares both with the table. The width must be above zero first, since a zero
// would turn each u into texel 0 and hide the real cause. A failed ASSERT leaves this helper, not
// the calling test.
void expectRect(const SpriteNode* s, int texture, const Rect& r, const std::string& what) {
    ASSERT_NE(s, nullptr) << what;
    TextureBank& bank = TextureBank::instance();
    const auto tw = static_cast<float>(bank.width(texture));
    const auto th = static_cast<float>(bank.height(texture));
    ASSERT_GT(tw, 0) << what;
    EXPECT_EQ(s->texture, texture) << what;
    EXPECT_FLOAT_EQ(s->cx - s->hw, r.x) << what;
    EXPECT_FLOAT_EQ(s->cy - s->hh, r.y) << what;
    EXPECT_FLOAT_EQ(2 * s->hw, r.w) << what;
    EXPECT_FLOAT_EQ(2 * s->hh, r.h) << what;
    EXPECT_FLOAT_EQ(s->uL * tw, r.u0) << what;
    EXPECT_FLOAT_EQ(s->vT * th, r.v0) << what;
    EXPECT_FLOAT_EQ(s->uR * tw, r.u1) << what;
    EXPECT_FLOAT_EQ(s->vB * th, r.v1) << what;
}

// The 22 frame pieces of texture 49 at their places with their texels.
TEST_F(MenuChromeTest, EveryFramePiece) {
    // clang-format off
    const Rect rows[] = {
        {9, 351, 9, 18, 9, 0, 18, 18},     {9, 369, 9, 18, 9, 0, 18, 18},    {9, 387, 9, 18, 9, 0, 18, 18},
        {9, 405, 9, 18, 9, 0, 18, 18},     {9, 423, 9, 18, 9, 0, 18, 18},    {0, 351, 7, 18, 9, 18, 16, 36},
        {0, 369, 7, 18, 9, 18, 16, 36},    {0, 387, 7, 18, 9, 18, 16, 36},   {0, 405, 7, 18, 9, 18, 16, 36},
        {0, 423, 7, 18, 9, 18, 16, 36},    {0, 301, 9, 50, 0, 0, 9, 50},     {9, 329, 4, 22, 18, 0, 22, 22},
        {9, 307, 2, 22, 22, 0, 24, 22},    {9, 285, 2, 22, 24, 0, 26, 22},   {11, 314, 6, 3, 9, 36, 15, 39},
        {0, 441, 23, 7, 70, 2, 93, 9},     {23, 436, 10, 12, 16, 22, 26, 34}, {33, 439, 44, 9, 26, 0, 70, 9},
        {77, 439, 41, 2, 70, 0, 111, 2},   {77, 441, 29, 7, 93, 2, 122, 9},  {114, 441, 6, 7, 9, 39, 15, 46},
        {84, 432, 3, 7, 15, 38, 18, 45},
    };
    // clang-format on
    BarePage page;
    page.buildFrame();
    // The table follows the order of the frame array, so inserting a piece shifts the rows after
    // it. Each piece is drawn at its texel size; the first five repeat one 9 x 18 picture
    // downwards from y 351 to 441.
    for (size_t i = 0; i < std::size(rows); ++i) expectRect(page.frame[i], 49, rows[i], "piece " + std::to_string(i));
    page.freeFrame();
}

// The help window's body in each of the six layouts, and the pieces whose
// places are given: the left corner, the first top segment, and piece 60,
// which only the narrow layout shows.
TEST_F(MenuChromeTest, PanelBodiesAndTheGivenPieces) {
    // clang-format off
    const Rect bodies[] = {
        {26, 399, 460, 30, 50, 42, 58, 50}, {26, 381, 460, 48, 50, 42, 58, 50}, {26, 363, 460, 66, 50, 42, 58, 50},
        {26, 345, 460, 84, 50, 42, 58, 50}, {0, 0, 0, 0, 0, 0, 0, 0},           {26, 345, 340, 84, 50, 42, 58, 50},
    };
    // One piece in one layout. Pieces 0 and 12 are listed for several layouts to show how they
    // rise with the window: from layout 0 to 3 both go up by 3 * 18 = 54, from 406 to 352 and from
    // 395 to 341.
    struct Piece { int piece; int layout; Rect at; };
    const Piece pieces[] = {
        {0, 0, {0, 406, 18, 17, 37, 80, 55, 97}},  {0, 3, {0, 352, 18, 17, 37, 80, 55, 97}},
        {12, 0, {26, 395, 20, 4, 71, 81, 91, 85}}, {12, 3, {26, 341, 20, 4, 71, 81, 91, 85}},
        {12, 4, {26, 427, 20, 4, 71, 81, 91, 85}}, {60, 5, {366, 341, 7, 28, 66, 100, 73, 127}},
    };
    // clang-format on
    for (int layout = 0; layout < 6; ++layout) {
        BarePage page;
        page.buildPanel(layout);
        // Layouts 0 to 3 grow upwards from a fixed lower edge: 399 + 30, 381 + 48, 363 + 66 and
        // 345 + 84 all give 429.
        const Rect& body = bodies[layout];
        const SpriteNode* fill = page.panelFill;
        // The thin bar's row is all zeros. A missing fill and one without size both count as no
        // body, so the check does not depend on how the page leaves it out.
        if (body.w == 0) {
            EXPECT_TRUE(fill == nullptr || fill->hw == 0 || fill->hh == 0) << layout;
        } else {
            expectRect(fill, 37, body, "body of layout " + std::to_string(layout));
        }
        for (const Piece& p : pieces) {
            const SpriteNode* s = page.panel[static_cast<size_t>(p.piece)];
            ASSERT_NE(s, nullptr);
            const bool shown = s->hw > 0 && s->hh > 0;
            if (p.layout != layout) {
                // The other pieces appear in layouts that this table does not list, so nothing is
                // claimed about them there. Piece 60 closes the narrow window at x 366 = 26 + 340
                // and has to stay hidden elsewhere.
                if (p.piece == 60) {
                    EXPECT_FALSE(shown) << "piece 60 in layout " << layout;
                }
                continue;
            }
            const std::string what = "piece " + std::to_string(p.piece) + " layout " + std::to_string(layout);
            ASSERT_TRUE(shown) << what;
            expectRect(s, 46, p.at, what);
        }
        page.freePanel();
    }
}

// The window's edges by layout: 20-wide segments laid from x 26 along the top
// edge (raised 18 for each line beyond the first) and the bottom edge at y 429;
// the thin bar has only its one edge, the narrow window ends at x 366.
TEST_F(MenuChromeTest, PanelEdgeSegmentsByLayout) {
    // clang-format off
    const struct { int layout; float top, bottom; int segments; } rows[] = {
        {0, 395, 429, 23}, {1, 377, 429, 23}, {2, 359, 429, 23}, {3, 341, 429, 23}, {4, 427, -1, 23}, {5, 341, 429, 17},
    };
    // clang-format on
    for (const auto& row : rows) {
        BarePage page;
        page.buildPanel(row.layout);
        // Segments are grouped by the height of their top edge, so the test does not depend on
        // which slots form which edge. The float keys are exact, because whole positions with a
        // half height of 2 involve no rounding.
        std::map<float, std::vector<float>> edges;  // y: the segments' x, left to right
        // These 46 slots hold two edges of 23 segments. Segments a layout does not need have zero
        // size and are skipped below.
        for (size_t i = 12; i <= 57; ++i) {
            const SpriteNode* s = page.panel[i];
            ASSERT_NE(s, nullptr);
            if (s->hw == 0 || s->hh == 0) continue;
            EXPECT_FLOAT_EQ(2 * s->hw, 20) << "layout " << row.layout << " piece " << i;
            EXPECT_FLOAT_EQ(2 * s->hh, 4) << "layout " << row.layout << " piece " << i;
            edges[s->cy - s->hh].push_back(s->cx - s->hw);
        }
        std::vector<float> laid;
        // 23 segments reach from 26 to 486, the right edge of the wide body; 17 reach to 366, that
        // of the narrow one.
        for (int j = 0; j < row.segments; ++j) laid.push_back(26 + 20.0f * static_cast<float>(j));
        std::map<float, std::vector<float>> wanted = {{row.top, laid}};
        // The thin bar's -1 adds no second entry, so a stray bottom edge would make the two maps
        // differ.
        if (row.bottom >= 0) wanted[row.bottom] = laid;
        // Positions were collected in slot order and are sorted to compare from left to right. A
        // segment laid twice stays in the list twice and fails the comparison.
        for (auto& [y, xs] : edges) std::sort(xs.begin(), xs.end());
        EXPECT_EQ(edges, wanted) << "layout " << row.layout;
        page.freePanel();
    }
}

// The title bar and its gradient strip where the title is built, off the
// right edge, and the picture background: two pictures and two fills.
TEST_F(MenuChromeTest, TitleBarStripAndBackgroundWhereTheyBelong) {
    BarePage page;
    page.buildFrame();
    page.buildTitle("AB");
    test::expectSpriteBox(page.titleBar, 512, 40, 512, 4, "title bar");
    EXPECT_EQ(page.titleBar->texture, SpriteList::kUntextured);
    EXPECT_FLOAT_EQ(page.titleBar->depth, 0.5f);
    EXPECT_EQ(page.titleBar->colour, 0x703f3f3fu);
    EXPECT_EQ(page.titleBar->flags, 16);
    test::expectSpriteBox(page.titleStrip, 512, 41, 220, 2, "title strip");
    EXPECT_FLOAT_EQ(page.titleStrip->depth, 0.5f);
    EXPECT_EQ(page.titleStrip->layer, 1);
    EXPECT_EQ(page.titleStrip->flags, 32);
    // The gradient's texture id is made at run time, so it is asked for rather than written down.
    // Its 32 x 1 texels are stretched over 220 x 2.
    expectRect(page.titleStrip, WindowGradient::instance().textureId(), {512, 41, 220, 2, 0, 0, 32, 1}, "strip texels");
    EXPECT_FLOAT_EQ(page.titleLetters[1]->cx - page.titleLetters[1]->hw, 26 + 28) << "B follows A's 28";
    page.buildBackground();
    // clang-format off
    const struct { int texture; Rect at; } parts[] = {
        {61, {135, -1, 256, 256, 0, 0, 256, 256}}, {62, {135, 255, 256, 192, 0, 0, 256, 192}},
        {61, {-1, -1, 136, 448, 0, 0, 1, 1}},      {61, {391, -1, 512, 448, 0, 0, 1, 1}},
    };
    // clang-format on
    for (size_t i = 0; i < 4; ++i) {
        const std::string what = "background " + std::to_string(i);
        expectRect(page.background[i], parts[i].texture, parts[i].at, what);
        EXPECT_FLOAT_EQ(page.background[i]->depth, -5) << what;
        EXPECT_EQ(page.background[i]->layer, 0) << what;
    }
    page.freeFrame();
}

TEST_F(MenuChromeTest, SmallFontGlyphs) {
    // One sprite serves all the cases, so each call has to replace the coordinates and half width
    // the previous character left.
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
        // Digits are 7 texels wide and start with 1, so 9 begins at 8 * 7 = 56, and 0 comes last
        // at 63. Wide letters such as D take 11 texels but are drawn 10 wide. The space gets an
        // empty texel range and keeps the usual half width.
        ui::menuGlyphSet(s, c.c);
        EXPECT_NEAR(s->uL * 128, c.u0, 1e-4) << c.c;
        EXPECT_NEAR(s->uR * 128, c.u1, 1e-4) << c.c;
        EXPECT_FLOAT_EQ(s->hw, c.hw) << c.c;
        // The glyph row lies at v 0..12; the percent sign at 76..88; the space keeps nothing.
        const int height = TextureBank::instance().height(s->texture);
        // A reported height of zero falls back to 128, so that the fractions can still be turned
        // into texels.
        const float texels = height > 0 ? static_cast<float>(height) : 128.0f;
        const float v0 = c.c == '%' ? 76 : 0;
        const float v1 = c.c == ' ' ? 0 : v0 + 12;
        EXPECT_NEAR(s->vT * texels, v0, 1e-4) << c.c;
        EXPECT_NEAR(s->vB * texels, v1, 1e-4) << c.c;
    }
    // No glyph in the table has this half width, so any write by the dash would be noticed.
    s->hw = 9;
    ui::menuGlyphSet(s, '-');
    EXPECT_FLOAT_EQ(s->hw, 9) << "the dash keeps the half size";
    ui::menuGlyphSet(s, '\0');
    EXPECT_FLOAT_EQ(s->uR, 0);
    SpriteList::instance().free(s);
}

TEST_F(MenuChromeTest, ButtonIconsOnlyForTheEightButtons) {
    EXPECT_EQ(ui::menuButtonIcon(0, 0, 1, 16, 17, kPadSelect, true), nullptr);
    // Two valid bits together match no single button, so the result is null just as for a button
    // without an icon.
    EXPECT_EQ(ui::menuButtonIcon(0, 0, 1, 16, 17, kPadCross | kPadCircle, true), nullptr);
    SpriteNode* r2 = ui::menuButtonIcon(10, 20, 1, 18, 17, kPadR2, false);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->texture, 39);
    // The position given is the top-left corner: 10 + 18 / 2 = 19 and 20 + 17 / 2 = 28.5.
    EXPECT_FLOAT_EQ(r2->cx, 19);
    EXPECT_FLOAT_EQ(r2->cy, 28.5f);
    EXPECT_FLOAT_EQ(r2->vT * 128, 41);
    EXPECT_EQ(r2->colour, 0x888888u);
    EXPECT_EQ(r2->layer, 0);
    // The caller owns the returned sprite and has to free it; no page does that here.
    SpriteList::instance().free(r2);
    SpriteNode* layered = ui::menuButtonIcon(10, 20, 1, 18, 17, kPadR2, true);
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(layered->layer, 1);
    SpriteList::instance().free(layered);
}

// The sound test's panel: the two rows of ten segments 30 apart from x 107
// with their end caps, the pieces at both ends, and the bar behind them.
TEST_F(MenuChromeTest, SoundTestPanelWhereItBelongs) {
    // The bar samples texture 39, and expectRect needs the loaded size to turn its coordinates
    // into texels.
    TextureBank::instance().load(39);
    ui::menuSoundTestPanelBuild();
    struct Place {
        float x, y, w, h;
    };
    std::vector<Place> places;
    // The list must follow the order of the panel's sprites, as the loop below pairs them by
    // index: 0 to 9 the upper row, 10 to 19 the lower, then the eight end pieces. Each row ends at
    // 107 + 10 * 30 = 407, where its right cap begins.
    for (int k = 0; k < 10; ++k) places.push_back({107 + 30.0f * static_cast<float>(k), 70, 30, 6});
    for (int k = 0; k < 10; ++k) places.push_back({107 + 30.0f * static_cast<float>(k), 106, 30, 6});
    // clang-format off
    const Place ends[] = {
        {407, 70, 13, 6}, {407, 106, 13, 6}, {427, 82, 15, 18}, {412, 76, 15, 30},
        {99, 70, 8, 6}, {99, 106, 8, 6}, {96, 76, 9, 30}, {79, 71, 17, 40},
    };
    // clang-format on
    places.insert(places.end(), std::begin(ends), std::end(ends));
    const auto& sprites = ui::menuStatics().soundTest.sprites;
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string what = "piece " + std::to_string(i);
        test::expectSpriteBox(sprites[i], places[i].x, places[i].y, places[i].w, places[i].h, what);
        EXPECT_EQ(sprites[i]->texture, 46) << what;
        EXPECT_EQ(sprites[i]->layer, 1) << what;
        EXPECT_FLOAT_EQ(sprites[i]->depth, 1) << what;
    }
    for (size_t i = 0; i < 20; ++i) {
        // Each segment stretches 10 texels to a width of 30. The rows differ in v alone: the upper
        // one shows texels 6 to 12, the lower one 0 to 6.
        EXPECT_FLOAT_EQ(sprites[i]->uL * 128, 93) << i;
        EXPECT_FLOAT_EQ(sprites[i]->vT * 128, i < 10 ? 6 : 0) << i;
        EXPECT_FLOAT_EQ(sprites[i]->uR * 128, 103) << i;
        EXPECT_FLOAT_EQ(sprites[i]->vB * 128, i < 10 ? 12 : 6) << i;
    }
    // The bar fills the space between the ends: it starts at 96 + 9 = 105, where the left piece
    // stops, and ends at 105 + 307 = 412, where the right one begins.
    expectRect(sprites[29], 39, {105, 76, 307, 30, 50, 42, 58, 50}, "bar");
    EXPECT_FLOAT_EQ(sprites[29]->depth, 1);
    // The panel lives in the shared menu statics, not in a page, so the test has to free it before
    // the next one counts sprites.
    ui::menuSoundTestPanelFree();
}

TEST_F(MenuChromeTest, SineAndSoundTestPanel) {
    // The tolerance allows for an approximated sine; the check after it asks that a full turn give
    // the same value as 0.
    EXPECT_NEAR(ui::menuSinDeg(90), 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(ui::menuSinDeg(360), ui::menuSinDeg(0));
    TextureBank::instance().load(39);
    ui::menuSoundTestPanelBuild();
    // Building twice must leave one set of 30 sprites.
    ui::menuSoundTestPanelBuild();
    EXPECT_EQ(MenuRig::liveSprites(), baseline + 30);
    ui::menuSoundTestPanelRecolour(0x20000000);
    // The top byte comes from the argument and the lower three are fixed, so 0x20000000 becomes
    // 0x207f7f7f.
    EXPECT_EQ(ui::menuStatics().soundTest.sprites[0]->colour, 0x207f7f7fu);
    ui::menuSoundTestPanelFree();
    EXPECT_EQ(MenuRig::liveSprites(), baseline);
    ui::menuSoundTestPanelBuild();  // a freed panel builds again
    EXPECT_EQ(MenuRig::liveSprites(), baseline + 30);
    ui::menuSoundTestPanelFree();
}

}  // namespace
}  // namespace zimbrel::game
