// The menu host's per-tick step. For now no menu page exists, so there is
// nothing to run: text boxes, page ticks and the brightness overlay come with
// the menus.
#pragma once

namespace zimbrel::game::ui {

// Per tick: text boxes, the menu host's page tick, the brightness overlay.
void menuFrame();

}  // namespace zimbrel::game::ui
