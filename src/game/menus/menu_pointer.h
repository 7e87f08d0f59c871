// The menu mouse layer as the host feeds it: the pointer of each frame while
// the cursor is free, and the pad bits it contributes to every tick.
#pragma once

#include <cstdint>

namespace zimbrel::game::ui {

// Maps a window position through the 4:3 picture onto the 512 x 448 menu
// screen; true when inside it (nothing is written when the picture is empty).
bool menuPointerFromWindow(float windowX, float windowY, int windowWidth, int windowHeight, float* outX,
                           float* outY);
// One frame's pointer while the cursor is not captured.
void menuPointerInput(bool inside, float x, float y, bool moved, bool click, bool back, float wheel);
// Whether menus may use the pointer; a change clears what was queued.
void menuPointerEnable(bool enabled);
bool menuPointerIsEnabled();
// True while a menu page, the system message window or the item menu is open.
bool menuWantsPointer();
// Pad bits of the menu layer, ORed into every built pad record.
uint32_t menuPadHook();

}  // namespace zimbrel::game::ui

namespace zimbrel::game::ui {

// The pointer on the 512 x 448 menu screen; false when there is none (no menu
// keeps a pointer yet).
bool menuPointerPosition(float* outX, float* outY);

// Click regions of the current tick: a click inside one is delivered as its
// pad bits. No menu page keeps a pointer yet, so nothing is recorded.
void menuPointerAddRegion(const void* owner, int index, float x, float y, float w, float h, uint32_t padBits,
                          int layer);
// Claims the pointer for a window of that size on a layer.
void menuPointerClaimLayer(float w, float h, int layer);
// The index of the owner's region under the pointer; 0 when none.
int menuPointerHoverIndex(const void* owner);

}  // namespace zimbrel::game::ui
