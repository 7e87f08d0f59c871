#include "game/ui2d/draw_list_2d.h"

#include <algorithm>
#include <cmath>

#include "game/ui2d/prim_list.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

constexpr int kWhite = 297;

Blend2D blendFor(int layer) {
    if (layer == 3) return Blend2D::Darken;
    if (layer == 2) return Blend2D::Additive;
    return Blend2D::Alpha;
}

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

float anchorShift(int anchor, float hudMargin) {
    if (anchor == 1) return -hudMargin;
    if (anchor == 2) return hudMargin;
    return 0;
}

DrawCommand2D commandFor(const DrawList2D& list, int layer, int anchor) {
    DrawCommand2D c;
    c.blend = blendFor(layer);
    c.depthWrite = layer == 0;
    c.scissor = list.layout.sideMargin > 0 && anchor == 0;
    c.first = static_cast<uint32_t>(list.vertices.size());
    return c;
}

void addPrim(DrawList2D& list, const PrimObject& p) {
    const PrimVertex* source = p.work ? p.work : p.vertices;
    const bool single = (p.primFlags & primFlagSingleColour) != 0;
    if (!source || p.count < 3 || (!single && !p.colours)) return;
    const bool textured = p.texture >= 0 && p.texCoords;
    if (textured && !TextureBank::instance().isLoaded(p.texture)) return;
    DrawCommand2D c = commandFor(list, p.layer, p.anchor);
    c.shape = Shape2D::Triangles;
    c.mode = textured ? 1 : 0;
    c.texture = textured ? p.texture : kWhite;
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
    c.count = static_cast<uint32_t>(list.vertices.size()) - c.first;
    list.commands.push_back(c);
}

// Half a texel inward on sprites magnified four times or more from at least two texels.
float halfTexelInset(float a, float b, int texels, float halfSize) {
    const float span = std::fabs(b - a) * static_cast<float>(texels);
    if (span < 2 || 2 * halfSize < 4 * span) return 0;
    const float inset = 0.5f / static_cast<float>(texels);
    return b < a ? -inset : inset;
}

void addSprite(DrawList2D& list, const SpriteDrawRecord& s) {
    const bool textured = s.texture != kWhite;
    const TextureBank& bank = TextureBank::instance();
    if (textured && !bank.isLoaded(s.texture)) return;
    DrawCommand2D c = commandFor(list, s.layer, s.anchor);
    c.shape = Shape2D::Quads;
    c.mode = textured ? 1 : 0;
    c.texture = s.texture;
    const float shift = anchorShift(s.anchor, list.layout.hudMargin);
    const float xL = s.cx - s.hw + shift;
    const float xR = s.cx + s.hw + shift;
    const float yT = s.cy - s.hh;
    const float yB = s.cy + s.hh;
    float uL = s.uL, uR = s.uR, vT = s.vT, vB = s.vB;
    if (textured) {
        const float iu = halfTexelInset(s.uL, s.uR, bank.width(s.texture), s.hw);
        const float iv = halfTexelInset(s.vT, s.vB, bank.height(s.texture), s.hh);
        uL += iu;
        uR -= iu;
        vT += iv;
        vB -= iv;
    }
    list.vertices.push_back(vertex(xL, yT, s.depth, uL, vT, s.colour));
    list.vertices.push_back(vertex(xL, yB, s.depth, uL, vB, s.colour));
    list.vertices.push_back(vertex(xR, yB, s.depth, uR, vB, s.colour));
    list.vertices.push_back(vertex(xR, yT, s.depth, uR, vT, s.colour));
    c.count = 4;
    list.commands.push_back(c);
}

void sortLayered(std::vector<DrawItem2D>& layered) { std::sort(layered.begin(), layered.end(), drawItemBefore); }

void gather(DrawList2D& list) {
    list.items.clear();
    list.layered.clear();
    const std::vector<PrimObject*>& prims = PrimList::instance().live();
    for (size_t i = 0; i < prims.size(); ++i) {
        const PrimObject* p = prims[i];
        if (p->layer == 0) continue;
        list.layered.push_back(DrawItem2D{p->z, nullptr, p, i, p->layer, p->texture < 0 ? kWhite : p->texture});
    }
    for (const PrimObject* p : prims)
        if (p->layer == 0 && p->texture < 0) list.items.push_back(DrawItem2D{p->z, nullptr, p, 0, 0, kWhite});
    for (const PrimObject* p : prims)
        if (p->layer == 0 && p->texture >= 0) list.items.push_back(DrawItem2D{p->z, nullptr, p, 0, 0, p->texture});
    sortLayered(list.layered);
    list.items.insert(list.items.end(), list.layered.begin(), list.layered.end());

    list.records.clear();
    SpriteList::instance().exportAll(list.records);
    list.layered.clear();
    for (size_t i = 0; i < list.records.size(); ++i) {
        const SpriteDrawRecord& r = list.records[i];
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

int drawDepthBucket(float depth) {
    if (!(depth >= 0)) return 0;  // negative and NaN
    if (depth >= 32) return 31;
    return static_cast<int>(depth);
}

bool drawItemBefore(const DrawItem2D& a, const DrawItem2D& b) {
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
    out.left = -0.5f - out.layout.sideMargin;
    out.right = 511.5f + out.layout.sideMargin;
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
