/*
 * Runs the quick-item panel as a small state machine over plain sprite records. On each tick the
 * HUD flags, the menu state and the bag count decide whether the panel is built, laid out again or
 * sent away; update then moves the records by the shared slide value and fills in the selected
 * item's icon, counter and name. draw only submits what update left, so tick has to run first. A
 * record's present flag links the steps: build sets it, hide clears it and draw tests it.
 */
#include "game/hud/quick_panel.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_menu.h"
#include "game/items/items.h"
#include "game/items/status_hud_tables.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui_sprite.h"

namespace zimbrel::game {

namespace {
constexpr uint32_t kShownColour = 0x407F7F7Fu;
constexpr int32_t kNameText = 584;
constexpr int32_t kCycleSound = 6;
constexpr float kNameLeft = 365;
constexpr float kNameWidth = 130;
constexpr int kIconCells = 4;  // texture 40: a 4 x 4 grid of 32 x 32 cells
constexpr int kLastIconCategory = 13;

float side(int texture, bool width) {
    const TextureBank& bank = TextureBank::instance();
    const int s = width ? bank.width(texture) : bank.height(texture);
    return s > 0 ? static_cast<float>(s) : 128.0f;
}

// Divides texel positions by the size of the texture the record already names, so s.texture must
// be set first: u 32 on a texture 128 wide becomes 0.25.
void setPanelTexels(PanelSprite& s, float u0, float v0, float u1, float v1) {
    const float w = side(s.texture, true);
    const float h = side(s.texture, false);
    s.texLeft = u0 / w;
    s.texTop = v0 / h;
    s.texRight = u1 / w;
    s.texBottom = v1 / h;
}

PanelSprite pieceRecord(const HudPiece& p, float depth) {
    PanelSprite s;
    s.present = 1;
    s.texture = hudTexturePrompt;
    s.centreX = p.x + p.w / 2;
    s.centreY = p.y + p.h / 2;
    s.halfWidth = p.w / 2;
    s.halfHeight = p.h / 2;
    s.depth = depth;
    s.colour = kShownColour;
    setPanelTexels(s, p.u0, p.v0, p.u1, p.v1);
    return s;
}

HudPiece kindPiece(int32_t kind, int i) {
    const QuickPanelRow& row = kQuickPanelRows[size_t(std::clamp(kind, 0, 4))];
    return {row.x + row.w * float(i), row.y, row.w, row.h, row.u0, row.v0, row.u1, row.v1};
}

// Where a record sits when the panel is fully in (its centre y).
float restingY(const QuickItemPanel& panel, size_t piece) {
    if (piece < size_t(QuickItemPanel::kFixedPieces)) {
        const HudPiece& p = kQuickPanelFixed[piece];
        return p.y + p.h / 2;
    }
    const HudPiece p = kindPiece(panel.layoutKind, int(piece) - QuickItemPanel::kFixedPieces);
    return p.y + p.h / 2;
}

// The glyph routine works on sprite nodes: a detached node carries the record's fields through it.
void setGlyph(PanelSprite& cell, char c) {
    SpriteNode node;
    node.texture = cell.texture;
    node.hw = cell.halfWidth;
    node.hh = cell.halfHeight;
    glyphSetChar(&node, c);
    cell.texLeft = node.uL;
    cell.texTop = node.vT;
    cell.texRight = node.uR;
    cell.texBottom = node.vB;
    cell.halfWidth = node.hw;
    cell.halfHeight = node.hh;
}

void setAlpha(PanelSprite& s, uint32_t alpha) { s.colour = (s.colour & 0xFFFFFFu) | (alpha << 24); }
}  // namespace

// Assigning a fresh panel also puts buttonMasks back to 4, 8, 16 and 32, so other masks have to be
// set after this call.
void quickItemPanelDefaults(QuickItemPanel& panel) { panel = QuickItemPanel{}; }

PanelSprite buttonIconRecord(float x, float y, float depth, float w, float h, uint32_t padBit, int layer) {
    PanelSprite s;
    const ui::ButtonIcon icon = ui::menuButtonIconFor(padBit);
    if (icon.texture < 0) return s;
    TextureBank::instance().load(icon.texture);
    s.present = 1;
    s.texture = icon.texture;
    s.layer = layer;
    s.centreX = x + w / 2;
    s.centreY = y + h / 2;
    s.halfWidth = w / 2;
    s.halfHeight = h / 2;
    s.depth = depth;
    s.colour = kShownColour;
    setPanelTexels(s, icon.u0, icon.v0, icon.u1, icon.v1);
    return s;
}

// Fills only absent records and cancels a running hide. slide is left alone, so a panel built
// again halfway out comes back from where it stands.
void QuickItemPanel::build() {
    hideCountdown = -1;
    shown = 1;
    float depth = -0.5f;
    if (!base.present) base = pieceRecord(kQuickPanelBase, depth);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The step comes before the skip, so a piece's depth follows from its index alone: piece 0
        // lies at -0.49 and piece 39 at about -0.10, between the base at -0.5 and the slots at 0.
        depth += 0.01f;
        if (pieces[i].present) continue;
        const HudPiece p =
            i < size_t(kFixedPieces) ? kQuickPanelFixed[i] : kindPiece(layoutKind, int(i) - kFixedPieces);
        pieces[i] = pieceRecord(p, depth);
    }
    PanelSprite& icon = slots[slotIcon];
    if (!icon.present) {
        icon = PanelSprite{};
        icon.present = 1;
        icon.texture = hudTextureFaceButtons;
        icon.centreX = 429;
        icon.centreY = 383;
        icon.halfWidth = icon.halfHeight = 16;
        icon.colour = kShownColour;
    }
    const auto buttonAt = [&](Slot slot, float x, float y, uint32_t bit) {
        if (slots[slot].present) return;
        const float h = bit == 1 || bit == 2 ? 17.0f : 15.0f;
        slots[slot] = buttonIconRecord(x, y, 0, 18, h, bit, 1);
    };
    if (layoutKind == kindAll || layoutKind == kindSelectionOnly) {
        buttonAt(slotPrevious, 383, 383, buttonMasks[0]);
        buttonAt(slotNext, 458, 383, buttonMasks[1]);
    }
    if (layoutKind == kindAll || layoutKind == kindMenuOnly) buttonAt(slotMenu, 425, 341, buttonMasks[2]);
    for (int i = 0; i < 2; ++i) {
        PanelSprite& digit = slots[size_t(slotDigit0 + i)];
        if (digit.present) continue;
        digit = PanelSprite{};
        digit.present = 1;
        digit.texture = hudTextureGlyphs;
        digit.centreX = 439.5f + 7.0f * float(i);
        digit.centreY = 397;
        digit.halfWidth = 3.5f;
        digit.halfHeight = 5;
        digit.colour = kShownColour;
    }
}

