// The effects runtime over ZM.EXI and its renderer. For now the world holds no
// effect tables: loading reports the file it could not use, and the renderer
// has nothing to set up.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class EffectsWorld {
public:
    bool loaded = false;
};

class EffectsRenderer {
public:
    // One-time shader set-up; false when it fails.
    bool init();
    // The texture that effects asking for the external texture draw with
    // (the post passes' copy of the frame); texture 0 clears it.
    void setExternalTexture(uint32_t texture, int32_t width, int32_t height);

    uint32_t externalTexture = 0;
    int32_t externalWidth = 0;
    int32_t externalHeight = 0;
};

// Built on first use.
EffectsWorld& effectsWorld();
EffectsRenderer& effectsRenderer();
// Loads assets/DATA/EXI/ZM.EXI into the world; false when it cannot.
bool effectsLoad(EffectsWorld& world);

}  // namespace zimbrel::game
