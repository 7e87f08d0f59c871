// Text boxes: the typewriter reveal, hold, wrapping, the line cut-off, the
// fade and clearing, seen through the glyphs the printer emits.
#include "game/ui2d/text_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

class TextBoxesTest : public testing::Test {
protected:
    void SetUp() override {
        bank.loadFontPages();
        TextPrinter::instance().init();
    }
    // One tick: the glyphs of the tick before are gone, the boxes print again.
    int tick() {
        TextPrinter::instance().clear();
        TextBoxes::instance().drawAll();
        return TextPrinter::instance().count;
    }
    static TextBox& box(int i) { return TextBoxes::instance().boxes[static_cast<size_t>(i)]; }
    test::MemoryBank bank;
};

TEST_F(TextBoxesTest, RevealsOneByteATickAndHoldStopsIt) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(10, 20, 400, 100, 3, "ABCDEF");
    EXPECT_TRUE(boxes.isActive(3));
    EXPECT_EQ(box(3).revealCount, -1);
    EXPECT_EQ(tick(), 1);  // revealCount 0: the first byte opens the line
    EXPECT_EQ(tick(), 2);
    // The box's glyphs are drawn on layer 1 whatever layer the printer had.
    EXPECT_EQ(TextPrinter::instance().glyphSprites[0]->layer, 1);
    // A box without a fade stays at full alpha: 64 in the top byte over its colour.
    EXPECT_EQ(TextPrinter::instance().glyphSprites[1]->colour, 0x40BBBBBBu);
    EXPECT_EQ(box(3).alpha, 1.0f);
    box(3).hold = 1;
    EXPECT_EQ(tick(), 2);
    EXPECT_EQ(tick(), 2);
    box(3).hold = 0;
    box(3).revealStep = 4;
    EXPECT_EQ(tick(), 6);
    EXPECT_EQ(tick(), 6);
    EXPECT_EQ(TextPrinter::instance().layer, 1);
    EXPECT_EQ(TextPrinter::instance().colour, 0x40BBBBBBu);
}

TEST_F(TextBoxesTest, LinesWrapAtTheWidthAfterAnOddByteAndAtNewlines) {
    TextBoxes& boxes = TextBoxes::instance();
    // Each letter of "AAAA..." is 13 units wide at scale 1: the line passes 40 after four letters.
    boxes.set(0, 50, 40, 100, 0, "AAAAAAAAAA\nBB");
    box(0).revealStep = 100;
    tick();
    TextPrinter& printer = TextPrinter::instance();
    ASSERT_EQ(printer.count, 12);
    // The first line breaks after an odd byte index once its width passed 40.
    std::vector<float> rows;
    for (int i = 0; i < printer.count; ++i) rows.push_back(printer.glyphSprites[static_cast<size_t>(i)]->cy);
    const float first = rows[0];
    int onFirst = 0;
    for (float y : rows)
        if (y == first) ++onFirst;
    EXPECT_EQ(onFirst, 6);  // 52 > 40 was measured before byte 5: the line ends with it
    // 6 letters, 4 and the newline, then "B" alone (the last printed width was above 40), then "B".
    EXPECT_FLOAT_EQ(rows.back() - first, 3 * 9 * 2 * 0.85f);
}

// A horizontal box hands its own spacing to the printer and gives back proportional
// spacing afterwards: without it every glyph takes one 16-unit cell.
TEST_F(TextBoxesTest, AHorizontalBoxPrintsWithItsOwnSpacing) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(10, 20, 400, 100, 0, "AiA");
    box(0).proportional = 0;
    box(0).revealStep = 10;
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 0;
    tick();
    ASSERT_EQ(printer.count, 3);
    std::vector<float> xs;
    for (int i = 0; i < printer.count; ++i) xs.push_back(printer.glyphSprites[static_cast<size_t>(i)]->cx);
    EXPECT_EQ(xs, (std::vector<float>{18, 34, 50}));
    EXPECT_EQ(printer.proportional, 1);
}

TEST_F(TextBoxesTest, TextIsCutAtItsSizeAndLongLinesStopTheBox) {
    TextBoxes& boxes = TextBoxes::instance();
    const std::string longText(2000, 'a');
    boxes.set(0, 0, 100000, 100, 1, longText);
    EXPECT_EQ(std::string(box(1).text.data()).size(), 1025u);
    EXPECT_EQ(box(1).text[1025], '\0');
    boxes.set(0, 0, 100000, 100, 2, "%s", longText);  // as the event texts and the menu help pass theirs
    EXPECT_EQ(std::string(box(2).text.data()).size(), 1025u);
    boxes.clear(2);
    box(1).revealStep = 2000;
    // A line reaching 126 bytes without a break ends the box's drawing before it is printed.
    EXPECT_EQ(tick(), 0);
    boxes.set(0, 0, 100000, 100, 1, "AB\n" + longText);
    box(1).revealStep = 2000;
    EXPECT_EQ(tick(), 2);
}

TEST_F(TextBoxesTest, FadesStopAtTheEndsAndClearTakesAllOrOne) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(0, 0, 100, 100, 2, "A");
    box(2).alpha = 0.1f;
    box(2).alphaStep = -0.25f;
    tick();
    EXPECT_EQ(TextPrinter::instance().glyphSprites[0]->colour, 0x06BBBBBBu) << "alpha 0.1 is 6.4 of 64";
    EXPECT_EQ(box(2).alpha, 0);
    EXPECT_EQ(box(2).alphaStep, -1);
    box(2).alphaStep = 0.6f;
    tick();
    tick();
    EXPECT_EQ(box(2).alpha, 1);
    EXPECT_EQ(box(2).alphaStep, -1);

    boxes.set(0, 0, 100, 100, 5, "B");
    boxes.clear(10);
    EXPECT_TRUE(boxes.isActive(2));
    EXPECT_TRUE(boxes.isActive(5));
    boxes.clear(-1);
    EXPECT_FALSE(boxes.isActive(2));
    EXPECT_FALSE(boxes.isActive(5));
    EXPECT_EQ(box(5).width, 0);
    EXPECT_EQ(box(5).colour, 0xBBBBBBu);  // the other fields keep their values
    EXPECT_EQ(tick(), 0);
}

TEST_F(TextBoxesTest, AVerticalBoxPrintsPrimitivesRunningUp) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(100, 300, 100, 200, 4, "AB");
    box(4).layout = 1;
    box(4).revealStep = 10;
    tick();
    TextPrinter& printer = TextPrinter::instance();
    ASSERT_EQ(printer.count, 2);
    EXPECT_EQ(printer.glyphKinds[0], 1);
    EXPECT_EQ(printer.primMode, 0);
    EXPECT_GT(printer.glyphPrims[0]->y, printer.glyphPrims[1]->y);
}

}  // namespace
}  // namespace zimbrel::game
