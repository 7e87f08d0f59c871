/*
 * Works out where sprites go when the window is wider than the 512 x 448 picture, in picture units
 * where x below 0 or above 512 lies in a margin. wideSpriteExtent gives a quad's left and right
 * edges, and the split and tile functions turn such an extent into several spans with matching u
 * ranges. The geometry functions keep no state; only the edge colours are cached, because finding
 * one needs the texture's pixels read back.
 */
#include "game/ui2d/wide_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

constexpr int kUntextured = 297;
constexpr int kShiftedFlags = spriteFlagTileLeft | spriteFlagTileRight | spriteFlagSplitLeft | spriteFlagSplitRight |
                              spriteFlagStretchWide | spriteFlagSlideWide;

// Keyed by slot and load generation: a GL id reused after an unload never
// brings back the colour of the texture it named before.
struct EdgeKey {
    int column;
    int slot;
    uint32_t generation;
    bool operator<(const EdgeKey& o) const {
        return std::tie(column, slot, generation) < std::tie(o.column, o.slot, o.generation);
    }
};

std::map<EdgeKey, uint32_t>& edgeCache() {
    static std::map<EdgeKey, uint32_t> cache;
    return cache;
}

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

int wideEffectiveFlags(int flags, float hudMargin) { return hudMargin > 0 ? flags : 0; }

// The steps run in a fixed order: shift, outward extension, stretch, slide. The slide computes
// both edges anew from the sprite's centre, so it replaces whatever the earlier steps produced.
WideExtent wideSpriteExtent(const SpriteDrawRecord& s, const DisplayLayout& layout, int tw, int th, float shift) {
    WideExtent e{s.cx - s.hw + shift, s.cx + s.hw + shift, false};
    const float side = layout.sideMargin;
    const float hud = layout.hudMargin;
    const int effective = wideEffectiveFlags(s.flags, hud);
    const bool textured = s.texture != kUntextured;
    // Tested on the unshifted position. A band with cx 256, hw 256 and hh 20 covers 0..512 and is
    // 40 high, so a side margin of 100 makes it -100..612.
    if (side > 0 && !textured && s.cx - s.hw <= 0 && s.cx + s.hw >= 512 && 2 * s.hh >= 16) {
        // A full-width band (black bars, fades) reaches into both margins.
        e.xL -= side;
        e.xR += side;
        e.treated = true;
    } else if (side > 0 && textured && s.anchor == 0 && 2 * s.hh >= 400 &&
               std::fabs(s.uR - s.uL) * static_cast<float>(tw) <= 1.01f &&
               std::fabs(s.vB - s.vT) * static_cast<float>(th) <= 1.01f) {
        // One texel stretched over a tall block: a solid colour, continued outward.
        if (s.cx - s.hw <= 0.5f) {
            e.xL -= side;
            e.treated = true;
        }
        if (s.cx + s.hw >= 511.5f) {
            e.xR += side;
            e.treated = true;
        }
    }
    if (effective & spriteFlagStretchWide) {
        // Scales about the centre so that 0..512 fills the HUD width. With hud 64, k is 1.25: x 0
        // goes to -64, 256 stays and 512 goes to 576.
        const float k = (2 * hud + 512) / 512;
        e.xL = k * e.xL - hud;
        e.xR = k * e.xR - hud;
    }
    if (effective & spriteFlagSlideWide) {
        float x = s.cx + hud;
        // Up to the threshold the sprite simply moves right by the margin. Beyond it the path is
        // scaled so that its ends stay just out of view: centre -512 lands at -hud - hw and centre
        // 512 + hw at 512 + hud + hw. Both formulas agree at the threshold, so there is no jump.
        if (hud > (512 - s.hw) / 2) x = (2 * s.hw + 2 * hud + 512) * (s.cx + 512) / (s.hw + 1024) - hud - s.hw;
        e.xL = x - s.hw;
        e.xR = x + s.hw;
    }
    // Split and tile leave the extent alone here, but their extra quads also need to be drawn
    // unscissored.
    if (effective & kShiftedFlags) e.treated = true;
    return e;
}

// The halves move apart and the middle span, with the same u at both ends, fills the gap. For
// 100..200 with hud 50 and both flags the spans are 50..100, 100..200 and 200..250. Without a flag
// its half stays put.
std::vector<WideSpan> wideSplitSpans(float xL, float xR, float uL, float uR, float iu, int effectiveFlags, float hud) {
    const float xM = (xL + xR) / 2;
    const float uM = (uL + uR) / 2;
    const float gL = (effectiveFlags & spriteFlagSplitLeft) ? hud : 0;
    const float gR = (effectiveFlags & spriteFlagSplitRight) ? hud : 0;
    return {WideSpan{xL - gL, xM - gL, uL + iu, uM}, WideSpan{xM - gL, xM + gR, uM, uM},
            WideSpan{xM + gR, xR + gR, uM, uR - iu}};
}

