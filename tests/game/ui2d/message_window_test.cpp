// The in-game message window (scrolling, ageing, the cut of long lines) and
// its typed formatter.
#include "game/ui2d/message_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/hud/game_ui.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

// Pins how text becomes lines, then glyphs. The formatter cases call messageFormat directly, while
// the window cases push text with puts or printf, run a UI tick and read the glyphs back from
// TextPrinter. Index 0 is the newest line, and each new one moves the older ones up an index. The
// window, printer and sprite list are shared objects reached through accessors, so a case that
// needs a clean window resets it itself.
std::string line(const MessageWindow& w, int i) { return w.lines[static_cast<size_t>(i)].data(); }

// The result is read as a C string, so it ends at the first zero byte, and length must not exceed
// the 64 bytes of out.
std::string format(std::string_view fmt, std::initializer_list<MessageArg> args, size_t length = 64) {
    char out[64] = {};
    messageFormat(out, length, fmt, args.begin(), args.size());
    return out;
}

TEST(MessageFormat, FormatsByTheRecordTable) {
    const MessageArg number{1, 42, nullptr};
    const MessageArg text{MessageArg::kText, 0, "sword"};
    // Has a text pointer but not the kText kind, so %s prints nothing for it.
    const MessageArg notText{1, 0, "sword"};
    // clang-format off
    EXPECT_EQ(format("%05d", {number}), "00042");
    EXPECT_EQ(format("[%s]", {notText}), "[]");
    EXPECT_EQ(format("a %s!", {text}), "a sword!");
    EXPECT_EQ(format("%q%%", {number}), "%q%");
    // %c keeps the low byte: 0x141 gives 0x41, 'A', and 0x100 gives 0, which adds nothing to the
    // string read back.
    EXPECT_EQ(format("%c%c", {MessageArg{1, 0x141, nullptr}, MessageArg{1, 0x100, nullptr}}), "A");
    EXPECT_EQ(format("%x %u %d", {MessageArg{1, -1, nullptr}, MessageArg{1, -1, nullptr}, MessageArg{1, -1, nullptr}}),
              "ffffffff 4294967295 -1");
    EXPECT_EQ(format("%d %d|", {number}), "42 0|");  // past the count a zero record stands in
    EXPECT_EQ(format("ab%", {}), "ab");
    EXPECT_EQ(format("%n%p", {number}), "%n%p");
    EXPECT_EQ(format("%X", {MessageArg{1, 255, nullptr}}), "FF");
    EXPECT_EQ(format("%q%d", {number}), "%q42");  // a directive copied unchanged uses no record
    // clang-format on
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(messageFormat(out, sizeof out, "%d", &number, 1), 2u);
    // The return value counts the characters stored without the terminator: 4 bytes hold "hel" and
    // a zero, so 3.
    EXPECT_EQ(messageFormat(out, sizeof out, "hello", nullptr, 0), 3u);
    EXPECT_STREQ(out, "hel");
    EXPECT_EQ(messageFormat(out, 0, "hello", nullptr, 0), 0u);
}

class MessageWindowTest : public testing::Test {
protected:
    void SetUp() override {
        bank.loadFontPages();
        TextPrinter::instance().init();
    }
    MessageWindow& window() { return gameMessageWindow(); }
    void tick() {
        // Emptied first so that count covers the glyphs of this tick alone.
        TextPrinter::instance().clear();
        gameUiTick();
    }
    test::MemoryBank bank;
};

