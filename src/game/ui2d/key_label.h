// Console button icons on screen replaced by pills that name the PC key
// bound to the button: the icon's texel rectangle tells which button it is,
// the button-label hook gives the text, and the pill takes the icon's place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

struct DrawList2D;

struct ButtonGlyph {
    int slot;
    float uL, vT, uR, vB;  // texels of the slot's texture
    uint32_t padBit;
};

// The eight button icons of slots 40 and 39, in matching order.
const std::array<ButtonGlyph, 8>& buttonGlyphTable();
// The first row whose slot and texel rectangle the sprite shows (within 0.05
// texel), or -1; tw and th are the size of the sprite's texture.
int buttonGlyphRow(const SpriteDrawRecord& s, int tw, int th);

// The pill's layout for an icon and a label text.
struct KeyLabelLayout {
    float scale = 0;  // glyph scale s: cells of 16 s x 18 s units
    float left = 0, top = 0, right = 0, bottom = 0;
    float border = 0;               // t
    float outerRadius = 0;          // R
    float innerRadius = 0;          // r
    std::array<float, 40> outer{};  // twenty points (x, y) around the rounded box
    std::array<float, 40> inner{};
    uint32_t fillColour = 0;
    uint32_t outlineColour = 0;
    uint32_t glyphColour = 0;
    std::vector<int> glyphs;  // at most 16, characters without a glyph skipped
    float glyphSum = 0;       // their total advance in font-cell units
};
KeyLabelLayout keyLabelLayout(const SpriteDrawRecord& s, const char* text, float shift);

// Appends the pill (fill, outline, glyphs) in place of the icon.
void drawKeyLabel(DrawList2D& list, const SpriteDrawRecord& s, const char* text, float shift, bool scissor);

}  // namespace zimbrel::game
