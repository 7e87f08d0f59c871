/*
 * Runs the page on which the player trades pad buttons between actions, editing the shared
 * ButtonMap in place and copying it to GameConfig in leave. MenuHost::tick drives it: hover and
 * input first, then update, then the pointer regions. keyRow and popupChoice hold the two cursors,
 * and at most one of the three popup flags is set, which decides how input, cursor placement and
 * pointer regions are worked out. openPopup builds a popup's frame, icons and cursor, and choose
 * or closePopup takes them down again. Input waits until update has finished the title and the
 * fade.
 */
#include "game/menus/key_assign_page.h"

#include <span>

#include "game/hud/game_ui.h"
#include "game/menus/game_config_page.h"
#include "game/menus/menu_in_game.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kKeyAssignTitleText = 11;
constexpr int32_t kKeyAssignHelpText = 91;
constexpr int32_t kKeyAssignFirstLabelText = 92;
constexpr int kKeyAssignFrameSlot = 46;
constexpr int kFillSlot = 39;
// Popup choices are registered as pointer regions 100 and up, clear of the row indices 0 to 7, so
// pointerHover can tell a choice from a row.
constexpr int32_t kFirstPopupIndex = 100;

struct RowPlace {
    int entry;  // the button map entry the row edits
    float textX, textY, iconX, iconY;
};
// clang-format off
constexpr std::array<RowPlace, KeyAssignPage::kRows> kRowPlaces = {{
    {2, 48, 82, 288, 82},   {1, 48, 116, 288, 116}, {0, 48, 150, 288, 150}, {3, 48, 184, 288, 184},
    {7, 48, 218, 287, 218}, {5, 48, 252, 287, 252}, {6, 48, 286, 280, 287}, {-1, 48, 342, 0, 0},
}};
// clang-format on
constexpr float kPairSecondX = 301;
// The pair row edits two entries at once, its own entry 6 and this one.
constexpr int kPairSecondEntry = 4;
// Downward shift of frame A for a face popup, indexed by row. Row 2 gives 68, which puts the body
// at y 93 to 223 and the tab at 146, next to the row's icon at 150.
constexpr std::array<float, KeyAssignPage::kRows> kFaceFrameOffset = {0, 34, 68, 102, 137, 173, 205, 205};
// One index picks both the icon in openPopup and the bit in choose from these tables, so their
// order is also the order on screen.
constexpr std::array<uint32_t, 4> kFaceChoices = {kPadCircle, kPadTriangle, kPadSquare, kPadCross};
constexpr std::array<uint32_t, 4> kShoulderChoices = {kPadL1, kPadR1, kPadL2, kPadR2};
struct Pair {
    uint32_t first, second;
};
constexpr std::array<Pair, 2> kPairChoices = {{{kPadL1, kPadR1}, {kPadL2, kPadR2}}};
// The button map's order of the configuration's eight button fields.
constexpr std::array<int, ButtonMap::kActionCount> kFieldEntries = {2, 1, 0, 3, 7, 5, 6, 4};

bool isFace(uint32_t bit) { return bit == kPadCircle || bit == kPadTriangle || bit == kPadSquare || bit == kPadCross; }

// The entry must be a real one: the reset row's -1 would become a huge index through the cast.
uint32_t buttonOf(int entry) { return ButtonMap::instance().buttons[static_cast<size_t>(entry)]; }

struct Size {
    float w, h;
};
// The sizes equal the texel rectangles in menuButtonIconFor, so icons are drawn unscaled.
Size iconSize(uint32_t bit) {
    if (isFace(bit)) return {16, 17};
    if (bit == kPadL1 || bit == kPadR1) return {18, 15};
    return {18, 17};
}

struct PopupRect {
    float x, y, w, h;
};

