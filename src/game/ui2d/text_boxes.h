// Ten independent text boxes: formatted text revealed as a typewriter (a
// number of bytes more per tick), wrapped at a width (or, for vertical text,
// a height) and optionally faded as a whole. The talk system writes its lines
// into them, menus their descriptions. The boxes only hold state; drawAll
// prints them once per tick through the text printer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/ui2d/text_format.h"

namespace zimbrel::game {

struct TextBox {
    static constexpr size_t kTextBytes = 1026;  // 1025 bytes of text and the terminator

    float x = 0;
    float y = 0;
    float width = 0;   // wrap width of a horizontal box
    float height = 0;  // wrap length of a vertical box
    int32_t revealCount = 0;
    int32_t revealStep = 0;
    int32_t hold = 0;  // non-zero stops the reveal
    int32_t visible = 0;
    int32_t reserved = 0;
    float alpha = 0;      // 0..1
    float alphaStep = 0;  // added per tick; -1 means no fade
    float scale = 0;      // glyph width factor
    float sizeY = 0;      // glyph height and line spacing factor
    uint32_t colour = 0;  // console units, no alpha
    int32_t layout = 0;   // 0 horizontal, 1 vertical
    int32_t proportional = 0;
    std::array<char, kTextBytes> text{};
};

class TextBoxes {
public:
    static constexpr int kCount = 10;
    static constexpr size_t kFormatLimit = 1159;  // the formatting buffer of 1160 bytes
    static constexpr size_t kTextLimit = 1025;

    static TextBoxes& instance();

    // Clears the box, places it, sets the defaults and formats its text (checked).
    template <typename... Args>
    void set(float x, float y, float width, float height, int index, std::string_view format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        setArgs(x, y, width, height, index, format, list);
    }
    void setArgs(float x, float y, float width, float height, int index, std::string_view format,
                 std::span<const FormatArg> args);
    // Empties box 0..9, or all ten for -1; other indexes do nothing.
    void clear(int index);
    // True while the box holds text.
    bool isActive(int index) const;
    // Prints every box that has a size and is visible, in index order.
    void drawAll();
    void draw(TextBox& box);

    std::array<TextBox, kCount> boxes{};
};

}  // namespace zimbrel::game