std::vector<WideSpan> wideTileSpans(float xL, float xR, float uL, float uR, int effectiveFlags, float hud) {
    std::vector<WideSpan> spans;
    const float w = xR - xL;
    // The loops below advance by w, so a zero or negative width would never reach the limit.
    if (w < 1) return spans;
    if (effectiveFlags & spriteFlagTileLeft) {
        const float limit = xL - hud;
        float x = xL;
        while (x > limit + 0.001f) {
            const float x1 = x - w;
            const float xa = std::max(limit, x1);
            // The outermost tile is cut at the limit and keeps its right part. With xL 100, w 40
            // and hud 60 the tiles are 60..100 and 40..60, the second starting halfway through the
            // u range.
            spans.push_back(WideSpan{xa, x, uL + (xa - x1) / w * (uR - uL), uR});
            x = x1;
        }
    }
    if (effectiveFlags & spriteFlagTileRight) {
        const float limit = xR + hud;
        float x = xR;
        while (limit - 0.001f > x) {
            const float x2 = x + w;
            const float xb = std::min(limit, x2);
            spans.push_back(WideSpan{x, xb, uL, uL + (xb - x) / w * (uR - uL)});
            x = x2;
        }
    }
    return spans;
}

WideEdgeInset wideEdgeInset(const SpriteDrawRecord& s, int tw) {
    WideEdgeInset inset;
    if (tw <= 0) return inset;
    float e = 0.5f / static_cast<float>(tw);
    // A mirrored sprite has its larger u on the left, so the sign flips to keep both insets
    // pointing inward.
    if (s.uR < s.uL) e = -e;
    if (s.cx - s.hw <= 1.5f) inset.left = e;
    if (s.cx + s.hw >= 510.5f) inset.right = e;
    return inset;
}

std::optional<WideArtQuad> wideSideArtQuad(const SpriteDrawRecord& s, float sideMargin, int artWidth, int artHeight) {
    if (artWidth <= 0 || artHeight <= 0) return std::nullopt;
    const float left = s.cx - s.hw, right = s.cx + s.hw, top = s.cy - s.hh, bottom = s.cy + s.hh;
    // A sprite centred beyond 256 is taken as the right or lower piece of a backdrop, whose origin
    // then lies 256 before the sprite's own edge.
    const float bx = s.cx > 256 ? left - 256 : left;
    const float by = s.cy > 256 ? top - 256 : top;
    // How far the art reaches past the picture when it spans the picture's
    // height (384 units: a square-pixel image 448 high on the 4:3 picture).
    // Art narrower than 4:3 does not reach out at all.
    const float reach = std::max(0.0f, (static_cast<float>(artWidth) / static_cast<float>(artHeight) * 384 - 512) / 2);
    // Art of 1920 x 1080 reaches about 85.3 units past each side; a wider margin is filled no
    // further than that.
    const float m = std::max(0.0f, std::min(sideMargin, reach));
    WideArtQuad q;
    if (s.cx <= 256) {
        q.xL = bx - m;
        q.xR = right;
    } else {
        q.xL = left;
        q.xR = bx + 512 + m;
    }
    q.yT = std::max(by, top);
    q.yB = std::min(by + 448, bottom);
    // Written as negated comparisons so that NaN edges are refused along with empty quads.
    if (!(q.yB > q.yT) || !(q.xR > q.xL)) return std::nullopt;
    const float span = 512 + 2 * reach;
    // The art's u runs from -reach to 512 + reach around the picture. For 16:9 art with no margin
    // the left edge is at 85.3 / 682.7 = 0.125, and with the full reach it is at 0.
    q.uL = (q.xL - bx + reach) / span;
    q.uR = (q.xR - bx + reach) / span;
    q.vT = (q.yT - by) / 448;
    q.vB = (q.yB - by) / 448;
    return q;
}

// Each channel is sorted by itself, so the result may mix values from different rows. An even
// count takes the upper middle value, the third of four. Rows past the end of the data are left
// out, and with no rows the colour is opaque black.
uint32_t edgeColumnMedian(const std::vector<uint8_t>& rgba, int width, int x, int y0, int y1) {
    std::array<std::vector<uint8_t>, 3> channels;
    for (int y = y0; y < y1; ++y) {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        if (at + 3 >= rgba.size()) break;
        for (size_t c = 0; c < 3; ++c) channels[c].push_back(rgba[at + c]);
    }
    uint32_t colour = 0xFF000000u;
    for (size_t c = 0; c < 3; ++c) {
        std::vector<uint8_t>& v = channels[c];
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        colour |= static_cast<uint32_t>(v[v.size() / 2]) << (8 * c);
    }
    return colour;
}

uint32_t edgeColumnColour(int slot, float u, float vMin, float vMax) {
    TextureBank& bank = TextureBank::instance();
    const Texture2D* texture = bank.texture(slot);
    if (!texture) return 0xFF000000u;
    const int tw = bank.width(slot), th = bank.height(slot);
    // A u of 1 would name the column after the last: at width 256 it gives 256, which is clamped
    // to 255.
    const int x = clampInt(static_cast<int>(static_cast<float>(tw) * u), 0, tw - 1);
    const EdgeKey key{x, slot, bank.generation(slot)};
    auto found = edgeCache().find(key);
    if (found != edgeCache().end()) return found->second;
    std::vector<uint8_t> rgba;
    uint32_t colour = 0xFF000000u;
    if (bank.backend().read(*texture, rgba)) {
        const int y0 = clampInt(static_cast<int>(static_cast<float>(th) * vMin), 0, th - 1);
        // Keeps at least one row even when vMin and vMax fall on the same texel.
        const int y1 = std::min(th, std::max(static_cast<int>(static_cast<float>(th) * vMax), y0 + 1));
        colour = edgeColumnMedian(rgba, tw, x, y0, y1);
    }
    // The black from a failed read is stored too, so the readback is not repeated for this load of
    // the slot.
    edgeCache().emplace(key, colour);
    return colour;
}

void edgeColumnCacheClear() { edgeCache().clear(); }

}  // namespace zimbrel::game
