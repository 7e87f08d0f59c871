#include "game/ui2d/message_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/ui2d/text_printer.h"

namespace zimbrel::game {

namespace {

constexpr std::string_view kWindowFlagChars = "0123456789-+ #.";
constexpr size_t kWindowMaxFlags = 14;
constexpr size_t kPieceLimit = 511;  // one directive is formatted into 512 bytes
constexpr float kDepth = 3.5f;
constexpr uint32_t kWindowTextColour = 0xBBBBBB;

// The text up to its first NUL or newline, at most `limit` bytes.
size_t lineLength(std::string_view text, size_t limit) {
    size_t n = 0;
    while (n < text.size() && n < limit && text[n] != '\0' && text[n] != '\n') ++n;
    return n;
}

// t counts down from 90, so the fade in is at the high end: 90 gives 0, 86 gives 32, 82 down to 6
// give 64, and the end falls from 40 at 5 to 8 at 1.
uint32_t lineAlpha(int32_t t) {
    if (t <= 5) return static_cast<uint32_t>(t * 8);
    if (t >= 82) return static_cast<uint32_t>((90 - t) * 8);
    return 64;
}

}  // namespace

size_t messageFormat(char* destination, size_t length, std::string_view format, const MessageArg* records,
                     size_t count) {
    size_t stored = 0;
    auto put = [&](std::string_view piece) {
        for (char c : piece) {
            // Keeps one byte free for the NUL. Adding to stored, not subtracting from length,
            // means a length of 0 stores nothing instead of wrapping around.
            if (stored + 1 >= length) return;
            destination[stored++] = c;
        }
    };
    size_t used = 0;
    for (size_t i = 0; i < format.size() && format[i] != '\0'; ++i) {
        if (format[i] != '%') {
            put(format.substr(i, 1));
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && j - (i + 1) < kWindowMaxFlags &&
               kWindowFlagChars.find(format[j]) != std::string_view::npos)
            ++j;
        if (j >= format.size() || format[j] == '\0') break;  // a "%" at the very end ends the output
        const std::string_view flags = format.substr(i + 1, j - (i + 1));
        const char c = format[j];
        const std::string_view directive = format.substr(i, j + 1 - i);
        i = j;
        if (c == '%' && flags.empty()) {
            put("%");
            continue;
        }
        const bool takesRecord = c == 's' || c == 'c' || c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X';
        // Directives copied here use up no record, so in "%f %d" the %d gets the first one.
        if (!takesRecord) {
            put(directive);
            continue;
        }
        MessageArg record;
        // A missing record keeps its defaults, so %d prints 0 and %s nothing.
        if (used < count && records) record = records[used];
        ++used;
        const std::string checked = "%" + std::string(flags) + c;
        if (c == 's') {
            const char* text = record.kind == MessageArg::kText && record.text ? record.text : "";
            const FormatArg arg(text);
            put(formatCheckedString(kPieceLimit, checked, std::span(&arg, 1)));
        } else if (c == 'c') {
            const char character = static_cast<char>(record.value & 0xFF);
            if (character != '\0') put(std::string_view(&character, 1));
        } else {
            const FormatArg arg(static_cast<uint32_t>(record.value));
            put(formatCheckedString(kPieceLimit, checked, std::span(&arg, 1)));
        }
    }
    if (length != 0) destination[stored] = '\0';
    return stored;
}

void MessageWindow::scroll() {
    // Goes from the oldest line towards the newest, so each is copied on before it is overwritten;
    // the text in the last line is lost.
    for (int i = kLines - 1; i > 0; --i) {
        lines[static_cast<size_t>(i)] = lines[static_cast<size_t>(i) - 1];
        timers[static_cast<size_t>(i)] = timers[static_cast<size_t>(i) - 1];
    }
    lines[0].fill(0);
    timers[0] = 0;
}

void MessageWindow::addLine(std::string_view text) {
    const size_t n = lineLength(text, kLineLimit);
    lines[0].fill(0);
    std::copy_n(text.data(), n, lines[0].data());
    reveal = 0;
    timers[0] = kLifetime;
    if (n >= text.size() || text[n] != '\n') return;
    // Each further line becomes the newest; a remainder of one or two bytes is dropped.
    const std::string_view rest = text.substr(n + 1);
    if (lineLength(rest, kLineLimit) > 2) {
        scroll();
        addLine(rest);
    }
}

void MessageWindow::puts(std::string_view text) {
    scroll();
    // Passing the text through "%s" keeps percent signs in it literal.
    const FormatArg arg(text);
    addLine(formatCheckedString(kLineLimit, "%s", std::span(&arg, 1)));
}

void MessageWindow::printfArgs(std::string_view format, std::span<const FormatArg> args) {
    scroll();
    addLine(formatCheckedString(kLineLimit, format, args));
}

void MessageWindow::reset() {
    for (auto& line : lines) line.fill(0);
    timers.fill(0);
    reveal = 0;
    lineX = 24;
    lineY = 290;
}

void MessageWindow::clearCaption() {
    caption.fill(0);
    captionOn = 0;
    captionReveal = 0;
    captionX = 32;
}

void MessageWindow::draw() {
    if (visible == 0 || timers[0] == 0) return;
    reveal += 4;
    lineX = 24;
    lineY = 290;
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = kDepth;
    for (int i = 0; i < kLines; ++i) {
        int32_t& t = timers[static_cast<size_t>(i)];
        if (t <= 0) continue;
        const char* text = lines[static_cast<size_t>(i)].data();
        std::string_view shown(text);
        // The first draw shows 4 bytes, the tenth 40. Older lines are drawn whole, even when a new
        // message cut their typing short.
        if (i == 0) shown = shown.substr(0, static_cast<size_t>(std::clamp(reveal, 0, 128)));
        printer.colour = lineAlpha(t) << 24 | kWindowTextColour;
        printer.penX = lineX;
        printer.penY = lineY - 18.0f * static_cast<float>(i);
        printer.print("%s\n", shown);
        t -= 1;
    }
    if (timers[0] == 0) reset();  // all lines go together when the newest expires
    printer.layer = 1;
    printer.colour = 0x40BBBBBB;
}

void MessageWindow::drawCaption() {
    if (captionOn == 0) return;
    captionReveal += 4;
    TextPrinter& printer = TextPrinter::instance();
    // The length is bounded by the array's size, so a caption that fills it without a NUL is not
    // read past its end.
    const std::string_view text(caption.data(), strnlen(caption.data(), caption.size()));
    printer.colour = 0x40BBBBBB;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = kDepth;
    printer.penX = captionX;
    printer.penY = 405;
    // All 96 bytes are out after 24 draws; the caption then stays until captionOn goes back to 0.
    printer.print("%s", text.substr(0, static_cast<size_t>(std::clamp(captionReveal, 0, 96))));
}

}  // namespace zimbrel::game
