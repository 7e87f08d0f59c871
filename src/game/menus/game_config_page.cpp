/*
 * Runs a page of eleven rows that edits the live GameConfig in place. The member editRow is the
 * page's state: kBrowsing while the cursor moves over the rows, otherwise the row being edited,
 * asked about or opened. Pad input ends in confirm(), cancel() or changeValue(); confirm() saves a
 * backup of the configuration when it leaves browsing, and cancel() during an edit loads it again.
 * enter() must run first, since it allocates the sprites and sets open, and drawing waits until
 * the title has settled. Other pages are reached through goOn and makeNext(), while cancelling
 * during play closes the page directly.
 */
#include "game/menus/game_config_page.h"

#include "audio/sound_manager.h"
#include "game/events/event_mode.h"
#include "game/hud/game_ui.h"
#include "game/menus/brightness_page.h"
#include "game/menus/key_assign_page.h"
#include "game/menus/menu_host.h"
#include "game/menus/menu_in_game.h"
#include "game/menus/option_page.h"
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

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kGameConfigTitleText = 1;
constexpr int32_t kConfigFirstLabelText = 47;
constexpr int32_t kGameConfigFirstHelpText = 57;
constexpr int32_t kSwitchesTitleText = 55;
constexpr int32_t kSwitchesMessage = 65;
constexpr int32_t kResetMessage = 64;
constexpr int32_t kSampleVoice = 1795;
constexpr int kGameConfigTrackSlot = 46;
constexpr int kGameConfigKnobSlot = 48;
constexpr float kRowX = 32;
constexpr float kConfigValueX = 280;
constexpr float kConfigRegionLeft = 24;
constexpr float kRegionSplit = 272;
constexpr float kRegionRight = 476;
constexpr float kRowHeight = 28;
constexpr int kFirstSliderRow = GameConfigPage::kRowMusic;
constexpr uint32_t kValueDim = 0x3f3f3f;
constexpr const char* kConfigSlash = "\x81^";

// One line of the extra-switches dialog: its bit, label and value labels.
struct SwitchLine {
    uint32_t bit;
    // The label in "on" is lit while the bit is clear and the one in "off" while it is set, so
    // optionBits of zero lights the first label on all three lines.
    int32_t label, on, off;
    float y;
};
constexpr std::array<SwitchLine, 3> kSwitchLines = {{
    {1, 73, 75, 76, 205},
    {2, 74, 75, 76, 246},
    {4, 77, 78, 79, 283},
}};
constexpr float kSwitchLabelX = 76;
constexpr float kSwitchValueX = 268;
constexpr int32_t kFirstSwitchIndex = 101;

uint8_t& configCursor() { return menuStatics().configCursor; }
GameConfig& config() { return GameConfig::instance(); }
SystemMessage& gameConfigMessage() { return SystemMessage::instance(); }

// Rows 9 and 10 trade places on the screen.
float rowY(int row) {
    // The row numbers also select texts, so the swap is made here for the position alone: PC
    // settings (10) is drawn at 77 + 28 * 9 = 329 and reset (9) at 357.
    const int position = row == GameConfigPage::kRowReset ? 10 : row == GameConfigPage::kRowPcSettings ? 9 : row;
    return 77.0f + kRowHeight * static_cast<float>(position);
}

bool isToggleRow(int row) {
    return row == GameConfigPage::kRowCursor || row == GameConfigPage::kRowOutput ||
           row == GameConfigPage::kRowPadOption;
}

// Returns a pointer into the live configuration, so writing through it changes the setting itself.
// The argument counts sliders from 0, which is the row number less kFirstSliderRow.
uint8_t* sliderStep(int slider) {
    GameConfig& c = config();
    return slider == 0 ? &c.bgmStep : slider == 1 ? &c.seStep : &c.voiceStep;
}

// The first value label of a toggle row; the second follows it.
int32_t toggleText(int row) { return row == 0 ? 67 : row == 1 ? 69 : 71; }
// Meant for the three toggle rows; any row other than 0 and 1 reads the pad option. Zero means
// that the first of the two labels is current.
uint32_t toggleValue(int row) {
    const GameConfig& c = config();
    return row == 0 ? c.modeWord : row == 1 ? c.soundMode : c.padOptionFlag;
}

// Prints "first / second" with the current one lit.
void printPair(float x, float y, const char* first, const char* second, bool firstCurrent, uint32_t lit,
               uint32_t other) {
    // The pen is placed once and the three prints follow on from each other, so the second label
    // starts wherever the first one and the slash end, whatever the length of the text.
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = x;
    printer.penY = y;
    printer.colour = firstCurrent ? lit : other;
    printer.print("%s", first);
    printer.colour = other;
    printer.print("%s", kConfigSlash);
    printer.colour = firstCurrent ? other : lit;
    printer.print("%s", second);
}

}  // namespace

