// Wide-window treatments and key labels: the geometry functions with the
// numbers of a wide window, and the draw list they produce.
#include "game/ui2d/wide_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "game/ui2d/button_label.h"
#include "game/ui2d/draw_list_2d.h"
#include "game/ui2d/key_label.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "game/ui2d/wide_art.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

DisplayLayout layoutWith(float side, float hud) {
    DisplayLayout l;
    l.sideMargin = side;
    l.hudMargin = hud;
    return l;
}

SpriteDrawRecord record(int texture, float x0, float y0, float x1, float y1, int flags = 0) {
    SpriteDrawRecord r;
    r.texture = texture;
    r.cx = (x0 + x1) / 2;
    r.cy = (y0 + y1) / 2;
    r.hw = (x1 - x0) / 2;
    r.hh = (y1 - y0) / 2;
    r.uL = 0;
    r.vT = 0;
    r.uR = 1;
    r.vB = 1;
    r.colour = 0x80808080;
    r.flags = flags;
    return r;
}

TEST(WideWindowGeometry, BandsAndSolidBlocksReachIntoTheMarginsEvenWithTheClassicHud) {
    // An untextured full-width band 16 units tall: both sides, whatever the HUD layout.
    for (float hud : {0.0f, 64.0f}) {
        const WideExtent band = wideSpriteExtent(record(297, 0, 0, 512, 16), layoutWith(64, hud), 1, 1, 0);
        EXPECT_FLOAT_EQ(band.xL, -64);
        EXPECT_FLOAT_EQ(band.xR, 576);
        EXPECT_TRUE(band.treated);
    }
    const WideExtent thin = wideSpriteExtent(record(297, 0, 0, 512, 15), layoutWith(64, 0), 1, 1, 0);
    EXPECT_FLOAT_EQ(thin.xL, 0);
    EXPECT_FALSE(thin.treated);
    // One texel stretched over a tall block touching the left edge only.
    SpriteDrawRecord block = record(40, 0, 0, 300, 448);
    block.uR = 1.0f / 64;
    block.vB = 1.0f / 64;
    const WideExtent solid = wideSpriteExtent(block, layoutWith(64, 0), 64, 64, 0);
    EXPECT_FLOAT_EQ(solid.xL, -64);
    EXPECT_FLOAT_EQ(solid.xR, 300);
    // The right edge counts from 511.5 on; the left one up to 0.5.
    SpriteDrawRecord rightBlock = record(40, 300, 0, 511.5f, 448);
    rightBlock.uR = 1.0f / 64;
    rightBlock.vB = 1.0f / 64;
    EXPECT_FLOAT_EQ(wideSpriteExtent(rightBlock, layoutWith(64, 0), 64, 64, 0).xR, 575.5f);
    rightBlock.cx -= 0.25f;  // 299.75 .. 511.25
    EXPECT_FLOAT_EQ(wideSpriteExtent(rightBlock, layoutWith(64, 0), 64, 64, 0).xR, 511.25f);
    // A 4:3 window: nothing.
    EXPECT_FALSE(wideSpriteExtent(record(297, 0, 0, 512, 448), layoutWith(0, 0), 1, 1, 0).treated);
}

TEST(WideWindowGeometry, StretchAndSlideActOnlyWithAHudMargin) {
    const SpriteDrawRecord bar = record(40, 0, 100, 512, 120, spriteFlagStretchWide);
    EXPECT_FLOAT_EQ(wideSpriteExtent(bar, layoutWith(48, 0), 64, 64, 0).xL, 0);  // classic HUD
    EXPECT_FALSE(wideSpriteExtent(bar, layoutWith(48, 0), 64, 64, 0).treated) << "so it stays scissored";
    EXPECT_EQ(wideEffectiveFlags(0x3F, 0), 0);
    EXPECT_EQ(wideEffectiveFlags(0x3F, 0.5f), 0x3F);
    const WideExtent stretched = wideSpriteExtent(bar, layoutWith(48, 48), 64, 64, 0);
    EXPECT_FLOAT_EQ(stretched.xL, -48);
    EXPECT_FLOAT_EQ(stretched.xR, 560);
    EXPECT_TRUE(stretched.treated);
    // Slide, hud below (512 - hw) / 2: moved right by the margin, the anchor shift replaced.
    const SpriteDrawRecord strip = record(40, 400, 0, 440, 20, spriteFlagSlideWide);
    const WideExtent slid = wideSpriteExtent(strip, layoutWith(48, 48), 64, 64, -48);
    EXPECT_FLOAT_EQ(slid.xL, 448);
    EXPECT_FLOAT_EQ(slid.xR, 488);
    // Hud above (512 - hw) / 2: re-mapped onto the widened screen.
    const WideExtent far = wideSpriteExtent(strip, layoutWith(300, 300), 64, 64, 0);
    const float x = (40.0f + 600 + 512) * (420 + 512) / (20 + 1024) - 300 - 20;
    EXPECT_FLOAT_EQ(far.xL, x - 20);
    EXPECT_FLOAT_EQ(far.xR, x + 20);
}

