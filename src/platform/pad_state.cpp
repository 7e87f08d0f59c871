/*
 * Turns raw stick bytes and button bits into one tick's pad state. PadState::update reads both
 * sticks through padStickReading, folds their directions into the held word with the buttons, and
 * compares that word with the previous tick's to find edges and drive the auto-repeat. Because the
 * edges and the countdown live in PadState between calls, update has to run once per logic tick,
 * on the same object.
 */
#include "pad_state.h"

#include <cmath>

namespace zimbrel {

namespace {

// Dead zone and travel of the console's stick reading.
constexpr float kDeadZone = 80.0f;
// Full deflection minus the dead zone, 128 - 80, so a length of 104 reads as (104 - 80) / 48 =
// 0.5.
constexpr float kTravel = 48.0f;

struct Direction {
    float x;
    float y;
    uint32_t bits;
};

// Tried in this order; an equal later one does not replace an earlier one.
// clang-format off
constexpr Direction kDirections[8] = {
    {0.0f, -1.0f, kPadLeftStickUp},
    {0.70710677f, -0.70710677f, kPadLeftStickUp | kPadLeftStickRight},
    {1.0f, 0.0f, kPadLeftStickRight},
    {0.70710677f, 0.70710677f, kPadLeftStickDown | kPadLeftStickRight},
    {0.0f, 1.0f, kPadLeftStickDown},
    {-0.70710677f, 0.70710677f, kPadLeftStickDown | kPadLeftStickLeft},
    {-1.0f, 0.0f, kPadLeftStickLeft},
    {-0.70710677f, -0.70710677f, kPadLeftStickUp | kPadLeftStickLeft},
};
// clang-format on

}  // namespace

StickReading padStickReading(int32_t x, int32_t y) {
    StickReading r;
    float dx = static_cast<float>(x - kStickCentre);
    float dy = static_cast<float>(y - kStickCentre);
    float len2 = dx * dx + dy * dy;
    if (len2 > kDeadZone * kDeadZone) {
        float len = std::sqrt(len2);
        if (len > kDeadZone) {
            r.x = dx / len;
            r.y = dy / len;
            r.magnitude = (len - kDeadZone) / kTravel;
        }
    }
    return r;
}

uint32_t padStickDirectionBits(const StickReading& stick) {
    // Written as a negated >= so that a NaN magnitude also yields no direction.
    if (!(stick.magnitude >= 0.5f)) return 0;
    const Direction* best = &kDirections[0];
    float bestDot = stick.x * best->x + stick.y * best->y;
    for (const Direction& d : kDirections) {
        float dot = stick.x * d.x + stick.y * d.y;
        if (dot > bestDot) {
            bestDot = dot;
            best = &d;
        }
    }
    return best->bits;
}

void PadState::update(const PadRecord& record) {
    rightStick = padStickReading(record.rightX, record.rightY);
    leftStick = padStickReading(record.leftX, record.leftY);
    uint32_t previous = held;
    // Shifting by 4 moves the left stick's bits onto the right stick's, 0x10000 to 0x100000.
    held = padStickDirectionBits(leftStick) | (padStickDirectionBits(rightStick) << 4) |
           static_cast<uint32_t>(record.buttons);
    pressed = held & ~previous;
    released = previous & ~held;

    if (held == 0) {
        repeat = 0;
        repeatButtons = 0;
        repeatCountdown = 0;
    } else if (held == repeatButtons) {
        // The value before the decrement decides: with a delay of 15, the press tick stores 15 and
        // the fifteenth tick after it sees 1 and fires; a period of 2 then fires on every second
        // tick.
        uint8_t before = repeatCountdown--;
        if (before == 1) {
            repeat = repeatButtons;
            repeatCountdown = repeatPeriod;
        } else {
            repeat = 0;
        }
    } else {
        // Any change restarts from the new presses; a change without new
        // presses stops the repeat.
        repeat = pressed;
        // Holding A and then adding B stores B while held is A|B, so the next tick comes here
        // again with nothing pressed and clears it. Repeating needs the whole held word to have
        // gone down in one tick.
        repeatButtons = pressed;
        repeatCountdown = repeatDelay;
    }
}

}  // namespace zimbrel
