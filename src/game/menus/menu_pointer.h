// The menu mouse layer as the host feeds it: the pointer of each frame while
// the cursor is free, and the pad bits it contributes to every tick. For now
// the click regions of a tick are only counted, and a click is only kept for
// the movie skip: delivering clicks as pad bits comes with the menus.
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

// Claims the pointer for a window of that size on a layer.
void menuPointerClaimLayer(float w, float h, int layer);
// The index of the owner's region under the pointer; 0 when none.
int menuPointerHoverIndex(const void* owner);

}  // namespace zimbrel::game::ui

namespace zimbrel::game::ui {

struct MenuPointerState {
    bool clickPending = false;
    int32_t regionsThisTick = 0;
    uint32_t regionBits = 0;  // the pad bits of this tick's regions, ORed
    // What the tick before left when the menu frame ended it.
    int32_t regionsLastTick = 0;
    uint32_t regionBitsLastTick = 0;
};

// A click region for the current tick; a click inside it gives the pad bits. No
// menu page keeps a pointer yet, so only the count and the bits are recorded.
void menuPointerAddRegion(const void* owner, int32_t index, float x, float y, float w, float h, uint32_t padBits,
                          int32_t layer);
// Drops a pending click (a movie starts).
void menuPointerClearClick();
// Returns and clears a pending click (a movie is skipped).
bool menuPointerTakeClick();
// Ends the tick's regions (the menu frame calls it once per tick).
void menuPointerEndTick();

}  // namespace zimbrel::game::ui