TEST(WideWindowGeometry, SplitsStretchTheCentreColumnAndTilesCoverTheMargin) {
    const auto split = wideSplitSpans(100, 200, 0, 1, 0.01f, spriteFlagSplitLeft | spriteFlagSplitRight, 48);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_FLOAT_EQ(split[0].x0, 52);
    EXPECT_FLOAT_EQ(split[0].x1, 102);
    EXPECT_FLOAT_EQ(split[0].u0, 0.01f);
    EXPECT_FLOAT_EQ(split[1].x0, 102);
    EXPECT_FLOAT_EQ(split[1].x1, 198);
    EXPECT_FLOAT_EQ(split[1].u0, 0.5f);
    EXPECT_FLOAT_EQ(split[1].u1, 0.5f);
    EXPECT_FLOAT_EQ(split[2].x1, 248);
    EXPECT_FLOAT_EQ(split[2].u1, 0.99f);
    // A 40-unit sprite at 0..40 tiled 100 units leftwards: two whole tiles and a part.
    const auto left = wideTileSpans(0, 40, 0, 1, spriteFlagTileLeft, 100);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_FLOAT_EQ(left[0].x0, -40);
    EXPECT_FLOAT_EQ(left[2].x0, -100);
    EXPECT_FLOAT_EQ(left[2].x1, -80);
    EXPECT_FLOAT_EQ(left[2].u0, 0.5f);  // only the right half of the last tile
    const auto right = wideTileSpans(472, 512, 0, 1, spriteFlagTileRight, 60);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_FLOAT_EQ(right[1].x1, 572);
    EXPECT_FLOAT_EQ(right[1].u1, 0.5f);
    EXPECT_TRUE(wideTileSpans(0, 0.5f, 0, 1, spriteFlagTileLeft, 100).empty());
    // Over a quarter of the texture, the cut tile starts a quarter into it.
    const auto quarter = wideTileSpans(0, 40, 0.5f, 0.75f, spriteFlagTileLeft, 30);
    ASSERT_EQ(quarter.size(), 1u);
    EXPECT_FLOAT_EQ(quarter[0].x0, -30);
    EXPECT_FLOAT_EQ(quarter[0].u0, 0.5f + 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(quarter[0].u1, 0.75f);
}

TEST(WideWindowGeometry, SideArtHalvesReachOutByTheSmallerOfMarginAndArt) {
    // 3440 x 1440 art reaches (3440 / 1440 x 384 - 512) / 2 = 202.67 units past the picture.
    const float reach = (3440.0f / 1440 * 384 - 512) / 2;
    const auto left = wideSideArtQuad(record(0, 0, 0, 256, 448), 192, 3440, 1440);
    ASSERT_TRUE(left);
    EXPECT_FLOAT_EQ(left->xL, -192);
    EXPECT_FLOAT_EQ(left->xR, 256);
    EXPECT_FLOAT_EQ(left->uL, (-192 + reach) / (512 + 2 * reach));
    EXPECT_FLOAT_EQ(left->uR, (256 + reach) / (512 + 2 * reach));
    const auto right = wideSideArtQuad(record(0, 256, 0, 512, 448), 192, 3440, 1440);
    ASSERT_TRUE(right);
    EXPECT_FLOAT_EQ(right->xL, 256);
    EXPECT_FLOAT_EQ(right->xR, 704);
    EXPECT_FLOAT_EQ(right->vB, 1);
    // The option scenes' upper right tile, one unit up and left: its art keeps the
    // picture's own place (bx = -1).
    const auto shifted = wideSideArtQuad(record(0, 255, -1, 511, 255), 100, 3440, 1440);
    ASSERT_TRUE(shifted);
    EXPECT_FLOAT_EQ(shifted->xL, 255);
    EXPECT_FLOAT_EQ(shifted->xR, 611);
    EXPECT_FLOAT_EQ(shifted->uL, (256 + reach) / (512 + 2 * reach));
    EXPECT_FLOAT_EQ(shifted->uR, (612 + reach) / (512 + 2 * reach));
    EXPECT_FLOAT_EQ(shifted->vT, 0);
    // A wider margin than the art: the art's edge.
    EXPECT_FLOAT_EQ(wideSideArtQuad(record(0, 0, 0, 256, 448), 400, 3440, 1440)->xL, -reach);
    // Art narrower than 4:3 reaches nothing and keeps its picture part in 0..1.
    const auto narrow = wideSideArtQuad(record(0, 0, 0, 256, 448), 192, 1000, 1000);
    ASSERT_TRUE(narrow);
    EXPECT_FLOAT_EQ(narrow->xL, 0);
    EXPECT_FLOAT_EQ(narrow->uL, 0);
    EXPECT_FLOAT_EQ(narrow->uR, 0.5f);
    // The lower menu tile: its part of the art from y 256 on.
    const auto lower = wideSideArtQuad(record(0, 256, 256, 512, 512), 100, 3440, 1440);
    ASSERT_TRUE(lower);
    EXPECT_FLOAT_EQ(lower->yB, 448);
    EXPECT_FLOAT_EQ(lower->vT, 256.0f / 448);
}

class WideDrawList : public testing::Test {
protected:
    void SetUp() override {
        edgeColumnCacheClear();
        wideArtSetFolder(art.path());
    }
    void TearDown() override {
        wideArtRelease();
        wideArtSetFolder({});
        setDisplayLayoutFn(nullptr);
        edgeColumnCacheClear();
    }
    static DisplayLayout wide(int, int) { return layoutWith(64, 64); }
    static DisplayLayout square(int, int) { return layoutWith(0, 0); }
    DrawList2D build() {
        DrawList2D list;
        buildDrawList2D(640, 480, list);
        return list;
    }
    // A dynamic slot of w x h filled with one colour per column band.
    int slotOf(int w, int h, uint32_t leftColour, uint32_t rightColour) {
        const int slot = MemoryBank::bank().createDynamic(w, h);
        uint32_t* p = MemoryBank::bank().pixels(slot);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[y * w + x] = x < w / 2 ? leftColour : rightColour;
        MemoryBank::bank().upload(slot);
        return slot;
    }
    // A full-screen edge-filled backdrop showing texels 0..texRight of an 8 x 8 slot.
    static void edgeFilledBackdrop(int slot, float texRight) {
        SpriteNode* s = SpriteList::instance().alloc(0, 0, 2, 512, 448, 0, 0, texRight, 8, slot, 0);
        s->colour = 0x80808080;
        s->flags = spriteFlagEdgeFill;
    }

    MemoryBank bank;
    zimbrel::test::TempDir art;
};

TEST_F(WideDrawList, EdgeColourIsNotStaleWhenATextureIdIsReused) {
    bank.backend.reuseIds = true;
    const int slot = slotOf(4, 4, 0x800000FF, 0x8000FF00);
    const unsigned int id = MemoryBank::bank().texture(slot)->id;
    EXPECT_EQ(edgeColumnColour(slot, 0.1f, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(edgeColumnColour(slot, 0.9f, 0, 1), 0xFF00FF00u);
    EXPECT_EQ(edgeColumnColour(slot, 0.1f, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(bank.backend.reads, 2);  // cached per column
    // The first column is read as itself.
    const int striped = MemoryBank::bank().createDynamic(4, 4);
    for (int i = 0; i < 16; ++i) MemoryBank::bank().pixels(striped)[i] = i % 4 == 0 ? 0x80000011u : 0x80000022u;
    MemoryBank::bank().upload(striped);
    EXPECT_EQ(edgeColumnColour(striped, 0.125f, 0, 1), 0xFF000011u);
    MemoryBank::bank().unload(striped);
    MemoryBank::bank().unload(slot);
    const int again = slotOf(4, 4, 0x80FF0000, 0x80FF0000);
    ASSERT_EQ(again, slot);
    ASSERT_EQ(MemoryBank::bank().texture(again)->id, id);  // the same GL id
    EXPECT_EQ(edgeColumnColour(again, 0.1f, 0, 1), 0xFFFF0000u);
}

TEST_F(WideDrawList, EdgeMedianTakesTheMiddleValueOfEachChannel) {
    const std::vector<uint8_t> column = {10, 200, 0, 255, 30, 100, 0, 255, 20, 0, 9, 255};  // 1 x 3
    EXPECT_EQ(edgeColumnMedian(column, 1, 0, 0, 3), 0xFF006414u);
    EXPECT_EQ(edgeColumnMedian(column, 1, 0, 0, 2), 0xFF00C81Eu);  // n / 2 of two: the larger
}

TEST_F(WideDrawList, AnEdgeFilledBackdropGetsASolidFillAndAFadeStripOnEachSide) {
    setDisplayLayoutFn(&wide);
    edgeFilledBackdrop(slotOf(8, 8, 0x80204060, 0x80204060), 8);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 5u);  // the sprite, then fill and strip on the left and the right
    EXPECT_TRUE(list.commands[0].scissor);
    const DrawCommand2D& fill = list.commands[1];
    EXPECT_FALSE(fill.scissor);
    EXPECT_EQ(fill.mode, 0);
    const Vertex2D& f = list.vertices[fill.first];
    EXPECT_FLOAT_EQ(f.x, -64.5f);
    EXPECT_EQ(f.r, 0x60 * 0x80 >> 8);
    EXPECT_EQ(f.a, 128);
    const DrawCommand2D& strip = list.commands[2];
    EXPECT_EQ(strip.mode, 1);
    EXPECT_FLOAT_EQ(list.vertices[strip.first].x, -16);
    EXPECT_EQ(list.vertices[strip.first].a, 0);        // outer end faded out
    EXPECT_EQ(list.vertices[strip.first + 3].a, 128);  // the edge itself
    EXPECT_FLOAT_EQ(list.vertices[list.commands[3].first + 3].x, 575.5f);
    // Every channel of the solid fill is the edge colour times the sprite's, over 256.
    EXPECT_EQ(std::vector<int>({f.r, f.g, f.b}), (std::vector<int>{0x30, 0x20, 0x10}));
    // On the right the fill starts at the edge 511.5 and the strip runs 16 units out from it.
    EXPECT_FLOAT_EQ(list.vertices[list.commands[3].first].x, 511.5f);
    EXPECT_FLOAT_EQ(list.vertices[list.commands[4].first].x, 511.5f);
    EXPECT_FLOAT_EQ(list.vertices[list.commands[4].first + 3].x, 527.5f);
    // The sprite's own quad: the magnified half-texel inset and half a texel more at a touching edge.
    EXPECT_FLOAT_EQ(list.vertices[list.commands[0].first].u, 1.0f / 8);
}

// The right edge colour is read half a texel inside the sprite's right texel edge:
// a backdrop showing the left half of a two-coloured texture continues its left colour.
TEST_F(WideDrawList, TheRightEdgeColourIsReadInsideTheSprite) {
    setDisplayLayoutFn(&wide);
    edgeFilledBackdrop(slotOf(8, 8, 0x80204060, 0x80000000), 4);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 5u);
    const Vertex2D& right = list.vertices[list.commands[3].first];
    EXPECT_EQ(std::vector<int>({right.r, right.g, right.b}), (std::vector<int>{0x30, 0x20, 0x10}));
}

TEST_F(WideDrawList, MissingSideArtLeavesTheBackdropAndIsLoggedOnceAndSquareWindowsNeverLoadIt) {
    const int slot = slotOf(8, 8, 0x80808080, 0x80808080);
    SpriteNode* s = SpriteList::instance().alloc(0, 0, 2, 256, 448, 0, 0, 8, 8, slot, 0);
    s->colour = 0x80808080;
    s->flags = spriteFlagTitleArt;
    testing::internal::CaptureStderr();
    setDisplayLayoutFn(&square);
    build();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setDisplayLayoutFn(&wide);
    testing::internal::CaptureStderr();
    DrawList2D list = build();
    build();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "widescreen art " + (art.path() / "title_wide.png").string() + ": not used\n");
    ASSERT_EQ(list.commands.size(), 1u);  // drawn as an ordinary, scissored sprite
    EXPECT_TRUE(list.commands[0].scissor);
}

TEST_F(WideDrawList, SideArtReplacesTheFlaggedBackdropUnscissored) {
    Image image = GenImageColor(320, 120, Color{10, 20, 30, 255});
    ASSERT_TRUE(ExportImage(image, (art.path() / "options_wide.png").string().c_str()));
    UnloadImage(image);
    setDisplayLayoutFn(&wide);
    const int slot = slotOf(8, 8, 0x80808080, 0x80808080);
    SpriteNode* s = SpriteList::instance().alloc(256, 0, 2, 256, 448, 0, 0, 8, 8, slot, 0);
    s->colour = 0x80808080;
    s->flags = spriteFlagOptionsArt | spriteFlagEdgeFill;
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand2D& c = list.commands[0];
    EXPECT_NE(c.glTexture, 0u);
    EXPECT_FALSE(c.scissor);
    EXPECT_FLOAT_EQ(list.vertices[c.first + 2].x, 512 + 64);
    // The art reaches 256 units past the picture; the margin shows 64 of them.
    EXPECT_FLOAT_EQ(list.vertices[c.first + 2].u, (512.0f + 64 + 256) / (512 + 2 * 256));
}

const char* enterLabel(uint32_t bit) { return bit == 0x40 ? "Enter" : nullptr; }
const char* emptyLabel(uint32_t) { return ""; }
const char* longLabel(uint32_t) { return "ABCDEFGHIJKLMNOPQRSTUVW"; }

struct LabelHookScope {
    explicit LabelHookScope(ButtonLabelFn fn) { setButtonLabelHook(fn); }
    ~LabelHookScope() { setButtonLabelHook(nullptr); }
};

SpriteDrawRecord crossIcon(float height, uint32_t colour) {
    SpriteDrawRecord r = record(40, 100, 100, 100 + height * 16 / 17, 100 + height);
    r.uL = 16.0f / 64;
    r.uR = 32.0f / 64;
    r.vT = 0;
    r.vB = 17.0f / 32;
    r.colour = colour;
    return r;
}

TEST(KeyLabels, IconsAreMatchedByTheirTexelRectangle) {
    SpriteDrawRecord r = crossIcon(17, 0x80808080);
    EXPECT_EQ(buttonGlyphRow(r, 64, 32), 1);
    r.uL += 0.1f / 64;
    EXPECT_EQ(buttonGlyphRow(r, 64, 32), -1);
    r = record(39, 0, 0, 18, 17);
    r.uL = 94.0f / 128;
    r.vT = 58.0f / 128;
    r.uR = 112.0f / 128;
    r.vB = 75.0f / 128;
    EXPECT_EQ(buttonGlyphRow(r, 128, 128), 6);  // l2
    // Every row of the table by its slot, texel rectangle and pad bit; a texel
    // edge 0.05 off no longer matches, 0.04 off still does.
    struct Row {
        int slot;
        float uL, vT, uR, vB;
        uint32_t bit;
    };
    // clang-format off
    const Row rows[] = {
        {40, 0, 0, 16, 17, 0x20},     {40, 16, 0, 32, 17, 0x40},    {40, 32, 0, 48, 17, 0x80},
        {40, 48, 0, 64, 17, 0x10},    {39, 94, 26, 112, 41, 0x4},   {39, 94, 11, 112, 26, 0x8},
        {39, 94, 58, 112, 75, 0x1},   {39, 94, 41, 112, 58, 0x2},
    };
    // clang-format on
    for (int i = 0; i < 8; ++i) {
        SpriteDrawRecord icon = record(rows[i].slot, 0, 0, 16, 16);
        icon.uL = rows[i].uL / 128;
        icon.vT = rows[i].vT / 128;
        icon.uR = rows[i].uR / 128;
        icon.vB = rows[i].vB / 128;
        EXPECT_EQ(buttonGlyphRow(icon, 128, 128), i);
        EXPECT_EQ(buttonGlyphTable()[static_cast<size_t>(i)].padBit, rows[i].bit) << i;
        icon.vB = (rows[i].vB + 0.04f) / 128;
        EXPECT_EQ(buttonGlyphRow(icon, 128, 128), i);
        icon.vB = (rows[i].vB + 0.052f) / 128;
        EXPECT_EQ(buttonGlyphRow(icon, 128, 128), -1) << i;
    }
}

TEST(KeyLabels, PillSizesAlphasAndScaleFollowTheIcon) {
    const KeyLabelLayout a = keyLabelLayout(crossIcon(18, 0x40808080), "Ab", 0);
    EXPECT_FLOAT_EQ(a.scale, 0.7f);
    EXPECT_EQ(a.fillColour >> 24, 111u);
    EXPECT_EQ(a.outlineColour >> 24, 127u);
    EXPECT_EQ(a.glyphColour >> 24, 64u);
    EXPECT_EQ(a.outlineColour & 0xFF, 102u);  // 0.8 x 128
    ASSERT_EQ(a.glyphs.size(), 2u);
    // Too long: cut at 16 glyphs, scaled down until the pill is exactly 2.6 x the larger side.
    const KeyLabelLayout l = keyLabelLayout(crossIcon(18, 0x80808080), "ABCDEFGHIJKLMNOPQRSTUVW", 0);
    EXPECT_EQ(l.glyphs.size(), 16u);
    EXPECT_NEAR(l.right - l.left, 2.6f * 18, 1e-3f);
    // Empty: a box of the icon's size.
    const KeyLabelLayout e = keyLabelLayout(crossIcon(18, 0x80808080), "", 0);
    EXPECT_TRUE(e.glyphs.empty());
    EXPECT_NEAR(e.right - e.left, 18, 1e-4f);
    EXPECT_FLOAT_EQ(e.top, 100);
    EXPECT_FLOAT_EQ(e.bottom, 118);
    // Centred on the icon moved by the anchor shift; border 0.075 H, outer radius
    // 0.24 of the smaller side, the outline starting at 180 degrees of each corner.
    const SpriteDrawRecord icon = crossIcon(18, 0x80808080);
    const KeyLabelLayout shifted = keyLabelLayout(icon, "", 5);
    EXPECT_FLOAT_EQ(shifted.left, icon.cx + 5 - 9);
    EXPECT_FLOAT_EQ(a.border, 1.35f);
    EXPECT_FLOAT_EQ(a.outerRadius, 0.24f * 18);
    EXPECT_FLOAT_EQ(a.innerRadius, 0.24f * 18 - 1.35f);
    const float R = a.outerRadius;
    EXPECT_FLOAT_EQ(a.outer[0], a.left);  // corner 0 at 180 degrees
    EXPECT_FLOAT_EQ(a.outer[1], a.top + R);
    EXPECT_NEAR(a.outer[2 * 2], a.left + R - R * 0.70710678f, 1e-4);  // 225 degrees
    EXPECT_NEAR(a.outer[2 * 2 + 1], a.top + R - R * 0.70710678f, 1e-4);
    EXPECT_NEAR(a.inner[2 * 2 + 1], a.top + R - a.innerRadius * 0.70710678f, 1e-4);
}

class KeyLabelDrawList : public testing::Test {
protected:
    void SetUp() override {
        bank.loadFontPages();
        Image sheet = GenImageColor(64, 32, Color{200, 200, 200, 128});
        const std::filesystem::path path = bank.assets.path() / MemoryBank::bank().path(40);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(ExportImage(sheet, path.string().c_str()));
        UnloadImage(sheet);
        MemoryBank::bank().load(40);
        ASSERT_TRUE(MemoryBank::bank().isLoaded(40));
    }
    void TearDown() override { setButtonLabelHook(nullptr); }
    static SpriteNode* icon(int keep) {
        SpriteNode* s = SpriteList::instance().allocBlank(40, 0);
        const SpriteDrawRecord r = crossIcon(18, 0x80808080);
        s->cx = r.cx;
        s->cy = r.cy;
        s->hw = r.hw;
        s->hh = r.hh;
        s->uL = r.uL;
        s->vT = r.vT;
        s->uR = r.uR;
        s->vB = r.vB;
        s->colour = r.colour;
        s->keepButtonIcon = keep;
        return s;
    }
    static DrawList2D build() {
        DrawList2D list;
        buildDrawList2D(640, 480, list);
        return list;
    }
    // The glyph quads after the pill (glyphs of one font page share a command).
    static size_t glyphQuads(const DrawList2D& list) {
        size_t quads = 0;
        for (size_t i = 1; i < list.commands.size(); ++i) {
            EXPECT_EQ(list.commands[i].shape, Shape2D::Quads);
            quads += list.commands[i].count / 4;
        }
        return quads;
    }
    MemoryBank bank;
};

TEST_F(KeyLabelDrawList, ALabelReplacesTheIconUnlessKeptOrUnbound) {
    SpriteNode* s = icon(0);
    EXPECT_EQ(build().commands.size(), 1u);  // no hook: the icon
    setButtonLabelHook(&enterLabel);
    DrawList2D list = build();
    ASSERT_GE(list.commands.size(), 2u);  // the pill, then one quad per glyph
    EXPECT_EQ(glyphQuads(list), 5u);
    EXPECT_EQ(list.commands[0].shape, Shape2D::Triangles);
    EXPECT_EQ(list.commands[0].count, 20u * 3 + 20u * 6);
    EXPECT_EQ(list.commands[1].texture, TextPrinter::glyphSlot(list.commands[1].texture == 1 ? 0 : 48));
    // The outline's first pair of triangles: (outer 0, outer 1, inner 0), (inner 0, outer 1, inner 1).
    const KeyLabelLayout k = keyLabelLayout(crossIcon(18, 0x80808080), "Enter", 0);
    const Vertex2D* outline = &list.vertices[list.commands[0].first + 60];
    EXPECT_FLOAT_EQ(outline[1].x, k.outer[2]);
    EXPECT_FLOAT_EQ(outline[4].x, k.outer[2]);
    EXPECT_FLOAT_EQ(outline[4].y, k.outer[3]);
    EXPECT_FLOAT_EQ(outline[5].y, k.inner[3]);
    // "E" (glyph 52, column 4 and row 6 of page 1) at scale 0.7: pen = cx - 0.7 x 42 / 2,
    // x = floor(pen + 0.7 x -3), a cell of 11.2 x 12.6 centred on the icon's y.
    const float cx = crossIcon(18, 0).cx;
    const Vertex2D* e = &list.vertices[list.commands[1].first];
    const auto pw = static_cast<float>(MemoryBank::bank().width(1));
    const auto ph = static_cast<float>(MemoryBank::bank().height(1));
    EXPECT_FLOAT_EQ(e[0].x, std::floor(cx - 14.7f - 2.1f));
    EXPECT_FLOAT_EQ(e[2].x, std::floor(cx - 14.7f - 2.1f) + 11.2f);
    EXPECT_FLOAT_EQ(e[0].y, 109 - 6.3f);
    EXPECT_FLOAT_EQ(e[1].y, 109 + 6.3f);
    EXPECT_FLOAT_EQ(e[0].u, 64 / pw);
    EXPECT_FLOAT_EQ(e[0].v, 108 / ph);
    EXPECT_FLOAT_EQ(e[2].u, 80 / pw);
    EXPECT_FLOAT_EQ(e[2].v, 126 / ph);
    EXPECT_EQ(e[0].a, 0x80);
    s->keepButtonIcon = 1;
    EXPECT_EQ(build().commands.size(), 1u);
    s->keepButtonIcon = 0;
    s->uL = 0;  // circle: the hook answers null, the icon stays
    s->uR = 16.0f / 64;
    EXPECT_EQ(build().commands.size(), 1u);
    setButtonLabelHook(&emptyLabel);
    list = build();
    ASSERT_EQ(list.commands.size(), 1u);  // an empty pill of the icon's size
    EXPECT_EQ(list.commands[0].mode, 0);
}

const char* l2Label(uint32_t bit) { return bit == 0x1 ? "Q" : nullptr; }

// The shoulder buttons on slot 39 are labelled as well.
TEST_F(KeyLabelDrawList, ShoulderIconsOfSlot39AreLabelledToo) {
    Image sheet = GenImageColor(128, 128, Color{200, 200, 200, 128});
    const std::filesystem::path path = bank.assets.path() / MemoryBank::bank().path(39);
    ASSERT_TRUE(ExportImage(sheet, path.string().c_str()));
    UnloadImage(sheet);
    MemoryBank::bank().load(39);
    SpriteNode* s = SpriteList::instance().allocBlank(39, 0);
    s->cx = 100;
    s->cy = 100;
    s->hw = 9;
    s->hh = 8.5f;
    s->uL = 94.0f / 128;
    s->vT = 58.0f / 128;
    s->uR = 112.0f / 128;
    s->vB = 75.0f / 128;
    s->colour = 0x80808080;
    setButtonLabelHook(&l2Label);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 2u);  // the pill and the glyph "Q"
    EXPECT_EQ(list.commands[0].shape, Shape2D::Triangles);
    EXPECT_EQ(glyphQuads(list), 1u);
}

TEST_F(KeyLabelDrawList, LongLabelsAreCutAtSixteenGlyphs) {
    icon(0);
    setButtonLabelHook(&longLabel);
    EXPECT_EQ(glyphQuads(build()), 16u);
}

}  // namespace
}  // namespace zimbrel::game
