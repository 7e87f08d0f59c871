/*
 * Converts window positions to menu coordinates and keeps the pointer's state in the game session.
 * A click stays pending until it is taken or cleared, while the click regions are counted afresh
 * each tick. menuPointerEndTick closes a tick, so regions have to be added before it.
 */
#include "game/menus/menu_pointer.h"

#include "game/shell/game_session.h"
#include "game/ui2d/display_layout.h"
#include "pad_state.h"
#include "raylib.h"

namespace zimbrel::game::ui {

bool menuPointerFromWindow(float windowX, float windowY, int windowWidth, int windowHeight, float* outX,
                           float* outY) {
    DisplayRect r = displayLayout(windowWidth, windowHeight).picture;
    if (r.w <= 0 || r.h <= 0) return false;
    // Works from pixel centres, hence the half added and taken off again: in a picture 1024 wide
    // at x 0, window pixel 0 maps to -0.25 and pixel 1023 to 511.25.
    float x = (windowX + 0.5f - static_cast<float>(r.x)) * 512.0f / static_cast<float>(r.w) - 0.5f;
    float y = (windowY + 0.5f - static_cast<float>(r.y)) * 448.0f / static_cast<float>(r.h) - 0.5f;
    *outX = x;
    *outY = y;
    // The outputs are written for a point outside the screen too; only the result tells the
    // difference.
    return x >= -0.5f && x < 511.5f && y >= -0.5f && y < 447.5f;
}

// No menu pages exist yet: only a click inside the screen is kept.
void menuPointerInput(bool inside, float, float, bool, bool click, bool, float) {
    if (inside && click) gameSession().menuPointer.clickPending = true;
}
void menuPointerEnable(bool enabled) { gameSession().menuPointerEnabled = enabled; }
bool menuPointerIsEnabled() { return gameSession().menuPointerEnabled; }
bool menuWantsPointer() { return false; }
// No menu can be open yet, so Esc always means Start.
uint32_t menuPadHook() { return IsKeyDown(KEY_ESCAPE) ? kPadStart : 0; }

}  // namespace zimbrel::game::ui

namespace zimbrel::game::ui {

bool menuPointerPosition(float*, float*) { return false; }

void menuPointerClaimLayer(float, float, int) {}
int menuPointerHoverIndex(const void*) { return 0; }

}  // namespace zimbrel::game::ui

namespace zimbrel::game::ui {

void menuPointerAddRegion(const void*, int32_t, float, float, float, float, uint32_t padBits, int32_t) {
    MenuPointerState& pointer = gameSession().menuPointer;
    // Beyond 256 regions a tick, neither the count nor the pad bits change.
    if (pointer.regionsThisTick >= 256) return;
    pointer.regionsThisTick += 1;
    pointer.regionBits |= padBits;
}

void menuPointerClearClick() { gameSession().menuPointer.clickPending = false; }

// Reading clears the flag, so one click is reported once.
bool menuPointerTakeClick() {
    MenuPointerState& pointer = gameSession().menuPointer;
    bool click = pointer.clickPending;
    pointer.clickPending = false;
    return click;
}

void menuPointerEndTick() {
    MenuPointerState& pointer = gameSession().menuPointer;
    // The copies come before the reset, so the last complete tick stays readable while the next
    // one is being counted.
    pointer.regionsLastTick = pointer.regionsThisTick;
    pointer.regionBitsLastTick = pointer.regionBits;
    pointer.regionsThisTick = 0;
    pointer.regionBits = 0;
}

}  // namespace zimbrel::game::ui
