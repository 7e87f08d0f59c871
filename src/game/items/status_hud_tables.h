// The decorative frame pieces of the status HUD and the quick-item panel: one
// table of rectangles (top-left, size) and texel rectangles of their textures.
// The art itself comes from the player's data; only the places live here.
#pragma once

#include <array>

namespace zimbrel::game {

struct HudPiece {
    float x = 0, y = 0, w = 0, h = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Texture 36: the frame around the gauges (within x 0..134, y 0..168).
extern const std::array<HudPiece, 13> kStatusHudFrame;
// Texture 36: the ring around the level digits, moved by the level-up animation.
extern const std::array<HudPiece, 6> kStatusHudRing;
// Texture 36: the pieces framing the quick-item panel at the lower right (x 342..512, y 301..448).
extern const std::array<HudPiece, 7> kStatusHudEdge;
// Texture 37: the talk prompt's box.
extern const std::array<HudPiece, 13> kTalkPromptBox;

// Texture 37: the quick-item panel's first piece (it slides in from the right),
// its 13 fixed pieces and, per layout kind, the row of 27 pieces over the
// button icons: piece i at (x + i * w, y), w x h, all with the same texels.
extern const HudPiece kQuickPanelBase;
extern const std::array<HudPiece, 13> kQuickPanelFixed;
struct QuickPanelRow {
    float x = 0, y = 0, w = 0, h = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
// Indexed by layout kind 0..4 (0 and 2 share one).
extern const std::array<QuickPanelRow, 5> kQuickPanelRows;

}  // namespace zimbrel::game
