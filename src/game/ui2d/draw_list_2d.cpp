/*
 * Builds one frame of the 2D layer on the CPU. Gathering puts the live primitives first and the
 * sprites after them, each group with its layer 0 objects ahead of its sorted layered ones. The
 * objects are then turned, in that order, into vertices and commands, and a piece that shares its
 * state with the last command can extend it. The layout has to be set before any object is added,
 * because clipping, anchor shifts and margin art all read it. Each open is paired with a close
 * before the next open, since closing works on the last command.
 */
#include "game/ui2d/draw_list_2d.h"

#include <algorithm>
#include <cmath>

#include "game/ui2d/button_label.h"
#include "game/ui2d/key_label.h"
#include "game/ui2d/prim_list.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/wide_art.h"
#include "game/ui2d/wide_window.h"

namespace zimbrel::game {

namespace {

constexpr int kWhite = 297;

Blend2D blendFor(int layer) {
    if (layer == 3) return Blend2D::Darken;
    if (layer == 2) return Blend2D::Additive;
    return Blend2D::Alpha;
}

// The colour holds red in the low byte and alpha in the high one: 0x80402010 gives r 16, g 32, b
// 64, a 128.
Vertex2D vertex(float x, float y, float z, float u, float v, uint32_t colour) {
    return Vertex2D{x,
                    y,
                    z,
                    u,
                    v,
                    static_cast<uint8_t>(colour),
                    static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour >> 16),
                    static_cast<uint8_t>(colour >> 24)};
}

// Anchor 1 moves a piece left, 2 moves it right, and any other value leaves it in place.
float anchorShift(int anchor, float hudMargin) {
    if (anchor == 1) return -hudMargin;
    if (anchor == 2) return hudMargin;
    return 0;
}

void addPrim(DrawList2D& list, const PrimObject& p) {
    // The work vertices win over the stored ones when both are set.
    const PrimVertex* source = p.work ? p.work : p.vertices;
    const bool single = (p.primFlags & primFlagSingleColour) != 0;
    // Fewer than three vertices make no triangle, and without the single-colour flag a colour is
    // read per vertex, so that array must exist.
    if (!source || p.count < 3 || (!single && !p.colours)) return;
    const bool textured = p.texture >= 0 && p.texCoords;
    if (textured && !TextureBank::instance().isLoaded(p.texture)) return;
    // Only unanchored objects are clipped to the picture: an anchored one is shifted by the HUD
    // margin and would lose what reaches past the picture.
    const DrawState2D state = drawStateForLayer(p.layer, list.layout.sideMargin > 0 && p.anchor == 0);
    drawListOpen(list, state, Shape2D::Triangles, textured ? 1 : 0, textured ? p.texture : kWhite);
    const float shift = anchorShift(p.anchor, list.layout.hudMargin);
    auto put = [&](int i) {
        const PrimVertex& v = source[i];
        const uint32_t colour = single ? p.colour : p.colours[i];
        const float u = textured ? p.texCoords[2 * i] : 0;
        const float w = textured ? p.texCoords[2 * i + 1] : 0;
        list.vertices.push_back(vertex(v.x + p.x + shift, v.y + p.y, v.z + p.z, u, w, colour));
    };
    // The strip as independent triangles (k, k+1, k+2), each in stored order.
    for (int k = 0; k + 2 < p.count; ++k) {
        put(k);
        put(k + 1);
        put(k + 2);
    }
    drawListClose(list);
}

// Half a texel inward on sprites magnified four times or more from at least two texels.
float halfTexelInset(float a, float b, int texels, float halfSize) {
    // With 64 texels and a range of 0 to 0.25 the span is 16 texels; a half size of 32 covers 64
    // units, exactly four times as many, so the inset is 0.5 / 64.
    const float span = std::fabs(b - a) * static_cast<float>(texels);
    if (span < 2 || 2 * halfSize < 4 * span) return 0;
    const float inset = 0.5f / static_cast<float>(texels);
    // A mirrored range gets a negative inset: the caller adds it to the first coordinate and
    // subtracts it from the second, and both must move inward.
    return b < a ? -inset : inset;
}

uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; }

