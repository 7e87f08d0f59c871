/*
 * Turns a held button into a skip request and draws the prompt that shows its progress.
 * eventSkipTick reads the input, moves the hold, fill and opacity values kept in the shared event
 * state, and passes the result to eventSkipDrawPrompt. eventSkipNoteStart has to run before the
 * tick it should count for, because the tick consumes its flag and the fill grows only when it was
 * set. The two bar sprites live across ticks and are freed when the prompt is invisible or no
 * event runs.
 */
#include "game/events/event_skip.h"

#include <algorithm>
#include <string_view>

#include "game/events/event_mode.h"
#include "game/shell/frame_state.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "raylib.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kStartButton = 0x800;
constexpr std::string_view kPrompt = "Hold START to skip";
constexpr float kPenY = 429.0f;
constexpr float kScaleY = 5.625f;

EventSkipPrompt& prompt() { return eventState().skipPrompt; }

// Clearing the pointers makes repeated calls harmless and tells the next visible draw to allocate
// new bars.
void freeBars(EventSkipPrompt& p) {
    SpriteList& sprites = SpriteList::instance();
    if (p.backBar) sprites.free(p.backBar);
    if (p.fillBar) sprites.free(p.fillBar);
    p.backBar = nullptr;
    p.fillBar = nullptr;
}

// Keeps a channel within 8 bits, so that it cannot spill into its neighbours when the colour is
// packed.
uint32_t clampByte(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// From nothing to full takes five ticks.
void fadeIn(EventSkipPrompt& p) { p.opacity = std::min(p.opacity + 0.2f, 1.0f); }

// The printer fields and the sprite anchor the prompt changes, put back when it is drawn. The glyph
// count is left alone: the glyphs join this tick's list and go with the next clear.
class PrinterScope {
public:
    PrinterScope()
        : penX_(printer.penX),
          penY_(printer.penY),
          depth_(printer.depth),
          scaleX_(printer.scaleX),
          scaleY_(printer.scaleY),
          colour_(printer.colour),
          layer_(printer.layer),
          spacing_(printer.spacing),
          proportional_(printer.proportional) {}
    ~PrinterScope() {
        printer.penX = penX_;
        printer.penY = penY_;
        printer.depth = depth_;
        printer.scaleX = scaleX_;
        printer.scaleY = scaleY_;
        printer.colour = colour_;
        printer.layer = layer_;
        printer.spacing = spacing_;
        printer.proportional = proportional_;
    }
    // A copy would write the saved fields back a second time, over whatever was set in between.
    PrinterScope(const PrinterScope&) = delete;
    PrinterScope& operator=(const PrinterScope&) = delete;

    // Must stay declared ahead of the saved fields: members are initialised in declaration order,
    // and those fields are read through this reference.
    TextPrinter& printer = TextPrinter::instance();

private:
    SpriteAnchorScope anchor_{2};
    float penX_;
    float penY_;
    float depth_;
    float scaleX_;
    float scaleY_;
    uint32_t colour_;
    int layer_;
    float spacing_;
    int proportional_;
};

}  // namespace

void eventSkipNoteStart() { prompt().gameTick = true; }

void eventSkipTick(EventState* state, bool paused) {
    EventSkipPrompt& p = prompt();
    const bool down = (padState().held & kStartButton) != 0 || IsMouseButtonDown(0);
    // Only a fresh press starts a hold. wasDown is updated even while no event runs, so a button
    // already down when an event begins has to be released and pressed again.
    const bool newPress = down && !p.wasDown;
    p.wasDown = down;
    // Consumed on every call, paused or not, so a noted step never counts for a later tick.
    const bool tick = p.gameTick;
    p.gameTick = false;
    if (!state || state->running == 0) {
        p.holding = p.waiting = false;
        p.fill = p.linger = 0;
        p.opacity = 0.0f;
        freeBars(p);
        return;
    }
    // A pause freezes fill, linger and opacity, but the prompt is still drawn below.
    if (!paused) {
        if (state->skipCountdown != -1) {
            p.holding = false;
            p.linger = 0;
            // While a skip counts down, the fill stays full only if this prompt asked for it;
            // otherwise it is emptied at once.
            if (!p.waiting) p.fill = 0;
            p.opacity = std::max(p.opacity - 0.2f, 0.0f);
        } else {
            p.waiting = false;
            if (!down) {
                p.holding = false;
            } else if (newPress) {
                p.holding = true;
            }
            const bool skippable = state->skippable != 0;
            if (!p.holding || !skippable) {
                // A full fill of 30 drains in ten ticks.
                p.fill = std::max(p.fill - 3, 0);
                if (p.linger > 0) p.linger -= 1;
                if (!skippable) p.linger = 0;
                // After release the prompt stays up while it lingers or the fill drains, then
                // fades at half the speed it came in.
                if ((skippable && p.linger > 0) || p.fill >= 1) {
                    fadeIn(p);
                } else {
                    p.opacity = std::max(p.opacity - 0.1f, 0.0f);
                }
            } else {
                p.linger = EventSkipPrompt::kLingerTicks;
                // The first 60 frames of an event, 0 to 59, show the prompt but add no fill.
                if (tick && state->framesSinceStart > 59) {
                    p.fill = std::min(p.fill + 1, EventSkipPrompt::kFillTicks);
                    if (p.fill == EventSkipPrompt::kFillTicks) {
                        // Holding is deliberate: it skips even an event locked until seen.
                        state->requestSkip(true);
                        // Ends the hold, so a button kept down does not ask again without a new
                        // press.
                        p.holding = false;
                        // True only if the request really started a countdown.
                        p.waiting = state->skipCountdown != -1;
                    }
                }
                fadeIn(p);
            }
        }
    }
    eventSkipDrawPrompt(p.opacity, static_cast<float>(p.fill) / EventSkipPrompt::kFillTicks);
}