// A popup frame: pieces of texture 46 along the border of the popup's body,
// then the two fills (the tab towards the row and the body).
void buildPopupFrame(std::span<SpriteNode*> out, int pieces, PopupRect tab, PopupRect body) {
    // out needs room for pieces + 2 sprites, which is how frameA and frameB are sized.
    SpriteList& list = SpriteList::instance();
    constexpr float kEdge = 4;
    const PopupRect outer{body.x - kEdge, body.y - kEdge, body.w + 2 * kEdge, body.h + 2 * kEdge};
    const int corners = 4;
    const int sides = pieces - corners;
    // Shares the non-corner pieces by side length. Frame A has 45 pieces and a 57 by 138 outline:
    // 41 * 57 / 390 truncates to 5 each for top and bottom, leaving 15 on the left and 16 on the
    // right, and 4 + 10 + 15 + 16 is 45 again.
    const int across = static_cast<int>(static_cast<float>(sides) * outer.w / (2 * (outer.w + outer.h)));
    const int down = (sides - 2 * across) / 2;
    // The right side takes whatever rounding left over, so the total always equals pieces.
    const int downRight = sides - 2 * across - down;
    int n = 0;
    auto add = [&](float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
        out[static_cast<size_t>(n++)] = list.alloc(x, y, 5, w, h, u0, v0, u1, v1, kKeyAssignFrameSlot, 1);
    };
    const float right = outer.x + outer.w - kEdge;
    const float lower = outer.y + outer.h - kEdge;
    // One corner drawing serves all four corners; swapping u0 with u1 or v0 with v1 mirrors it.
    add(outer.x, outer.y, kEdge, kEdge, 56, 70, 60, 74);
    add(right, outer.y, kEdge, kEdge, 60, 70, 56, 74);
    add(outer.x, lower, kEdge, kEdge, 56, 74, 60, 70);
    add(right, lower, kEdge, kEdge, 60, 74, 56, 70);
    // Pieces are stretched to span the body exactly, which needs at least one piece on each side.
    const float stepX = body.w / static_cast<float>(across);
    for (int i = 0; i < across; ++i) {
        add(body.x + stepX * static_cast<float>(i), outer.y, stepX, kEdge, 60, 70, 61, 74);
        add(body.x + stepX * static_cast<float>(i), lower, stepX, kEdge, 60, 74, 61, 70);
    }
    for (int side = 0; side < 2; ++side) {
        const int count = side == 0 ? down : downRight;
        const float stepY = body.h / static_cast<float>(count);
        for (int i = 0; i < count; ++i)
            add(side == 0 ? outer.x : right, body.y + stepY * static_cast<float>(i), kEdge, stepY, 56, 74, 60, 75);
    }
    out[static_cast<size_t>(n++)] = list.alloc(tab.x, tab.y, 5, tab.w, tab.h, 50, 42, 58, 50, kFillSlot, 1);
    out[static_cast<size_t>(n++)] = list.alloc(body.x, body.y, 5, body.w, body.h, 50, 42, 58, 50, kFillSlot, 1);
}

SpriteNode* gradientCursor(float x, float y, float w, float h, float depth, int layer) {
    const int gradient = WindowGradient::instance().textureId();
    // Without a gradient texture there is no cursor sprite, so users of popupCursor test it for
    // null.
    if (gradient < 0) return nullptr;
    return SpriteList::instance().alloc(x, y, depth, w, h, 0, 1, 32, 32, gradient, layer);
}

}  // namespace

void KeyAssignPage::enter() {
    // Must come before buildTitle, which places the letters with the titleSlide that buildFrame
    // resets.
    buildFrame();
    buildTitle(stringsGet(kKeyAssignTitleText));
    if (menuInGame()) {
        buildBackground();
        miniMapWasShown = menuHideMiniMap();
        if (itemMenuIsOpen()) menuShowItemMenuText(false);
    }
    open = 1;
    facePopup = pairPopup = shoulderPopup = 0;
    keyRow = popupChoice = 0;
    // A zero fadeAlpha keeps takesInput false until update has faded the page in.
    goOn = fadeAlpha = 0;
    buildRowIcons();
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    SpriteList& list = SpriteList::instance();
    for (size_t i = 0; i < bottom.size(); ++i) {
        bottom[i] = list.alloc(i == 0 ? 257 : 328, 381, 3, 15, 24, 94, 94, 109, 118, kKeyAssignFrameSlot, 0);
        if (bottom[i]) bottom[i]->colour = 0x407f7f7f;
    }
}

void KeyAssignPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    facePopup = pairPopup = shoulderPopup = 0;
    freeRowIcons();
    freePopupSprites();
    freeFrames();
    GameConfig& config = GameConfig::instance();
    // The fields follow the rows from 0 to 6 and then the pair row's second entry. MenuHost::tick
    // constructs the next page before calling leave but enters it afterwards, so that page's enter
    // can rely on these values while its constructor cannot.
    for (size_t field = 0; field < kFieldEntries.size(); ++field)
        config.assignment[field] = buttonOf(kFieldEntries[field]);
    if (menuInGame()) menuRestoreMiniMap(miniMapWasShown);
    for (SpriteNode*& s : bottom) menuFreeSprite(s);
}

std::unique_ptr<MenuPage> KeyAssignPage::makeNext() { return std::make_unique<GameConfigPage>(); }

void KeyAssignPage::buildRowIcons() {
    freeRowIcons();
    // Stops before the reset row, whose entry is -1; its icon slot is free for the pair row's
    // second icon, drawn at the first icon's size.
    for (int row = 0; row < kResetRow; ++row) {
        const RowPlace& p = kRowPlaces[row];
        const uint32_t bit = buttonOf(p.entry);
        const Size size = iconSize(bit);
        rowIcons[row] = menuButtonIcon(p.iconX, p.iconY, 6, size.w, size.h, bit, true);
        if (row == kPairRow)
            rowIcons[kResetRow] =
                menuButtonIcon(kPairSecondX, p.iconY, 6, size.w, size.h, buttonOf(kPairSecondEntry), true);
    }
}

void KeyAssignPage::freeRowIcons() {
    for (SpriteNode*& s : rowIcons) menuFreeSprite(s);
}

void KeyAssignPage::freePopupSprites() {
    for (SpriteNode*& s : popupIcons) menuFreeSprite(s);
    menuFreeSprite(popupCursor);
}

void KeyAssignPage::buildFrameA(float offset) {
    // A second call with another offset is ignored while the frame stands, so a popup has to be
    // closed through freeFrames before the next one opens.
    if (frameABuilt) return;
    buildPopupFrame(frameA, kFramePiecesA, {275, 78 + offset, 35, 24}, {336, 25 + offset, 49, 130});
    frameABuilt = true;
}

void KeyAssignPage::buildFrameB() {
    if (frameBBuilt) return;
    buildPopupFrame(frameB, kFramePiecesB, {275, 282, 45, 24}, {347, 249, 68, 90});
    frameBBuilt = true;
}

void KeyAssignPage::freeFrames() {
    for (SpriteNode*& s : frameA) menuFreeSprite(s);
    for (SpriteNode*& s : frameB) menuFreeSprite(s);
    frameABuilt = frameBBuilt = false;
}

void KeyAssignPage::openPopup() {
    const float row = keyRow;
    popupChoice = 0;
    // The reset row acts at once and opens no popup; the icons are rebuilt because the whole map
    // may have changed.
    if (keyRow == kResetRow) {
        ButtonMap::instance().reset();
        buildRowIcons();
        menuPlaySe(kSeCancelled);
        return;
    }
    const uint32_t bit = buttonOf(kRowPlaces[keyRow].entry);
    // The button held now is tested before the row number, so any row holding a face button offers
    // the four face buttons.
    if (isFace(bit)) {
        buildFrameA(kFaceFrameOffset[keyRow]);
        facePopup = 1;
        for (int k = 0; k < 4; ++k)
            popupIcons[k] =
                menuButtonIcon(357, 34 * row + 32 + 32 * static_cast<float>(k), 5.1f, 16, 17, kFaceChoices[k], true);
        popupCursor = gradientCursor(352, 34 * row + 28, 24, 24, 6, 0);
    } else if (keyRow == 4 || keyRow == 5) {
        buildFrameA(34 * row);
        shoulderPopup = 1;
        for (int k = 0; k < 4; ++k)
            popupIcons[k] = menuButtonIcon(357, 34 * (row - 4) + 170 + 30 * static_cast<float>(k), 5.1f, 18, 15,
                                           kShoulderChoices[k], true);
        popupCursor = gradientCursor(352, 34 * (row - 4) + 165, 24, 24, 6, 2);
    } else if (keyRow == kPairRow) {
        buildFrameB();
        pairPopup = 1;
        for (int k = 0; k < 2; ++k) {
            const float y = 270 + 30 * static_cast<float>(k);
            popupIcons[2 * k] = menuButtonIcon(363, y, 5.1f, 18, 15, kPairChoices[k].first, true);
            popupIcons[2 * k + 1] = menuButtonIcon(382, y, 5.1f, 18, 15, kPairChoices[k].second, true);
        }
        popupCursor = gradientCursor(362, 265, 42, 24, 6, 2);
    } else {
        // One of the first four rows without a face button gets no popup and no sound.
        return;
    }
    menuPlaySe(kSePopupOpened);
}

