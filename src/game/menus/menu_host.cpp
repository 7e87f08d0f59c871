#include "game/menus/menu_host.h"

#include "game/shell/game_session.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game::ui {

MenuHost& menuHost() { return gameSession().menuHost; }

FileSelectOutcome& fileSelectOutcome() { return gameSession().fileSelect; }

void menuFrame() {
    TextBoxes::instance().drawAll();
    messageFrameAnimate();
}

}  // namespace zimbrel::game::ui