void QuickItemPanel::hide() {
    if (!shown) return;
    shown = 0;
    base.present = 0;
    for (PanelSprite& s : pieces) s.present = 0;
    for (PanelSprite& s : slots) s.present = 0;
    textShown = 0;
}

// hide must come first, since build skips records still present and would keep the old kind's
// pieces and buttons.
void QuickItemPanel::relayout(int32_t kind) {
    hide();
    layoutKind = kind;
    build();
}

// Called on every tick that the panel is unwanted, so the countdown is armed only while it is -1;
// arming it again would hold it at 8 and hide would not run. Eight steps of 16 bring slide from
// 128 to 0 before that. Resetting layoutKind makes decideLayout see a change and build again when
// the panel returns.
void QuickItemPanel::startHiding() {
    if (shown && hideCountdown == -1) hideCountdown = kHideTicks;
    layoutKind = kindNone;
}

void QuickItemPanel::clampSelection(int32_t count) { selected = std::min(selected, count - 1); }

// Expects clampSelection to have run: for a null bag count is 0, selected has then become -1, and
// the test on it keeps ctx.bag from being read.
void QuickItemPanel::decideLayout(ItemContext& ctx, bool menuOpen, int32_t count) {
    const bool canLeave = selected >= 0 && ctx.bag->equipSlotOf(selected) == -1;
    if ((menuOpen || count == 0) && layoutKind > kindNoIcons) {
        hide();
        layoutKind = kindNoIcons;
        build();
        return;
    }
    if (menuOpen) return;
    // With 3 items, a selection in no equip slot gives kindAll and an equipped one
    // kindSelectionOnly; with a single item these become kindMenuOnly and kindNoIcons. An empty
    // bag keeps the current kind.
    int32_t wanted = layoutKind;
    if (canLeave) {
        wanted = count == 1 ? kindMenuOnly : kindAll;
    } else if (count >= 2) {
        wanted = kindSelectionOnly;
    } else if (count == 1) {
        wanted = kindNoIcons;
    }
    if (wanted != layoutKind) relayout(wanted);
}