void KeyAssignPage::choose() {
    ButtonMap& map = ButtonMap::instance();
    // swap is given button bits rather than map entries, so the row's current button is looked up
    // first.
    const auto rowBit = static_cast<int32_t>(buttonOf(kRowPlaces[keyRow].entry));
    // The flags select the choice table, so they are cleared only after the swap. openPopup sets
    // just one of them, which leaves the pair popup for the last branch.
    if (facePopup) {
        map.swap(rowBit, static_cast<int32_t>(kFaceChoices[popupChoice]), -1, -1);
    } else if (shoulderPopup) {
        map.swap(rowBit, static_cast<int32_t>(kShoulderChoices[popupChoice]), -1, -1);
    } else {
        const Pair& pair = kPairChoices[popupChoice];
        // Hands over two exchanges in one call. With L1 and R1 assigned and the second pair
        // chosen, L1 trades with L2 and R1 with R2.
        map.swap(static_cast<int32_t>(map.buttons[6]), static_cast<int32_t>(pair.first),
                 static_cast<int32_t>(map.buttons[kPairSecondEntry]), static_cast<int32_t>(pair.second));
    }
    facePopup = pairPopup = shoulderPopup = 0;
    freeFrames();
    freePopupSprites();
    buildRowIcons();
    menuPlaySe(kSeConfirmed);
}

void KeyAssignPage::closePopup() {
    facePopup = pairPopup = shoulderPopup = 0;
    freeFrames();
    freePopupSprites();
    menuPlaySe(kSePopupClosed);
}

void KeyAssignPage::movePopupCursor(int choice) {
    popupChoice = static_cast<uint8_t>(choice);
    if (popupCursor) {
        const float row = keyRow;
        const float c = static_cast<float>(choice);
        // These are centres, while openPopup gives the cursor's top edge: for a face popup 34 *
        // row + 28 plus half of the 24 height makes 34 * row + 40. Change both places together.
        if (facePopup)
            popupCursor->cy = 34 * row + 32 * c + 40;
        else if (pairPopup)
            popupCursor->cy = 30 * c + 277;
        else
            popupCursor->cy = 34 * (row - 4) + 30 * c + 177;
    }
    menuPlaySe(kSeCursor);
}

void KeyAssignPage::moveRow(int row) {
    keyRow = static_cast<uint8_t>(row);
    menuPlaySe(kSeCursor);
}

// fadeAlpha rises only once the title has settled, so this also blocks input during the slide.
bool KeyAssignPage::takesInput() const { return open && !menuFadeRuns() && fadeAlpha == kMenuFadeFull; }

