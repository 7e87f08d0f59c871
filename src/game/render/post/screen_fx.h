// The per-tick ramps with which game events switch the screen effects on and
// off (bloom, depth of field, the scrolling overlay), and the values they
// publish for the post passes of the frames that follow.
#pragma once

#include <cstdint>

namespace zimbrel::game::post {

class ScreenFxState {
public:
    static constexpr uint32_t kActive = 0x1;

    struct BloomRamp {
        uint32_t flags = 0;
        float strength = 0.6f;  // threshold strength
        float strengthTarget = 0.6f;
        float strengthStep = 0.0f;
        float gain = 0.6f;
        float gainTarget = 0.6f;
        float gainStep = 0.0f;
        int32_t ticksLeft = 0;
    };
    struct DofRamp {
        uint32_t flags = 0;
        float distance = 850.0f;
        float distanceTarget = 850.0f;
        float distanceStep = 0.0f;
        int32_t ticksLeft = 0;
    };
    struct OverlayRamp {
        uint32_t flags = 0;
        float level = 0.0f;
        float levelTarget = 0.0f;
        float levelStep = 0.0f;
        float scrollX = 0.0f;
        float scrollY = 0.0f;
        int32_t ticksLeft = 0;
    };
    // Rebuilt every tick; what the passes draw with.
    struct Published {
        bool dofOn = false;
        float dofDistance = 0.0f;
        bool bloomOn = false;
        float bloomStrength = 0.0f;
        float bloomGain = 0.0f;
        bool overlayOn = false;
        float overlayLevel = 0.0f;
        float overlayScrollX = 0.0f;
        float overlayScrollY = 0.0f;
    };

    // Game scene start: master on, values back to their starting points.
    void init();
    // Game scene leave: everything off.
    void reset();
    // Once per logic tick of the game scene.
    void tick();

    void bloomTo(float gain, float strength, int32_t ticks);
    void bloomOff();
    void dofTo(float distance, int32_t ticks);
    void dofOff();
    void overlayTo(float level, int32_t ticks);
    void overlayOff();

    int32_t master = 0;  // bit 0: effects may show
    BloomRamp bloom;
    DofRamp dof;
    OverlayRamp overlay;
    Published published;
};

ScreenFxState& screenFx();

}  // namespace zimbrel::game::post
