/*
 * Prints up to 18 names of a 64-entry list in two columns and explains the selected one in text
 * box 0. The selected entry is always top plus cursor, both kept in databaseStatics() so that they
 * outlast the page. Input and hover change those two values and then call moved() to refresh the
 * help; update() reprints the names from them each frame. The top moves by nine, so the old right
 * column becomes the new left one.
 */
#include "game/menus/zimbrel_list_page.h"

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kZimbrelListTitleText = 6;
// Names take texts 130 to 193, help texts 194 to 257, and the shared unread text follows at 258;
// the ranges touch, so an entry must stay within 0 to 63.
constexpr int32_t kZimbrelListFirstNameText = 130;
constexpr int32_t kZimbrelListFirstHelpText = 194;
constexpr int32_t kUnreadHelpText = 258;
constexpr int32_t kZimbrelListFirstFlag = 1155;
constexpr int32_t kZimbrelListMusic = 25;
// 951 is 926 + 25, the flag that makes track 25 playable in the sound test.
constexpr uint32_t kZimbrelListMusicFlag = 951;
constexpr int kZimbrelListArrowSlot = 40;
// Seven full-width question marks.
constexpr char kUnreadName[] = "\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48";

int32_t& zimbrelListTop() { return databaseStatics().zimbrelListTop; }
int32_t& zimbrelListCursor() { return databaseStatics().zimbrelListCursor; }

// Positions run down the left column, then the right: i = 12 gives x = 288 and y = 75 + 30 * 3 =
// 165.
float positionX(int32_t i) { return 64 + 224 * static_cast<float>(i / ZimbrelListPage::kColumn); }
float positionY(int32_t i) { return 75 + 30 * static_cast<float>(i % ZimbrelListPage::kColumn); }

}  // namespace

bool zimbrelEntryReadable(int32_t entry) { return menuFlag(kZimbrelListFirstFlag + entry); }

const char* zimbrelEntryHelp(int32_t entry) {
    return stringsGet(zimbrelEntryReadable(entry) ? kZimbrelListFirstHelpText + entry : kUnreadHelpText);
}

void zimbrelListShowHelp(int32_t entry) {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(32, 369, 448, 54, 0, zimbrelEntryHelp(entry));
    boxes.boxes[0].revealStep = 4;
}

void ZimbrelListPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kZimbrelListTitleText));
    open = 1;
    fadeAlpha = 0;
    // The comma keeps both resets under the if; otherwise the page reopens on the entry it was
    // left on.
    if (menuCursorResets()) zimbrelListTop() = 0, zimbrelListCursor() = 0;
    buildPanel(static_cast<int>(PanelLayout::ThreeLines));
    SpriteList& list = SpriteList::instance();
    arrows[0] = list.alloc(24, 64, 1, 10, 13, 25, 17, 35, 30, kZimbrelListArrowSlot, 1);
    arrows[1] = list.alloc(24, 331, 1, 10, 13, 25, 17, 35, 30, kZimbrelListArrowSlot, 1);
    arrows[2] = list.alloc(478, 64, 1, 10, 13, 35, 17, 45, 30, kZimbrelListArrowSlot, 1);
    arrows[3] = list.alloc(478, 331, 1, 10, 13, 35, 17, 45, 30, kZimbrelListArrowSlot, 1);
}

void ZimbrelListPage::leave() {
    TextBoxes::instance().clear(0);
    freePanel();
    freeFrame();
    open = 0;
    for (SpriteNode*& s : arrows) menuFreeSprite(s);
}

std::unique_ptr<MenuPage> ZimbrelListPage::makeNext() { return std::make_unique<OptionPage>(); }

void ZimbrelListPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    menuFadeIn(fadeAlpha);
    TextPrinter& printer = TextPrinter::instance();
    printer.scaleX = 9.28f;
    printer.scaleY = 10.98f;
    printer.layer = 1;
    printer.depth = 2.0f;
    // The second test matters at the last top, 54, where only ten entries (54 to 63) remain.
    for (int32_t i = 0; i < kShown && zimbrelListTop() + i < kEntries; ++i) {
        const int32_t entry = zimbrelListTop() + i;
        const bool readable = zimbrelEntryReadable(entry);
        uint32_t rgb = readable ? kMenuTextPlain : 0x3f3f3f;
        // The cursor colour replaces the grey of an unread entry too.
        if (i == zimbrelListCursor()) rgb = kMenuTextHighlight;
        printer.penX = positionX(i);
        printer.penY = positionY(i);
        printer.colour = menuWithAlpha(rgb, fadeAlpha);
        printer.print("%s", readable ? stringsGet(kZimbrelListFirstNameText + entry) : kUnreadName);
    }
    // Tying the music to an idle help box starts it along with the first help text, not on every
    // frame. The flag set here records that the track has been heard.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) {
        zimbrelListShowHelp(zimbrelListTop() + zimbrelListCursor());
        soundManager().playBgm(kZimbrelListMusic, 4, 1);
        GameFlags::instance().set(kZimbrelListMusicFlag);
    }
    const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    for (int k = 0; k < 2; ++k) {
        // Arrows 0 and 1 are the left pair, 2 and 3 the right. With tops in steps of nine, the
        // right pair shows up to top 45 (54 < 56) and is hidden at 54, in line with kLastTop.
        if (arrows[static_cast<size_t>(k)]) arrows[static_cast<size_t>(k)]->colour = zimbrelListTop() > 8 ? white : 0;
        if (arrows[static_cast<size_t>(k + 2)])
            arrows[static_cast<size_t>(k + 2)]->colour = zimbrelListTop() + 9 < 56 ? white : 0;
    }
    // The printer is shared, so its colour is put back after the list has been drawn.
    printer.colour = kMenuTextRest;
    printer.layer = 1;
}

