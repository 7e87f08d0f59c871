// How sprites drawn for the console's 4:3 screen fill the side margins of a
// wider window: full-width bands and stretched solid blocks are extended,
// flagged sprites are stretched, slid, split or tiled over the HUD margin,
// screen-edge backdrops continue with their edge colour, and the title and
// options backdrops are replaced by wide side art. Each step is a function of
// numbers so the draw list and the tests call the same geometry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/ui2d/display_layout.h"
#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

// Flags 0x1..0x20 act only while the HUD margin is positive.
int wideEffectiveFlags(int flags, float hudMargin);

// The horizontal extent of a sprite's quad after the band and solid-block
// extensions, the wide stretch and the slide (tw, th: its texture's size).
struct WideExtent {
    float xL = 0;
    float xR = 0;
    bool treated = false;  // extended, stretched, slid, split or tiled: drawn unscissored
};
WideExtent wideSpriteExtent(const SpriteDrawRecord& s, const DisplayLayout& layout, int tw, int th, float shift);

// One quad of the treatments: x from x0 to x1, u from u0 to u1.
struct WideSpan {
    float x0 = 0;
    float x1 = 0;
    float u0 = 0;
    float u1 = 0;
};

// The three quads of a split sprite (the centre texel column stretched over the gap).
std::vector<WideSpan> wideSplitSpans(float xL, float xR, float uL, float uR, float iu, int effectiveFlags, float hud);

// The tiles that repeat a sprite of extent xL..xR over the HUD margin.
std::vector<WideSpan> wideTileSpans(float xL, float xR, float uL, float uR, int effectiveFlags, float hud);

// The texture coordinate change of an edge-filled sprite's touching sides.
struct WideEdgeInset {
    float left = 0;   // added to the left u
    float right = 0;  // subtracted from the right u
};
WideEdgeInset wideEdgeInset(const SpriteDrawRecord& s, int tw);

// The side art's quad for one backdrop sprite; none when nothing of the art
// falls on it. Art narrower than 4:3 reaches out by nothing.
struct WideArtQuad {
    float xL = 0, xR = 0, yT = 0, yB = 0;
    float uL = 0, uR = 0, vT = 0, vB = 0;
};
std::optional<WideArtQuad> wideSideArtQuad(const SpriteDrawRecord& s, float sideMargin, int artWidth, int artHeight);

// The median colour (r, g, b; alpha 255) of one texel column of a bank slot
// between two v values, read back from the GPU once per slot load.
uint32_t edgeColumnColour(int slot, float u, float vMin, float vMax);
// The median colour of column x of RGBA8 pixels over rows y0..y1-1.
uint32_t edgeColumnMedian(const std::vector<uint8_t>& rgba, int width, int x, int y0, int y1);
// Forgets every cached edge colour (tests).
void edgeColumnCacheClear();

}  // namespace zimbrel::game
