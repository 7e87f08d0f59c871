// The hold-to-skip prompt: a fresh press starts the hold, the fill counts only
// ticks of the game's pad step after frame 59, letting go drains it, a locked
// event is skipped by holding but not by a tap, and the prompt fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "event_rig.h"
#include "game/events/event_skip.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "platform_test_seam.h"
#include "raylib.h"

namespace zimbrel::game {
namespace {

using test_events::cue;
using test_events::cueScript;
using test_events::EventRig;

constexpr uint32_t kStart = 0x800;

// Ticks with the pad step noted, START held or not.
void hold(EventRig& rig, bool down, int ticks, bool paused = false) {
    padState().held = down ? kStart : 0;
    for (int i = 0; i < ticks; ++i) {
        eventSkipNoteStart();
        rig.ticks(1, paused);
    }
}

const EventSkipPrompt& prompt() { return eventState().skipPrompt; }

class EventSkip : public ::testing::Test {
protected:
    void start(int32_t event, bool skippable = true) {
        rig.write(event, cueScript({{0, {cue(193, {skippable ? 1 : 0}), cue(999)}}, {900, {cue(200)}}}));
        eventStart(event);
    }
    void TearDown() override {
        padState().held = 0;
        for (int button : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE}) mouse(button, false);
    }
    // The live mouse, as the window's once-per-frame poll delivers it.
    static void mouse(int button, bool down) {
        platform::seam::injectMouseButton(button, down);
        PollInputEvents();
    }
    EventRig rig;
};

// START pressed on the event's first tick and held: the event's frame count is k on
// its k-th tick, and the fill counts from the tick whose count is above 59, so
// the bar gains its first tick at frame 60 and is full, asking the skip, at frame 89.
TEST_F(EventSkip, HeldFromFrameZeroItFillsFromFrameSixtyAndSkipsThirtyCountedTicksLater) {
    // clang-format off
    const struct { int frame; int32_t fill; int32_t countdown; } rows[] = {
        {1, 0, -1}, {58, 0, -1}, {59, 0, -1}, {60, 1, -1}, {61, 2, -1},
        {87, 28, -1}, {88, 29, -1}, {89, 30, 30},
    };
    // clang-format on
    hold(rig, false, 1);  // a tick without an event leaves the prompt at rest
    start(2);
    int frame = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("frame " + std::to_string(row.frame));
        hold(rig, true, row.frame - frame);
        frame = row.frame;
        EXPECT_EQ(rig.state().framesSinceStart, row.frame);
        EXPECT_TRUE(prompt().holding || row.countdown != -1);
        EXPECT_EQ(prompt().fill, row.fill);
        EXPECT_EQ(rig.state().skipCountdown, row.countdown);
        if (row.frame == 1) EXPECT_NEAR(prompt().opacity, 0.2f, 1e-6f);  // faded in from nothing
    }
    EXPECT_TRUE(prompt().waiting);
    const float lit = prompt().opacity;
    hold(rig, true, 2);
    EXPECT_EQ(prompt().fill, 30);  // the bar stays full
    EXPECT_NEAR(prompt().opacity, lit - 0.4f, 1e-5f);
}

// A skip asked elsewhere (a tap of START) while the prompt is lit: the hold ends, the
// bar empties at once and the prompt fades out by 0.2 a tick.
TEST_F(EventSkip, ASkipAskedElsewhereEmptiesTheBarAndFadesThePrompt) {
    start(2);
    hold(rig, false, 61);
    hold(rig, true, 10);
    ASSERT_EQ(prompt().fill, 10);
    ASSERT_EQ(prompt().opacity, 1.0f);
    rig.state().requestSkip(true);
    ASSERT_EQ(rig.state().skipCountdown, 30);
    hold(rig, true, 1);
    EXPECT_FALSE(prompt().holding);
    EXPECT_FALSE(prompt().waiting);
    EXPECT_EQ(prompt().fill, 0);
    EXPECT_NEAR(prompt().opacity, 0.8f, 1e-6f);
}

