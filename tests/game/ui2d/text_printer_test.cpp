/*
 * Prints short texts and reads back the glyph objects they leave behind, checking position,
 * texture page, texture coordinates and pen movement. A print starts at the pen, adds its glyphs
 * to those already there and leaves the pen after the last one, until clear() removes the glyphs.
 * Horizontal text becomes sprites and vertical text becomes primitives. Measuring, mapping bytes
 * to glyphs, cleaning up file paths and centring are checked on their own.
 */
#include "game/ui2d/text_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui2d/prim_list.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

// The printer is one shared instance and the tests change its pen, scale and modes directly, so
// each test starts with the font pages loaded and a fresh init().
class TextPrinterTest : public testing::Test {
protected:
    void SetUp() override {
        bank.loadFontPages();
        printer().init();
    }
    static TextPrinter& printer() { return TextPrinter::instance(); }
    // Only for glyphs printed as sprites, with i below count; those printed with primMode 1 are
    // read through glyphPrims.
    static const SpriteNode& glyph(int i) { return *printer().glyphSprites[static_cast<size_t>(i)]; }

    MemoryBank bank;
};

// A glyph's centre is its own offset plus the pen plus half the 16-unit cell, cut to a whole
// number. "A" has offset -1 and advance 13, "B" has -2.5 and 11, so the pen goes 100, 113, 124 and
// "B" lands on 118, not 118.5.
TEST_F(TextPrinterTest, ProportionalGlyphsUseOffsetsAndTruncatedAdvances) {
    printer().penX = 100;
    printer().penY = 50;
    printer().print("AB");
    ASSERT_EQ(printer().count, 2);
    EXPECT_EQ(glyph(0).cx, 107.0f);  // trunc(-1 + 100 + 8)
    EXPECT_EQ(glyph(1).cx, 118.0f);  // pen 113: trunc(-2.5 + 113 + 8)
    EXPECT_EQ(printer().penX, 124.0f);
    EXPECT_EQ(glyph(0).cy, 58.0f);
    EXPECT_EQ(glyph(0).hw, 8.0f);
    EXPECT_EQ(glyph(0).texture, 1);
    EXPECT_EQ(glyph(0).colour, 0xFFFFFFFFu);
    // "A" is glyph 48: page 1, column 0, row 6.
    EXPECT_EQ(glyph(0).uL, 0.5f / 128);
    // Cells are 16 x 18 texels and the coordinates sit half a texel inside them: row 6 starts at 6
    // x 18 = 108, which gives 108.5 at the top and 125.5 at the bottom.
    EXPECT_EQ(glyph(0).vT, 108.5f / 128);
    EXPECT_EQ(glyph(0).uR, 15.5f / 128);
    EXPECT_EQ(glyph(0).vB, 125.5f / 128);
    // "B" is glyph 49: page 1, column 1, row 6.
    EXPECT_EQ(glyph(1).uL, 16.5f / 128);
}

TEST_F(TextPrinterTest, NewlineReturnsToTheStartOfTheCall) {
    printer().penX = 40;
    printer().penY = 20;
    printer().print("a\nb");
    ASSERT_EQ(printer().count, 2);
    EXPECT_EQ(glyph(1).cx, 45.0f);  // "b": trunc(-3 + 40 + 8)
    EXPECT_EQ(glyph(1).cy, 44.0f);  // line y 36
    // The pen stays on the last line printed, one 16-unit line below the start, so a following
    // print goes on from there.
    EXPECT_EQ(printer().penY, 36.0f);
}

TEST_F(TextPrinterTest, FixedAdvanceAndGlyphPages) {
    // Without proportional spacing the glyph offsets are left out and each glyph takes a whole
    // cell. Scale 8 is full size, so 10 makes the cell 16 x 10 / 8 = 20 wide, with centres at 10
    // and 30. The cut lead byte still takes a cell.
    printer().proportional = 0;
    printer().scaleX = 10;
    printer().penX = 0;
    printer().print("I%c", 0x88);  // "I" then a lead byte cut by the end
    ASSERT_EQ(printer().count, 2);
    EXPECT_EQ(glyph(0).cx, 10.0f);
    EXPECT_EQ(glyph(1).cx, 30.0f);
    EXPECT_EQ(printer().penX, 40.0f);
    printer().print("\x98\x67");  // glyph 114 on the third page
    // A page holds 8 columns of 7 rows, 56 glyphs, so glyph 114 falls on the third page (114 / 56
    // = 2, counted from 0).
    EXPECT_EQ(glyph(2).texture, 3);
}

