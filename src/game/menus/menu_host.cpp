#include "game/menus/menu_host.h"

#include "game/menus/menu_pointer.h"
#include "game/shell/game_session.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game::ui {

MenuHost& menuHost() { return gameSession().menuHost; }

void menuHostOpen(int32_t pageType) {
    MenuHost& host = menuHost();
    host.open = 1;
    host.pageType = pageType;
    host.opens += 1;
}

void menuHostClose() { menuHost().open = 0; }

FileSelectOutcome& fileSelectOutcome() { return gameSession().fileSelect; }

void menuFrame() {
    TextBoxes::instance().drawAll();
    messageFrameAnimate();
    menuPointerEndTick();
}

}  // namespace zimbrel::game::ui