// Draws the side art in place of a flagged backdrop; false when there is no art.
bool addSideArt(DrawList2D& list, const SpriteDrawRecord& s, const DrawState2D& state) {
    const Texture2D* art = wideArt((s.flags & spriteFlagTitleArt) ? WideArtKind::Title : WideArtKind::Options);
    if (!art) return false;
    if (auto q = wideSideArtQuad(s, list.layout.sideMargin, art->width, art->height)) {
        // The scissor clips to the 4:3 picture and would cut off whatever part of the art lies in
        // the margins.
        DrawState2D unclipped = state;
        unclipped.scissor = false;
        drawListOpen(list, unclipped, Shape2D::Quads, 1, s.texture, art->id);
        drawListQuad(list, q->xL, q->yT, q->xR, q->yB, s.depth, q->uL, q->vT, q->uR, q->vB, s.colour);
        drawListClose(list);
    }
    // Art without a quad also counts as handled, so the caller then draws nothing for this sprite.
    return true;
}

// A console button icon shown as the key bound to its button; false to draw the icon.
bool addKeyLabel(DrawList2D& list, const SpriteDrawRecord& s, int tw, int th, float shift, bool scissor) {
    // The glyph table has rows only for slots 39 and 40, so sprites of other slots skip the
    // search.
    if (s.keepButtonIcon || (s.texture != 39 && s.texture != 40) || !buttonLabelSlot()) return false;
    const int row = buttonGlyphRow(s, tw, th);
    if (row < 0) return false;
    const uint32_t bit = buttonGlyphTable()[static_cast<size_t>(row)].padBit;
    const char* text = bit != 0 ? uiButtonLabel(bit) : nullptr;
    if (!text) return false;
    drawKeyLabel(list, s, text, shift, scissor);
    return true;
}

// Continues a backdrop that touches a screen edge into the margin with its edge colour.
void addEdgeFill(DrawList2D& list, const SpriteDrawRecord& s, const DrawState2D& state, int tw) {
    const float side = list.layout.sideMargin;
    // Half a texel in texture coordinates, which moves u from the border of the outermost column
    // to its centre.
    const float texel = 0.5f / static_cast<float>(tw);
    const uint32_t faded = withAlpha(s.colour, 0);
    DrawState2D unclipped = state;
    unclipped.scissor = false;
    for (int edge = 0; edge < 2; ++edge) {
        const bool left = edge == 0;
        // The screen runs from -0.5 to 511.5, so a sprite counts as touching within 2 units on the
        // left and 1 on the right. The negated tests also skip a NaN position.
        if (left ? !(s.cx - s.hw <= 1.5f) : !(s.cx + s.hw >= 510.5f)) continue;
        const float u = left ? std::min(s.uL, s.uR) + texel : std::max(s.uL, s.uR) - texel;
        const uint32_t c = edgeColumnColour(s.texture, u, std::min(s.vT, s.vB), std::max(s.vT, s.vB));
        // A sprite that reaches past the screen edge is cut there, so a left side at -8 gives
        // -0.5. One at 1 stays at 1, and the fill then covers the small gap too.
        const float e = left ? std::max(s.cx - s.hw, -0.5f) : std::min(s.cx + s.hw, 511.5f);
        const float yT = s.cy - s.hh, yB = s.cy + s.hh;
        // Multiplies one colour byte of the edge column by the sprite's: 200 under 128 gives 200 *
        // 128 >> 8 = 100.
        auto scaled = [&](int shift) { return ((c >> shift & 0xFF) * (s.colour >> shift & 0xFF)) >> 8; };
        const uint32_t solid = scaled(0) | scaled(8) << 8 | scaled(16) << 16 | 128u << 24;
        drawListOpen(list, unclipped, Shape2D::Quads, 0, kWhite);
        if (left)
            drawListQuad(list, -0.5f - side, yT, e, yB, s.depth, 0, 0, 0, 0, solid);
        else
            drawListQuad(list, e, yT, 511.5f + side, yB, s.depth, 0, 0, 0, 0, solid);
        drawListClose(list);
        // A 16-unit strip of the edge column fading out over the solid fill.
        const float outer = left ? e - 16 : e + 16;
        // x0 stays the left side on both edges to keep the quad's corner order; only the colours
        // swap, so that the transparent end faces outward.
        const float x0 = left ? outer : e, x1 = left ? e : outer;
        const uint32_t c0 = left ? faded : s.colour, c1 = left ? s.colour : faded;
        drawListOpen(list, unclipped, Shape2D::Quads, 1, s.texture);
        drawListVertex(list, x0, yT, s.depth, u, s.vT, c0);
        drawListVertex(list, x0, yB, s.depth, u, s.vB, c0);
        drawListVertex(list, x1, yB, s.depth, u, s.vB, c1);
        drawListVertex(list, x1, yT, s.depth, u, s.vT, c1);
        drawListClose(list);
    }
}

