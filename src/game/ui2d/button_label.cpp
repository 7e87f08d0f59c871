#include "game/ui2d/button_label.h"

namespace zimbrel::game {

namespace {
ButtonLabelFn& installedHook() {
    static ButtonLabelFn fn = nullptr;
    return fn;
}
}  // namespace

void setButtonLabelHook(ButtonLabelFn fn) { installedHook() = fn; }

const char* uiButtonLabel(uint32_t padBit) {
    ButtonLabelFn fn = installedHook();
    return fn ? fn(padBit) : nullptr;
}

}  // namespace zimbrel::game
