// What the autoplay bot does on a dungeon floor (99 and deeper) each tick: use
// items through the item menu, fight the nearest enemy, follow the story goals,
// pick up items and head for the exit, with special handling for the hole
// floors, the arena with its warp pads and the angel floor. Items are used by
// driving the in-game item menu with presses (an item macro).
#pragma once

#include <cstdint>
#include <string>

#include "game/chr/chr.h"

namespace zimbrel::tools {

// What the bot reads of the item menu.
struct ItemMenuView {
    bool open = false;
    bool actionListOpen = false;
    bool settled = false;
    int32_t page = 0;       // the bag list page shown (10 rows a page)
    int32_t cursor = -1;    // the cursor's bag index
    int32_t actionRow = 0;  // the action list's cursor row
};
ItemMenuView autoplayItemMenu();

// One tick of floor play.
void autoplayFloorPlay(game::Chr& player);
// The bag index of an item to equip or eat now and its label, or -1.
int32_t autoplayPickItemAction(std::string& label);
void autoplayStartItemMacro(int32_t index, int32_t row, const std::string& label);
// One step of the running item macro.
void autoplayItemMacroStep();
// The angel floor outside story mode.
void autoplayAngel(game::Chr& player);

}  // namespace zimbrel::tools