// The PC settings row reads as the option menu's entry of that name.
const char* gameConfigRowLabel(int row) {
    // Rows 0 to 9 have consecutive label texts, so row 3 reads text 47 + 3 = 50. Inserting a row
    // before the last one shifts the texts of those behind it.
    return row == GameConfigPage::kRowPcSettings ? optionEntryLabel(OptionPage::kPcSettingsEntry)
                                                 : stringsGet(kConfigFirstLabelText + row);
}

const char* gameConfigRowHelp(int row) {
    return row == GameConfigPage::kRowPcSettings ? optionEntryHelp(OptionPage::kPcSettingsEntry)
                                                 : stringsGet(kGameConfigFirstHelpText + row);
}

GameConfigPage::GameConfigPage() {
    // The cursor lives in the shared menu statics, not in the page, so without a reset it is still
    // on the same row when a new page object is made after a visit to a subpage.
    if (menuCursorResets()) configCursor() = 0;
}

void GameConfigPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kGameConfigTitleText));
    if (menuInGame()) {
        buildBackground();
        // The earlier state of the mini map is kept so that leave() can put it back as it was
        // instead of always showing it.
        miniMapWasShown = menuHideMiniMap();
        soundManager().fadeBgmLevel(1.0f, 4);
    }
    open = 1;
    goOn = 0;
    pulseAngle = fadeAlpha = 0;
    if (menuCursorResets()) configCursor() = 0;
    editRow = kBrowsing;
    SpriteList& list = SpriteList::instance();
    for (int s = 0; s < kSliders; ++s) {
        // The tracks start at 139, six below the text of the music row at 77 + 28 * 2 = 133, and
        // share the row spacing, so a change to the row layout must be made here too.
        const float y = 139 + kRowHeight * static_cast<float>(s);
        for (int i = 0; i < kTrackPieces; ++i) {
            const MenuSliderPiece& p = kMenuSliderTrack[i];
            sliderTrack[s][i] = list.alloc(p.x, y, 1, p.w, 9, p.u0, 70, p.u1, 79, kGameConfigTrackSlot, 1);
        }
        sliderKnob[s] = list.alloc(279, y - 3, 2, 6, 15, 115, 0, 121, 15, kGameConfigKnobSlot, 1);
    }
    // The four markers stand at 245, 273, 301 and 329, the heights of the key, brightness,
    // switches and PC settings rows. The reset row at 357 has none.
    for (int m = 0; m < kMarkers; ++m)
        rowArrow[m] = list.alloc(296, 245 + kRowHeight * static_cast<float>(m), 1, 10, 13, 105, 0, 115, 13,
                                 kGameConfigKnobSlot, 1);
    subCursor = 1;
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    soundManager().setMuteBypass(1);
}

// Undoes enter(). It is also called straight from cancel() during play; clearing open then makes
// update(), input and pointer handling return at once, so the released sprites are not drawn
// again.
void GameConfigPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    for (auto& track : sliderTrack)
        for (SpriteNode*& s : track) menuFreeSprite(s);
    for (SpriteNode*& s : sliderKnob) menuFreeSprite(s);
    for (SpriteNode*& s : rowArrow) menuFreeSprite(s);
    if (menuInGame()) {
        // Lowers the music to 0.7 again after enter() raised it to full level, where the volume
        // slider can be judged.
        soundManager().fadeBgmLevel(0.7f, 4);
        menuRestoreMiniMap(miniMapWasShown);
        if (itemMenuIsOpen()) menuShowItemMenuText(true);
    }
}

std::unique_ptr<MenuPage> GameConfigPage::makeNext() {
    // confirm() leaves the chosen row in editRow before setting goOn. When cancel() sets goOn,
    // editRow is still kBrowsing, and the default case leads back to the option page.
    switch (editRow) {
        case kRowKeys: return std::make_unique<KeyAssignPage>();
        case kRowBrightness: return std::make_unique<BrightnessPage>();
        case kRowPcSettings: return pcSettingsPageNew(true);
        default: return std::make_unique<OptionPage>();
    }
}

void GameConfigPage::moveCursor(int row) {
    configCursor() = static_cast<uint8_t>(row);
    menuShowHelp(gameConfigRowHelp(row), kMenuHelpNarrow);
    menuPlaySe(kSeCursor);
}

void GameConfigPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    pulseAngle += 12;
    // The angle wraps to -360, where the sine is the same as at 360, so the pulse runs on without
    // a visible jump.
    if (pulseAngle > 360) pulseAngle = -360;
    // The sine plus one lies between 0 and 2, so the pulse swings between 32 and 96. It is used as
    // the alpha of the value being edited.
    const auto pulse = static_cast<int32_t>((menuSinDeg(static_cast<float>(pulseAngle)) + 1) * 32 + 32);
    menuFadeIn(fadeAlpha);
    drawRows(pulse);
    drawSliders(pulse);
    // The dialog's contents wait until the message window is ready. The check of kind and editRow
    // keeps them off the reset question, which uses the same window.
    if (gameConfigMessage().isReady() && gameConfigMessage().kind == kSwitchesMessage && editRow == kRowSwitches)
        drawSwitchesDialog(pulse);
    // Gives the first help text once the fade has got far enough; after that moveCursor() replaces
    // it with each move.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha > 63)
        menuShowHelp(gameConfigRowHelp(configCursor()), kMenuHelpNarrow);
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    // The drawing above leaves its own colour in the shared printer, so the resting colour is put
    // back for whoever prints next.
    printer.colour = kMenuTextRest;
    if (editRow == kRowReset) answerReset();
}

