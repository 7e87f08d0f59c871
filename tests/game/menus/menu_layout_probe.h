// More readers of where a menu page put things this tick, beside those of
// menu_test_support.h: a sprite by its centre, the texels it shows, a piece of
// a group of sprites found by its place, and a click region by its index.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game::test {

// Whether the sprite exists centred on (cx, cy) with size w x h.
inline testing::AssertionResult spriteCentredAt(const SpriteNode* s, float cx, float cy, float w, float h) {
    if (!s) return testing::AssertionFailure() << "no sprite";
    if (s->cx == cx && s->cy == cy && 2 * s->hw == w && 2 * s->hh == h) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "centred at (" << s->cx << ", " << s->cy << ") size " << 2 * s->hw << " x "
                                       << 2 * s->hh << ", wanted (" << cx << ", " << cy << ") size " << w << " x " << h;
}

// Whether the sprite shows texels (u0, v0)-(u1, v1) of texture slot `slot`.
inline testing::AssertionResult spriteShowsTexels(const SpriteNode* s, int slot, float u0, float v0, float u1,
                                                  float v1) {
    if (!s) return testing::AssertionFailure() << "no sprite";
    const TextureBank& bank = TextureBank::instance();
    const float tw = static_cast<float>(bank.width(s->texture));
    const float th = static_cast<float>(bank.height(s->texture));
    const float got[4] = {s->uL * tw, s->vT * th, s->uR * tw, s->vB * th};
    const float want[4] = {u0, v0, u1, v1};
    bool same = s->texture == slot;
    for (int i = 0; i < 4; ++i) same = same && std::abs(got[i] - want[i]) < 1e-3f;
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "texture " << s->texture << " texels (" << got[0] << ", " << got[1] << ")-("
                                       << got[2] << ", " << got[3] << "), wanted texture " << slot << " (" << u0 << ", "
                                       << v0 << ")-(" << u1 << ", " << v1 << ")";
}

// The first of a group of sprites whose top-left corner is (x, y) and size w x h, or none.
template <typename Sprites>
const SpriteNode* spriteAmong(const Sprites& sprites, float x, float y, float w, float h) {
    for (const SpriteNode* s : sprites)
        if (s && s->cx - s->hw == x && s->cy - s->hh == y && 2 * s->hw == w && 2 * s->hh == h) return s;
    return nullptr;
}

// Whether one of a group of sprites lies at (x, y), w x h, showing those texels of `slot`.
template <typename Sprites>
testing::AssertionResult pieceShows(const Sprites& sprites, float x, float y, float w, float h, int slot, float u0,
                                    float v0, float u1, float v1) {
    const SpriteNode* s = spriteAmong(sprites, x, y, w, h);
    if (!s) return testing::AssertionFailure() << "none at (" << x << ", " << y << ") size " << w << " x " << h;
    return spriteShowsTexels(s, slot, u0, v0, u1, v1);
}

// The region of that index among a page's regions, or none.
inline const ui::MenuRegion* regionOf(const std::vector<ui::MenuRegion>& regions, int32_t index) {
    for (const ui::MenuRegion& r : regions)
        if (r.index == index) return &r;
    return nullptr;
}

// Region `index` of a page's regions spans (x, y) to (x + w, y + h), layer 0, and gives the pad bits.
inline void expectRegionAt(const std::vector<ui::MenuRegion>& regions, int32_t index, float x, float y, float w,
                           float h, uint32_t padBits) {
    const ui::MenuRegion* r = regionOf(regions, index);
    if (!r) {
        ADD_FAILURE() << "no region " << index;
        return;
    }
    expectRegion(*r, x, y, w, h, padBits, 0, "region " + std::to_string(index));
}

// Whether region `index` spans x0 to x1 across and is h high (rows whose
// height is centred on their text, wherever the row's pen lies).
inline testing::AssertionResult regionAcross(const std::vector<ui::MenuRegion>& regions, int32_t index, float x0,
                                             float x1, float h) {
    const ui::MenuRegion* r = regionOf(regions, index);
    if (!r) return testing::AssertionFailure() << "no region " << index;
    if (r->x0 == x0 && r->x1 == x1 && r->y1 - r->y0 == h) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "region " << index << " from x " << r->x0 << " to " << r->x1 << ", "
                                       << r->y1 - r->y0 << " high; wanted " << x0 << " to " << x1 << ", " << h
                                       << " high";
}

}  // namespace zimbrel::game::test
