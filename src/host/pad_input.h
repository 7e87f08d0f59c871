// The PC's keyboard, mouse and gamepad turned into the console pad. Once per
// presented frame the main loop calls padFrameUpdate (the presses since the last
// frame queued in their order, wheel notches, last device used, keys and clicks to
// ignore); once per logic tick the common tick asks the host for a record (the frame
// state's pad source, installed at start-up) and updates the pad state from it.
// Every press shows as a new press in one record, in order, however many land in one
// frame: one that the record cannot show (its button was held in the last record)
// waits for the next, with a record without that button in between, as on the
// console's pad; a press that waited shows in a record of its own, and presses
// behind it each in the next. Nor does a record show two opposite directions (of
// the d-pad or the left stick, which pages read as one) as new presses: the later
// waits for the next record. A held direction and a new press of its opposite do
// share a record, the new one the only press in it.
#pragma once

#include <cstdint>

#include "pad_state.h"

namespace zimbrel {

// Builds this tick's pad record from the live PC input through controls.ini,
// plus forced input and the extra-buttons hook.
PadRecord padBuildRecord();
// Per-frame bookkeeping; called every presented frame, also while unfocused.
void padFrameUpdate();
// A key bound to any pad input, or a gamepad button bound to a button input,
// was pressed this frame (mouse buttons do not count).
bool padAnyBoundInputPressed();

struct MouseLookStep {
    float yaw = 0;    // degrees
    float pitch = 0;  // degrees
};
// Turns a mouse delta in pixels into camera yaw and pitch.
MouseLookStep mouseLookScale(float dx, float dy);

// Whether the mouse orbit camera is on: the forced mode when set, else
// controls.ini's free_camera (auto: on unless the gamepad was used last).
bool freeCameraEnabled();
// 1 forces the orbit camera on, 2 off; negative returns to controls.ini.
void setFreeCameraMode(int32_t mode);

// Scripted input: the mask replaces the PC's buttons, the stick the left
// stick, each for the given number of built records.
void padForceButtons(uint32_t mask, int32_t ticks);
void padForceStick(int32_t x, int32_t y, int32_t ticks);

// While blocked (the window lost focus) keyboard and mouse are ignored, and a
// gamepad unless allowed; blocking drops waiting presses and wheel notches.
void padSetInputBlocked(bool block, bool allowGamepad);
// Mouse buttons and the wheel count only while the cursor is captured.
void padSetMouseLookActive(bool active);
void setGamepadLastUsed(bool used);
bool padGamepadUsedLast();

using PadExtraButtonsHook = uint32_t (*)();
// Bits ORed into every record (the menus' Esc and pointer presses); null removes it.
void padSetExtraButtonsHook(PadExtraButtonsHook hook);

// Mouse buttons are ignored until all of them are up.
void padSwallowClick();
bool padClickSwallowed();
// The key's current press is ignored until it is released (the Enter of Alt+Enter).
void padSuppressKey(int32_t key);

// Back to the start state (tests).
void padResetInputState();

}  // namespace zimbrel
