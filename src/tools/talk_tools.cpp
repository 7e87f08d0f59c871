/*
 * Plays a list of talks one after another and logs what the talk system and its text box do
 * meanwhile. Both jobs see the talk through the TalkView that the port's view function fills, and
 * the batch also starts and ends talks through the port. The batch and the trace keep separate
 * states between ticks and compare the new view with them, so talkBatchTick and talkTraceTick are
 * meant to be called tick by tick. Times are tick counts, with -1 for a time not set.
 */
#include "tools/talk_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/world/game_scene_services.h"
#include "platform/log.h"

namespace zimbrel::tools {

namespace {

// Counted from the first tick on which the batch could run, not from program start.
constexpr int64_t kBatchFirstWait = 30;
constexpr int64_t kBatchGap = 10;
constexpr int64_t kBatchTimeout = 2401;
constexpr int64_t kEventWaitLimit = 6000;
constexpr int64_t kGatesPeriod = 60;
constexpr int kTextBox = 3;
// A line that reaches this many bytes ends the whole measurement in talkTextMeasure, not just that
// line.
constexpr size_t kLineBytes = 126;

// Signed, so that differences can be taken and compared with the -1 marks.
int64_t tickNow() { return static_cast<int64_t>(game::FrameState::instance().tickCounter); }

void talkToolsLogFormatted(const char* format, auto... values) {
    char line[768];
    std::snprintf(line, sizeof line, format, values...);
    logLine(line);
}

// Ends the running batch talk when it ended, was replaced or ran too long.
void finishRunningTalk(TalkBatchState& s, const TalkView& view, int64_t t) {
    const char* result = nullptr;
    // The order decides the result: a talk that is no longer active counts as ended even when it
    // is past the timeout. The entry name is compared only for an entry of 0 or more, as
    // traceState does too.
    if (view.active == 0) {
        result = "ended";
    } else if (view.entry >= 0 && view.entryName != s.current) {
        result = "REPLACED";
    } else if (t - s.startTick >= kBatchTimeout) {
        result = "TIMEOUT";
    }
    if (result == nullptr) return;
    talkToolsLogFormatted("talk batch end %s ticks=%ld result=%s", escapeControlBytes(s.current).c_str(),
                          static_cast<long>(t - s.startTick), result);
    // Reached with an active talk after REPLACED or TIMEOUT. In the first case this ends the talk
    // that took the place of the batch's own, so the next name starts without it.
    if (view.active != 0 && talkToolsPort().end) talkToolsPort().end();
    s.startTick = -1;
    s.nextAllowed = t + kBatchGap;
}

// True while an event holds the batch back.
bool waitForEvent(TalkBatchState& s, int64_t t) {
    const bool running = game::eventState().running != 0;
    if (running && s.eventWaitStart < 0) {
        s.eventWaitStart = t;
        logLine("talk batch waiting for event t=" + std::to_string(t));
    }
    // After 6000 ticks the batch goes on although the event still runs. The wait start is then
    // cleared, so the next name waits afresh and can take up to the full limit again.
    if (running && t - s.eventWaitStart < kEventWaitLimit) return true;
    if (s.eventWaitStart >= 0) {
        logLine("talk batch event over after " + std::to_string(t - s.eventWaitStart) + " ticks");
        s.eventWaitStart = -1;
    }
    return false;
}

void traceState(const TalkView& v, int64_t t) {
    const std::string speaker = game::fourCcText(v.speaker);
    talkToolsLogFormatted(
        "talk trace t=%ld state=%d active=%d idx=%d file=%s cat=%d spk=%.4s frame=%d noVoice=%d voice=%d vs=%d",
        static_cast<long>(t), v.state, v.active, v.entry, v.entry >= 0 ? v.entryName.c_str() : "", v.triggerKind,
        speaker.c_str(), v.step, v.silent, v.voiceId, v.voiceStatus);
}

void traceGates(const TalkView& v, int64_t t, const game::TextBox& box) {
    talkToolsLogFormatted(
        "talk gates t=%ld item=%d menu=%d paused=%d msg=%d floor&1=%u event=%d mode=%d cooldown=%d enabled=%d "
        "player=%d hp=%d ctl=%08x frame=%d volume=%.2f alpha3=%.2f facing=%d",
        static_cast<long>(t), v.itemMenuOpen, v.menuOpen, v.paused, v.messageOpen, v.floorFlags & 1u, v.eventRunning,
        v.eventMode, v.delay, v.enabled, v.hasPlayer, v.playerHp, v.runFlags, v.step, v.voiceVolume, box.alpha,
        v.speakerInView);
}

void traceText(const game::TextBox& box, const std::string& text, int32_t step, int64_t t) {
    if (text.empty()) {
        talkToolsLogFormatted("talk text t=%ld frame=%d cleared", static_cast<long>(t), step);
        return;
    }
    // Measured only when there is text, since a cleared box has its own short line above.
    const TalkTextMetrics m = talkTextMeasure(box);
    char head[512];
    std::snprintf(head, sizeof head,
                  "talk text t=%ld frame=%d rect=(%.0f %.0f %.0f %.0f) style=%d speed=%d scale=(%.2f %.2f) prop=%d "
                  "col=%06x lines=%d widest=%.0f reach=%.0f text=",
                  static_cast<long>(t), step, box.x, box.y, box.width, box.height, box.layout, box.revealStep,
                  box.scale, box.sizeY, box.proportional, box.colour & 0xFFFFFFu, m.lines, m.widest, m.reach);
    // The text is joined to the finished head as a string, so the 512-byte buffer limits the
    // numbers and not the text.
    logLine(std::string(head) + talkTextForLog(text));
}

// Measures one line of the walk with the printer as the box has set it up.
float measureLine(const std::string& line) { return game::TextPrinter::instance().measure("%s\n", line.c_str()); }

}  // namespace

TalkToolsPort& talkToolsPort() {
    static TalkToolsPort port;
    return port;
}

// The batch and the named talk need all three functions. talkTraceTick asks only for view, so it
// can work on a port that is filled in part.
bool talkToolsAvailable() {
    const TalkToolsPort& p = talkToolsPort();
    return p.view && p.startByName && p.end;
}

TalkBatchState& talkBatchState() {
    static TalkBatchState state;
    return state;
}

TalkTraceState& talkTraceState() {
    static TalkTraceState state;
    return state;
}

// Clears progress only. The port keeps its functions, so the tools stay available after a reset.
void talkToolsReset() {
    talkBatchState() = TalkBatchState{};
    talkTraceState() = TalkTraceState{};
}

// Moves at most one step per tick: it checks the running talk, waits, or starts the next name.
// Returning after the check means a talk that ends on tick 500 lets the next one start on tick 510
// at the earliest.
void talkBatchTick(const std::vector<std::string>& names) {
    TalkBatchState& s = talkBatchState();
    if (names.empty() || s.done || !game::gameSceneActive() || game::currentDungeon() == nullptr) return;
    if (!talkToolsAvailable()) return;
    const int64_t t = tickNow();
    // Refilled on the ticks spent waiting as well as during a talk, until the batch is done.
    if (game::Chr* player = game::characterList().player) player->status.vt = player->status.maxVt;
    TalkView view;
    talkToolsPort().view(view);
    if (s.startTick >= 0) {
        finishRunningTalk(s, view, t);
        return;
    }
    if (s.firstTick < 0) s.firstTick = t;
    // With firstTick 100, the first talk can start on tick 130.
    if (t < s.firstTick + kBatchFirstWait || t < s.nextAllowed) return;
    if (waitForEvent(s, t)) return;
    // Tested after the waits, so the batch reports done only once the last talk has finished and
    // its gap has passed.
    if (s.next >= names.size()) {
        s.done = true;
        logLine("talk batch done");
        return;
    }
    // The index moves on before the start, so a name that fails to play is not tried again.
    s.current = names[s.next++];
    talkToolsLogFormatted("talk batch start %s t=%ld", escapeControlBytes(s.current).c_str(), static_cast<long>(t));
    talkToolsPort().startByName(s.current);
    s.startTick = t;
}

// Writes a line when a watched value differs from the previous call, plus the periodic gates line
// while a talk is active. A view that returns false skips the tick and leaves the stored values
// alone.
void talkTraceTick() {
    TalkView v;
    if (!talkToolsPort().view || !talkToolsPort().view(v)) return;
    TalkTraceState& s = talkTraceState();
    const int64_t t = tickNow();
    const game::TextBox& box = game::TextBoxes::instance().boxes[kTextBox];
    // A reference into the stored state, not a copy, so the comparisons must come before s.last is
    // overwritten at the end.
    const TalkView& last = s.last;
    const bool first = !s.any;
    if (first || v.state != last.state || v.active != last.active || v.entry != last.entry ||
        v.triggerKind != last.triggerKind)
        traceState(v, t);
    // The lines fall on multiples of 60, with an extra one when none was written for 60 ticks. A
    // talk that begins on tick 130, with the last line on tick 20, is logged on 130 at once and
    // again on 180.
    if (v.active != 0 && (t % kGatesPeriod == 0 || s.lastGatesTick < 0 || t - s.lastGatesTick >= kGatesPeriod)) {
        traceGates(v, t, box);
        s.lastGatesTick = t;
    }
    if (v.active != 0 && !first && v.voiceStatus != last.voiceStatus)
        talkToolsLogFormatted("talk trace t=%ld voiceStatus %d -> %d frame=%d", static_cast<long>(t), last.voiceStatus,
                              v.voiceStatus, v.step);
    if (first || v.nameIndex != last.nameIndex)
        talkToolsLogFormatted("talk trace t=%ld name=%d \"%s\"", static_cast<long>(t), v.nameIndex,
                              v.nameIndex >= 0 ? v.name.c_str() : "");
    if (first || v.layout != last.layout)
        talkToolsLogFormatted("talk trace t=%ld layout=%d", static_cast<long>(t), v.layout);
    // The length is bounded by the array, so text that fills it without a terminator is not read
    // past its end.
    const std::string text(box.text.data(), strnlen(box.text.data(), box.text.size()));
    // An empty box on the first call is not logged, as nothing has been cleared yet.
    if ((!first || !text.empty()) && (text != s.lastText || box.layout != s.lastStyle)) traceText(box, text, v.step, t);
    s.any = true;
    s.last = v;
    s.lastText = text;
    s.lastStyle = box.layout;
}

// Repeats the box's line breaking on its text to get the line count, the widest line and how far
// the lines reach. It borrows the shared printer, whose scales and proportional setting must be
// put back before returning.
TalkTextMetrics talkTextMeasure(const game::TextBox& box) {
    game::TextPrinter& printer = game::TextPrinter::instance();
    const float savedX = printer.scaleX;
    const float savedY = printer.scaleY;
    const int savedProportional = printer.proportional;
    printer.scaleX = box.scale * 8.0f;
    printer.scaleY = box.sizeY * 9.0f;
    printer.proportional = box.proportional;

    TalkTextMetrics m;
    // Layout 0 wraps against the width and stacks lines from y; other layouts wrap against the
    // height and stack from x.
    const float wrap = box.layout == 0 ? box.width : box.height;
    const size_t length = strnlen(box.text.data(), box.text.size());
    std::string line;
    // Empty lines count as well, so "A\n\nB" has three lines and an empty text has one.
    auto endLine = [&] {
        m.lines += 1;
        m.widest = std::max(m.widest, measureLine(line));
        line.clear();
    };
    // Runs one step past the text, where the '\0' closes the last line.
    for (size_t i = 0; i <= length; ++i) {
        const char c = i < length ? box.text[i] : '\0';
        if (c == '\0' || c == '\n') {
            endLine();
            if (c == '\0') break;
            continue;
        }
        // On every second byte a line longer than the wrap breaks before it, unless a newline follows.
        const char next = i + 1 < length ? box.text[i + 1] : '\0';
        // The test is made before c is added, so a line breaks once it is already too wide. With
        // 10 units per byte and a wrap of 35, byte 3 finds 30 and passes, byte 5 finds 50 and
        // breaks, so the first line holds five bytes.
        if (i % 2 == 1 && next != '\n' && !line.empty() && measureLine(line) > wrap) endLine();
        line.push_back(c);
        if (line.size() >= kLineBytes) {
            endLine();
            break;
        }
    }
    const float lineHeight =
        box.sizeY * 9.0f * 2.0f * (game::stringsLanguage() == game::TextLanguage::Japanese ? 1.0f : 0.85f);
    // For sizeY 1 a line is 18 units high in Japanese and 15.3 otherwise, so three lines from y =
    // 100 reach 154 or 145.9.
    m.reach = static_cast<float>(m.lines) * lineHeight + (box.layout == 0 ? box.y : box.x);

    printer.scaleX = savedX;
    printer.scaleY = savedY;
    printer.proportional = savedProportional;
    return m;
}

// Keeps a text of several lines on one log line. The length does not change, and a '|' already in
// the text looks the same as a line break.
std::string talkTextForLog(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\n') c = '|';
    }
    return out;
}

}  // namespace zimbrel::tools