void GameConfigPage::drawRows(int32_t pulse) {
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 0.9f;
    for (int row = 0; row < kRows; ++row) {
        printer.penX = kRowX;
        printer.penY = rowY(row);
        printer.colour = menuWithAlpha(row == configCursor() ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
        printer.print("%s", gameConfigRowLabel(row));
    }
    for (int row : {kRowCursor, kRowOutput, kRowPadOption}) {
        const bool edited = editRow == row;
        // While a row is edited its current value pulses and the other one turns from dim to
        // plain, which shows that both can be chosen.
        const uint32_t lit = menuWithAlpha(kMenuTextHighlight, edited ? pulse : fadeAlpha);
        const uint32_t other = menuWithAlpha(edited ? kMenuTextPlain : kValueDim, fadeAlpha);
        const int32_t first = toggleText(row);
        printPair(kConfigValueX, rowY(row), stringsGet(first), stringsGet(first + 1), toggleValue(row) == 0, lit,
                  other);
    }
}

void GameConfigPage::drawSliders(int32_t pulse) {
    for (int s = 0; s < kSliders; ++s) {
        for (SpriteNode* piece : sliderTrack[s])
            if (piece) piece->colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
        SpriteNode* knob = sliderKnob[s];
        if (!knob) continue;
        // The knob is placed anew from the stored step on each draw, 16 units a step: step 0 is at
        // 287 and step 5 at 367. A restored backup or a reset therefore moves it without further
        // work.
        knob->cx = 287 + 16 * static_cast<float>(*sliderStep(s));
        knob->colour =
            editRow == kFirstSliderRow + s ? menuWithAlpha(kMenuTextPlain, pulse) : menuWithAlpha(kValueDim, fadeAlpha);
    }
    for (SpriteNode* marker : rowArrow)
        if (marker) marker->colour = menuWithAlpha(kValueDim, fadeAlpha);
}

void GameConfigPage::drawSwitchesDialog(int32_t pulse) {
    TextPrinter& printer = TextPrinter::instance();
    printer.scaleX = 9.28f;
    printer.scaleY = 10.98f;
    printer.depth = 5.1f;
    printer.colour = menuWithAlpha(kMenuTextPlain, fadeAlpha);
    const char* title = stringsGet(kSwitchesTitleText);
    float x = 0;
    textCenterPos(printer.measure("%s", title), 0, &x, nullptr);
    printer.penX = x;
    printer.penY = 144;
    printer.print("%s", title);
    printer.scaleX = 8;
    printer.scaleY = 9;
    for (int i = 0; i < 3; ++i) {
        const SwitchLine& line = kSwitchLines[i];
        const bool current = subCursor == i + 1;
        printer.penX = kSwitchLabelX;
        printer.penY = line.y;
        printer.colour = current ? 0x4022227fu : 0x20bbbbbbu;
        printer.print("%s", stringsGet(line.label));
        const uint32_t lit = menuWithAlpha(kMenuTextHighlight, current ? pulse : 32);
        const uint32_t other = current ? 0x40bbbbbbu : 0x20bbbbbbu;
        printPair(kSwitchValueX, line.y, stringsGet(line.on), stringsGet(line.off),
                  (config().optionBits & line.bit) == 0, lit, other);
    }
}

// The reset question's answer: 1 puts every setting and the button map back to the defaults.
void GameConfigPage::answerReset() {
    // Polled from update() while the reset question is up. Answer 1 resets and closes, 2 just
    // closes, and any other value leaves the question waiting for a later frame.
    const int answer = gameConfigMessage().answer();
    if (answer == 1) {
        config().reset();
        config().initMarker = 1;
        ButtonMap::instance().reset();
        // Comes after both resets so that what is applied is the default configuration.
        config().apply();
    }
    if (answer == 1 || answer == 2) {
        gameConfigMessage().close();
        editRow = kBrowsing;
    }
}

// Has two meanings: while browsing it leaves the page, and during an edit it drops the changes and
// returns to browsing.
void GameConfigPage::cancel() {
    if (editRow == kBrowsing) {
        if (menuInGame()) {
            leave();
            menuPlaySe(kSePage);
            soundManager().setMuteBypass(0);
            eventState().requestCrossfade(0, 5);
        } else {
            goOn = 1;
            menuPlaySe(kSePage);
        }
        return;
    }
    // The reset question takes its answer through the message window, so neither cancel() nor
    // confirm() may end it here; answerReset() does that.
    if (editRow == kRowReset) return;
    if (gameConfigMessage().isOpen) gameConfigMessage().close();
    editRow = kBrowsing;
    menuPlaySe(kSeCancelled);
    GameConfig::restoreBackup();
    // Edits take effect as they are made, so restoring the stored values is not enough; they have
    // to be applied again to replace, for example, a volume already sent to the sound manager.
    config().apply();
}

void GameConfigPage::confirm() {
    if (editRow == kRowReset) return;
    // A second confirm ends the edit and keeps the values. It returns before the backup at the
    // end, which is taken only on the way out of browsing.
    if (editRow != kBrowsing) {
        if (gameConfigMessage().isOpen) gameConfigMessage().close();
        editRow = kBrowsing;
        menuPlaySe(kSeConfirmed);
        config().apply();
        return;
    }
    const uint8_t row = configCursor();
    if (row <= kRowPadOption) {
        editRow = row;
        menuPlaySe(kSeConfirmed);
    } else if (row == kRowKeys || row == kRowBrightness || row == kRowPcSettings) {
        // No value is edited here; editRow just tells makeNext() which page to build.
        editRow = row;
        goOn = 1;
        menuPlaySe(kSePage);
    } else if (!gameConfigMessage().isOpen) {
        editRow = row;
        gameConfigMessage().open(row == kRowSwitches ? kSwitchesMessage : kResetMessage, kMenuMessageNoValue);
    }
    // Runs before changeValue() can touch anything, because that does nothing while browsing. The
    // backup thus holds the state from before the edit, which cancel() needs.
    GameConfig::saveBackup();
}

// Expects -1 or 1. The direction matters to the sliders alone; toggles and switches flip either
// way, and while browsing editRow matches no case, so nothing changes.
void GameConfigPage::changeValue(int direction) {
    GameConfig& c = config();
    SoundManager& sound = soundManager();
    switch (editRow) {
        case kRowCursor:
            c.modeWord = c.modeWord == 0 ? 1 : 0;
            menuPlaySe(kSeCursor);
            break;
        case kRowOutput:
            c.soundMode = c.soundMode == 0 ? 1 : 0;
            sound.setOutputMode(static_cast<int32_t>(c.soundMode));
            menuPlaySe(kSeCursor);
            break;
        case kRowMusic:
        case kRowEffects:
        case kRowVoice: {
            uint8_t& step = *sliderStep(editRow - kFirstSliderRow);
            // Computed as an int so that going below zero can be seen: step 0 with direction -1
            // gives -1, which fails the range check, where a uint8_t would wrap to 255.
            const int next = step + direction;
            const bool moves = next >= 0 && next <= GameConfig::kMaxStep;
            if (moves) step = static_cast<uint8_t>(next);
            // The music level is sent even when the slider stays at its end.
            if (editRow == kRowMusic) {
                if (moves) menuPlaySe(kSeCursor);
                sound.setBgmLevel(gameConfigBgmLevel(step));
            } else if (moves && editRow == kRowEffects) {
                sound.setSeLevel(gameConfigSeLevel(step));
                menuPlaySe(kSeCursor);
            } else if (moves) {
                sound.setVoiceLevel(gameConfigVoiceLevel(step));
                menuPlaySe(kSeCursor);
                // A voice line is played at the new level so that the player can hear the change.
                sound.playVoice(1.0f, kSampleVoice);
            }
            break;
        }
        case kRowPadOption: {
            c.padOptionFlag = c.padOptionFlag == 0 ? 1 : 0;
            ButtonMap& map = ButtonMap::instance();
            // Bit 0 of the button map is the reverse of the flag: changing the flag from 0 to 1
            // clears the bit. The other bits are kept.
            map.optionWord = (map.optionWord & ~1u) | (c.padOptionFlag == 0 ? 1u : 0u);
            menuPlaySe(kSeCursor);
            break;
        }
        case kRowSwitches:
            c.optionBits ^= kSwitchLines[static_cast<size_t>(subCursor - 1)].bit;
            menuPlaySe(kSeCursor);
            break;
        default: break;
    }
}

void GameConfigPage::handleInput() {
    if (!open) return;
    const PadState& pad = padState();
    // One action is taken per call, the first match in this order, so a cancel wins over a confirm
    // or a direction pressed in the same frame.
    if (pad.pressed & kPadCircle) {
        cancel();
    } else if (pad.pressed & kPadCross) {
        confirm();
    } else if (pad.repeat & kMenuDown) {
        if (editRow == kBrowsing) {
            const uint8_t row = configCursor();
            // Follows the order on the screen, not the row numbers: 8 goes to 10, 10 to 9, and 9
            // wraps to 0. The upward branch is the exact reverse, and both must agree with rowY().
            moveCursor(row == kRowSwitches     ? kRowPcSettings
                       : row == kRowPcSettings ? kRowReset
                       : row == kRowReset      ? 0
                                               : row + 1);
        } else if (editRow == kRowSwitches) {
            subCursor = subCursor >= 3 ? 1 : subCursor + 1;
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuUp) {
        if (editRow == kBrowsing) {
            const uint8_t row = configCursor();
            moveCursor(row == 0                ? kRowReset
                       : row == kRowReset      ? kRowPcSettings
                       : row == kRowPcSettings ? kRowSwitches
                                               : row - 1);
        } else if (editRow == kRowSwitches) {
            subCursor = subCursor <= 1 ? 3 : subCursor - 1;
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuLeft) {
        changeValue(-1);
    } else if (pad.repeat & kMenuRight) {
        changeValue(1);
    }
}

void GameConfigPage::pointerHover() {
    if (!open) return;
    const int32_t hover = menuPointerHoverIndex(this);
    if (hover < 0) return;
    // Hovering moves the cursor only while browsing, so the pointer cannot leave a row in the
    // middle of an edit. Comparing with the current row keeps the sound from repeating while the
    // pointer rests.
    if (editRow == kBrowsing && !gameConfigMessage().isOpen && hover < kRows && hover != configCursor()) {
        moveCursor(hover);
    } else if (editRow == kRowSwitches && hover >= kFirstSwitchIndex && hover < kFirstSwitchIndex + 3 &&
               hover != subCursor + 100) {
        subCursor = hover - 100;
        menuPlaySe(kSeCursor);
    }
}

void GameConfigPage::pointerRegions() {
    if (!open || !titleSettled) return;
    if (!gameConfigMessage().isOpen) {
        for (int row = 0; row < kRows; ++row) {
            // A toggle row under edit is split at 272: the label side carries Cross, which
            // confirms, and the value side carries Right, which flips the value. Other rows are
            // one Cross region over the full width.
            if (editRow == row && isToggleRow(row)) {
                menuPointerAddRowRegion(this, row, kConfigRegionLeft, kRegionSplit, rowY(row), kRowHeight, kPadCross,
                                        0);
                menuPointerAddRowRegion(this, row, kRegionSplit, kRegionRight, rowY(row), kRowHeight, kPadRight, 0);
            } else {
                menuPointerAddRowRegion(this, row, kConfigRegionLeft, kRegionRight, rowY(row), kRowHeight, kPadCross,
                                        0);
            }
        }
        // Rows 0 to 5 have values to adjust. kBrowsing is 255, so this is false while no row is
        // being edited.
        if (editRow <= kRowPadOption) menuPointerWheelAdjusts();
    } else if (gameConfigMessage().kind == kSwitchesMessage && editRow == kRowSwitches) {
        for (int i = 0; i < 3; ++i) {
            const float y = kSwitchLines[i].y;
            const int32_t index = kFirstSwitchIndex + i;
            // With a height of 37 the regions do not overlap: the second line covers 246 to 283,
            // where the third begins. Cross on the label closes the dialog with its changes, and
            // Right on the value flips the switch.
            menuPointerAddRowRegion(this, index, kSwitchLabelX - 8, kSwitchValueX - 8, y, 37, kPadCross, 1);
            menuPointerAddRowRegion(this, index, kSwitchValueX - 8, 444, y, 37, kPadRight, 1);
        }
    }
}

}  // namespace zimbrel::game::ui
