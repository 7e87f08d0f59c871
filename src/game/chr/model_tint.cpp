/*
 * Runs a colour change over time and turns it into settings for up to two draws of a model. start
 * prepares the overrides for the kind of tint, fixes the two end colours and takes the first step;
 * each later step blends between them and writes the result into the second draw. The draw flags
 * tell the renderer which passes to make, and both can be off when nothing would show.
 */
#include "game/chr/model_tint.h"

#include <algorithm>

#include "alchemy/anim_clock.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kFactorOne = 1;
constexpr int32_t kFactorSrcAlpha = 4;
constexpr int32_t kFactorOneMinusSrcAlpha = 5;
constexpr int32_t kAlphaNotEqual = 5;

// Flickering dims a tint by up to 30 % with the game's own random generator,
// so a replay with the same seed flickers the same way.
float flickerFactor() {
    // n runs from 0 to 32768 inclusive, so the factor lies between 0.7 and 1; n = 16384 gives
    // 0.85.
    uint32_t& state = gameRandomState();
    state = state * 1664525u + 1013904223u;
    uint32_t n = static_cast<uint32_t>((static_cast<uint64_t>(state) * 32769u) >> 32);
    return 1.0f - static_cast<float>(n) / 32768.0f * 0.3f;
}

// A negative channel is mirrored, not cut to 0: -0.5 becomes 0.5.
float positiveAtMostOne(float v) { return std::min(v < 0.0f ? -v : v, 1.0f); }

}  // namespace

void ChrTint::setUpOverrides(uint32_t newMode) {
    // Moves mode bit 7 down to bit 1, giving material mode 2 when it is set and 0 otherwise.
    const int32_t glowMaterialMode = static_cast<int32_t>((newMode >> 6) & 2);
    // These settings are made once per reset; what depends on the kind is set again below on every
    // start, since a running tint may change its kind.
    if (!overridesReady) {
        first = alchemy::DrawOverrides{};
        second = alchemy::DrawOverrides{};
        first.colorMaskSet = true;
        first.colorMask = {false, false, false, false};
        first.materialModeSet = true;
        first.materialMode = 0;
        first.lightingSet = true;
        first.lighting = true;
        second.blendingSet = true;
        second.blending = true;
        second.blendFactorsSet = true;
        second.blendSource = kFactorSrcAlpha;
        second.blendDestination = kFactorOne;
        second.depthWriteSet = true;
        second.depthWrite = false;
        second.materialColorsSet = true;
        second.materialModeSet = true;
        second.materialMode = glowMaterialMode;
        overridesReady = true;
    }
    const uint32_t newKind = newMode & kKindMask;
    if (newKind == Fade || newKind == AdditiveFade) {
        drawFirst = true;
        drawSecond = true;
        // First draw: depth only, so the fade shows the model's front surface once.
        first.colorMask = {false, false, false, false};
        first.materialMode = 0;
        first.lighting = false;
        if (!first.blendingSet) {
            first.blendingSet = true;
            first.blending = true;
        }
        second.blendSource = kFactorSrcAlpha;
        second.blendDestination = newKind == Fade ? kFactorOneMinusSrcAlpha : kFactorOne;
        second.materialMode = 0;
        // Both draws drop pixels of alpha 0; otherwise cut-out parts would write depth in the
        // first draw and hide what lies behind them.
        if (!first.alphaTestSet) {
            for (alchemy::DrawOverrides* o : {&first, &second}) {
                o->alphaTestSet = true;
                o->alphaTest = true;
                o->alphaFunctionSet = true;
                o->alphaFunction = kAlphaNotEqual;
                o->alphaReference = 0.0f;
            }
        }
        return;
    }
    drawSecond = true;
    second.blendSource = kFactorSrcAlpha;
    second.blendDestination = kFactorOne;
    if (newKind == ColourFlash) {
        drawFirst = true;
        first.colorMask = {true, true, true, true};
        first.materialMode = 3;
        first.lighting = true;
        second.materialMode = 0;
    } else {
        drawFirst = false;
        second.materialMode = glowMaterialMode;
    }
    // Undoes what an earlier fade set. The fade branch also tests these flags to know whether its
    // settings are in place, so they must be cleared together.
    first.blendingSet = false;
    first.alphaTestSet = false;
    first.alphaFunctionSet = false;
    second.alphaTestSet = false;
    second.alphaFunctionSet = false;
}

int32_t ChrTint::start(uint32_t newMode, int32_t newFrames, const Colour* startAt, const Colour& target) {
    if (!active) {
        reset();
        active = true;
    }
    setUpOverrides(newMode);
    // The sticky bit comes only from the tint already running; one passed in newMode is ignored.
    mode = (newMode & ~kSticky) | (mode & kSticky);
    elapsed = 0;
    // step divides by frames, so 0 can't be allowed through.
    frames = newFrames == 0 ? 1 : newFrames;
    if (startAt != nullptr) currentColour = *startAt;
    // A tint started while another runs continues from where that one stands.
    startColour = currentColour;
    targetColour = target;
    return step();
}

int32_t ChrTint::step() {
    if (!overridesReady) return 0;
    // A finished tint without the reset bit falls through and keeps its end colour, still
    // flickering if asked. With the bit, 1 is returned and the caller must do the reset.
    if (elapsed == frames) {
        if ((mode & kResetWhenDone) != 0) return 1;
    } else if (elapsed < frames) {
        // Tints run in ticks: they stand still while the game is paused.
        const int64_t clock = static_cast<int64_t>(alchemy::animClockNow());
        if (clock == lastStepClock) return 0;
        elapsed += 1;
        lastStepClock = clock;
    }
    const float s = static_cast<float>(elapsed) / static_cast<float>(frames);
    const float u = 1.0f - s;
    // At tick 1 of 4 a channel going from 0.2 to 1 stands at 0.75 * 0.2 + 0.25 * 1 = 0.4. The
    // blend starts from startColour, so flicker doesn't build up from step to step.
    float red = positiveAtMostOne(u * startColour[0] + s * targetColour[0]);
    float green = positiveAtMostOne(u * startColour[1] + s * targetColour[1]);
    float blue = positiveAtMostOne(u * startColour[2] + s * targetColour[2]);
    float alpha = u * startColour[3] + s * targetColour[3];
    const float f = (mode & kFlicker) != 0 ? flickerFactor() : 1.0f;

    mode &= ~kFullyDark;
    const uint32_t k = kind();
    if (k == Fade || k == AdditiveFade) {
        currentColour = {red, green, blue, alpha * f};
        second.diffuse = currentColour;
        second.emission = {0.0f, 0.0f, 0.0f, 1.0f};
        const bool invisible = alpha * f == 0.0f;
        if (invisible) mode |= kFullyDark;
        // An invisible model must skip the first draw too, because its depth alone would hide
        // things behind it.
        drawFirst = drawSecond = !invisible;
    } else {
        const Colour c{f * red, f * green, f * blue, 1.0f};
        currentColour = c;
        second.diffuse = c;
        second.ambient = c;
        second.emission = {c[0] / 2.0f, c[1] / 2.0f, c[2] / 2.0f, 1.0f};
        if (k == ColourGlow) {
            const bool dark = c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f;
            if (dark) mode |= kFullyDark;
            drawFirst = false;
            // The glow is added to the picture, so a black one would change nothing and is
            // skipped.
            drawSecond = !dark;
        }
    }
    return 0;
}

}  // namespace zimbrel::game