TEST_F(MessageWindowTest, KeepsTheLastSixNewestAtTheBottom) {
    for (int i = 0; i < 7; ++i) window().puts(std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(line(window(), 0), "G");
    EXPECT_EQ(line(window(), 5), "B");
    window().reveal = 100;
    tick();
    TextPrinter& printer = TextPrinter::instance();
    ASSERT_EQ(printer.count, 6);
    // Newest first: line 5 (B) at 290 - 5 x 18 = 200, shifted to the left edge.
    EXPECT_FLOAT_EQ(printer.glyphSprites[5]->cy, 200 + 9);
    EXPECT_EQ(printer.glyphSprites[5]->anchor, 1);
    // The left anchor must not outlast the draw, or sprites made later would shift too.
    EXPECT_EQ(SpriteList::instance().currentAnchor, 0);
}

TEST_F(MessageWindowTest, LongTextIsCutAndNewlinesMakeLines) {
    window().puts(std::string(200, 'x'));
    EXPECT_EQ(line(window(), 0).size(), MessageWindow::kLineLimit);
    window().reset();
    // A rest of two characters after the newline adds no line, so timers[1] stays 0; the three of
    // "bcd" below do make one.
    window().puts("a\nbc");
    EXPECT_EQ(line(window(), 0), "a");
    EXPECT_EQ(window().timers[1], 0);
    window().puts("a\nbcd");
    EXPECT_EQ(line(window(), 0), "bcd");
    EXPECT_EQ(line(window(), 1), "a");
    // A text that starts with a newline adds an empty line, then the rest as the newest.
    window().reset();
    window().puts("\nabc");
    EXPECT_EQ(line(window(), 0), "abc");
    EXPECT_EQ(line(window(), 1), "");
    EXPECT_EQ(window().timers[1], 90);
    window().printf("%d%%", 5);
    EXPECT_EQ(line(window(), 0), "5%");
}

TEST_F(MessageWindowTest, LinesTypeOutFadeAndAllGoWhenTheNewestExpires) {
    window().puts("ABCDEFGH");
    tick();
    EXPECT_EQ(TextPrinter::instance().count, 4);  // four bytes a tick
    // This is the printer's colour after the draw, not a glyph's: at timer 90 the glyphs
    // themselves still have alpha 0.
    EXPECT_EQ(TextPrinter::instance().colour, 0x40BBBBBBu);
    window().puts("Z");
    // Starts at 1 for the tick above. The new line's timer runs from 90 to 0 in 90 ticks, which
    // makes 91; the bound of 200 ends the loop if it never expires.
    int ticks = 1;
    while (window().timers[0] != 0 && ticks < 200) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 91);
    EXPECT_EQ(line(window(), 1), "");  // the older line went with the newest
    window().enabled = 0;
    window().puts("Q");
    tick();
    EXPECT_EQ(TextPrinter::instance().count, 0);
}

TEST_F(MessageWindowTest, LinesFadeInAndOut) {
    window().puts("A");
    // Alpha rises by 8 a tick from timer 90 up to 64, so 83 gives 7 x 8 = 56. Below 6 it is timer
    // x 8, so it drops from 64 to 40 at 5. Timer 1 has to come last, since the line expires in
    // that tick.
    for (auto [timer, alpha] : {std::pair{90, 0u}, {82, 64u}, {83, 56u}, {6, 64u}, {5, 40u}, {1, 8u}}) {
        window().timers[0] = timer;
        tick();
        ASSERT_EQ(TextPrinter::instance().count, 1);
        EXPECT_EQ(TextPrinter::instance().glyphSprites[0]->colour >> 24, alpha) << "timer " << timer;
    }
}

// The caption line types out four bytes a tick at (32, 405), independently of the lines.
TEST_F(MessageWindowTest, TheCaptionTypesOutAtTheBottom) {
    window().reset();
    window().clearCaption();
    const std::string caption = "CAPTION";
    // Copies seven letters and no terminator, so the bytes after them must already be zero.
    std::copy(caption.begin(), caption.end(), window().caption.begin());
    tick();
    EXPECT_EQ(TextPrinter::instance().count, 0) << "drawn only while on";
    window().captionOn = 1;
    // The tick while off did not advance the typing, so this one shows the first four letters, at
    // full alpha without the fade-in of the lines.
    tick();
    TextPrinter& printer = TextPrinter::instance();
    ASSERT_EQ(printer.count, 4);
    EXPECT_FLOAT_EQ(printer.glyphSprites[0]->cy, 405 + 9);
    EXPECT_EQ(printer.glyphSprites[0]->colour, 0x40BBBBBBu);
    tick();
    EXPECT_EQ(printer.count, 7);
    window().clearCaption();
    tick();
    EXPECT_EQ(printer.count, 0);
    EXPECT_EQ(window().captionX, 32);
}

}  // namespace
}  // namespace zimbrel::game
