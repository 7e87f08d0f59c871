// Model tints: their override set-up per kind and their steps on the animation clock.
#include <gtest/gtest.h>

#include "alchemy/anim_clock.h"
#include "game/chr/model_tint.h"
#include "game/shell/game_random.h"

namespace {

using zimbrel::alchemy::animClockAdvance;
using zimbrel::game::ChrTint;
using Colour = ChrTint::Colour;

// Runs tints along the shared animation clock and compares colours, draw flags and render
// overrides with values worked out by hand. start() takes the first step itself; after that step()
// moves on only when the clock has a new value, so a tick has to lie between two steps. The clock
// is not reset between tests, so each moves it on before its first start(). The results land in
// two override sets, first and second, while drawFirst and drawSecond tell which of them is drawn.
void nextTick() { animClockAdvance(33'333'333); }

// The float comparison allows for a few units of rounding in the last place, which blended
// channels need; the order is red, green, blue, alpha.
void expectColour(const Colour& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
    EXPECT_FLOAT_EQ(c[3], a);
}

TEST(ChrTint, ZeroFramesRunsAsOneAndReachesTheTargetAtOnce) {
    nextTick();
    ChrTint tint;
    const Colour black{0, 0, 0, 1};
    EXPECT_EQ(tint.start(ChrTint::ColourGlow, 0, &black, Colour{1, 0.5f, 0, 1}), 0);
    EXPECT_TRUE(tint.active);
    // Zero frames are raised to one, so the elapsed share is 1/1 and the step inside start()
    // already lands on the target.
    EXPECT_EQ(tint.frames, 1);
    EXPECT_EQ(tint.elapsed, 1);
    expectColour(tint.currentColour, 1, 0.5f, 0, 1);
    expectColour(tint.second.diffuse, 1, 0.5f, 0, 1);
    expectColour(tint.second.ambient, 1, 0.5f, 0, 1);
    // A glow emits half of its colour, here 0.5 and 0.25 from 1 and 0.5, while alpha stays 1.
    expectColour(tint.second.emission, 0.5f, 0.25f, 0, 1);
    EXPECT_FALSE(tint.drawFirst);
    EXPECT_TRUE(tint.drawSecond);
}

TEST(ChrTint, OneStepPerClockValue) {
    nextTick();
    ChrTint tint;
    const Colour white{1, 1, 1, 1};
    tint.start(ChrTint::ColourFlash, 4, &white, Colour{0, 0, 0, 1});
    EXPECT_EQ(tint.elapsed, 1);
    tint.step();
    EXPECT_EQ(tint.elapsed, 1);  // same clock: no step
    nextTick();
    tint.step();
    EXPECT_EQ(tint.elapsed, 2);
    // Two of four frames have passed, so white to black stands at 1 - 2/4 = 0.5.
    expectColour(tint.currentColour, 0.5f, 0.5f, 0.5f, 1);
}

TEST(ChrTint, DarkGlowAndTransparentFadeDrawNothing) {
    struct Case {
        uint32_t mode;
        Colour target;
    };
    const Case cases[] = {
        {ChrTint::ColourGlow, {0, 0, 0, 1}}, {ChrTint::Fade, {1, 1, 1, 0}}, {ChrTint::AdditiveFade, {1, 1, 1, 0}}};
    for (const Case& c : cases) {
        nextTick();
        ChrTint tint;
        const Colour from{1, 1, 1, 1};
        // Over two frames the step inside start() reaches only the middle, where there is still
        // something to draw. The next one arrives at the target: black for the glow, alpha 0 for
        // the fades.
        tint.start(c.mode, 2, &from, c.target);
        EXPECT_TRUE(tint.drawSecond) << c.mode;
        EXPECT_EQ(tint.mode & ChrTint::kFullyDark, 0u);
        nextTick();
        tint.step();
        // kFullyDark is written into mode by the step itself, so mode holds running state as well
        // as the kind that was asked for.
        EXPECT_NE(tint.mode & ChrTint::kFullyDark, 0u) << c.mode;
        EXPECT_FALSE(tint.drawFirst) << c.mode;
        EXPECT_FALSE(tint.drawSecond) << c.mode;
    }
}

TEST(ChrTint, ColourChannelsArePositiveAndAtMostOneAlphaUnclamped) {
    nextTick();
    ChrTint tint;
    // Start and target are the same, so blending cannot alter the values and only the limits act:
    // 1.4 is cut to 1, -0.3 loses its sign and alpha 1.5 passes through.
    const Colour odd{1.4f, -0.3f, 0.2f, 1.5f};
    tint.start(ChrTint::Fade, 1, &odd, odd);
    expectColour(tint.currentColour, 1, 0.3f, 0.2f, 1.5f);
    expectColour(tint.second.diffuse, 1, 0.3f, 0.2f, 1.5f);
    expectColour(tint.second.emission, 0, 0, 0, 1);

    // Each channel blends on its own: halfway from (0.2, 0.4, 0.6) to (0.6, 0.2, 1.0).
    nextTick();
    ChrTint glow;
    const Colour from{0.2f, 0.4f, 0.6f, 1};
    glow.start(ChrTint::ColourGlow, 2, &from, Colour{0.6f, 0.2f, 1.0f, 1});
    expectColour(glow.currentColour, 0.4f, 0.3f, 0.8f, 1);
}

TEST(ChrTint, ResetWhenDoneAsksOnTheStepAfterTheEnd) {
    nextTick();
    ChrTint tint;
    tint.start(ChrTint::ColourGlow | ChrTint::kResetWhenDone, 1, nullptr, Colour{1, 1, 1, 1});
    // The clock has not moved since start(), yet step() returns 1: a finished tint reports its end
    // without waiting for another tick.
    EXPECT_EQ(tint.step(), 1);
    ChrTint holding;
    holding.start(ChrTint::ColourGlow, 1, nullptr, Colour{1, 1, 1, 1});
    nextTick();
    // Without the reset flag a finished tint holds its target: it returns 0 and elapsed stays at
    // the frame count.
    EXPECT_EQ(holding.step(), 0);
    EXPECT_EQ(holding.elapsed, 1);
}

TEST(ChrTint, RestartContinuesFromTheCurrentColourAndKeepsStickyBit) {
    nextTick();
    ChrTint tint;
    const Colour black{0, 0, 0, 1};
    // Bit 31 comes from the tint's own mode, never from the mode asked for.
    tint.start(ChrTint::ColourGlow | ChrTint::kSticky, 2, &black, Colour{1, 1, 1, 1});
    EXPECT_EQ(tint.mode & ChrTint::kSticky, 0u);
    expectColour(tint.currentColour, 0.5f, 0.5f, 0.5f, 1);
    tint.mode |= ChrTint::kSticky;
    nextTick();
    // A null start colour means going on from the current one. That was 0.5, and the first of two
    // steps toward black halves it to 0.25.
    tint.start(ChrTint::ColourGlow, 2, nullptr, Colour{0, 0, 0, 1});
    expectColour(tint.startColour, 0.5f, 0.5f, 0.5f, 1);
    expectColour(tint.currentColour, 0.25f, 0.25f, 0.25f, 1);
    EXPECT_NE(tint.mode & ChrTint::kSticky, 0u);
}

TEST(ChrTint, OverridesPerKind) {
    nextTick();
    ChrTint fade;
    fade.start(ChrTint::Fade, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_TRUE(fade.first.colorMaskSet);
    // With all four channels masked, the first draw of a fade puts no colour on the screen; the
    // visible colour comes from the second, blended draw.
    EXPECT_EQ(fade.first.colorMask, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(fade.first.blendingSet && fade.first.blending);
    // A Set flag says that the value beside it overrides at all. Lighting set to false is
    // therefore an order to switch it off, unlike a flag that is not set.
    EXPECT_TRUE(fade.first.lightingSet);
    EXPECT_FALSE(fade.first.lighting);
    for (const auto* o : {&fade.first, &fade.second}) {
        EXPECT_TRUE(o->alphaTestSet && o->alphaTest);
        EXPECT_TRUE(o->alphaFunctionSet);
        EXPECT_EQ(o->alphaFunction, 5);
        EXPECT_EQ(o->alphaReference, 0.0f);
    }
    EXPECT_EQ(fade.second.blendSource, 4);
    EXPECT_EQ(fade.second.blendDestination, 5);
    EXPECT_FALSE(fade.second.depthWrite);
    EXPECT_EQ(fade.second.materialMode, 0);

    ChrTint additive;
    additive.start(ChrTint::AdditiveFade, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_EQ(additive.second.blendDestination, 1);

    ChrTint flash;
    flash.start(ChrTint::ColourFlash, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_TRUE(flash.drawFirst);
    EXPECT_EQ(flash.first.colorMask, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(flash.first.materialMode, 3);
    EXPECT_TRUE(flash.first.lighting);
    // A flash has a first draw that writes colour without a blending override; its second draw
    // carries the added light.
    EXPECT_FALSE(flash.first.blendingSet);
    EXPECT_FALSE(flash.second.alphaTestSet);
    EXPECT_EQ(flash.second.materialMode, 0);
    EXPECT_EQ(flash.second.blendDestination, 1);

    ChrTint glow;
    glow.start(ChrTint::ColourGlow | ChrTint::kGlowMaterialMode2, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_FALSE(glow.drawFirst);
    EXPECT_EQ(glow.second.materialMode, 2);

    // A fade followed by a glow, within the same tick, drops the fade's first draw and alpha test again.
    fade.start(ChrTint::ColourGlow, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_FALSE(fade.drawFirst);
    EXPECT_FALSE(fade.first.alphaTestSet);
    EXPECT_FALSE(fade.second.alphaTestSet);
    EXPECT_FALSE(fade.first.alphaFunctionSet);
    EXPECT_FALSE(fade.second.alphaFunctionSet);
    EXPECT_FALSE(fade.first.blendingSet);

    // Only bit 7 chooses the glow's material mode: bit 6 alone leaves it 0.
    ChrTint bit6;
    bit6.start(ChrTint::ColourGlow | 0x40u, 10, nullptr, Colour{1, 1, 1, 1});
    EXPECT_EQ(bit6.second.materialMode, 0);
}

TEST(ChrTint, FlickerDrawsFromTheGameRandomGenerator) {
    nextTick();
    zimbrel::game::gameRandomState() = 12345;
    // This repeats one generator step by hand, wrapping at 32 bits: 12345 leads to 87628868.
    // Scaling by 32769 and keeping the high half gives n from 0 to 32768, here 668, so f lies
    // between 0.7 and 1 and is about 0.994 here.
    uint32_t state = 12345u * 1664525u + 1013904223u;
    uint32_t n = static_cast<uint32_t>((static_cast<uint64_t>(state) * 32769u) >> 32);
    float f = 1.0f - static_cast<float>(n) / 32768.0f * 0.3f;
    ChrTint tint;
    tint.start(ChrTint::ColourGlow | ChrTint::kFlicker, 1, nullptr, Colour{1, 0.5f, 0, 1});
    // The state matches after exactly one draw, so a step with flicker takes a single random
    // number and uses it for all three colour channels; alpha is not dimmed.
    EXPECT_EQ(zimbrel::game::gameRandomState(), state);
    expectColour(tint.currentColour, f, 0.5f * f, 0, 1);
}

}  // namespace
