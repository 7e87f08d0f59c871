/*
 * Forwards the entry and leaving steps of a page to the mini-map and the text boxes; the caller
 * carries the flag from hide to restore.
 */
#include "game/menus/menu_in_game.h"

#include "game/hud/game_ui.h"
#include "game/menus/menu_page.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game::ui {

bool menuInGame() { return menuSceneIs("Game...."); }

bool menuHideMiniMap() {
    // A map that was already hidden yields false, so the restore leaves it hidden.
    if (!miniMapIsShown()) return false;
    miniMapHide();
    return true;
}

void menuRestoreMiniMap(bool wasShown) {
    if (wasShown) miniMapShow();
}

void menuShowItemMenuText(bool visible) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.boxes[1].visible = visible ? 1 : 0;
    boxes.boxes[2].visible = visible ? 1 : 0;
}

}  // namespace zimbrel::game::ui
