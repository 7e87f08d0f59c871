/*
 * Keeps a fixed set of text boxes and draws them through the shared TextPrinter. Setting a box
 * formats its text once and resets its state; each drawing pass then reveals a little more of that
 * text, breaks it into lines and steps the fade. Reveal and fade therefore advance per drawing
 * pass, not by elapsed time, and a box that is skipped stands still.
 */
#include "game/ui2d/text_boxes.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/shell/text_language.h"
#include "game/ui2d/text_printer.h"

namespace zimbrel::game {

namespace {

// The line being built is cut off before it outgrows the 128-byte line buffer.
constexpr size_t kLineStop = 126;
constexpr float kBoxDepth = 3.5f;

bool validIndex(int index) { return index >= 0 && index < TextBoxes::kCount; }

// Zero width and height are what make drawAll pass over a cleared box; the visible flag is left as
// it was.
void clearBox(TextBox& box) {
    box.text.fill(0);
    box.x = box.y = box.width = box.height = 0;
    box.revealCount = 0;
    box.layout = 0;
}

// At sizeY 1 this gives 18 for Japanese and 15.3 for other languages.
float lineAdvance(const TextBox& box) {
    const float advance = box.sizeY * 9 * 2;
    return stringsLanguage() == TextLanguage::Japanese ? advance : advance * 0.85f;
}

}  // namespace

// An index out of range is ignored. The box is cleared before formatting, so format must not view
// that box's own text.
void TextBoxes::setArgs(float x, float y, float width, float height, int index, std::string_view format,
                        std::span<const FormatArg> args) {
    if (!validIndex(index)) return;
    TextBox& box = boxes[static_cast<size_t>(index)];
    clearBox(box);
    box.x = x;
    box.y = y;
    box.width = width;
    box.height = height;
    // The first draw raises this to 0, which shows the character at index 0.
    box.revealCount = -1;
    box.revealStep = 1;
    box.hold = 0;
    box.visible = 1;
    box.reserved = 0;
    box.alpha = 1.0f;
    box.alphaStep = -1.0f;
    box.scale = 1.0f;
    box.sizeY = 1.0f;
    box.colour = 0xBBBBBB;
    box.layout = 0;
    box.proportional = 1;
    const std::string text = formatCheckedString(kFormatLimit, format, args);
    // Cut at the box's size and always terminated (the array was zeroed above).
    std::memcpy(box.text.data(), text.data(), std::min(text.size(), kTextLimit));
}

void TextBoxes::clear(int index) {
    if (index == -1) {
        for (TextBox& box : boxes) clearBox(box);
    } else if (validIndex(index)) {
        clearBox(boxes[static_cast<size_t>(index)]);
    }
}

// Looks only at the text, so a hidden box still counts and one set to an empty string does not.
bool TextBoxes::isActive(int index) const {
    return validIndex(index) && boxes[static_cast<size_t>(index)].text[0] != 0;
}

void TextBoxes::drawAll() {
    for (TextBox& box : boxes)
        if (box.width != 0 && box.height != 0 && box.visible != 0 && (box.layout == 0 || box.layout == 1)) draw(box);
}

void TextBoxes::draw(TextBox& box) {
    TextPrinter& printer = TextPrinter::instance();
    const bool vertical = box.layout == 1;
    printer.layer = 1;
    if (!vertical) printer.proportional = box.proportional;
    // The wrap test measures at the box's own scale, also for its first line.
    printer.scaleX = box.scale * 8;
    printer.scaleY = box.sizeY * 9;

    const int n = static_cast<int>(strnlen(box.text.data(), box.text.size()));
    // The count is the last index shown: "AB" draws "A", then "AB", and stops growing at 3. A
    // nonzero hold freezes it.
    if (box.revealCount < n + 1 && box.hold == 0) box.revealCount += box.revealStep;
    const float limit = vertical ? box.height : box.width;
    float running = vertical ? box.x : box.y;
    float measured = 0;
    std::string line;
    for (int k = 0; k <= n; ++k) {
        const char c = box.text[static_cast<size_t>(k)];
        if (c != '\0') line.push_back(c);
        const bool pairEnd = k % 2 != 0;
        // Width is tested only at odd indices, so a two-byte character starting at an even index
        // is not split. The measured width excludes the current byte, so a line can run slightly
        // past the limit. A newline coming next suppresses the wrap, which would otherwise add an
        // empty line.
        const bool goesOn = k < box.revealCount && c != '\n' && c != '\0' &&
                            (!pairEnd || !(measured > limit) || box.text[static_cast<size_t>(k) + 1] == '\n');
        if (goesOn) {
            measured = printer.measure("%s\n", line);
            if (line.size() >= kLineStop) break;
            continue;
        }
        // Alpha 0.5 becomes 32, giving 0x20BBBBBB with the default colour; box.colour must leave
        // the top byte clear.
        printer.colour = (static_cast<uint32_t>(static_cast<int32_t>(box.alpha * 64)) << 24) + box.colour;
        printer.scaleX = box.scale * 8;
        printer.scaleY = box.sizeY * 9;
        printer.depth = kBoxDepth;
        if (vertical) {
            printer.penX = running;
            printer.penY = box.y;
            printer.primMode = 1;
            printer.print("%s\n", line);
            printer.primMode = 0;
        } else {
            printer.penX = box.x;
            printer.penY = running;
            printer.print("%s\n", line);
        }
        running += lineAdvance(box);
        measured = printer.measure("%s\n", line);
        line.clear();
        if (k >= box.revealCount) break;
    }
    printer.layer = 1;
    printer.colour = 0x40BBBBBB;
    if (!vertical) printer.proportional = 1;

    // A step of exactly -1 means no fade is running, so it cannot serve as a fade speed.
    if (box.alphaStep != -1.0f) {
        box.alpha += box.alphaStep;
        if (box.alpha > 1) {
            box.alpha = 1;
            box.alphaStep = -1;
        } else if (box.alpha < 0) {
            box.alpha = 0;
            box.alphaStep = -1;
        }
    }
}

}  // namespace zimbrel::game
