/*
 * Recognises console button icons by their texture rectangle and draws a rounded key box with text
 * in their place. The layout step turns the sprite and the text into glyphs, colours and two
 * outlines of 20 points each, without touching the draw list. The drawing step then adds the fill,
 * the border ring and the glyphs in that order, so the text lies on top.
 */
#include "game/ui2d/key_label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/ui2d/draw_list_2d.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

constexpr size_t kMaxLabelGlyphs = 16;
constexpr int kKeyLabelWhite = 297;

uint32_t packColour(int r, int g, int b, int a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

int byteOf(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

const std::array<ButtonGlyph, 8>& buttonGlyphTable() {
    // Each row holds the texture slot, the left, top, right and bottom edges in texels, and the
    // pad bit.
    static const std::array<ButtonGlyph, 8> table = {{
        {40, 0, 0, 16, 17, 0x20},    // circle
        {40, 16, 0, 32, 17, 0x40},   // cross
        {40, 32, 0, 48, 17, 0x80},   // square
        {40, 48, 0, 64, 17, 0x10},   // triangle
        {39, 94, 26, 112, 41, 0x4},  // l1
        {39, 94, 11, 112, 26, 0x8},  // r1
        {39, 94, 58, 112, 75, 0x1},  // l2
        {39, 94, 41, 112, 58, 0x2},  // r2
    }};
    return table;
}

int buttonGlyphRow(const SpriteDrawRecord& s, int tw, int th) {
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const auto& table = buttonGlyphTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const ButtonGlyph& row = table[i];
        if (row.slot != s.texture) continue;
        // Coordinates are compared in texels, with a tolerance for float rounding: on a sheet 64
        // wide, 0.25 to 0.5 becomes 16 to 32 and fits the cross. A mirrored icon has its edges
        // swapped and matches no row.
        if (std::fabs(w * s.uL - row.uL) < 0.05f && std::fabs(h * s.vT - row.vT) < 0.05f &&
            std::fabs(w * s.uR - row.uR) < 0.05f && std::fabs(h * s.vB - row.vB) < 0.05f)
            return static_cast<int>(i);
    }
    return -1;
}

KeyLabelLayout keyLabelLayout(const SpriteDrawRecord& s, const char* text, float shift) {
    KeyLabelLayout k;
    const TextPrinter& printer = TextPrinter::instance();
    for (const char* p = text; p && *p && k.glyphs.size() < kMaxLabelGlyphs;) {
        int length = 1;
        const int glyph = printer.glyphIndex(p, &length);
        // A two-byte character cut off by the end of the text would carry p past the terminator.
        if (length == 2 && p[1] == '\0') break;
        p += length;
        if (glyph < 0) continue;
        k.glyphs.push_back(glyph);
        k.glyphSum += TextPrinter::glyphAdvance(glyph);
    }
    const float H = 2 * s.hh, W = 2 * s.hw;
    // Glyph cells are 18 units tall and fill 70% of the icon's height: a height of 20 gives a
    // scale of about 0.78.
    float scale = H * 0.7f / 18;
    const float pad = 2 * std::max(0.16f * H, 1.5f);
    const float widest = 2.6f * std::max(H, W);
    // Long texts shrink to fit: for a 20 x 20 icon the limit is 52 and the padding 6.4, so an
    // advance sum of 100 lowers the scale to 0.456.
    if (scale * k.glyphSum + pad > widest && k.glyphSum > 0) scale = (widest - pad) / k.glyphSum;
    k.scale = scale;
    const float bw = std::max(scale * k.glyphSum + pad, std::max(H, W));

    const int r = byteOf(s.colour, 0), g = byteOf(s.colour, 8), b = byteOf(s.colour, 16), a = byteOf(s.colour, 24);
    // The box reaches its full alpha of 128 once the sprite's is 65, while at 64 it gets 127.
    const int boxAlpha = std::min(128, a * 255 / 128);
    k.fillColour = packColour(12, 12, 14, boxAlpha * 7 / 8);
    auto light = [](int c) { return std::min(255, static_cast<int>(0.8f * static_cast<float>(c))); };
    k.outlineColour = packColour(light(r), light(g), light(b), boxAlpha);
    k.glyphColour = s.colour;

    k.left = s.cx + shift - bw / 2;
    k.top = s.cy - H / 2;
    k.right = k.left + bw;
    k.bottom = k.top + H;
    k.border = std::max(0.075f * H, 0.75f);
    // The outer radius stays at least 0.25 above the border, so the inner radius is never zero or
    // negative.
    k.outerRadius = std::max(k.border + 0.25f, 0.24f * std::min(H, bw));
    k.innerRadius = k.outerRadius - k.border;
    const float R = k.outerRadius;
    const float centres[4][2] = {
        {k.left + R, k.top + R}, {k.right - R, k.top + R}, {k.right - R, k.bottom - R}, {k.left + R, k.bottom - R}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            const size_t at = static_cast<size_t>(5 * i + j) * 2;
            // Each corner takes five points over 90 degrees, starting at 180 for the top left.
            // With y pointing down, the outline runs clockwise on screen.
            const double angle = (180.0 + 90.0 * i + 22.5 * j) * std::numbers::pi / 180.0;
            const float c = static_cast<float>(alchemy::portableCos(angle)),
                        sn = static_cast<float>(alchemy::portableSin(angle));
            k.outer[at] = centres[i][0] + R * c;
            k.outer[at + 1] = centres[i][1] + R * sn;
            // Both outlines share centres and angles, so equal indices face each other and the
            // ring can be built from pairs.
            k.inner[at] = centres[i][0] + k.innerRadius * c;
            k.inner[at + 1] = centres[i][1] + k.innerRadius * sn;
        }
    }
    return k;
}

