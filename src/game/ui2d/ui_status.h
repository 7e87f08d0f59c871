// What the 2D layer asks of the interfaces drawn above it: whether a menu page or
// the item menu is open. Wiring: the session's assembly has the menus and the item
// menu fill their slot, so both are always filled.
#pragma once

namespace zimbrel::game {

struct UiStatusHooks {
    bool (*menuPageOpen)() = nullptr;  // the menu host has a page open
    bool (*itemMenuOpen)() = nullptr;
};

UiStatusHooks& uiStatusHooks();

inline bool uiMenuPageOpen() { return uiStatusHooks().menuPageOpen(); }
inline bool uiItemMenuOpen() { return uiStatusHooks().itemMenuOpen(); }

}  // namespace zimbrel::game
