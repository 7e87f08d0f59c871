// The item menu under the mouse. After each update the menu publishes click
// regions for what it shows (the action rows, the list rows and the status
// row, the page arrows and the other page tabs); before each input step the
// entry the pointer moved onto becomes the action, page or target cursor. A
// click sends the region's pad bits, which the input step takes as buttons.
#pragma once

namespace zimbrel::game {

class ItemContext;
struct ItemMenu;
struct ItemMenuContext;

// Region indexes: list rows by their entry, the action rows from 256, the
// status row 512, the page tabs from 768, the left and right arrows.
inline constexpr int kItemMenuActionRegion = 256;
inline constexpr int kItemMenuStatusRegion = 512;
inline constexpr int kItemMenuTabRegion = 768;
inline constexpr int kItemMenuLeftArrowRegion = 1024;
inline constexpr int kItemMenuRightArrowRegion = 1025;

// Right before the menu's input step (itemMenuInput): the entry under a moved pointer becomes the cursor (sound 6,
// description).
void itemMenuPointerHover(ItemMenu& menu, ItemContext& ctx, const ItemMenuContext& mc);
// Right after the menu's per-tick update (gameUiTick): this tick's click regions of the settled menu.
void itemMenuPointerRegions(ItemMenu& menu, ItemContext& ctx, const ItemMenuContext& mc);

}  // namespace zimbrel::game