void addSprite(DrawList2D& list, const SpriteDrawRecord& s) {
    const bool textured = s.texture != kWhite;
    const TextureBank& bank = TextureBank::instance();
    // The white texture has no bank slot to check, so it passes here and counts as 1 x 1 below.
    if (textured && !bank.isLoaded(s.texture)) return;
    const DisplayLayout& layout = list.layout;
    const int tw = textured ? bank.width(s.texture) : 1;
    const int th = textured ? bank.height(s.texture) : 1;
    const float shift = anchorShift(s.anchor, layout.hudMargin);
    const WideExtent extent = wideSpriteExtent(s, layout, tw, th, shift);
    const bool wide = layout.sideMargin > 0;
    const DrawState2D state = drawStateForLayer(s.layer, wide && s.anchor == 0 && !extent.treated);
    const int mode = textured ? 1 : 0;

    // Both replacements come before the sprite's own command is opened, because they open and
    // close commands themselves. When either succeeds, the sprite itself is not drawn.
    if (textured && s.anchor == 0 && wide && (s.flags & (spriteFlagTitleArt | spriteFlagOptionsArt)) &&
        addSideArt(list, s, state))
        return;
    if (textured && addKeyLabel(list, s, tw, th, shift, state.scissor)) return;

    const int effective = wideEffectiveFlags(s.flags, layout.hudMargin);
    const bool edgeFill = textured && wide && (s.flags & spriteFlagEdgeFill);
    const float yT = s.cy - s.hh;
    const float yB = s.cy + s.hh;
    float iu = 0, iv = 0;
    if (textured) {
        iu = halfTexelInset(s.uL, s.uR, tw, s.hw);
        iv = halfTexelInset(s.vT, s.vB, th, s.hh);
    }
    const float vT = s.vT + iv, vB = s.vB - iv;
    drawListOpen(list, state, Shape2D::Quads, mode, s.texture);
    // A split sprite is drawn as several spans in place of the single quad; the edge insets below
    // apply only to the unsplit form.
    if (textured && (effective & (spriteFlagSplitLeft | spriteFlagSplitRight))) {
        for (const WideSpan& q : wideSplitSpans(extent.xL, extent.xR, s.uL, s.uR, iu, effective, layout.hudMargin))
            drawListQuad(list, q.x0, yT, q.x1, yB, s.depth, q.u0, vT, q.u1, vB, s.colour);
    } else {
        float uL = s.uL + iu, uR = s.uR - iu;
        if (edgeFill) {
            const WideEdgeInset inset = wideEdgeInset(s, tw);
            uL += inset.left;
            uR -= inset.right;
        }
        drawListQuad(list, extent.xL, yT, extent.xR, yB, s.depth, uL, vT, uR, vB, s.colour);
    }
    // Tiles are added to the command that is still open, so they share the sprite's state and
    // follow its quads.
    for (const WideSpan& q : wideTileSpans(extent.xL, extent.xR, s.uL, s.uR, effective, layout.hudMargin))
        drawListQuad(list, q.x0, yT, q.x1, yB, s.depth, q.u0, vT, q.u1, vB, s.colour);
    drawListClose(list);
    // The fill opens commands of its own, so the sprite's command has to be closed first.
    if (edgeFill) addEdgeFill(list, s, state, tw);
}

// std::sort does not keep the order of equal elements; the index compared last in drawItemBefore
// makes the result repeatable.
void sortLayered(std::vector<DrawItem2D>& layered) { std::sort(layered.begin(), layered.end(), drawItemBefore); }

void gather(DrawList2D& list) {
    list.items.clear();
    list.layered.clear();
    const std::vector<PrimObject*>& prims = PrimList::instance().live();
    for (size_t i = 0; i < prims.size(); ++i) {
        const PrimObject* p = prims[i];
        if (p->layer == 0) continue;
        // The position in the live list breaks ties, and untextured primitives take part in the
        // texture comparison as 297.
        list.layered.push_back(DrawItem2D{p->z, nullptr, p, i, p->layer, p->texture < 0 ? kWhite : p->texture});
    }
    // Layer 0 is not sorted: one pass takes the untextured primitives and the next the textured
    // ones, both in live order.
    for (const PrimObject* p : prims)
        if (p->layer == 0 && p->texture < 0) list.items.push_back(DrawItem2D{p->z, nullptr, p, 0, 0, kWhite});
    for (const PrimObject* p : prims)
        if (p->layer == 0 && p->texture >= 0) list.items.push_back(DrawItem2D{p->z, nullptr, p, 0, 0, p->texture});
    sortLayered(list.layered);
    list.items.insert(list.items.end(), list.layered.begin(), list.layered.end());

    list.records.clear();
    SpriteList::instance().exportAll(list.records);
    // The buffer is reused once the primitives are copied out, so sprites are sorted among
    // themselves and never mix with primitives.
    list.layered.clear();
    for (size_t i = 0; i < list.records.size(); ++i) {
        const SpriteDrawRecord& r = list.records[i];
        // The item points into list.records, so the records must not grow or be cleared until the
        // items have been drawn.
        DrawItem2D item{r.depth, &r, nullptr, 0, r.layer, r.texture};
        if (r.layer == 0) {
            list.items.push_back(item);
        } else {
            item.index = i;
            list.layered.push_back(item);
        }
    }
    sortLayered(list.layered);
    list.items.insert(list.items.end(), list.layered.begin(), list.layered.end());
}

}  // namespace

