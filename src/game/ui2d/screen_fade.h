// One full-screen colour quad that moves from its current colour to a target
// colour over a number of ticks (scene fade-ins and fade-outs, the world's fades).
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct SpriteNode;

class ScreenFade {
public:
    static constexpr uint32_t kFrozen = 0x1;
    static constexpr uint32_t kKeep = 0x2;

    static ScreenFade& instance();

    ScreenFade() = default;
    ScreenFade(const ScreenFade&) = delete;
    ScreenFade& operator=(const ScreenFade&) = delete;

    // colour: red in the lowest byte, alpha in the highest, console units
    // (0x80000000 opaque black). frames 0 sets the colour at once; keep 1
    // leaves the quad on screen when the fade ends.
    void start(uint32_t colour, int32_t frames, int32_t keep);
    void freeze(int32_t on);
    void update();
    bool isIdle() const { return framesLeft == 0; }

    // Frees the quad and returns to the start state (tests).
    void reset();

    uint32_t fadeFlags = 0;
    SpriteNode* sprite = nullptr;
    int32_t framesLeft = 0;
    std::array<float, 4> current{};
    std::array<float, 4> target{};
    std::array<float, 4> step{};

private:
    uint32_t packedCurrent() const;
};

}  // namespace zimbrel::game
