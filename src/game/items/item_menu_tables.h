// The decorative frame pieces of the item menu: one table of rectangles
// (top-left, size, in screen units of the 512 x 448 screen) and texel
// rectangles of their textures. The art comes from the player's data; only
// the places live here. A piece of size 0 is not shown.
#pragma once

#include <array>

#include "game/items/status_hud_tables.h"  // HudPiece

namespace zimbrel::game {

// A piece as the HUD's frames have them: top-left, size, texel rectangle.
using MenuPiece = HudPiece;

// Texture 37: corners, edges and sides around the description box (within x -1..363, y 347..447).
extern const std::array<MenuPiece, 32> kItemMenuDescriptionFrame;
// Texture 37: the tabs behind the L1 and R1 arrows on the description frame's top edge, one placement per
// state of ItemMenu::detailArrows (0 both, 1 none, 2 next only, 3 previous only).
extern const std::array<std::array<MenuPiece, 8>, 4> kItemMenuDetailTabs;
// Texture 38: the list panel's frame with the rules under the header and over the status row
// (within x 239..512, y 43..363).
extern const std::array<MenuPiece, 56> kItemMenuListFrame;
// Texture 38: the header plates behind the title and arrows, the sort hint and the page tabs (within
// x 319..483); indexed by ItemMenu::sortable, the layout without the sort hint leaves its plate empty.
extern const std::array<std::array<MenuPiece, 18>, 2> kItemMenuListHeader;
// The list-page tabs: tab i at (x + step i, y), size x size (texture 38).
struct ItemMenuTabRow {
    float x, y, step, size;
};
inline constexpr ItemMenuTabRow kItemMenuPageTabs{432, 81, 11, 9};
// Texture 39: the frame around the action window (within x 249..410, y 124..222).
extern const std::array<MenuPiece, 24> kItemMenuActionFrame;

}  // namespace zimbrel::game