// The left mouse button holds as START does; the other buttons skip nothing.
TEST_F(EventSkip, TheLeftMouseButtonHoldsAsStartDoes) {
    const struct {
        const char* what;
        int button;
        int32_t countdown;
    } rows[] = {
        {"left", MOUSE_BUTTON_LEFT, 30}, {"right", MOUSE_BUTTON_RIGHT, -1}, {"middle", MOUSE_BUTTON_MIDDLE, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EventRig local;  // a fresh session for each row
        start(2);
        mouse(row.button, true);
        hold(local, false, 88);
        EXPECT_EQ(local.state().skipCountdown, -1);
        hold(local, false, 1);
        EXPECT_EQ(local.state().skipCountdown, row.countdown);
        mouse(row.button, false);
    }
}

// START already down when the event begins is no fresh press: nothing fills past
// frame 60 until it is let go and pressed again.
TEST_F(EventSkip, HeldBeforeTheEventBeginsItFillsOnlyAfterAFreshPress) {
    hold(rig, true, 2);
    start(2);
    hold(rig, true, 70);
    EXPECT_FALSE(prompt().holding);
    EXPECT_EQ(prompt().fill, 0);
    hold(rig, false, 1);
    hold(rig, true, 29);
    EXPECT_EQ(prompt().fill, 29);
    EXPECT_EQ(rig.state().skipCountdown, -1);
    hold(rig, true, 1);
    EXPECT_EQ(rig.state().skipCountdown, 30);
}

TEST_F(EventSkip, WithoutThePadStepTheFillDoesNotCount) {
    start(2);
    rig.ticks(61);
    padState().held = kStart;
    rig.ticks(1);
    padState().held = 0;
    rig.ticks(1);
    padState().held = kStart;
    rig.ticks(20);
    EXPECT_TRUE(prompt().holding);
    EXPECT_EQ(prompt().fill, 0);
}

TEST_F(EventSkip, LettingGoDrainsThreeTimesFasterThenTheLingerEndsAndItFades) {
    start(2);
    hold(rig, false, 61);
    hold(rig, true, 15);
    EXPECT_EQ(prompt().fill, 15);
    EXPECT_EQ(prompt().opacity, 1.0f);
    hold(rig, false, 5);
    EXPECT_EQ(prompt().fill, 0);
    hold(rig, false, 39);  // lit for the 45 ticks of linger
    EXPECT_EQ(prompt().opacity, 1.0f);
    hold(rig, false, 1);
    EXPECT_NEAR(prompt().opacity, 0.9f, 1e-5f);

    // Without the linger (the event turned unskippable) the prompt stays lit while the fill is above 0.
    hold(rig, true, 4);
    ASSERT_EQ(prompt().fill, 4);
    rig.state().skippable = 0;
    hold(rig, false, 1);
    EXPECT_EQ(prompt().fill, 1);
    EXPECT_EQ(prompt().opacity, 1.0f);
    hold(rig, false, 1);
    EXPECT_NEAR(prompt().opacity, 0.9f, 1e-5f);
}

TEST_F(EventSkip, ANonSkippableEventLightsNothingAndPausedTicksChangeNothing) {
    start(2, false);
    hold(rig, false, 61);
    hold(rig, true, 20);
    EXPECT_EQ(prompt().fill, 0);
    EXPECT_EQ(prompt().opacity, 0.0f);
    EXPECT_EQ(prompt().backBar, nullptr);

    rig.state().skippable = 1;
    hold(rig, false, 1);
    hold(rig, true, 5);
    const EventSkipPrompt before = prompt();
    hold(rig, true, 10, true);
    EXPECT_EQ(prompt().fill, before.fill);
    EXPECT_EQ(prompt().opacity, before.opacity);
}

TEST_F(EventSkip, ALockedUnseenEventIsSkippedByHoldingButNotByATap) {
    for (bool seen : {false, true}) {
        EventRig local;
        if (seen) GameFlags::instance().set(656);
        local.write(1, cueScript({{0, {cue(999)}}, {900, {cue(200)}}}));
        eventStart(1);
        hold(local, false, 61);
        local.state().requestSkip(false);  // what a tap of START asks
        EXPECT_EQ(local.state().skipCountdown == 30, seen);
        if (seen) continue;
        hold(local, true, 30);
        EXPECT_EQ(local.state().skipCountdown, 30);
    }
}

// The prompt's two bars under the text, whose right end is at x 496: the back
// bar the text's width, the fill bar the filled part from the same left end,
// 2 units high at y 429 + 2 x 5.625 + 1.5; their alpha follows the opacity.
TEST_F(EventSkip, ThePromptsBarsFollowTheOpacityAndTheFill) {
    start(2);
    eventSkipDrawPrompt(1.0f, 0.5f);
    const SpriteNode* back = prompt().backBar;
    const SpriteNode* fill = prompt().fillBar;
    ASSERT_NE(back, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(back->cx + back->hw, 496.0f);
    EXPECT_FLOAT_EQ(fill->cx - fill->hw, back->cx - back->hw);
    EXPECT_FLOAT_EQ(fill->hw, back->hw * 0.5f);
    EXPECT_FLOAT_EQ(back->cy, 442.75f);
    EXPECT_FLOAT_EQ(fill->cy, 442.75f);
    EXPECT_EQ(back->hh, 1.0f);
    EXPECT_EQ(back->colour, 0x60202020u);  // 0.75 x 128
    EXPECT_EQ(fill->colour, 0x80585858u);
    eventSkipDrawPrompt(1.0f, 0.001f);
    EXPECT_EQ(fill->colour, 0x80585858u) << "a sliver of fill is lit";
    eventSkipDrawPrompt(0.5f, 0.0f);
    EXPECT_EQ(back->colour, 0x30202020u);
    EXPECT_EQ(fill->colour, 0x00585858u) << "no fill: no fill bar";
    EXPECT_EQ(fill->hw, 0.0f);
    eventSkipDrawPrompt(0.0f, 0.5f);
    EXPECT_EQ(prompt().backBar, nullptr);
    EXPECT_EQ(prompt().fillBar, nullptr);
}

// The prompt's letters go from their grey (0x80 for "START", 0x50 for the rest)
// to 187 as the fill passes them, at the alpha of the opacity (x 64).
TEST_F(EventSkip, ThePromptsLettersLightUpAsTheFillPassesThem) {
    test::MemoryBank bank;  // the font, for the printer's glyphs
    bank.loadFontPages();
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    const auto colours = [&](float fill) {
        printer.clear();
        eventSkipDrawPrompt(1.0f, fill);
        std::vector<uint32_t> out;
        for (int i = 0; i < printer.count; ++i)
            if (printer.glyphSprites[static_cast<size_t>(i)] != nullptr)
                out.push_back(printer.glyphSprites[static_cast<size_t>(i)]->colour);
        return out;
    };
    const std::vector<uint32_t> empty = colours(0.0f);
    ASSERT_GE(empty.size(), 15u);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0x40808080u), 5);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0x40505050u), static_cast<long>(empty.size()) - 5);
    EXPECT_EQ(empty.front(), 0x40505050u);
    const std::vector<uint32_t> full = colours(1.0f);
    EXPECT_EQ(std::count(full.begin(), full.end(), 0x40BBBBBBu), static_cast<long>(full.size()));
    const std::vector<uint32_t> half = colours(0.5f);
    EXPECT_EQ(half.front(), 0x40BBBBBBu);
    EXPECT_EQ(half.back(), 0x40505050u);

    // Letter by letter at fills ending inside "Hold", "START" and "skip": the widths
    // measured at the prompt's scale (5 x 5.625, proportional, spacing 1) give each
    // letter's lit part.
    const std::string text = "Hold START to skip";
    const auto measure = [&](const std::string& s) {
        const float scaleX = printer.scaleX, scaleY = printer.scaleY, spacing = printer.spacing;
        printer.scaleX = 5.0f;
        printer.scaleY = 5.625f;
        printer.spacing = 1.0f;
        const float width = printer.measure("%s", s);
        printer.scaleX = scaleX;
        printer.scaleY = scaleY;
        printer.spacing = spacing;
        return width;
    };
    const float w = measure(text);
    std::vector<SpriteNode> drawn;
    for (const float fill : {0.1f, 1.0f / 3.0f, 0.9f}) {
        printer.clear();
        eventSkipDrawPrompt(1.0f, fill);
        ASSERT_EQ(printer.count, static_cast<int>(text.size()));
        drawn.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            const SpriteNode* glyph = printer.glyphSprites[i];
            drawn.push_back(glyph != nullptr ? *glyph : SpriteNode{});
            if (text[i] == ' ') continue;
            ASSERT_NE(glyph, nullptr) << i;
            const float left = measure(text.substr(0, i));
            const float right = measure(text.substr(0, i + 1));
            const float f = std::clamp((w * fill - left) / (right - left), 0.0f, 1.0f);
            const int base = i >= 5 && i <= 9 ? 0x80 : 0x50;
            const uint32_t grey = static_cast<uint32_t>(static_cast<int>(static_cast<float>(187 - base) * f) + base);
            EXPECT_EQ(glyph->colour, 0x40000000u | grey << 16 | grey << 8 | grey) << text[i] << " at " << i;
            EXPECT_EQ(glyph->layer, 1) << i;
            EXPECT_EQ(glyph->depth, 5.0f) << i;
        }
    }
    // The letters stand where the whole line printed at that scale from x = 496 - w stands.
    printer.clear();
    const float scaleX = printer.scaleX, scaleY = printer.scaleY, spacing = printer.spacing;
    const float penX = printer.penX, penY = printer.penY;
    printer.scaleX = 5.0f;
    printer.scaleY = 5.625f;
    printer.spacing = 1.0f;
    printer.penX = 496.0f - w;
    printer.penY = 429.0f;
    printer.print("%s", text);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        ASSERT_NE(printer.glyphSprites[i], nullptr) << i;
        EXPECT_FLOAT_EQ(drawn[i].cx, printer.glyphSprites[i]->cx) << i;
        EXPECT_FLOAT_EQ(drawn[i].cy, printer.glyphSprites[i]->cy) << i;
        EXPECT_FLOAT_EQ(drawn[i].hw, printer.glyphSprites[i]->hw) << i;
    }
    printer.scaleX = scaleX;
    printer.scaleY = scaleY;
    printer.spacing = spacing;
    printer.penX = penX;
    printer.penY = penY;
    printer.clear();
}

}  // namespace
}  // namespace zimbrel::game
