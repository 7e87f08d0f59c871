// The quick-item panel at the lower right of the game screen: the selected bag
// item's category icon, name and (guns, bundles) counter, and the icons of the
// buttons that change the selection or open the item menu. It slides in from
// below when there is something to show and out again when the bag empties or
// a menu page, an event, a fade or the storage page takes the screen. It keeps
// sprite descriptions, not sprites: every tick it draws them anew through the
// facade's Sprite2D service, whose sprites the facade clears each tick.
#pragma once

#include <array>
#include <cstdint>

#include "game/hud/status_hud.h"  // HudContext

namespace zimbrel::game {

class ItemContext;
class Sprite2D;

// One sprite description (texels normalised).
struct PanelSprite {
    int32_t present = 0;
    int32_t texture = 297;
    int32_t layer = 1;
    float centreX = 0, centreY = 0, depth = 0;
    uint32_t colour = 0x7F7F7F;
    float halfWidth = 0, halfHeight = 0;
    float texLeft = 0, texTop = 0, texRight = 0, texBottom = 0;
};

struct QuickItemPanel {
    static constexpr int kFixedPieces = 13;
    static constexpr int kKindPieces = 27;
    static constexpr int kSlide = 128;
    static constexpr int32_t kHideTicks = 8;
    enum Slot : int { slotIcon = 0, slotPrevious = 1, slotNext = 2, slotMenu = 3, slotDigit0 = 4, slotDigit1 = 5 };
    // Layout kinds: which button icons show.
    enum Kind : int32_t { kindNone = 0, kindNoIcons = 1, kindAll = 2, kindMenuOnly = 3, kindSelectionOnly = 4 };

    std::array<uint32_t, 4> buttonMasks{4, 8, 16, 32};
    uint8_t shown = 0;
    int32_t hideCountdown = -1;
    int32_t selected = -1;
    float slide = 0;
    int32_t layoutKind = kindNone;
    PanelSprite base;
    std::array<PanelSprite, kFixedPieces + kKindPieces> pieces{};
    std::array<PanelSprite, 6> slots{};
    uint8_t textShown = 0;
    std::array<char, 96> textBuffer{};
    float textX = 0, textY = 0;

    // menuPage: the item menu's page (0 bag, 1 storage); menuOpen: its open flag.
    void tick(ItemContext& ctx, const HudContext& hud, int32_t menuPage, bool menuOpen, Sprite2D& sprite2d);
    void draw(Sprite2D& sprite2d) const;
    void selectNext(ItemContext& ctx);
    void selectPrevious(ItemContext& ctx);

    void build();
    void hide();
    void relayout(int32_t kind);
    void update(ItemContext& ctx, bool immediate, Sprite2D& sprite2d);

private:
    void startHiding();
    void clampSelection(int32_t count);
    void decideLayout(ItemContext& ctx, bool menuOpen, int32_t count);
    void setNameLine(ItemContext& ctx, Sprite2D& sprite2d);
};

// A record with every default: nothing shown, no selection, all descriptions absent.
void quickItemPanelDefaults(QuickItemPanel& panel);

// The icon of a pad button as a sprite description at top-left (x, y), w x h;
// absent for a bit without an icon.
PanelSprite buttonIconRecord(float x, float y, float depth, float w, float h, uint32_t padBit, int layer);

}  // namespace zimbrel::game