void QuickItemPanel::tick(ItemContext& ctx, const HudContext& hud, int32_t menuPage, bool menuOpen,
                          Sprite2D& sprite2d) {
    using B = HudContext::Byte;
    // Runs before the decisions below, so on the tick the countdown ends they already see shown as
    // 0 and may build the panel anew.
    if (hideCountdown >= 0 && --hideCountdown == 0) {
        hide();
        hideCountdown = -1;
    }
    const int32_t count = ctx.bag != nullptr ? ctx.bag->count : 0;
    const bool blocked =
        !hud[B::floorHud] || hud[B::menuPage] || hud[B::eventRuns] || hud[B::eventMode] || hud[B::fade];
    const bool storagePage = menuOpen && menuPage != 0;
    if (!hud[B::gameScene] || blocked) {
        startHiding();
    } else if (!shown) {
        // decideLayout builds nothing from kindNone while the menu is open, so this case builds
        // the panel directly, starting at slide 0.
        if (menuOpen && !storagePage && count > 0) {
            slide = 0;
            build();
        } else if (!storagePage) {
            clampSelection(count);
            decideLayout(ctx, menuOpen, count);
        }
    } else if (storagePage || count == 0) {
        startHiding();
    } else {
        clampSelection(count);
        decideLayout(ctx, menuOpen, count);
    }
    if (shown) update(ctx, hud[B::menuPage], sprite2d);
    if (selected == -1 && !menuOpen && count > 0) selected = 0;
    if (count == 0) selected = -1;
    if (selected >= count) selected = count - 1;
}

// For the pieces, slide 0 means 128 below rest and 128 means at rest: after the first tick it is
// 16 and they stand 112 too low, after the eighth they have arrived.
void QuickItemPanel::update(ItemContext& ctx, bool immediate, Sprite2D& sprite2d) {
    if (hideCountdown == -1) {
        slide = std::min(slide + 16.0f, float(kSlide));
    } else if (slide > 0) {
        slide = immediate ? 0.0f : slide - 16.0f;
    }
    const float rise = float(kSlide) - slide;
    base.centreX = 606 - slide;
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].centreY = restingY(*this, i) + rise;
    slots[slotPrevious].centreY = slots[slotNext].centreY = 519.5f - slide;
    slots[slotMenu].centreY = 477.5f - slide;
    textShown = 0;
    ItemInstance* item = ctx.bag != nullptr ? ctx.bag->at(selected) : nullptr;
    PanelSprite& icon = slots[slotIcon];
    // Without an item the records stay present and are only made transparent, so the next item can
    // show without a build.
    if (item == nullptr) {
        icon.colour = 0;
        setAlpha(slots[slotDigit0], 0);
        setAlpha(slots[slotDigit1], 0);
        return;
    }
    icon.colour = kShownColour;
    icon.centreY = 512 - slide;
    // A category outside 0 to 13 is shown as 0, which keeps the cell inside the grid: 13 gives
    // cell 15, at texel 96, 96, and 5 gives cell 7, at 96, 32.
    const int32_t category = item->category >= 0 && item->category <= kLastIconCategory ? item->category : 0;
    // The first two cells hold the face-button icons.
    const int cell = category + 2;
    const float u = 32.0f * float(cell % kIconCells);
    const float v = 32.0f * float(cell / kIconCells);
    setPanelTexels(icon, u, v, u + 32, v + 32);

    const bool full = slide >= float(kSlide);
    const bool counted = item->category == kCatGN || (item->category == kCatBN && item->identified());
    // The counter waits for the end of the slide, as the name does. The format pads to two
    // characters, so 7 becomes a space and a 7, one for each cell.
    if (full && counted) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%2d", item->counter);
        for (int i = 0; i < 2; ++i) {
            PanelSprite& cellSprite = slots[size_t(slotDigit0 + i)];
            setGlyph(cellSprite, digits[i]);
            cellSprite.colour = kShownColour;
            cellSprite.centreY = 523 - slide;
        }
    } else {
        setAlpha(slots[slotDigit0], 0);
        setAlpha(slots[slotDigit1], 0);
    }
    if (full) setNameLine(ctx, sprite2d);
}