// Only layer 0 writes depth; the other layers are blended without leaving any.
DrawState2D drawStateForLayer(int layer, bool scissor) { return DrawState2D{blendFor(layer), layer == 0, scissor}; }

void drawListOpen(DrawList2D& list, const DrawState2D& state, Shape2D shape, int mode, int texture,
                  unsigned int glTexture) {
    DrawCommand2D c;
    c.shape = shape;
    c.blend = state.blend;
    c.depthWrite = state.depthWrite;
    c.scissor = state.scissor;
    c.mode = mode;
    c.texture = texture;
    c.glTexture = glTexture;
    // If the command is new, its vertices start at the current end of the list. If the last one
    // continues, this value is discarded and the older start remains.
    c.first = static_cast<uint32_t>(list.vertices.size());
    // The last command always ends at the last vertex (an empty one is dropped on closing).
    if (list.batching == Batching2D::ByState && !list.commands.empty() && drawSameState(list.commands.back(), c))
        return;
    list.commands.push_back(c);
}

void drawListVertex(DrawList2D& list, float x, float y, float z, float u, float v, uint32_t colour) {
    list.vertices.push_back(vertex(x, y, z, u, v, colour));
}

void drawListQuad(DrawList2D& list, float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1,
                  float v1, uint32_t colour) {
    drawListVertex(list, x0, y0, z, u0, v0, colour);
    drawListVertex(list, x0, y1, z, u0, v1, colour);
    drawListVertex(list, x1, y1, z, u1, v1, colour);
    drawListVertex(list, x1, y0, z, u1, v0, colour);
}

void drawListClose(DrawList2D& list) {
    DrawCommand2D& c = list.commands.back();
    // Counting from the command's start also covers the pieces it already held: a quad added to a
    // command with 8 vertices from 0 makes the count 12.
    c.count = static_cast<uint32_t>(list.vertices.size()) - c.first;
    if (c.count == 0) list.commands.pop_back();
}

bool drawSameState(const DrawCommand2D& a, const DrawCommand2D& b) {
    return a.shape == b.shape && a.blend == b.blend && a.depthWrite == b.depthWrite && a.scissor == b.scissor &&
           a.mode == b.mode && a.texture == b.texture && a.glTexture == b.glTexture;
}

int drawDepthBucket(float depth) {
    if (!(depth >= 0)) return 0;  // negative and NaN
    // Large depths are caught before the cast, as converting a float beyond the range of int is
    // undefined.
    if (depth >= 32) return 31;
    return static_cast<int>(depth);
}

bool drawItemBefore(const DrawItem2D& a, const DrawItem2D& b) {
    // Depths compare by whole bucket: 5.2 and 5.9 both fall in 5, so the layer decides between
    // them. Bucketing also gives NaN a fixed place, which the sort needs for a consistent order.
    const int da = drawDepthBucket(a.depth);
    const int db = drawDepthBucket(b.depth);
    if (da != db) return da < db;
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.texture != b.texture) return a.texture < b.texture;
    return a.index > b.index;  // among equals the older object first
}

void buildDrawList2D(int windowWidth, int windowHeight, DrawList2D& out) {
    out.windowWidth = windowWidth;
    out.windowHeight = windowHeight;
    out.layout = displayLayout(windowWidth, windowHeight);
    // With a side margin of 64 the projection runs from -64.5 to 575.5, which is 640 units instead
    // of 512.
    out.left = -0.5f - out.layout.sideMargin;
    out.right = 511.5f + out.layout.sideMargin;
    // Clearing keeps the vectors' capacity for the next frame.
    out.commands.clear();
    out.vertices.clear();
    gather(out);
    for (const DrawItem2D& item : out.items) {
        if (item.prim)
            addPrim(out, *item.prim);
        else
            addSprite(out, *item.sprite);
    }
}

}  // namespace zimbrel::game
