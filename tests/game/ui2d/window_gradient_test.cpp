/*
 * Checks the 32-pixel-wide texture that the shared WindowGradient paints into a dynamic slot of
 * the memory bank, a bar in row 0 and a ring below it. create() takes the slot and makes the first
 * step, step() moves the phase on, and release() gives the slot back. Each test builds its own
 * MemoryBank before it touches the instance.
 */
#include "game/ui2d/window_gradient.h"

#include <gtest/gtest.h>

#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

uint32_t alphaAt(const uint32_t* pixels, int x, int y) { return pixels[y * 32 + x] >> 24; }

TEST(WindowGradient, CreateWritesTheBarAndTheFirstRing) {
    MemoryBank m;
    WindowGradient& g = WindowGradient::instance();
    g.create();
    const int slot = g.textureId();
    ASSERT_GE(slot, 286);
    g.create();
    EXPECT_EQ(g.textureId(), slot);
    const uint32_t* p = MemoryBank::bank().pixels(slot);
    // Alpha falls by 8 per column away from x = 16: 128 - 8 x 15 = 8 at x = 31 and 128 - 8 x 16 =
    // 0 at x = 0.
    EXPECT_EQ(p[0], 196u);                // bar: alpha 0
    EXPECT_EQ(p[16], 196u | 128u << 24);  // full in the middle
    EXPECT_EQ(p[17], 196u | 120u << 24);
    EXPECT_EQ(p[31], 196u | 8u << 24);
    EXPECT_EQ(p[32 + 0] & 0xFFFFFF, 255u | 68u << 8);
    EXPECT_EQ(alphaAt(p, 0, 1), 5u);  // a corner keeps its later write: the 126th, p = 250
    EXPECT_EQ(alphaAt(p, 1, 1), 2u);
    EXPECT_EQ(alphaAt(p, 31, 2), 66u);  // write 33: p = 66
    EXPECT_EQ(alphaAt(p, 16, 16), 0u);
    EXPECT_EQ(p[16 * 32 + 16], 0u);
    EXPECT_EQ(g.phase, 4);
    // The GPU copy has the alpha widened.
    EXPECT_EQ(m.record(slot).pixels[16 * 4 + 3], 255);
}

TEST(WindowGradient, PhaseWrapsAfter64StepsAndReleaseStopsSteps) {
    MemoryBank m;
    WindowGradient& g = WindowGradient::instance();
    g.create();
    const int slot = g.textureId();
    for (int i = 0; i < 63; ++i) g.step();
    EXPECT_EQ(g.phase, 0);  // create's step plus 63
    g.release();
    EXPECT_EQ(g.textureId(), -1);
    EXPECT_FALSE(MemoryBank::bank().isLoaded(slot));
    g.step();
    EXPECT_EQ(g.phase, 0);
}

TEST(WindowGradient, NoFreeDynamicSlotLeavesItUncreated) {
    MemoryBank m;
    // Uses up the slots until createDynamic answers with a negative number, so create() finds
    // none.
    while (MemoryBank::bank().createDynamic(1, 1) >= 0) {
    }
    WindowGradient& g = WindowGradient::instance();
    g.create();
    EXPECT_EQ(g.textureId(), -1);
    g.step();
    g.release();
    EXPECT_EQ(g.phase, 0);
}

}  // namespace
}  // namespace zimbrel::game