// Reached from update only after its null checks, so the bag and the item are used here without a
// test.
void QuickItemPanel::setNameLine(ItemContext& ctx, Sprite2D& sprite2d) {
    ItemInstance* item = ctx.bag->at(selected);
    textShown = 1;
    textY = 537 - slide;
    std::string name;
    // An unidentified item skips this branch even when marked. The marked name is copied without
    // the kNameText format and cut to 95 characters, so that the terminator still fits into
    // textBuffer.
    if (item->identified() && item->hasState(item_state::kMarked)) {
        const bool japanese = ctx.game != nullptr && ctx.game->language() == 1;
        name =
            std::string(ctx.itemName(item->category, item->number)) + "\x81\x45" + (japanese ? "\x95\x85" : "rotten");
        const std::string line = (name + "\n").substr(0, textBuffer.size() - 1);
        std::copy(line.begin(), line.end(), textBuffer.begin());
        textBuffer[line.size()] = '\0';
    } else {
        if (!item->identified()) {
            name = itemDisplayName(ctx, *item);
        } else if (item->hasCombinedName()) {
            name = item->combinedName(ctx);
        } else {
            name = ctx.itemName(item->category, item->number);
        }
        const char* format = ctx.game != nullptr ? ctx.game->text(kNameText) : nullptr;
        const MessageArg arg{MessageArg::kText, 0, name.c_str()};
        messageFormat(textBuffer.data(), textBuffer.size(), format != nullptr ? format : "%s", &arg, 1);
    }
    // Measures the bare name and centres it in the 130 units from 365: a width of 100 starts at
    // 380, and one of 150 sticks out on both sides, starting at 355.
    const float width = sprite2d.measureText(name.c_str(), 8, true);
    textX = (kNameWidth - width) / 2 + kNameLeft;
}

void QuickItemPanel::draw(Sprite2D& sprite2d) const {
    if (!shown) return;
    const auto add = [&](const PanelSprite& s) {
        if (!s.present) return;
        sprite2d.addSprite(s.texture, s.texLeft, s.texTop, s.texRight, s.texBottom, s.centreX, s.centreY, s.depth,
                           s.halfWidth, s.halfHeight, s.colour, s.layer);
    };
    add(base);
    for (const PanelSprite& s : pieces) add(s);
    for (const PanelSprite& s : slots) add(s);
    if (textShown && textBuffer[0] != '\0')
        sprite2d.drawText(textBuffer.data(), textX, textY, 1, 8, 9, 0x40BBBBBB, true);
}

void QuickItemPanel::selectNext(ItemContext& ctx) {
    const int32_t count = ctx.bag != nullptr ? ctx.bag->count : 0;
    if (count <= 1) return;
    selected = (selected + 1) % count;
    if (ctx.game) ctx.game->playSe(kCycleSound);
}

void QuickItemPanel::selectPrevious(ItemContext& ctx) {
    const int32_t count = ctx.bag != nullptr ? ctx.bag->count : 0;
    if (count <= 1) return;
    // Adding count keeps the left side from going negative, as % in C++ takes the sign of the
    // dividend: from 0 with 3 items, 2 % 3 gives 2.
    selected = (selected - 1 + count) % count;
    if (ctx.game) ctx.game->playSe(kCycleSound);
}

}  // namespace zimbrel::game
