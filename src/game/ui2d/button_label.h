// The 2D layer's button-label hook: the text of the PC input bound to a pad
// button, shown in prompts in place of the console button glyph.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Returns a text that stays valid only until the next call for that button, or
// null: callers copy the text at once and keep no pointer to it.
using ButtonLabelFn = const char* (*)(uint32_t padBit);

void setButtonLabelHook(ButtonLabelFn fn);
// The installed hook's text, or null when none is installed.
const char* uiButtonLabel(uint32_t padBit);

// The slot setButtonLabelHook fills.
ButtonLabelFn& buttonLabelSlot();

}  // namespace zimbrel::game
