/*
 * Shows a scrolling list of pad inputs with their keys and mouse button, and rebinds the chosen
 * one. Two states steer it: pendingClick at 1 makes update poll the keyboard and mouse through
 * captureBinding, and editRow at kEndRow makes drawRows poll the answer to the restore question.
 * Changes are made on a fresh copy of the controls and handed to installControls, so the page
 * holds no bindings itself. After a capture, releaseWait holds back handleInput until the keys and
 * mouse buttons are up again.
 */
#include "game/menus/pc_bindings_page.h"

#include <algorithm>

#include "game/menus/pc_settings_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "pad_state.h"
#include "raylib.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kBindingsEndLabelText = 56;
constexpr int32_t kBindingsEndHelpText = 66;
constexpr int32_t kFirstActionText = 92;
constexpr int kBindingsQuestionKind = 64;
constexpr int32_t kKeyEscape = 256;
constexpr int32_t kKeyDelete = 261;
constexpr uint32_t kBindingRest = 0x3f3f3f;
constexpr int kPadButtonInputs = 8;

// Indexed by list row, gives the pad input: row 0 is input 7, square. The first eight rows must
// hold inputs 0 to 7, because pcBindingsRowLabel finds the labels of the others at row minus 8:
// row 11 is input 16 and takes kFixedLabels[3], "Move Forward".
constexpr std::array<int, PcBindingsPage::kEndRow> kRowInput = {7,  6,  5,  4,  2,  3,  0,  1,  10, 8,  11, 16, 17,
                                                                18, 19, 24, 20, 21, 22, 23, 12, 14, 15, 13, 9};
// The controls.ini names of the 25 pad inputs.
constexpr std::array<const char*, kPcPadInputs> kInputNames = {
    "l2",          "r2",          "l1",           "r1",          "triangle",    "circle",       "cross",
    "square",      "select",      "l3",           "r3",          "start",       "dpad_up",      "dpad_right",
    "dpad_down",   "dpad_left",   "lstick_up",    "lstick_down", "lstick_left", "lstick_right", "rstick_up",
    "rstick_down", "rstick_left", "rstick_right", "walk",
};
// Labels of the rows from 8 on.
constexpr std::array<const char*, 17> kFixedLabels = {
    "Camera Reset", "Floor Map",   "Pause / Skip", "Move Forward", "Move Back",   "Move Left",
    "Move Right",   "Walk",        "Camera Up",    "Camera Down",  "Camera Left", "Camera Right",
    "Cursor Up",    "Cursor Down", "Cursor Left",  "Cursor Right", "L3 Button",
};
// The game actions in the order their labels are searched.
constexpr std::array<int, 8> kActionOrder = {2, 1, 0, 3, 7, 5, 6, 4};
// Indexed by the stored mouse value, which is the raylib button number plus 1, so that 0 can mean
// no button. Values 8 and 9 are the wheel directions, which captureBinding does not produce as it
// scans seven buttons.
constexpr std::array<const char*, 10> kMouseNames = {
    "", "Mouse L", "Mouse R", "Mouse M", "Mouse 4", "Mouse 5", "Mouse 6", "Mouse 7", "Wheel Up", "Wheel Down",
};

uint8_t& pcBindingsCursor() { return pcPageStatics().bindingsCursor; }

PcControlValues readBindingControls() {
    const PcHostHooks& h = pcHostHooks();
    return h.readControls ? h.readControls() : PcControlValues{};
}
// Installs and saves; a failed save keeps the binding until the program ends.
void installControls(const PcControlValues& values) {
    const PcHostHooks& h = pcHostHooks();
    if (h.writeControls) h.writeControls(values);
    if (h.saveControls) h.saveControls();
}
bool keyDown(int32_t key) { return IsKeyDown(key); }
bool mouseDown(int32_t button) { return IsMouseButtonDown(button); }

void removeKey(PcBinding& binding, int32_t key) {
    // Closes the gap and keeps the order of the other keys: 87, 65, 0 without 87 becomes 65, 0, 0.
    auto end = std::remove(binding.keys.begin(), binding.keys.end(), key);
    std::fill(end, binding.keys.end(), 0);
}

// Icon sizes of the pad buttons shown on rows 0..7.
void pcBindingsIconSize(int input, float& w, float& h) {
    if (input == 2 || input == 3) {
        w = 18, h = 15;
    } else if (input == 0 || input == 1) {
        w = 18, h = 17;
    } else {
        w = 16, h = 17;
    }
}

}  // namespace

int pcBindingsRowInput(int row) { return row >= 0 && row < PcBindingsPage::kEndRow ? kRowInput[row] : -1; }

