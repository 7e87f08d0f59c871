#include "game/ui2d/text_printer.h"

#include "game/shell/game_session.h"

#include <cstdarg>
#include <cstdio>

namespace zimbrel::game {

TextPrinter& TextPrinter::instance() { return gameSession().printer; }

void TextPrinter::init() {
    penX = 0;
    penY = 0;
    depth = 0;
    colour = 0x807F7F7F;
    printed_.clear();
}

void TextPrinter::print(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    printed_.emplace_back(buffer);
}

void TextPrinter::clear() { printed_.clear(); }

}  // namespace zimbrel::game