// Reads top and cursor, so both must hold their final values before the call.
void ZimbrelListPage::moved() {
    zimbrelListShowHelp(zimbrelListTop() + zimbrelListCursor());
    menuPlaySe(kSeCursor);
}

void ZimbrelListPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    const bool rightColumn = zimbrelListCursor() >= kColumn;
    if (pad.repeat & kMenuLeft) {
        if (rightColumn) {
            zimbrelListCursor() -= kColumn;
            moved();
        } else if (zimbrelListTop() >= kColumn) {
            // From the left column the view scrolls back and the cursor stays put, so the
            // selection still moves by nine entries.
            zimbrelListTop() -= kColumn;
            moved();
        }
    } else if (pad.repeat & kMenuRight) {
        // At top 54 the right column holds only entry 63, so only cursor 0 can cross over: 54 + 0
        // + 9 = 63.
        if (!rightColumn && zimbrelListTop() + zimbrelListCursor() + kColumn < kEntries) {
            zimbrelListCursor() += kColumn;
            moved();
        } else if (zimbrelListTop() < kLastTop) {
            zimbrelListTop() += kColumn;
            // Scrolling to the short last view can leave the cursor on nothing: from top 45,
            // cursor 12 would mean entry 66, so it goes to place 9, entry 63.
            if (zimbrelListTop() + zimbrelListCursor() >= kEntries) zimbrelListCursor() = kColumn;
            moved();
        }
    } else if (pad.repeat & kMenuUp) {
        if (zimbrelListCursor() > 0) {
            zimbrelListCursor() -= 1;
            moved();
        } else if (zimbrelListTop() >= kColumn) {
            zimbrelListTop() -= kColumn;
            // The bottom of the left column is the entry just before: top 9, cursor 0 (entry 9)
            // becomes top 0, cursor 8.
            zimbrelListCursor() = kColumn - 1;
            moved();
        }
    } else if (pad.repeat & kMenuDown) {
        if (zimbrelListCursor() + 1 < kShown && zimbrelListTop() + zimbrelListCursor() + 1 < kEntries) {
            zimbrelListCursor() += 1;
            moved();
        } else if (zimbrelListTop() < kLastTop) {
            zimbrelListTop() += kColumn;
            // The old right column is now on the left, so the next entry heads the right one:
            // entry 17 at top 0 leads to 9 + 9 = 18.
            zimbrelListCursor() = kColumn;
            moved();
        }
    }
    // Cross has no action here, but pressing it together with Circle keeps the page open.
    if ((pad.pressed & kPadCircle) && !(pad.pressed & kPadCross)) {
        goOn = 1;
        menuPlaySe(kSePage);
    }
}

void ZimbrelListPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const int32_t index = menuPointerHoverIndex(this);
    // The arrow ids 32 to 35 fall outside kShown and so never move the cursor.
    if (index >= 0 && index < kShown && index != zimbrelListCursor() && zimbrelListTop() + index < kEntries) {
        zimbrelListCursor() = index;
        moved();
    }
}

void ZimbrelListPage::pointerRegions() {
    if (!open || !titleSettled) return;
    for (int32_t i = 0; i < kShown && zimbrelListTop() + i < kEntries; ++i) {
        const float left = 56 + 224 * static_cast<float>(i / kColumn);
        menuPointerAddRowRegion(this, i, left, left + 224, positionY(i), 30, kPadCross, 0);
    }
    // These limits are the ones handleInput() uses for scrolling, so an arrow region exists only
    // where the view can still move that way.
    if (zimbrelListTop() >= kColumn) {
        menuPointerAddRegion(this, 32, 20, 60, 18, 21, kPadLeft, 0);
        menuPointerAddRegion(this, 33, 20, 327, 18, 21, kPadLeft, 0);
    }
    if (zimbrelListTop() < kLastTop) {
        menuPointerAddRegion(this, 34, 474, 60, 18, 21, kPadRight, 0);
        menuPointerAddRegion(this, 35, 474, 327, 18, 21, kPadRight, 0);
    }
}

}  // namespace zimbrel::game::ui
