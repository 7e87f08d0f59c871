// What the pages opened over the running game do on entry and on leaving:
// the mini-map steps aside while a page is up and comes back afterwards.
#pragma once

namespace zimbrel::game::ui {

// True in the game scene.
bool menuInGame();
// Hides the mini-map when it is shown; true when it was.
bool menuHideMiniMap();
// Shows the mini-map again when it was shown before the page.
void menuRestoreMiniMap(bool wasShown);
// Text boxes 1 and 2 belong to the item menu: visible again once a page over it leaves.
void menuShowItemMenuText(bool visible);

}  // namespace zimbrel::game::ui