void drawKeyLabel(DrawList2D& list, const SpriteDrawRecord& s, const char* text, float shift, bool scissor) {
    const KeyLabelLayout k = keyLabelLayout(s, text, shift);
    const DrawState2D state = drawStateForLayer(s.layer, scissor);
    const float z = s.depth;
    auto point = [](const std::array<float, 40>& pts, int i) {
        // Index 20 wraps to 0, which closes the outline on its last segment.
        const size_t at = static_cast<size_t>(i % 20) * 2;
        return std::pair<float, float>{pts[at], pts[at + 1]};
    };
    auto put = [&](std::pair<float, float> p, uint32_t colour) {
        drawListVertex(list, p.first, p.second, z, 0, 0, colour);
    };

    drawListOpen(list, state, Shape2D::Triangles, 0, kKeyLabelWhite);
    const std::pair<float, float> centre{(k.left + k.right) / 2, (k.top + k.bottom) / 2};
    for (int i = 0; i < 20; ++i) {
        put(centre, k.fillColour);
        put(point(k.inner, i), k.fillColour);
        put(point(k.inner, i + 1), k.fillColour);
    }
    // Two triangles per segment fill only the band between the outlines, so the translucent border
    // does not blend over the fill.
    for (int i = 0; i < 20; ++i) {
        put(point(k.outer, i), k.outlineColour);
        put(point(k.outer, i + 1), k.outlineColour);
        put(point(k.inner, i), k.outlineColour);
        put(point(k.inner, i), k.outlineColour);
        put(point(k.outer, i + 1), k.outlineColour);
        put(point(k.inner, i + 1), k.outlineColour);
    }
    drawListClose(list);

    const TextureBank& bank = TextureBank::instance();
    const float gw = 16 * k.scale, gh = 18 * k.scale;
    // Starts half the text's width left of the box's centre.
    float pen = (k.left + k.right) / 2 - k.scale * k.glyphSum / 2;
    const float y0 = (k.top + k.bottom) / 2 - gh / 2;
    for (int glyph : k.glyphs) {
        const int slot = TextPrinter::glyphSlot(glyph);
        const int pw = bank.width(slot), ph = bank.height(slot);
        // The size test also guards the divisions by pw and ph below.
        if (bank.isLoaded(slot) && pw > 0 && ph > 0) {
            // A sheet has 8 columns and 7 rows: glyph 75 lies in column 3 and row 9 % 7 = 2.
            const float column = static_cast<float>(glyph % 8), row = static_cast<float>((glyph / 8) % 7);
            // Only the drawn position is rounded down; the pen keeps its fraction, so rounding
            // does not add up along the text.
            const float x = std::floor(pen + k.scale * TextPrinter::glyphXOffset(glyph));
            const float y = y0;  // every glyph's y offset is 0
            drawListOpen(list, state, Shape2D::Quads, 1, slot);
            drawListQuad(list, x, y, x + gw, y + gh, z, 16 * column / static_cast<float>(pw),
                         18 * row / static_cast<float>(ph), 16 * (column + 1) / static_cast<float>(pw),
                         18 * (row + 1) / static_cast<float>(ph), k.glyphColour);
            drawListClose(list);
        }
        // The pen also advances past a glyph whose sheet is not loaded, so the others keep their
        // places.
        pen += k.scale * TextPrinter::glyphAdvance(glyph);
    }
}

}  // namespace zimbrel::game
