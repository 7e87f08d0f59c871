// The 32 x 32 dynamic texture of menu cursors and highlight bars: a fixed red
// bar in row 0 and a glowing band that runs around the border ring, two
// pixels further every step, like a marquee.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class WindowGradient {
public:
    static constexpr int kSide = 32;

    static WindowGradient& instance();

    // Takes a dynamic slot (once), writes row 0 and runs one step; no free slot: nothing.
    void create();
    // Redraws the ring with the next phase and uploads the slot.
    void step();
    // Unloads the slot when it is loaded; textureId is -1 afterwards.
    void release();
    int textureId() const { return slot; }

    int slot = -1;
    int phase = 0;  // even, 0..254
};

}  // namespace zimbrel::game
