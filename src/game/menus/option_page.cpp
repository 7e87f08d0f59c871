/*
 * Draws the option menu as a column of entries and turns a choice into the next page. Once the
 * title has settled, update fades the rows in and puts up the help text; input is refused until
 * that fade is full. Pad and pointer both go through moveCursor, which changes cursor, help and
 * sound together. Cross stores the choice in nextType, from which makeNext builds the page, while
 * Circle closes the page without setting it.
 */
#include "game/menus/option_page.h"

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/menu_host.h"
#include "game/menus/pc_settings_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kOptionTitleText = 0;
// Entries 0 to 6 take consecutive texts: entry 3 has label text 5 and help text 16. Entry 7 has
// fixed strings instead.
constexpr int32_t kFirstLabelText = 2;
constexpr int32_t kFirstHelpText = 13;
constexpr int32_t kOptionMenuMusic = 24;
constexpr float kEntryX = 63;
constexpr float kEntryTop = 79;
constexpr float kEntryStep = 31;
constexpr float kRegionLeft = 55;
constexpr float kRegionRightPad = 71;  // beyond the text width

// The cursor lives in the menu statics, so a newly built page finds it where the last one left it
// unless menuCursorResets() asks for zero.
uint8_t& optionCursor() { return menuStatics().optionCursor; }

float entryY(int entry) { return kEntryTop + kEntryStep * static_cast<float>(entry); }

}  // namespace

const char* optionEntryLabel(int entry) {
    return entry == OptionPage::kPcSettingsEntry ? "PC SETTINGS" : stringsGet(kFirstLabelText + entry);
}

const char* optionEntryHelp(int entry) {
    return entry == OptionPage::kPcSettingsEntry ? "Display, mouse and keyboard settings"
                                                 : stringsGet(kFirstHelpText + entry);
}

void optionPageLeave(MenuPage& page) {
    page.freePanel();
    TextBoxes::instance().clear(0);
    page.freeFrame();
    page.open = 0;
}

OptionPage::OptionPage() {
    if (menuCursorResets()) optionCursor() = 0;
}

void OptionPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kOptionTitleText));
    open = 1;
    fadeAlpha = 0;
    if (menuCursorResets()) optionCursor() = 0;
    chosenEntry = -1;
    nextType = -1;
    buildPanel(static_cast<int>(PanelLayout::OneLine));
}

void OptionPage::leave() { optionPageLeave(*this); }

void OptionPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    menuFadeIn(fadeAlpha);
    TextPrinter& printer = TextPrinter::instance();
    if (!menuFadeRuns()) printer.layer = 1;
    // leave clears box 0, so a re-entered page finds it empty and asks for both help and music
    // again; while the box stays active neither is repeated.
    if (!TextBoxes::instance().isActive(0)) {
        menuShowHelp(optionEntryHelp(optionCursor()));
        soundManager().playBgm(kOptionMenuMusic, 4, 1);
    }
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 0.9f;
    for (int i = 0; i < kEntries; ++i) {
        printer.penX = kEntryX;
        printer.penY = entryY(i);
        printer.colour = menuWithAlpha(i == optionCursor() ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
        printer.print("%s", optionEntryLabel(i));
    }
    printer.layer = 1;
    printer.colour = kMenuTextRest;
    printer.scaleX = 8;
    printer.scaleY = 9;
}

bool OptionPage::takesInput() const { return open && !menuFadeRuns() && fadeAlpha >= kMenuFadeFull; }

void OptionPage::moveCursor(int entry) {
    optionCursor() = static_cast<uint8_t>(entry);
    menuShowHelp(optionEntryHelp(entry));
    menuPlaySe(kSeCursor);
}

void OptionPage::handleInput() {
    if (!takesInput()) return;
    const PadState& pad = padState();
    // Left or Right in the repeat bits drops the whole call, including a Cross or Circle pressed
    // in the same frame.
    if (pad.repeat & (kMenuLeft | kMenuRight)) return;
    if (pad.repeat & kMenuUp) {
        moveCursor(optionCursor() == 0 ? kEntries - 1 : optionCursor() - 1);
    } else if (pad.repeat & kMenuDown) {
        moveCursor(optionCursor() == kEntries - 1 ? 0 : optionCursor() + 1);
    }
    if (pad.pressed & kPadCross) {
        // The move above has already been applied, so Down and Cross together from entry 2 choose
        // entry 3. Entries 0 to 6 double as page types; entry 7 needs its own.
        chosenEntry = static_cast<int8_t>(optionCursor());
        nextType = static_cast<int8_t>(optionCursor() == kPcSettingsEntry ? kPagePcSettings : optionCursor());
        menuPlaySe(kSePage);
    } else if (pad.pressed & kPadCircle) {
        leave();
        menuPlaySe(kSePage);
    }
}

std::unique_ptr<MenuPage> OptionPage::makeNext() {
    if (nextType >= 0 && nextType <= 6) return databasePageMake(nextType);
    if (nextType == kPageGameConfig) return menuPageForType(nextType);
    // Opened from here, the PC settings lead back here, whatever the scene.
    if (nextType == kPagePcSettings) return pcSettingsPageNew(false);
    return nullptr;
}

void OptionPage::pointerHover() {
    if (!takesInput()) return;
    const int32_t hover = menuPointerHoverIndex(this);
    if (hover >= 0 && hover < kEntries && hover != optionCursor()) moveCursor(hover);
}

void OptionPage::pointerRegions() {
    if (!open || !titleSettled) return;
    for (int i = 0; i < kEntries; ++i) {
        // The pad of 71 is the label's x of 63 plus 8, matching the 8 units between 55 and 63 on
        // the left: a label 100 wide gives 171.
        const float right = menuTextWidth(optionEntryLabel(i)) + kRegionRightPad;
        menuPointerAddRowRegion(this, i, kRegionLeft, right, entryY(i), kEntryStep, kPadCross, 0);
    }
}

}  // namespace zimbrel::game::ui
