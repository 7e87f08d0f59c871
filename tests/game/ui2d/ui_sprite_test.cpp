/*
 * Exercises UiSprite2D through the state it leaves behind in the sprite list, the text printer and
 * the texture bank. Those are process-wide instances, so every test constructs a MemoryBank first:
 * it resets the session and empties the bank, and its destructor does so again for the next test.
 */
#include "game/ui2d/ui_sprite.h"

#include <gtest/gtest.h>

#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

TEST(UiSprite2D, AddedSpritesLiveUntilClear) {
    MemoryBank m;
    UiSprite2D& ui = UiSprite2D::instance();
    Sprite2D& service = ui;
    service.addSprite(297, 0.1f, 0.2f, 0.3f, 0.4f, 50, 60, 7, 10, 12, 0x80FF0000, 1);
    // Slot 297 is accepted with nothing loaded, while this one is dropped, so the count below
    // stays at 1.
    service.addSprite(5, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0);  // unloaded: nothing
    ASSERT_EQ(ui.nodes.size(), 1u);
    const SpriteNode& n = *ui.nodes[0];
    EXPECT_EQ(n.cx, 50.0f);
    EXPECT_EQ(n.vB, 0.4f);
    EXPECT_EQ(n.hh, 12.0f);
    EXPECT_EQ(n.colour, 0x80FF0000u);
    EXPECT_EQ(n.layer, 1);
    ui.clear();
    // Checks that the nodes went back to the shared list, not merely that ui dropped its pointers.
    EXPECT_EQ(SpriteList::instance().liveCount(), 0);
    ui.clear();
    EXPECT_TRUE(ui.nodes.empty());
}

TEST(UiSprite2D, TextGoesThroughThePrinterAsItIs) {
    MemoryBank m;
    m.loadFontPages();
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    UiSprite2D& ui = UiSprite2D::instance();
    ui.drawText("5%d", 30, 40, 2, 4, 5, 0x80808080, false);
    ASSERT_EQ(printer.count, 3);  // "5", "%", "d"
    EXPECT_EQ(printer.layer, 1);
    EXPECT_EQ(printer.glyphSprites[0]->layer, 1);
    EXPECT_EQ(printer.glyphSprites[0]->cx, 34.0f);
    // Two advances of 8 past the first glyph: 34 + 2 x 8 = 50.
    EXPECT_EQ(printer.glyphSprites[2]->cx, 50.0f);

    // Both values differ from the arguments of measureText, so the checks below show that it
    // leaves the printer's settings as they were.
    printer.scaleX = 8;
    printer.proportional = 1;
    EXPECT_EQ(ui.measureText("AB", 16, false), 64.0f);
    EXPECT_EQ(printer.scaleX, 8.0f);
    EXPECT_EQ(printer.proportional, 1);
}

TEST(UiSprite2D, DynamicTexturesCopyAndUpload) {
    MemoryBank m;
    UiSprite2D& ui = UiSprite2D::instance();
    const int slot = ui.createTexture(2, 1);
    ASSERT_EQ(slot, 286);
    const uint32_t pixels[2] = {0x80000001u, 0x40000002u};
    ui.updateTexture(slot, pixels);
    EXPECT_EQ(MemoryBank::bank().pixels(slot)[1], 0x40000002u);
    // Byte 7 is the alpha of the second pixel (1 x 4 + 3). The upload widens 0x80-based alpha to
    // 255, so 64 becomes 64 x 255 / 128 = 127, while the bank's own copy keeps 0x40.
    EXPECT_EQ(m.record(slot).pixels[7], 127);
    ui.updateTexture(slot, MemoryBank::bank().pixels(slot));  // its own buffer: upload only
    EXPECT_EQ(m.record(slot).updates, 2);
    ui.updateTexture(1, pixels);  // no pixel buffer: nothing
    m.loadFontPages();
    ui.updateTexture(1, pixels);  // a loaded file slot has no pixel buffer either
    EXPECT_EQ(MemoryBank::bank().pixels(1), nullptr);
    // Every word of a square texture is copied.
    const int square = ui.createTexture(2, 2);
    const uint32_t four[4] = {1, 2, 3, 0x80000004u};
    ui.updateTexture(square, four);
    EXPECT_EQ(MemoryBank::bank().pixels(square)[3], 0x80000004u);
    ui.releaseTexture(square);
    ui.releaseTexture(slot);
    EXPECT_FALSE(MemoryBank::bank().isLoaded(slot));
}

}  // namespace
}  // namespace zimbrel::game
