// What the 2D layer asks of the interfaces drawn above it: whether a menu page or
// the item menu is open. Wiring: the session's assembly has the menus and the item
// menu fill their slot; an empty slot answers "not open".
#pragma once

namespace zimbrel::game {

struct UiStatusHooks {
    bool (*menuPageOpen)() = nullptr;  // the menu host has a page open
    bool (*itemMenuOpen)() = nullptr;
};

UiStatusHooks& uiStatusHooks();

inline bool uiMenuPageOpen() {
    const auto open = uiStatusHooks().menuPageOpen;
    return open && open();
}

inline bool uiItemMenuOpen() {
    const auto open = uiStatusHooks().itemMenuOpen;
    return open && open();
}

}  // namespace zimbrel::game
