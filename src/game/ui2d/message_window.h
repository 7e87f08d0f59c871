// The in-game message window: short messages at the lower left of the
// screen, newest at the bottom, each for 90 ticks with a fade in and out; a
// new message pushes the older ones up, six are shown at most, and the
// newest is typed out four bytes per tick. Also the small printf-like
// formatter that builds its texts from typed argument records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/ui2d/text_format.h"

namespace zimbrel::game {

// One argument of messageFormat: a number, or a text when kind is 2.
struct MessageArg {
    static constexpr uint8_t kText = 2;
    uint8_t kind = 0;
    int32_t value = 0;  // the number, or the character in its low byte
    const char* text = nullptr;
};

// Formats with typed records: %s takes a text record (anything else prints
// nothing), %c the low byte of the value, %d %i %u %x %X the value as an
// unsigned 32-bit number; other directives are copied unchanged. Records
// past `count` read as zero. At most length - 1 characters and a NUL are
// stored; the result is the number of characters stored.
size_t messageFormat(char* destination, size_t length, std::string_view format, const MessageArg* records,
                     size_t count);

class MessageWindow {
public:
    static constexpr int kLines = 6;
    static constexpr size_t kLineLimit = 129;  // bytes of one line's text
    static constexpr size_t kCaptionBytes = 97;
    static constexpr int kLifetime = 90;

    // Scrolls the lines up and adds the text (its lines, when it has newlines) as the newest.
    void puts(std::string_view text);
    // The same for a checked printf-style format.
    template <typename... Args>
    void printf(std::string_view format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        printfArgs(format, list);
    }
    void printfArgs(std::string_view format, std::span<const FormatArg> args);
    // All lines and timers cleared, the lines back at their place.
    void reset();
    void clearCaption();
    // Prints the lines once (callers set the sprite anchor to the left edge around it).
    void draw();
    void drawCaption();

    int32_t enabled = 1;  // drawn by the in-game interface tick while not 0
    float captionX = 32;
    float captionOn = 0;
    int32_t captionReveal = 0;
    std::array<char, kCaptionBytes> caption{};
    int32_t visible = 1;  // the pause overlay hides and shows the lines
    float lineX = 24;
    float lineY = 290;
    std::array<int32_t, kLines> timers{};
    int32_t reveal = 0;
    // Line 0 is the newest; each holds the longest line and its terminator.
    std::array<std::array<char, kLineLimit + 1>, kLines> lines{};

private:
    void scroll();
    void addLine(std::string_view text);
};

// The in-game message window of the game scene.
MessageWindow& gameMessageWindow();

}  // namespace zimbrel::game