TEST_F(TextPrinterTest, PrintsAtMost287CharactersAnd512GlyphsPerTick) {
    printer().print("%s", std::string(300, 'A'));
    EXPECT_EQ(printer().count, 287);
    printer().print("%s", std::string(300, 'A'));
    // The limit of 287 holds for each call, the one of 512 for all glyphs since the last clear():
    // only 225 letters of the second call still fit.
    EXPECT_EQ(printer().count, 512);
    EXPECT_EQ(SpriteList::instance().liveCount(), 512);
    printer().clear();
    EXPECT_EQ(printer().count, 0);
    EXPECT_EQ(SpriteList::instance().liveCount(), 0);
}

TEST_F(TextPrinterTest, AMissingPageStopsThePrintWhereItIs) {
    MemoryBank::bank().unload(2);
    printer().penX = 10;
    // The literal is split because "B" is a hex digit and would otherwise be read as part of the
    // \x67 escape.
    printer().print(
        "A\x98\x67"
        "B");  // pages 1, 3 and 1
    EXPECT_EQ(printer().count, 3);
    printer().clear();
    printer().penX = 10;
    printer().print("Ai");  // "i" is glyph 82 on page 2
    EXPECT_EQ(printer().count, 1);
    // Only "A" moved the pen, 10 + 13; the glyph without a page adds no advance.
    EXPECT_EQ(printer().penX, 23.0f);
    // Once the page is there: glyph 82 is in column 2 and row 10 mod 7 = 3 of its page.
    ASSERT_TRUE(
        zimbrel::test::writeFontPage(bank.assets.path() / MemoryBank::bank().path(2), zimbrel::test::FontPageDesc{}));
    MemoryBank::bank().load(2);
    printer().print("i");
    ASSERT_EQ(printer().count, 2);
    EXPECT_EQ(glyph(1).texture, 2);
    EXPECT_EQ(glyph(1).uL, 32.5f / 128);
    EXPECT_EQ(glyph(1).vT, 54.5f / 128);
}

TEST_F(TextPrinterTest, MeasureTakesTheWidestOfFourLines) {
    // The advances are 13, 11 and 12, so "ABC" is 36 wide against 24 for "AB".
    EXPECT_EQ(printer().measure("AB\nABC"), 36.0f);
    EXPECT_EQ(printer().measure("A\nA\nA\nAB\nABCDEFGH"), 24.0f);  // the fifth line does not count
    printer().proportional = 0;
    EXPECT_EQ(printer().measure("ABC"), 48.0f);
    printer().proportional = 1;
    printer().scaleX = 4;                       // half scale: each width truncated on its own
    EXPECT_EQ(printer().measure("BB"), 10.0f);  // 2 x trunc(5.5)
    EXPECT_EQ(printer().count, 0);
}

