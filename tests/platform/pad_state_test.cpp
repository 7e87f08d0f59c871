/*
 * Feeds hand-made pad records to the stick reading and to PadState, and checks the bits that come
 * out. A stick position becomes a direction and a magnitude, and those become direction bits held
 * alongside the buttons. PadState compares each update with what it kept from the one before, so
 * the order and number of updates matter, and a test of fresh behaviour needs a fresh state.
 */
#include "pad_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace zimbrel {
namespace {

struct StickCase {
    int x, y;
    float magnitude;  // expected, within 0.001
    uint32_t leftBits;
};

TEST(PadState, StickReadingAndDirectionBits) {
    // The expected magnitude is the distance from the centre (128, 128), less 80, divided by 48.
    // For (128, 24) that is (104 - 80) / 48 = 0.5. Nothing caps it at 1: (219, 37) lies 128.69
    // away and gives 1.0144.
    const StickCase cases[] = {
        {128, 128, 0.0f, 0},
        {128, 0, 1.0f, kPadLeftStickUp},
        {255, 128, 0.9791667f, kPadLeftStickRight},  // 127 of 128 on the positive side
        {219, 37, 1.0144f, kPadLeftStickUp | kPadLeftStickRight},
        {37, 219, 1.0144f, kPadLeftStickDown | kPadLeftStickLeft},
        {128, 48, 0.0f, 0},                // exactly on the dead zone edge
        {128, 47, 0.0208333f, 0},          // just past it, below half magnitude
        {128, 24, 0.5f, kPadLeftStickUp},  // half magnitude sets the bit
        {128, 25, 0.4791667f, 0},
        {128, 19, 0.6041667f, kPadLeftStickUp},  // walk at 0.6
        {0, 128, 1.0f, kPadLeftStickLeft},
        {128, 255, 0.9791667f, kPadLeftStickDown},
        // The nearest of eight directions: 21 degrees off an axis keeps the axis alone,
        // 24 degrees takes the diagonal (the boundary lies at 22.5).
        {174, 9, 0.99128f, kPadLeftStickUp},
        {82, 9, 0.99128f, kPadLeftStickUp},
        {174, 247, 0.99128f, kPadLeftStickDown},
        {180, 11, 1.00073f, kPadLeftStickUp | kPadLeftStickRight},
    };
    for (const StickCase& c : cases) {
        StickReading r = padStickReading(c.x, c.y);
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(r.magnitude, c.magnitude, 0.001f);
        EXPECT_EQ(padStickDirectionBits(r), c.leftBits);
        // Outside the dead zone x and y are a unit direction, with the strength held apart in the
        // magnitude; inside it there is no direction to check.
        if (r.magnitude > 0) {
            EXPECT_NEAR(r.x * r.x + r.y * r.y, 1.0f, 1e-5f);
        }
    }
}

TEST(PadState, HeldPressedReleasedAndRightStickBits) {
    PadState s;
    PadRecord rec;
    rec.buttons = kPadCross;
    rec.rightX = 255;
    s.update(rec);
    EXPECT_EQ(s.held, kPadCross | kPadRightStickRight);
    EXPECT_EQ(s.pressed, kPadCross | kPadRightStickRight);
    EXPECT_EQ(s.released, 0u);
    // The same record again: still held, but no longer newly pressed.
    s.update(rec);
    EXPECT_EQ(s.pressed, 0u);
    rec.buttons = 0;
    s.update(rec);
    EXPECT_EQ(s.held, kPadRightStickRight);
    EXPECT_EQ(s.released, kPadCross);
    // A default record has its sticks at rest, so the right stick's bit is released like a button.
    s.update(PadRecord{});
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.released, kPadRightStickRight);
}

// Ticks (0-based) in which `repeat` carried the bits.
std::vector<int> repeatTicks(PadState& s, const std::vector<int32_t>& buttonsPerTick, uint32_t bits) {
    // The state is the caller's and is not reset here, so the caller can look at it afterwards.
    std::vector<int> ticks;
    for (std::size_t t = 0; t < buttonsPerTick.size(); ++t) {
        PadRecord rec;
        rec.buttons = buttonsPerTick[t];
        s.update(rec);
        if (s.repeat & bits) ticks.push_back(static_cast<int>(t));
    }
    return ticks;
}

TEST(PadState, AutoRepeatAfterFifteenTicksThenEverySecond) {
    PadState s;
    std::vector<int32_t> held(22, kPadDown);
    // The press counts at tick 0, the first repeat comes 15 ticks later, then one every 2 up to
    // the last tick, 21.
    EXPECT_EQ(repeatTicks(s, held, kPadDown), (std::vector<int>{0, 15, 17, 19, 21}));
}

TEST(PadState, AddingAButtonRepeatsOnlyItOnceThenNothing) {
    PadState s;
    std::vector<int32_t> ticks(5, kPadDown);
    // Ticks 0 to 4 hold Down alone, 5 to 39 hold both.
    ticks.resize(40, kPadDown | kPadCross);
    EXPECT_EQ(repeatTicks(s, ticks, kPadCross), (std::vector<int>{5}));
    PadState t;
    // Down never repeats, though it is held for all 40 ticks: the second button came at tick 5,
    // before the repeat due at 15.
    EXPECT_EQ(repeatTicks(t, ticks, kPadDown), (std::vector<int>{0}));
}

TEST(PadState, ReleasingEverythingResetsTheRepeat) {
    PadState s;
    std::vector<int32_t> ticks = {kPadUp, kPadUp, 0, kPadUp};
    EXPECT_EQ(repeatTicks(s, ticks, kPadUp), (std::vector<int>{0, 3}));
    // The new press at tick 3 starts the full wait again, with nothing carried over from the
    // first.
    EXPECT_EQ(s.repeatCountdown, 15);
}

}  // namespace
}  // namespace zimbrel
