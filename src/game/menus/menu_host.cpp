#include "game/menus/menu_host.h"

namespace zimbrel::game::ui {

void menuFrame() {}

}  // namespace zimbrel::game::ui
