// A model tint: a colour glow, colour flash or fade run over a number of ticks
// by replacing the model's normal draw with up to two draws under overrides.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/draw_overrides.h"

namespace zimbrel::game {

class ChrTint {
public:
    // Mode bits.
    static constexpr uint32_t kKindMask = 0x3;
    static constexpr uint32_t kFlicker = 1u << 4;
    static constexpr uint32_t kResetWhenDone = 1u << 5;
    static constexpr uint32_t kGlowMaterialMode2 = 1u << 7;
    static constexpr uint32_t kFullyDark = 1u << 30;  // set by a step whose result shows nothing
    static constexpr uint32_t kSticky = 1u << 31;     // survives a new start

    enum Kind : uint32_t { ColourGlow = 0, ColourFlash = 1, Fade = 2, AdditiveFade = 3 };

    using Colour = std::array<float, 4>;

    // Starts (or restarts from where the current tint stands) toward target
    // over the frames (0 counts as 1). Returns the first step's result.
    int32_t start(uint32_t mode, int32_t frames, const Colour* startColour, const Colour& target);
    // One step: at most one per animation-clock value. 1 when the tint has
    // reached its end and asks to be reset (mode bit 5), else 0.
    int32_t step();
    void reset() { *this = ChrTint{}; }

    uint32_t kind() const { return mode & kKindMask; }

    bool active = false;
    bool overridesReady = false;
    uint32_t mode = 0;
    int64_t lastStepClock = 0;
    int32_t frames = 1;
    int32_t elapsed = 0;
    Colour startColour{0.0f, 0.0f, 0.0f, 0.0f};
    Colour currentColour{0.0f, 0.0f, 0.0f, 1.0f};
    Colour targetColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool drawFirst = false;
    bool drawSecond = false;
    alchemy::DrawOverrides first;
    alchemy::DrawOverrides second;

private:
    void setUpOverrides(uint32_t newMode);
};

}  // namespace zimbrel::game
