/*
 * Checks the screen fade, which moves a colour towards a target and shows it on one large quad. A
 * start over zero ticks only sets the current colour, so the tests use it to choose where the
 * timed fade that follows begins. Each update then moves the four channels one step and counts
 * framesLeft down. The quad sits in the shared sprite list, so the fade is reset after each test.
 */
#include "game/shell/screen_fade.h"

#include <gtest/gtest.h>

#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {
namespace {

struct ScreenFadeTest : testing::Test {
    ScreenFade fade;
    void TearDown() override { fade.reset(); }
    // Needs a live quad; the sprite is null before a timed start and after the quad is freed.
    uint32_t alpha() const { return fade.sprite->colour >> 24; }
};

// A scene fade-in: opaque black at once, then transparent over 15 ticks; the
// quad is drawn at the target for one more tick and freed at the next update.
TEST_F(ScreenFadeTest, FadeInReachesTargetAtLastUpdateThenFrees) {
    fade.start(0x80000000u, 0, 0);
    EXPECT_EQ(fade.sprite, nullptr);
    EXPECT_EQ(fade.current[3], 128.0f);
    int spritesBefore = SpriteList::instance().liveCount();
    fade.start(0, 15, 0);
    ASSERT_NE(fade.sprite, nullptr);
    EXPECT_EQ(SpriteList::instance().liveCount(), spritesBefore + 1);
    EXPECT_EQ(fade.sprite->colour, 0x80000000u);
    EXPECT_EQ(fade.sprite->cx, 256.0f);
    EXPECT_EQ(fade.sprite->cy, 224.0f);
    EXPECT_EQ(fade.sprite->hw, 264.0f);
    EXPECT_EQ(fade.sprite->hh, 232.0f);
    EXPECT_EQ(fade.sprite->depth, 30.0f);
    EXPECT_EQ(fade.sprite->texture, 297);
    EXPECT_EQ(fade.sprite->layer, 1);

    // 128 - k * 128/15, truncated, after each of the first 14 updates.
    for (int k = 1; k <= 14; ++k) {
        fade.update();
        EXPECT_EQ(fade.framesLeft, 15 - k);
        // One step is 128 / 15 = 8.53, so alpha reads 119 after the first update and 8 after the
        // fourteenth.
        EXPECT_EQ(alpha(), static_cast<uint32_t>(static_cast<int>(128.0f - k * (128.0f / 15.0f) + 1e-3f)))
            << "tick " << k;
    }
    fade.update();
    EXPECT_EQ(fade.framesLeft, 0);
    EXPECT_EQ(fade.sprite->colour, 0u);
    EXPECT_TRUE(fade.isIdle());
    fade.update();
    EXPECT_EQ(fade.sprite, nullptr);
    EXPECT_EQ(SpriteList::instance().liveCount(), spritesBefore);
}

TEST_F(ScreenFadeTest, KeepLeavesTheQuadAtItsLastColour) {
    fade.start(0, 0, 0);
    fade.start(0x40102030u, 4, 1);
    // Ten updates go well past the 4 ticks; without the keep argument the fifth would have freed
    // the quad.
    for (int i = 0; i < 10; ++i) fade.update();
    ASSERT_NE(fade.sprite, nullptr);
    EXPECT_EQ(fade.framesLeft, 0);
    EXPECT_EQ(fade.sprite->colour, 0x40102030u);
}

TEST_F(ScreenFadeTest, ChannelsNeverPassTheirTarget) {
    fade.start(0x00000000u, 0, 0);
    fade.start(0x80FF0001u, 3, 0);
    fade.update();
    // A third of the way: 128 / 3 gives 42, 255 / 3 gives 85, and 1 / 3 truncates to 0.
    EXPECT_EQ(fade.sprite->colour, (42u << 24) | (85u << 16) | 0u);
    fade.update();
    fade.update();
    EXPECT_EQ(fade.sprite->colour, 0x80FF0001u);
    // Going down from above stops at the target too.
    fade.start(0x00000000u, 2, 0);
    fade.update();
    fade.update();
    EXPECT_EQ(fade.sprite->colour, 0u);
}

TEST_F(ScreenFadeTest, FreezeHoldsAndResumes) {
    fade.start(0x80000000u, 0, 0);
    fade.start(0, 4, 0);
    fade.update();
    fade.freeze(1);
    uint32_t held = fade.sprite->colour;
    fade.update();
    fade.update();
    EXPECT_EQ(fade.sprite->colour, held);
    EXPECT_EQ(fade.framesLeft, 3);
    fade.freeze(0);
    fade.update();
    EXPECT_EQ(fade.framesLeft, 2);
    // Two updates counted, 128 - 2 * 32 = 64; the frozen ones took no step.
    EXPECT_EQ(fade.sprite->colour >> 24, 64u);
}

TEST_F(ScreenFadeTest, FreezeOnlyForOne) {
    fade.freeze(2);
    EXPECT_EQ(fade.fadeFlags & ScreenFade::kFrozen, 0u);
    fade.freeze(1);
    EXPECT_EQ(fade.fadeFlags & ScreenFade::kFrozen, ScreenFade::kFrozen);
}

}  // namespace
}  // namespace zimbrel::game
