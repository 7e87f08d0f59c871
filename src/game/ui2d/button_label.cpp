/*
 * Hands out prompt texts through one replaceable hook, whose slot may be null.
 */
#include "game/ui2d/button_label.h"

namespace zimbrel::game {

void setButtonLabelHook(ButtonLabelFn fn) { buttonLabelSlot() = fn; }

const char* uiButtonLabel(uint32_t padBit) {
    ButtonLabelFn fn = buttonLabelSlot();
    return fn ? fn(padBit) : nullptr;
}

}  // namespace zimbrel::game