void KeyAssignPage::handleInput() {
    if (!takesInput()) return;
    const PadState& pad = padState();
    const int choices = popupChoices();
    // One action per call: circle wins over cross, and cross over the cursor keys.
    if (pad.pressed & kPadCircle) {
        if (popupOpen()) {
            closePopup();
        } else {
            // hasNext reports this flag, and the host then swaps in the page from makeNext within
            // the same tick.
            goOn = 1;
            menuPlaySe(kSePage);
        }
    } else if (pad.pressed & kPadCross) {
        if (popupOpen())
            choose();
        else
            openPopup();
    } else if (pad.repeat & kMenuDown) {
        // Both cursors wrap: down from row 7 goes to row 0, and in the pair popup down from choice
        // 1 goes to choice 0.
        if (popupOpen())
            movePopupCursor(popupChoice + 1 >= choices ? 0 : popupChoice + 1);
        else
            moveRow(keyRow + 1 >= kRows ? 0 : keyRow + 1);
    } else if (pad.repeat & kMenuUp) {
        if (popupOpen())
            movePopupCursor(popupChoice == 0 ? choices - 1 : popupChoice - 1);
        else
            moveRow(keyRow == 0 ? kRows - 1 : keyRow - 1);
    }
}

void KeyAssignPage::update() {
    if (!open) return;
    animateTitle();
    // Labels, help and the fade all wait for the title to come to rest.
    if (!titleSettled) return;
    menuFadeIn(fadeAlpha);
    // Asked again whenever box 0 is found inactive, so the help text returns if the box was
    // cleared.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) menuShowHelp(stringsGet(kKeyAssignHelpText));
    TextPrinter& printer = TextPrinter::instance();
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 0.9f;
    for (int row = 0; row < kRows; ++row) {
        printer.penX = kRowPlaces[row].textX;
        printer.penY = kRowPlaces[row].textY;
        printer.colour = menuWithAlpha(row == keyRow ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
        printer.print("%s\n", stringsGet(kKeyAssignFirstLabelText + row));
    }
    // New icons start with a zero alpha byte in menuButtonIcon and become visible through this
    // colour, which is why it is set on every update.
    const uint32_t colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    for (SpriteNode* s : rowIcons)
        if (s) s->colour = colour;
    for (SpriteNode* s : popupIcons)
        if (s) s->colour = colour;
    if (popupCursor) popupCursor->colour = colour;
    printer.layer = 1;
    printer.colour = kMenuTextRest;
}

void KeyAssignPage::pointerHover() {
    if (!takesInput()) return;
    const int32_t hover = menuPointerHoverIndex(this);
    if (popupOpen()) {
        // A row index turns negative here, so a row region left from before the popup opened
        // cannot pick a choice.
        const int k = hover - kFirstPopupIndex;
        // Skipping the current choice keeps a resting pointer from replaying the cursor sound each
        // frame.
        if (k >= 0 && k < popupChoices() && k != popupChoice) movePopupCursor(k);
    } else if (hover >= 0 && hover < kRows && hover != keyRow) {
        moveRow(hover);
    }
}

void KeyAssignPage::pointerRegions() {
    if (!open || !titleSettled) return;
    const float row = keyRow;
    // popupChoices returns 4 even with no popup open, so the loop tests popupOpen as well.
    for (int k = 0; k < popupChoices() && popupOpen(); ++k) {
        const float c = static_cast<float>(k);
        const int32_t index = kFirstPopupIndex + k;
        // Each region surrounds the matching cursor centre from movePopupCursor: 24 plus half of
        // 32 is 40. kPadCross is the button handleInput uses to choose.
        if (facePopup) menuPointerAddRegion(this, index, 348, 34 * row + 24 + 32 * c, 32, 32, kPadCross, 0);
        if (pairPopup) menuPointerAddRegion(this, index, 358, 262 + 30 * c, 50, 30, kPadCross, 0);
        if (shoulderPopup) menuPointerAddRegion(this, index, 348, 34 * (row - 4) + 162 + 30 * c, 32, 30, kPadCross, 0);
    }
    // Rows get no regions under a popup, so the pointer cannot move keyRow while the popup is
    // still tied to it.
    if (popupOpen()) return;
    for (int r = 0; r < kRows; ++r) menuPointerAddRowRegion(this, r, 40, 330, kRowPlaces[r].textY, 34, kPadCross, 0);
}

}  // namespace zimbrel::game::ui
