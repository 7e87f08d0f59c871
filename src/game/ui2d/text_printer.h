// Bitmap-font text on the virtual screen. For now the printer keeps the texts
// printed since the last clear; glyph sprites come with the font issue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::game {

class TextPrinter {
public:
    static TextPrinter& instance();

    // Defaults: pen (0, 0), depth 0, nothing printed.
    void init();
    // Formats like printf (callers pass literal formats) at the pen.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Frees what was printed since the last clear; main calls it before every tick.
    void clear();

    const std::vector<std::string>& printed() const { return printed_; }

    float penX = 0;
    float penY = 0;
    float depth = 0;
    uint32_t colour = 0x807F7F7F;

private:
    std::vector<std::string> printed_;
};

}  // namespace zimbrel::game
