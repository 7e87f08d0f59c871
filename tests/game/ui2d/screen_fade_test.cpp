#include "game/ui2d/screen_fade.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {
namespace {

struct ScreenFadeTest : testing::Test {
    ScreenFade fade;
    void TearDown() override { fade.reset(); }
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
    for (int i = 0; i < 10; ++i) fade.update();
    ASSERT_NE(fade.sprite, nullptr);
    EXPECT_EQ(fade.framesLeft, 0);
    EXPECT_EQ(fade.sprite->colour, 0x40102030u);
}

TEST_F(ScreenFadeTest, ChannelsNeverPassTheirTarget) {
    fade.start(0x00000000u, 0, 0);
    fade.start(0x80FF0001u, 3, 0);
    fade.update();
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

// Every channel moves toward its target and never passes it, also when the colour is
// set at once (frames 0) in the middle of a fade, which leaves the step as it was; the
// last update lands on the target exactly.
struct ClampCase {
    const char* name;
    uint32_t from;
    uint32_t to;
    int32_t frames;
    int jumpAfter;  // updates before the colour is set at once; -1: never
    uint32_t jumpTo;
    uint32_t afterJump;  // the colour drawn at the update after the jump
};

class ScreenFadeClamp : public testing::TestWithParam<ClampCase> {
protected:
    void TearDown() override { fade.reset(); }
    ScreenFade fade;
};

TEST_P(ScreenFadeClamp, ChannelsStopAtTheirTarget) {
    const ClampCase& c = GetParam();
    fade.start(c.from, 0, 0);
    fade.start(c.to, c.frames, 0);
    ASSERT_NE(fade.sprite, nullptr);
    for (int k = 1; k <= c.frames; ++k) {
        if (k - 1 == c.jumpAfter) fade.start(c.jumpTo, 0, 0);
        const std::array<float, 4> before = fade.current;
        fade.update();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "update " << k << " channel " << i);
            const float target = fade.target[i];
            const uint32_t drawn = (fade.sprite->colour >> (8 * i)) & 0xff;
            if (fade.step[i] > 0) {
                EXPECT_LE(fade.current[i], target);
                EXPECT_LE(drawn, static_cast<uint32_t>(target));
                if (before[i] <= target) {
                    EXPECT_GE(fade.current[i], before[i]);
                }
            } else if (fade.step[i] < 0) {
                EXPECT_GE(fade.current[i], target);
                EXPECT_GE(drawn, static_cast<uint32_t>(target));
                if (before[i] >= target) {
                    EXPECT_LE(fade.current[i], before[i]);
                }
            }
        }
        if (k - 1 == c.jumpAfter) {
            EXPECT_EQ(fade.sprite->colour, c.afterJump) << "update " << k;
        }
    }
    EXPECT_EQ(fade.framesLeft, 0);
    EXPECT_EQ(fade.current, fade.target);
    EXPECT_EQ(fade.sprite->colour, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Fades, ScreenFadeClamp,
    testing::Values(
        // Steps that are not whole numbers.
        ClampCase{"up_in_7_uneven_steps", 0x00000000u, 0xFFFFFFFFu, 7, -1, 0, 0},
        ClampCase{"down_in_7_uneven_steps", 0xFFFFFFFFu, 0x00000000u, 7, -1, 0, 0},
        ClampCase{"fade_in_over_15", 0x80000000u, 0x00000000u, 15, -1, 0, 0},
        ClampCase{"channels_in_both_directions", 0x00FF0180u, 0x80017F00u, 9, -1, 0, 0},
        // Set near the target from below: one step (12.8) would pass 128.
        ClampCase{"set_just_below_the_target", 0x00000000u, 0x80000000u, 10, 3, 0x7F000000u, 0x80000000u},
        // Set beyond the target: the next update brings it back to the target.
        ClampCase{"set_beyond_the_target", 0x00000000u, 0x80000000u, 10, 3, 0xFF000000u, 0x80000000u},
        // From above: one step (-12.8) from 1 would pass 0.
        ClampCase{"set_just_above_the_target", 0x80808080u, 0x00000000u, 10, 2, 0x01010101u, 0x00000000u},
        // Only the channels that would pass stop; the others go on by their step.
        ClampCase{"only_the_passing_channel_stops", 0x00000000u, 0x80808080u, 10, 5, 0x7F404040u, 0x804C4C4Cu}),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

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