TEST_F(TextPrinterTest, GlyphIndexMapsAsciiOntoFullWidthForms) {
    struct Case {
        const char* text;
        int glyph;
        int length;
    };
    // Digits, capitals and small letters are three unbroken runs from 38, 48 and 74. Glyph 0 is
    // the blank, also given for characters the font lacks, while a tab gives -1. Two-byte codes
    // report length 2 even when they map to the blank, so stepping by the length skips the trail
    // byte.
    const std::vector<Case> cases = {
        {"0", 38, 1},       {"9", 47, 1},       {"A", 48, 1},       {"Z", 73, 1},        {"a", 74, 1},
        {"z", 99, 1},       {" ", 0, 1},        {"+", 20, 1},       {"|", 12, 1},        {"@", 31, 1},
        {"'", 15, 1},       {"\\", 0, 1},       {"~", 0, 1},        {"\t", -1, 1},       {"\x88\xF3", 100, 2},
        {"\x82\x40", 0, 2}, {"\xE0\x40", 0, 2}, {"\x81\x40", 0, 2}, {"\x81\xA6", 37, 2},
    };
    for (const Case& c : cases) {
        int length = 0;
        EXPECT_EQ(printer().glyphIndex(c.text, &length), c.glyph) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

// Texts of the system's own (file paths) keep what the font shows; what it lacks
// becomes "?", one per character, and every byte that remains has a glyph.
TEST_F(TextPrinterTest, OwnTextsKeepWhatTheFontShowsAndMarkTheRest) {
    struct Case {
        const char* text;
        std::string shown;
    };
    // Backslash, underscore and tilde have no usable one-byte glyph and become two-byte codes the
    // font does show. A UTF-8 character gives a single "?" however many bytes it has: two for the
    // accented letter, three for each of the last three characters of that path.
    const std::vector<Case> cases = {
        {"/home/pat/.local/share/zimbrel/save", "/home/pat/.local/share/zimbrel/save"},
        {"C:\\Games\\my_game~1",
         "C:\x81\x5F"
         "Games\x81\x5F"
         "my\x81\x51"
         "game\x81\x60"
         "1"},
        {"/home/Ren\xC3\xA9"
         "e/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
         "/home/Ren?e/???"},
        {"a\tb\x7F{c}[d]^`", "a?b??c??d???"},
        {"\x88\xF3 lead", "? lead"},  // a Shift-JIS pair of bytes is no UTF-8: never passed on as a glyph
    };
    for (const Case& c : cases) EXPECT_EQ(fontTextOf(c.text), c.shown) << c.text;
    std::string everyAscii;
    for (int c = 0x20; c < 0x7F; ++c) everyAscii += static_cast<char>(c);
    const std::string shown = fontTextOf(everyAscii);
    for (size_t i = 0; i < shown.size();) {
        int length = 0;
        const int glyph = printer().glyphIndex(shown.c_str() + i, &length);
        EXPECT_TRUE(glyph > 0 || shown[i] == ' ') << "byte " << i << " of " << shown;
        // Replacements can be two bytes long; stepping by one would test a trail byte as a
        // character of its own.
        i += static_cast<size_t>(length);
    }
}

TEST_F(TextPrinterTest, VerticalTextIsQuarterTurnedPrimitivesRunningUp) {
    printer().primMode = 1;
    printer().penX = 100.7f;
    printer().penY = 200;
    printer().depth = 3;
    printer().colour = 0x80112233;
    printer().layer = 2;
    printer().print("AB");
    ASSERT_EQ(printer().count, 2);
    ASSERT_EQ(printer().glyphKinds[0], 1);
    const PrimObject& a = *printer().glyphPrims[0];
    // The glyph's x is cut to a whole number while the pen keeps its 100.7, as checked below.
    EXPECT_EQ(a.x, 100.0f);
    EXPECT_EQ(a.y, 201.0f);  // 200 - (-1)
    EXPECT_EQ(a.z, 3.0f);
    EXPECT_EQ(a.texture, 1);
    EXPECT_EQ(a.layer, 2);
    ASSERT_EQ(a.count, 4);
    // The strip (0, 0), (0, h), (w, 0), (w, h), all at the glyph's own z.
    std::vector<float> corners;
    for (int i = 0; i < 4; ++i) corners.insert(corners.end(), {a.vertices[i].x, a.vertices[i].y, a.vertices[i].z});
    EXPECT_EQ(corners, (std::vector<float>{0, 0, 0, 0, 16, 0, 16, 0, 0, 16, 16, 0}));
    // The coordinates are u, v pairs, so index 2 is the second corner's u. Going up in y from the
    // first corner runs u from right to left, which is the quarter turn.
    EXPECT_EQ(a.texCoords[0], 15.5f / 128);  // (uR, vT) first
    EXPECT_EQ(a.texCoords[2], 0.5f / 128);
    EXPECT_EQ(a.colours[3], 0x80112233u);
    // Here the advance is taken off y and the fraction stays: 200 - 13 + 2.5 = 189.5, with no cut
    // as in horizontal text.
    EXPECT_EQ(printer().glyphPrims[1]->y, 200 - 13 + 2.5f);
    EXPECT_EQ(printer().penY, 200 - 13 - 11.0f);
    EXPECT_EQ(printer().penX, 100.7f);
    EXPECT_EQ(PrimList::instance().live().size(), 2u);
    printer().clear();
    EXPECT_TRUE(PrimList::instance().live().empty());
}

TEST_F(TextPrinterTest, FormatsFromTheStringTableAreNeverTrusted) {
    // %s takes the only argument, so %d finds none left and is copied like the refused %n.
    printer().print("%s%n%d", "A");
    EXPECT_EQ(printer().count, 5);  // "A", then "%n%d" printed as characters
}

TEST(TextCenterPos, CentresOnlyTheGivenSizes) {
    float x = 1, y = 2;
    textCenterPos(100, 0, &x, &y);
    // Centring is within 512 x 448: (512 - 100) / 2 = 206 and, further down, (448 - 48) / 2 = 200.
    // A size of 0 leaves its coordinate alone, so y is still 2.
    EXPECT_EQ(x, 206.0f);
    EXPECT_EQ(y, 2.0f);
    textCenterPos(0, 48, &x, &y);
    EXPECT_EQ(y, 200.0f);
    textCenterPos(0.5f, 0.5f, &x, &y);  // any size above 0 counts
    EXPECT_EQ(x, 255.75f);
    EXPECT_EQ(y, 223.75f);
}

}  // namespace
}  // namespace zimbrel::game