std::string pcBindingsRowLabel(int row) {
    if (row == PcBindingsPage::kEndRow) return stringsGet(kBindingsEndLabelText);
    if (row < 0 || row > PcBindingsPage::kEndRow) return "";
    const int input = kRowInput[static_cast<size_t>(row)];
    if (input >= kPadButtonInputs) return kFixedLabels[static_cast<size_t>(row - kPadButtonInputs)];
    const uint32_t bit = 1u << input;
    const ButtonMap& map = ButtonMap::instance();
    for (size_t j = 0; j < kActionOrder.size(); ++j) {
        // Searching the map for the button's bit makes the label follow the current button
        // assignment. The position j picks the text: a match in buttons[3] is j 3 and gives text
        // 95, one in buttons[6] is j 6. If two actions share a button, the earlier in kActionOrder
        // wins.
        if (map.buttons[static_cast<size_t>(kActionOrder[j])] != bit) continue;
        if (j == 6) return "Previous Item Slot";
        if (j == 7) return "Next Item Slot";
        return stringsGet(kFirstActionText + static_cast<int32_t>(j));
    }
    return kInputNames[static_cast<size_t>(input)];
}

std::string pcKeyLabel(int32_t keyCode) {
    const PcHostHooks& h = pcHostHooks();
    std::string name = h.keyNameFromCode ? h.keyNameFromCode(keyCode) : std::to_string(keyCode);
    // The control keys come first, since the LEFT_ rule below would turn LEFT_CONTROL into
    // L-CONTROL. The underscore in that rule leaves a plain LEFT as it is.
    if (name == "LEFT_CONTROL") {
        name = "L-CTRL";
    } else if (name == "RIGHT_CONTROL") {
        name = "R-CTRL";
    } else if (name.starts_with("LEFT_")) {
        name = "L-" + name.substr(5);
    } else if (name.starts_with("RIGHT_")) {
        name = "R-" + name.substr(6);
    }
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string pcBindingText(const PcBinding& binding) {
    std::string text;
    int keys = 0;
    for (int32_t key : binding.keys) {
        if (key == 0) continue;
        // Two keys are written out and a third ends the list: keys labelled W, UP and A give "W,
        // UP,..". A mouse button can still follow.
        if (keys == 2) {
            text += ",..";
            break;
        }
        if (!text.empty()) text += ", ";
        text += pcKeyLabel(key);
        keys += 1;
    }
    const int32_t mouse = binding.mouse[0];
    if (mouse != 0) {
        if (!text.empty()) text += ", ";
        if (mouse > 0 && mouse < static_cast<int32_t>(kMouseNames.size()))
            text += kMouseNames[static_cast<size_t>(mouse)];
    }
    return text.empty() ? "---" : text;
}

void PcBindingsPage::enter() {
    enterBase("KEY BINDINGS");
    if (pcBindingsCursor() > kEndRow) pcBindingsCursor() = 0;
    // Cursor 25 gives topRow 16, which puts the remembered row tenth in the list; up to row 9 the
    // list starts at the top.
    topRow = pcBindingsCursor() > 9 ? pcBindingsCursor() - 9 : 0;
    editRow = -1;
    pendingClick = 0;
}

void PcBindingsPage::leave() {
    leaveBase();
    freeIcons();
}

std::unique_ptr<MenuPage> PcBindingsPage::makeNext() {
    return pcSettingsPageNew(pcPageStatics().settingsReturnToGameConfig);
}

void PcBindingsPage::freeIcons() {
    for (SpriteNode*& s : icons) menuFreeSprite(s);
}

void PcBindingsPage::showHelp() {
    if (waitingForKey()) {
        pcShowHelp("Press a key or button  (Esc: cancel / Del: clear)");
    } else if (pcBindingsCursor() == kEndRow) {
        pcShowHelp(stringsGet(kBindingsEndHelpText));
    } else {
        pcShowHelp("Choose the key or mouse button to use");
    }
}

void PcBindingsPage::update() {
    if (!open) return;
    animateTitle();
    if (titleSettled) drawRows();
    if (waitingForKey()) captureBinding();
}

void PcBindingsPage::drawRows() {
    stepFade();
    showArrows(kRows);
    // The slots in icons are refilled below for the rows now in view, so the old sprites have to
    // be freed before their pointers are overwritten.
    freeIcons();
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 0.9f;
    const PcControlValues controls = readBindingControls();
    for (int row = topRow; row < topRow + kVisibleRows && row < kRows; ++row) {
        const float y = rowY(row - topRow);
        const bool onCursor = row == pcBindingsCursor();
        printer.penX = 32;
        printer.penY = y;
        printer.colour = menuWithAlpha(onCursor ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
        printer.print("%s", pcBindingsRowLabel(row).c_str());
        // The end row has no pad input; kRowInput stops at index 24.
        if (row == kEndRow) continue;
        const int input = kRowInput[static_cast<size_t>(row)];
        if (input < kPadButtonInputs) {
            float w = 0;
            float h = 0;
            pcBindingsIconSize(input, w, h);
            SpriteNode* icon = menuButtonIcon(248, y, 6, w, h, 1u << input, true);
            if (icon) {
                icon->keepButtonIcon = 1;
                icon->colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
            }
            icons[static_cast<size_t>(row - topRow)] = icon;
        }
        printer.penX = 280;
        if (onCursor && waitingForKey()) {
            printer.colour = menuWithAlpha(kMenuTextHighlight, blinkAlpha);
            printer.print("?");
        } else {
            printer.colour = menuWithAlpha(onCursor ? kMenuTextPlain : kBindingRest, fadeAlpha);
            printer.print("%s", pcBindingText(controls.inputs[static_cast<size_t>(input)]).c_str());
        }
    }
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) showHelp();
    printer.colour = kMenuTextRest;
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    if (editRow == kEndRow) readAnswer();
}

void PcBindingsPage::readAnswer() {
    SystemMessage& message = SystemMessage::instance();
    const int answer = message.answer();
    // Answer 1 restores the defaults and 2 leaves the bindings alone; both close the message and
    // reset editRow. Other values keep the question open until the next draw.
    if (answer == 1) restoreDefaults();
    if (answer == 1 || answer == 2) {
        message.close();
        editRow = -1;
        if (answer == 1) showHelp();
    }
}

void PcBindingsPage::restoreDefaults() {
    // Starts from the current controls because just the keys, the mouse buttons and releaseCursor
    // are taken from the defaults; whatever else the values hold stays as it was.
    PcControlValues controls = readBindingControls();
    const PcHostHooks& h = pcHostHooks();
    const PcControlValues defaults = h.defaultControls ? h.defaultControls() : PcControlValues{};
    for (size_t i = 0; i < controls.inputs.size(); ++i) {
        controls.inputs[i].keys = defaults.inputs[i].keys;
        controls.inputs[i].mouse = defaults.inputs[i].mouse;
    }
    controls.releaseCursor = defaults.releaseCursor;
    installControls(controls);
}

void PcBindingsPage::captureBinding() {
    int32_t key = 0;
    // A press counts on the change from up to down since the last scan. The scan stops at the
    // first hit, so of 65 and 87 pressed together 65 is taken. 87 keeps its old state in
    // previousKeys and can still be found on the next update if 65 is refused below.
    for (int32_t k = kFirstKey; k <= kLastKey && key == 0; ++k) {
        const bool down = keyDown(k);
        bool& previous = previousKeys[static_cast<size_t>(k - kFirstKey)];
        if (down && !previous) key = k;
        previous = down;
    }
    int32_t mouse = 0;
    for (int32_t b = 0; b < kMouseButtons && key == 0 && mouse == 0; ++b) {
        const bool down = mouseDown(b);
        bool& previous = previousMouse[static_cast<size_t>(b)];
        if (down && !previous) mouse = b + 1;
        previous = down;
    }
    if (key == 0 && mouse == 0) return;
    PcControlValues controls = readBindingControls();
    PcBinding& target = controls.inputs[static_cast<size_t>(kRowInput[pcBindingsCursor()])];
    // Escape and Delete are tested before the binding branch, so neither can be bound here. Both
    // run on to the shared end of the method, which stops the waiting.
    if (key == kKeyEscape) {
        menuPlaySe(kSeCancelled);
    } else if (key == kKeyDelete) {
        target.keys = {};
        target.mouse = {};
        menuPlaySe(kSeCancelled);
    } else if (key != 0) {
        const PcHostHooks& h = pcHostHooks();
        // A key must survive the trip from code to name and back, or it is refused. Returning here
        // leaves pendingClick at 1, so the page goes on waiting for another key.
        if (!h.keyNameFromCode || !h.keyCodeFromName || h.keyCodeFromName(h.keyNameFromCode(key)) != key) return;
        // The key is first taken from every input, the target included, so it ends up bound once.
        // It then goes to the front and the older keys move down: 87, 265 with 65 chosen becomes
        // 65, 87, 265. If the slots are full, the last key drops out.
        for (PcBinding& binding : controls.inputs) removeKey(binding, key);
        std::array<int32_t, kPcKeySlots> keys{key};
        std::copy_n(target.keys.begin(), kPcKeySlots - 1, keys.begin() + 1);
        target.keys = keys;
        menuPlaySe(kSeConfirmed);
    } else {
        // A mouse button also belongs to one input at a time. The target's first slot is then
        // overwritten, so its former button is lost, while its keys stay.
        for (PcBinding& binding : controls.inputs) {
            for (int32_t& slot : binding.mouse) {
                if (slot == mouse) slot = 0;
            }
        }
        target.mouse[0] = mouse;
        menuPlaySe(kSeConfirmed);
    }
    installControls(controls);
    // pendingClick has to be 0 before showHelp, which picks its text by it. releaseWait keeps the
    // input just bound, still held down, from acting on the menu.
    pendingClick = 0;
    releaseWait = true;
    showHelp();
}

void PcBindingsPage::rememberHeldInputs() {
    // Marks what is held as already down, so the press that started the waiting is not captured:
    // that key has to be released and pressed again.
    for (int32_t k = kFirstKey; k <= kLastKey; ++k) previousKeys[static_cast<size_t>(k - kFirstKey)] = keyDown(k);
    for (int32_t b = 0; b < kMouseButtons; ++b) previousMouse[static_cast<size_t>(b)] = mouseDown(b);
}

bool PcBindingsPage::anyInputDown() const {
    for (int32_t k = kFirstKey; k <= kLastKey; ++k) {
        if (keyDown(k)) return true;
    }
    for (int32_t b = 0; b < kMouseButtons; ++b) {
        if (mouseDown(b)) return true;
    }
    return false;
}

void PcBindingsPage::moveCursor(int step) {
    const int next = pcBindingsCursor() + step;
    // The wheel stops at the ends; other steps wrap, so Up from row 0 goes to row 25.
    if (menuPointerEventIsWheel() && (next < 0 || next > kEndRow)) return;
    const int row = next < 0 ? kEndRow : (next > kEndRow ? 0 : next);
    pcBindingsCursor() = static_cast<uint8_t>(row);
    if (row < topRow) topRow = row;
    if (row >= topRow + kVisibleRows) topRow = row - (kVisibleRows - 1);
    topRow = std::clamp(topRow, 0, kRows - kVisibleRows);
    showHelp();
    menuPlaySe(kSeCursor);
}

void PcBindingsPage::handleInput() {
    // While a key is awaited the pad is ignored, since a key pressed for binding may already be
    // bound to a pad input and would also act on the menu.
    if (!takesInput() || waitingForKey()) return;
    if (releaseWait) {
        if (anyInputDown()) return;
        releaseWait = false;
    }
    if (pcMessageOpen()) return;
    const PadState& pad = padState();
    if (pad.pressed & kPadCircle) {
        goOn = 1;
        menuPlaySe(kSePage);
    } else if (pad.pressed & kPadCross) {
        if (pcBindingsCursor() == kEndRow) {
            editRow = kEndRow;
            SystemMessage::instance().open(kBindingsQuestionKind, kMenuMessageNoValue);
        } else {
            pendingClick = 1;
            rememberHeldInputs();
            showHelp();
            menuPlaySe(kSeConfirmed);
        }
    } else if (pad.repeat & kMenuDown) {
        moveCursor(1);
    } else if (pad.repeat & kMenuUp) {
        moveCursor(-1);
    }
}

void PcBindingsPage::pointerHover() {
    if (waitingForKey() || !takesInput() || pcMessageOpen()) return;
    const int scrolled = hoverScroll(kRows);
    if (scrolled >= 0 && scrolled != pcBindingsCursor()) {
        pcBindingsCursor() = static_cast<uint8_t>(scrolled);
        showHelp();
        menuPlaySe(kSeCursor);
    }
    const int32_t index = menuPointerHoverIndex(this);
    // Region indexes are list rows, not screen positions, so they can go straight into the cursor.
    // Values from kRows up are not rows and are ignored.
    if (index >= 0 && index < kRows && index != pcBindingsCursor()) {
        pcBindingsCursor() = static_cast<uint8_t>(index);
        showHelp();
        menuPlaySe(kSeCursor);
    }
}

void PcBindingsPage::pointerRegions() {
    // No regions are offered while a key is awaited, so a click on a row is left for
    // captureBinding to bind.
    if (!open || !titleSettled || waitingForKey() || pcMessageOpen()) return;
    for (int row = topRow; row < topRow + kVisibleRows && row < kRows; ++row) {
        menuPointerAddRowRegion(this, row, 24, 476, rowY(row - topRow), kRowStep, kPadCross, 0);
    }
    addArrowRegions(kRows);
    menuPointerWheelTaken();
}

}  // namespace zimbrel::game::ui
