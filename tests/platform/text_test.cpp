// The built-in default font: raylib's metrics and pixels where text is drawn.
#include <gtest/gtest.h>

#include <string>

#include "gl_test_window.h"
#include "raylib.h"

namespace {

using zimbrel::test::colorNear;
using zimbrel::test::Readback;

TEST(Text, MeasureFollowsTheDefaultFontRules) {
    int a10 = MeasureText("A", 10);
    ASSERT_GT(a10, 0);
    // Spacing is size / 10 between glyphs; glyph widths scale with size / 10.
    EXPECT_EQ(MeasureText("AA", 10), 2 * a10 + 1);
    EXPECT_EQ(MeasureText("AA", 20), 2 * (2 * a10) + 2);
    EXPECT_EQ(MeasureText("AAA", 30), 3 * (3 * a10) + 2 * 3);
    // Below the base size the base size is used.
    EXPECT_EQ(MeasureText("AA", 4), MeasureText("AA", 10));
    // The widest line counts.
    EXPECT_EQ(MeasureText("AAA\nA", 10), MeasureText("AAA", 10));
    EXPECT_EQ(MeasureText("", 10), 0);
    EXPECT_EQ(MeasureText(nullptr, 10), 0);
    // Narrow glyphs measure narrower than wide ones.
    EXPECT_LT(MeasureText("i", 10), MeasureText("M", 10));
    // Characters the font lacks measure as '?'; malformed UTF-8 does not crash.
    EXPECT_EQ(MeasureText("\xC3\xA9", 10), MeasureText("?", 10));
    EXPECT_GT(MeasureText("\xFF\xFE", 10), 0);
}

TEST(Text, TextFormatFormatsIntoRotatingBuffers) {
    const char* a = TextFormat("%d-%s", 42, "x");
    const char* b = TextFormat("%.2f", 1.5);
    EXPECT_STREQ(a, "42-x");
    EXPECT_STREQ(b, "1.50");
    std::string longText(3000, 'z');
    const char* c = TextFormat("%s", longText.c_str());
    EXPECT_EQ(std::string(c).size(), 1023u);
    EXPECT_EQ(std::string(c).substr(1020), "...");
}

TEST(Text, DrawsInsideItsMeasuredBox) {
    zimbrel::test::HiddenWindow window(128, 64);
    ASSERT_TRUE(window.ready());
    RenderTexture2D target = LoadRenderTexture(128, 64);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    const int x = 6, y = 8, size = 20;
    DrawText("HELLO", x, y, size, WHITE);
    EndTextureMode();
    int width = MeasureText("HELLO", size);
    {
        Readback px(target);
        int inside = 0, outside = 0;
        int minX = 1000, maxX = -1;
        for (int py = 0; py < 64; ++py) {
            for (int pxX = 0; pxX < 128; ++pxX) {
                if (!colorNear(px.at(pxX, py), WHITE)) continue;
                bool in = pxX >= x && pxX < x + width && py >= y && py < y + size;
                (in ? inside : outside)++;
                if (pxX < minX) minX = pxX;
                if (pxX > maxX) maxX = pxX;
            }
        }
        EXPECT_GT(inside, 50);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(minX, x);               // 'H' starts at the left edge
        // 'O' ends within its glyph cell at the measured width.
        EXPECT_LE(maxX, x + width - 1);
        EXPECT_GE(maxX, x + width - 1 - 2 * (size / 10));
    }
    UnloadRenderTexture(target);
}

TEST(Text, NewLineStartsBelow) {
    zimbrel::test::HiddenWindow window(64, 64);
    ASSERT_TRUE(window.ready());
    RenderTexture2D target = LoadRenderTexture(64, 64);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    DrawText("I\nI", 0, 0, 10, GREEN);
    EndTextureMode();
    {
        Readback px(target);
        bool firstLine = false, secondLine = false;
        for (int py = 0; py < 10; ++py)
            for (int pxX = 0; pxX < 10; ++pxX) firstLine = firstLine || colorNear(px.at(pxX, py), GREEN);
        for (int py = 12; py < 22; ++py)
            for (int pxX = 0; pxX < 10; ++pxX) secondLine = secondLine || colorNear(px.at(pxX, py), GREEN);
        EXPECT_TRUE(firstLine);
        EXPECT_TRUE(secondLine);
    }
    UnloadRenderTexture(target);
}

}  // namespace
