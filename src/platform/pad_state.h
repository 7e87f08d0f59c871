// The console pad as game code reads it: the button bits, the record built
// once per logic tick from the PC's inputs, and the state derived from it
// (held, pressed and released edges, auto-repeat, both analog sticks). It lies
// below every layer: the host builds the record, the game reads the state.
#pragma once

#include <cstdint>

namespace zimbrel {

// Button bits of the pad word; bit i is pad input i of controls.ini.
inline constexpr uint32_t kPadL2 = 0x0001;
inline constexpr uint32_t kPadR2 = 0x0002;
inline constexpr uint32_t kPadL1 = 0x0004;
inline constexpr uint32_t kPadR1 = 0x0008;
inline constexpr uint32_t kPadTriangle = 0x0010;
inline constexpr uint32_t kPadCircle = 0x0020;
inline constexpr uint32_t kPadCross = 0x0040;
inline constexpr uint32_t kPadSquare = 0x0080;
inline constexpr uint32_t kPadSelect = 0x0100;
inline constexpr uint32_t kPadL3 = 0x0200;
inline constexpr uint32_t kPadR3 = 0x0400;
inline constexpr uint32_t kPadStart = 0x0800;
inline constexpr uint32_t kPadUp = 0x1000;
inline constexpr uint32_t kPadRight = 0x2000;
inline constexpr uint32_t kPadDown = 0x4000;
inline constexpr uint32_t kPadLeft = 0x8000;

// Stick direction bits of the held word (a diagonal sets two).
inline constexpr uint32_t kPadLeftStickUp = 0x10000;
inline constexpr uint32_t kPadLeftStickDown = 0x20000;
inline constexpr uint32_t kPadLeftStickLeft = 0x40000;
inline constexpr uint32_t kPadLeftStickRight = 0x80000;
inline constexpr uint32_t kPadRightStickUp = 0x100000;
inline constexpr uint32_t kPadRightStickDown = 0x200000;
inline constexpr uint32_t kPadRightStickLeft = 0x400000;
inline constexpr uint32_t kPadRightStickRight = 0x800000;

// Stick bytes: 0..255 with 128 the centre; y grows downwards.
inline constexpr int32_t kStickCentre = 128;
inline constexpr int32_t kStickMax = 255;

// One tick's pad as the console delivers it.
struct PadRecord {
    int32_t buttons = 0;
    int32_t leftX = kStickCentre;
    int32_t leftY = kStickCentre;
    int32_t rightX = kStickCentre;
    int32_t rightY = kStickCentre;
};

// A stick as direction (unit vector, y down) and magnitude: 0 inside the
// dead zone of 80, 1 at a deflection of 128, more towards the corners.
struct StickReading {
    float x = 0;
    float y = 0;
    float magnitude = 0;
};

StickReading padStickReading(int32_t x, int32_t y);
// The left stick's direction bits of a reading (shift left by 4 for the right
// stick); none below half magnitude.
uint32_t padStickDirectionBits(const StickReading& stick);

struct PadState {
    uint32_t held = 0;      // buttons and stick directions of this tick
    uint32_t pressed = 0;   // held now, not in the tick before
    uint32_t released = 0;  // held in the tick before, not now
    uint32_t repeat = 0;    // the press, then again after the delay and every period
    StickReading rightStick;
    StickReading leftStick;
    uint32_t repeatButtons = 0;
    uint8_t repeatCountdown = 0;
    uint8_t repeatDelay = 15;
    uint8_t repeatPeriod = 2;

    void update(const PadRecord& record);
};

}  // namespace zimbrel
