#include "game/ui2d/button_label.h"

#include "game/app/game_session.h"

namespace zimbrel::game {

void setButtonLabelHook(ButtonLabelFn fn) { gameSession().buttonLabel = fn; }

const char* uiButtonLabel(uint32_t padBit) {
    ButtonLabelFn fn = gameSession().buttonLabel;
    return fn ? fn(padBit) : nullptr;
}

}  // namespace zimbrel::game