void eventSkipDrawPrompt(float opacity, float fillFraction) {
    EventSkipPrompt& p = prompt();
    if (opacity <= 0.0f) {
        freeBars(p);
        return;
    }
    PrinterScope scope;
    TextPrinter& printer = scope.printer;
    printer.layer = 1;
    printer.proportional = 1;
    printer.spacing = 1.0f;
    printer.scaleX = 5.0f;
    printer.scaleY = kScaleY;
    // Measured after the scale and spacing are set, as the width is used for the right alignment
    // at 496: a width of 120 starts the text at 376.
    const float w = printer.measure("%s", kPrompt);
    const float x = 496.0f - w;
    const float fillWidth = w * fillFraction;
    printer.penX = x;
    printer.penY = kPenY;
    printer.depth = 5.0f;
    const uint32_t alpha = clampByte(static_cast<int>(opacity * 64.0f));
    for (int i = 0; i < static_cast<int>(kPrompt.size()); ++i) {
        // The widths of the text before and through this letter give its span. With a span of 20
        // to 30 and a fillWidth of 25, the letter is half lit.
        const float left = printer.measure("%s", kPrompt.substr(0, static_cast<size_t>(i)));
        const float right = printer.measure("%s", kPrompt.substr(0, static_cast<size_t>(i) + 1));
        float f = 0.0f;
        if (right > left) {
            f = std::clamp((fillWidth - left) / (right - left), 0.0f, 1.0f);
        } else {
            // A letter that adds no width would divide by zero, so it is either lit or unlit.
            f = fillWidth >= right ? 1.0f : 0.0f;
        }
        // Letters 5 to 9 are the word START, which begins brighter. Both bases end at 187: half
        // lit, START is 157 and the others 133.
        const int base = (i >= 5 && i <= 9) ? 0x80 : 0x50;
        const uint32_t grey = clampByte(static_cast<int>(static_cast<float>(187 - base) * f) + base);
        printer.colour = alpha << 24 | grey << 16 | grey << 8 | grey;
        printer.print("%c", static_cast<int>(kPrompt[static_cast<size_t>(i)]));
        printer.penY = kPenY;
    }
    const float barY = kPenY + 2.0f * kScaleY + 1.5f;
    SpriteList& sprites = SpriteList::instance();
    // Allocated once and kept; position, size and colour are set again at each draw.
    if (!p.backBar) p.backBar = sprites.alloc(x, barY, 5.0f, w, 2.0f, 0, 0, 0, 0, SpriteList::kUntextured, 1);
    if (!p.fillBar) p.fillBar = sprites.alloc(x, barY, 5.1f, w, 2.0f, 0, 0, 0, 0, SpriteList::kUntextured, 1);
    if (p.backBar) {
        p.backBar->cx = x + w / 2.0f;
        p.backBar->cy = barY + 1.0f;
        p.backBar->hw = w / 2.0f;
        p.backBar->hh = 1.0f;
        p.backBar->colour = clampByte(static_cast<int>(opacity * 0.75f * 128.0f)) << 24 | 0x202020u;
    }
    if (p.fillBar) {
        const float fw = std::max(fillWidth, 0.0f);
        // The centre moves with the half width so the left edge stays at x: with x = 376 and fw =
        // 60, the bar spans 376 to 436.
        p.fillBar->cx = x + fw / 2.0f;
        p.fillBar->cy = barY + 1.0f;
        p.fillBar->hw = fw / 2.0f;
        p.fillBar->hh = 1.0f;
        // An empty fill gets alpha 0, so no sliver shows at the left edge.
        p.fillBar->colour = clampByte(static_cast<int>((fw > 0.0f ? opacity : 0.0f) * 128.0f)) << 24 | 0x585858u;
    }
}

}  // namespace zimbrel::game
