// The effects runtime over ZM.EXI and its renderer. For now the world holds no
// effect tables: loading reports the file it could not use, and the renderer
// has nothing to set up.
#pragma once

namespace zimbrel::game {

class EffectsWorld {
public:
    bool loaded = false;
};

class EffectsRenderer {
public:
    // One-time shader set-up; false when it fails.
    bool init();
};

// Built on first use.
EffectsWorld& effectsWorld();
EffectsRenderer& effectsRenderer();
// Loads assets/DATA/EXI/ZM.EXI into the world; false when it cannot.
bool effectsLoad(EffectsWorld& world);

}  // namespace zimbrel::game
