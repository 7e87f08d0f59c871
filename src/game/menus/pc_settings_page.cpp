/*
 * Shows the settings list, changes values in place and saves them once confirmed. kRowTable gives
 * the rows their kinds, texts and value counts; currentValue and applyValue translate between a
 * row's value index and the live settings. A step of an edit takes effect at once: Cross then
 * writes the file, while Circle puts back the snapshots taken when the edit began. Drawing
 * measures where the values land, pointerRegions turns that into click codes, pointerHover keeps
 * the code under the pointer and handleInput hands it to clickValue. editRow is -1 while browsing,
 * otherwise the row being edited or activated.
 */
#include "game/menus/pc_settings_page.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_folders.h"
#include "audio/sound_system.h"
#include "game/menus/menu_host.h"
#include "game/menus/option_page.h"
#include "game/menus/pc_bindings_page.h"
#include "game/player/aim_assist.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kEndLabelText = 56;
constexpr int32_t kEndHelpText = 66;
constexpr int kQuestionKind = 64;
constexpr uint32_t kValueRest = 0x3f3f3f;
// A click code is 1000 + 8 * row + value, so 21:9 (row 4, value 2) is 1034. A row may therefore
// have at most 8 clickable values; the slider has 11 and gets its own range, 2000 + step.
constexpr int32_t kClickBase = 1000;
constexpr int32_t kSliderClickBase = 2000;
constexpr int kSpeedSteps = 11;
// Must name the positions of the Section rows in kRowTable; drawRow picks the underline sprite by
// them.
constexpr int kSectionRows[] = {0, 7};
constexpr float kValueX = 280;
constexpr float kSpinValueX = 298;
constexpr float kBaseSensitivityX = 0.15f;
constexpr float kBaseSensitivityY = 0.12f;
// In the order of the ASPECT RATIO labels, because the value index addresses both; Auto is stored
// as 32:9.
constexpr float kAspects[] = {32.0f / 9.0f, 16.0f / 9.0f, 7.0f / 3.0f, 4.0f / 3.0f};
// Factors on the base sensitivities, not sensitivities themselves. Factor 1.0 at index 5 stands
// for 0.15 across and 0.12 up and down.
constexpr float kSpeeds[kSpeedSteps] = {0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f};
constexpr char kSlash[] = "\x81\x5e";
constexpr const char* kNoEnglishVoices =
    "English voices need your Zimbrel (Europe) disc image.\nPut the .iso next to Zimbrel.exe and restart";
constexpr const char* kNoJapaneseVoices =
    "Japanese voices need your Zimbrel (Japan) disc image.\nPut the .iso next to Zimbrel.exe and restart";
constexpr const char* kPortNotSaved = "zimbrel_port.ini could not be saved: the file keeps its old settings";
constexpr const char* kControlsNotSaved = "controls.ini could not be saved: the file keeps its old settings";

using K = PcRowKind;
// clang-format off
const std::array<PcSettingsRow, PcSettingsPage::kRows> kRowTable = {{
    {K::Section, "DISPLAY", nullptr, 0, {}},
    {K::Choice, "WINDOW MODE", "Play in a window or borderless fullscreen.\nAlt+Enter also switches",
     2, {"Window", "Borderless"}},
    {K::Spinner, "FRAME RATE", "Frames shown per second. The original runs at 30;\nVSync matches your monitor",
     6, {"VSync", "30", "60", "120", "144", "Unlimited"}},
    {K::Choice, "INTERPOLATION", "Smoother motion above 30 fps by drawing in-between\nframes. OFF is the original",
     2, {"ON", "OFF"}},
    {K::Choice, "ASPECT RATIO", "Screen shape. 4:3 is the original; 16:9 and 21:9\nshow more. Auto fills the window",
     4, {"Auto", "16:9", "21:9", "4:3"}},
    {K::Choice, "HUD LAYOUT", "Edge: HUD at the screen edges.\n4:3: HUD where the original had it", 2, {"Edge", "4:3"}},
    {K::Choice, "VOICES", "Language of the spoken dialogue.\nThe text stays English", 2, {"Japanese", "English"}},
    {K::Section, "CAMERA & CONTROLS", nullptr, 0, {}},
    {K::Choice, "MOUSE CAMERA",
     "Turn the camera with the mouse. Auto: on with\nkeyboard and mouse, off with a controller",
     3, {"Auto", "ON", "OFF"}},
    {K::Slider, "MOUSE SPEED", "How fast the mouse turns the camera", kSpeedSteps, {}},
    {K::Choice, "LEFT-RIGHT", "Reverse turns the camera the other way when the\nmouse moves left or right",
     2, {"Normal", "Reverse"}},
    {K::Choice, "UP-DOWN", "Reverse tilts the camera the other way when the\nmouse moves up or down",
     2, {"Normal", "Reverse"}},
    {K::Choice, "AIM ASSIST", "Mouse attacks turn toward nearby enemies.\nOFF: they go exactly where you aim",
     3, {"OFF", "Subtle", "Strong"}},
    {K::Choice, "ATTACK DIRECTION",
     "Camera: mouse attacks go where the camera looks.\nCharacter: where the character faces",
     2, {"Camera", "Character"}},
    {K::Link, "KEY BINDINGS", "Change the keyboard keys and mouse buttons", 0, {}},
    {K::End, nullptr, nullptr, 0, {}},
}};
// clang-format on

int8_t& cursor() { return pcPageStatics().settingsCursor; }

bool isSection(int row) { return kRowTable[static_cast<size_t>(row)].kind == K::Section; }

// Without a hook the page shows the defaults, and writePort then drops every change, so the rows
// stay as they are.
PcPortValues readPort() {
    const PcHostHooks& h = pcHostHooks();
    return h.readPort ? h.readPort() : PcPortValues{};
}
void writePort(const PcPortValues& v) {
    if (pcHostHooks().writePort) pcHostHooks().writePort(v);
}
void applyFrameRate() {
    if (pcHostHooks().applyFrameRate) pcHostHooks().applyFrameRate();
}
PcControlValues readControls() {
    const PcHostHooks& h = pcHostHooks();
    return h.readControls ? h.readControls() : PcControlValues{};
}
void writeControls(const PcControlValues& v) {
    if (pcHostHooks().writeControls) pcHostHooks().writeControls(v);
}
// The aim rules' view of their settings, in which the environment overrides win.
int32_t aimLevel() {
    // A level outside 0 to 2 is shown as 1 (Subtle), which keeps the value inside the row's three
    // labels.
    const int32_t level = aimAssistLevel();
    return level < 0 || level > 2 ? 1 : level;
}
bool cameraAttacks() { return aimCameraRelativeAttacks(); }
void setAimLevel(int32_t level) { aimSetAssistLevel(level, false); }
void setCameraAttacks(bool on) { aimSetCameraRelativeAttacks(on, false); }
// The voices follow the stored language: the archive of that language is opened again.
void applyVoice(uint8_t voice) {
    // The language has to be set before the reload, which opens the archive that goes with it.
    audio::soundSetEnglishVoices(voice == 1);
    audio::audioReloadArchive();
}
void savePortFile() {
    // A missing hook passes silently; only a hook that returns false brings up the message.
    const PcHostHooks& h = pcHostHooks();
    if (h.savePort && !h.savePort()) pcShowHelp(kPortNotSaved);
}
void saveControlsFile() {
    const PcHostHooks& h = pcHostHooks();
    if (h.saveControls && !h.saveControls()) pcShowHelp(kControlsNotSaved);
}

// The End row has null texts in kRowTable, so its label and help come from the game's string table
// instead.
const char* rowLabel(int row) {
    return row == PcSettingsPage::kEndRow ? stringsGet(kEndLabelText) : kRowTable[row].label;
}
const char* rowHelp(int row) { return row == PcSettingsPage::kEndRow ? stringsGet(kEndHelpText) : kRowTable[row].help; }

// Tolerates a null sprite, since enter leaves the underlines unallocated when there is no gradient
// texture.
void place(SpriteNode* s, float cx, float cy, uint32_t colour) {
    if (!s) return;
    s->cx = cx;
    s->cy = cy;
    s->colour = colour;
}

}  // namespace

const std::array<PcSettingsRow, PcSettingsPage::kRows>& pcSettingsRows() { return kRowTable; }

// Lets a stored number that matches no entry still select one. A speed factor of 1.1 is 0.1 from
// 1.0 and 0.15 from 1.25, so it gives index 5. The strict comparison gives a tie to the lower
// index, and a count below 2 returns 0 without reading the table.
int pcNearestIndex(const float* table, int count, float x) {
    if (count < 2) return 0;
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (std::fabs(table[i] - x) < std::fabs(table[best] - x)) best = i;
    }
    return best;
}

std::unique_ptr<MenuPage> pcSettingsPageNew(bool returnToGameConfig) {
    // Kept in the statics because it has to outlast this page object; makeNext reads it when the
    // page is left.
    pcPageStatics().settingsReturnToGameConfig = returnToGameConfig;
    return std::make_unique<PcSettingsPage>();
}

// The case numbers are positions in kRowTable, here and in applyValue, so inserting or moving a
// row means renumbering both switches. The result is an index into the row's labels, which is why
// rows that list ON or Camera first return 0 for true. Nothing is cached: each call reads the live
// settings again.
int PcSettingsPage::currentValue(int row) const {
    switch (row) {
        case 1: return readPort().window;
        case 2: return readPort().fpsMode;
        case 3: return readPort().interpolation ? 0 : 1;
        // Anything wider than 32:9 counts as Auto; the default of 7/3 gives index 2, the 21:9
        // label.
        case 4: return pcNearestIndex(kAspects, 4, std::min(readPort().maxAspect, kAspects[0]));
        case 5: return readPort().hud;
        // Asks the sound system which voices are in use instead of reading the stored voice field.
        case 6: return audio::soundVoicesJapanese() ? 0 : 1;
        case 8: return readControls().freeCamera;
        // Only the horizontal sensitivity is read back, whereas applyValue sets both: at factor
        // 2.0 they become 0.30 and 0.24.
        case 9: return pcNearestIndex(kSpeeds, kSpeedSteps, readControls().sensitivityX / kBaseSensitivityX);
        case 10: return readControls().invertX ? 1 : 0;
        case 11: return readControls().invertY ? 1 : 0;
        case 12: return aimLevel();
        case 13: return cameraAttacks() ? 0 : 1;
        default: return 0;
    }
}

// Copies the whole record, changes one field and writes it back, so the other fields keep their
// values. The value indexes kAspects and kSpeeds unchecked; clickValue and stepValue test it
// against valueCount first. Only the live settings change here, and the file waits for saveRow.
// False means the voices were refused and nothing was written.
bool PcSettingsPage::applyValue(int row, int value) {
    PcPortValues port = readPort();
    PcControlValues controls = readControls();
    switch (row) {
        // applyFrameRate is given no values, so the record has to be written before it is called.
        case 1: port.window = static_cast<uint8_t>(value), writePort(port), applyFrameRate(); break;
        case 2: port.fpsMode = value, writePort(port), applyFrameRate(); break;
        case 3: port.interpolation = value == 0, writePort(port); break;
        case 4: port.maxAspect = kAspects[value], writePort(port); break;
        case 5: port.hud = static_cast<uint8_t>(value), writePort(port); break;
        case 6:
            // Tested before anything is stored, so a refusal leaves both the record and the
            // running voices as they were.
            if (!audio::soundVoiceChoiceAvailable(value == 1)) {
                pcShowHelp(value == 1 ? kNoEnglishVoices : kNoJapaneseVoices);
                menuPlaySe(kSeCancelled);
                return false;
            }
            port.voice = static_cast<uint8_t>(value);
            writePort(port);
            applyVoice(port.voice);
            break;
        case 8: controls.freeCamera = value, writeControls(controls); break;
        case 9:
            controls.sensitivityX = kSpeeds[value] * kBaseSensitivityX;
            controls.sensitivityY = kSpeeds[value] * kBaseSensitivityY;
            writeControls(controls);
            break;
        case 10: controls.invertX = value == 1, writeControls(controls); break;
        case 11: controls.invertY = value == 1, writeControls(controls); break;
        case 12: setAimLevel(value); break;
        case 13: setCameraAttacks(value == 0); break;
        default: break;
    }
    return true;
}

void PcSettingsPage::saveRow(int row) {
    // The rows up to the voices live in zimbrel_port.ini. Everything below goes through the
    // controls save, the two aim rows included.
    if (row >= 1 && row <= kVoiceRow) {
        savePortFile();
    } else {
        saveControlsFile();
    }
}

void PcSettingsPage::enter() {
    enterBase("PC SETTINGS");
    editRow = -1;
    // The cursor survives from the last opening, so it is checked again here: an index out of
    // range or on a heading goes to row 1.
    if (cursor() < 0 || cursor() >= kRows || isSection(cursor())) cursor() = 1;
    // Puts a cursor beyond the first ten rows on the last visible line: cursor 13 gives topRow 4,
    // showing rows 4 to 13.
    topRow = std::clamp(cursor() >= 10 ? cursor() - 9 : 0, 0, kRows - kVisibleRows);
    SpriteList& list = SpriteList::instance();
    float x = 279;
    for (int i = 0; i < kBarPieces; ++i) {
        // The bar is one texture strip cut in three: the left cap from 0 to 18, a middle part from
        // 18 to 38 repeated as often as needed, and the right cap from 38 to 56.
        const bool cap = i == 0 || i == kBarPieces - 1;
        const float w = cap ? 18 : 20;
        const float u0 = i == 0 ? 0 : (cap ? 38 : 18);
        bar[static_cast<size_t>(i)] = list.alloc(x, 0, 1, w, 9, u0, 70, u0 + w, 79, 46, 1);
        x += w;
    }
    knob = list.alloc(0, 0, 2, 6, 15, 115, 0, 121, 15, 48, 1);
    linkMarker = list.alloc(296, 0, 1, 10, 13, 105, 0, 115, 13, 48, 1);
    spinLeft = list.alloc(280, 0, 1, 10, 13, 25, 17, 35, 30, 40, 1);
    spinRight = list.alloc(280, 0, 1, 10, 13, 35, 17, 45, 30, 40, 1);
    const int fill = WindowGradient::instance().textureId();
    if (fill >= 0) {
        for (SpriteNode*& s : underlines) s = list.alloc(24, 0, 0.5f, 220, 2, 0, 0, 32, 1, fill, 1);
    }
    // Everything stays invisible until update sees the title settled and starts drawing rows.
    hideSprites();
}

void PcSettingsPage::leave() {
    for (SpriteNode*& s : bar) menuFreeSprite(s);
    menuFreeSprite(knob);
    menuFreeSprite(linkMarker);
    menuFreeSprite(spinLeft);
    menuFreeSprite(spinRight);
    for (SpriteNode*& s : underlines) menuFreeSprite(s);
    leaveBase();
}

std::unique_ptr<MenuPage> PcSettingsPage::makeNext() {
    // Following the link leaves editRow on the link row, while Circle can only leave the page with
    // editRow at -1. That difference tells the two exits apart.
    if (editRow == kLinkRow) return std::make_unique<PcBindingsPage>();
    if (pcPageStatics().settingsReturnToGameConfig) return menuPageForType(kPageGameConfig);
    return std::make_unique<OptionPage>();
}

// Colour 0 hides a sprite without freeing it. drawRows calls this every frame before the rows
// colour their own sprites again, so those of a row that has scrolled out of view disappear.
void PcSettingsPage::hideSprites() {
    for (SpriteNode* s : bar) {
        if (s) s->colour = 0;
    }
    for (SpriteNode* s : {knob, linkMarker, spinLeft, spinRight, upArrow, downArrow, underlines[0], underlines[1]}) {
        if (s) s->colour = 0;
    }
}

void PcSettingsPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) {
        hideSprites();
        return;
    }
    drawRows();
}

void PcSettingsPage::drawRows() {
    stepFade();
    hideSprites();
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 0.9f;
    for (int row = topRow; row < topRow + kVisibleRows && row < kRows; ++row) drawRow(row, rowY(row - topRow));
    showArrows(kRows);
    // The help text is started again only when box 0 is idle, and not before the fade has
    // finished.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) showRowHelp();
    printer.colour = kMenuTextRest;
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    // The reset question is polled from the drawing step, because editRow stays on the End row for
    // as long as it is open.
    if (editRow == kEndRow) readAnswer();
}

void PcSettingsPage::drawRow(int row, float y) {
    const PcSettingsRow& r = kRowTable[static_cast<size_t>(row)];
    TextPrinter& printer = TextPrinter::instance();
    printer.penY = y;
    if (r.kind == K::Section) {
        printer.penX = 24;
        printer.colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
        printer.print("%s", r.label);
        place(underlines[row == kSectionRows[0] ? 0 : 1], 134, y + 22, menuWithAlpha(kMenuSpriteWhite, fadeAlpha));
        return;
    }
    printer.penX = 32;
    printer.colour = menuWithAlpha(row == cursor() ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
    printer.print("%s", rowLabel(row));
    switch (r.kind) {
        case K::Choice: drawChoice(row, y); break;
        case K::Spinner: drawSpinner(row, y); break;
        case K::Slider: drawSlider(row, y); break;
        case K::Link: place(linkMarker, 301, y + 6.5f, menuWithAlpha(kValueRest, fadeAlpha)); break;
        default: break;
    }
}

// Prints the values side by side and records where each one starts and how wide it came out.
// pointerRegions builds the click areas from these numbers, so they hold only for a row that has
// been drawn.
void PcSettingsPage::drawChoice(int row, float y) {
    const PcSettingsRow& r = kRowTable[static_cast<size_t>(row)];
    const bool edited = editRow == row;
    const int current = currentValue(row);
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = kValueX;
    printer.penY = y;
    for (int v = 0; v < r.valueCount; ++v) {
        if (v > 0) {
            printer.colour = menuWithAlpha(edited ? kMenuTextPlain : kValueRest, fadeAlpha);
            printer.print("%s", kSlash);
        }
        if (v == current) {
            printer.colour = menuWithAlpha(kMenuTextHighlight, edited ? blinkAlpha : fadeAlpha);
        } else {
            printer.colour = menuWithAlpha(edited ? kMenuTextPlain : kValueRest, fadeAlpha);
        }
        const float start = printer.penX;
        printer.print("%s", r.values[static_cast<size_t>(v)]);
        valueX[static_cast<size_t>(row)][static_cast<size_t>(v)] = start;
        valueWidth[static_cast<size_t>(row)][static_cast<size_t>(v)] = printer.penX - start;
    }
}

void PcSettingsPage::drawSpinner(int row, float y) {
    const PcSettingsRow& r = kRowTable[static_cast<size_t>(row)];
    const bool edited = editRow == row;
    const int current = currentValue(row);
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = kSpinValueX;
    printer.penY = y;
    printer.colour = menuWithAlpha(kMenuTextHighlight, edited ? blinkAlpha : fadeAlpha);
    // The frame-rate mode comes from the record unchecked, so the label index is clamped to stay
    // inside the table.
    printer.print("%s", r.values[static_cast<size_t>(std::clamp(current, 0, r.valueCount - 1))]);
    const float end = printer.penX;
    // The right arrow follows the printed text, so its position changes with the value and is kept
    // for pointerRegions.
    spinRightX = end + 8;
    const uint32_t live = menuWithAlpha(edited ? kMenuSpriteWhite : kValueRest, fadeAlpha);
    // An arrow that cannot step any further is drawn at half the fade alpha, also while the row is
    // edited.
    const uint32_t stuck = menuWithAlpha(kValueRest, fadeAlpha / 2);
    place(spinLeft, 285, y + 8.5f, current > 0 ? live : stuck);
    place(spinRight, end + 13, y + 8.5f, current < r.valueCount - 1 ? live : stuck);
}

void PcSettingsPage::drawSlider(int row, float y) {
    for (SpriteNode* s : bar) {
        if (s) place(s, s->cx, y + 10.5f, menuWithAlpha(kMenuSpriteWhite, fadeAlpha));
    }
    const bool edited = editRow == row;
    const uint32_t colour = edited ? menuWithAlpha(kMenuTextPlain, blinkAlpha) : menuWithAlpha(kValueRest, fadeAlpha);
    // The knob sits in the middle of its click cell: step 5 gives 287 + 80 = 367, and
    // pointerRegions makes that cell 359 to 375.
    place(knob, 287 + 16 * static_cast<float>(currentValue(row)), y + 10.5f, colour);
}

void PcSettingsPage::showRowHelp() { pcShowHelp(rowHelp(cursor())); }

// Answer 1 resets and answer 2 declines; either one closes the question and returns to browsing.
// With any other result the question stays open and is asked again next frame.
void PcSettingsPage::readAnswer() {
    SystemMessage& message = SystemMessage::instance();
    const int answer = message.answer();
    if (answer == 1) resetToDefaults();
    if (answer == 1 || answer == 2) {
        message.close();
        editRow = -1;
    }
}

void PcSettingsPage::resetToDefaults() {
    PcPortValues port = readPort();
    // The page has no row for windowAspect, so the live value is carried over the reset.
    const float windowAspect = port.windowAspect;
    port = PcPortValues{};
    port.windowAspect = windowAspect;
    writePort(port);
    applyFrameRate();
    savePortFile();
    // Starts from the live controls and replaces only the fields this page shows, which keeps the
    // key bindings and releaseCursor.
    PcControlValues controls = readControls();
    const PcHostHooks& h = pcHostHooks();
    const PcControlValues defaults = h.defaultControls ? h.defaultControls() : PcControlValues{};
    controls.sensitivityX = defaults.sensitivityX;
    controls.sensitivityY = defaults.sensitivityY;
    controls.invertX = defaults.invertX;
    controls.invertY = defaults.invertY;
    controls.freeCamera = defaults.freeCamera;
    writeControls(controls);
    setAimLevel(1);
    setCameraAttacks(true);
    saveControlsFile();
}

// Needed because stepValue changes the live settings at every step. It puts back everything the
// snapshots hold, whichever row was edited, and writes no file, as an edit is saved only when it
// is confirmed. The controls are merged field by field, so the bindings are not touched.
void PcSettingsPage::restoreSnapshot() {
    writePort(portSnapshot);
    applyFrameRate();
    applyVoice(portSnapshot.voice);
    PcControlValues controls = readControls();
    controls.sensitivityX = controlsSnapshot.sensitivityX;
    controls.sensitivityY = controlsSnapshot.sensitivityY;
    controls.invertX = controlsSnapshot.invertX;
    controls.invertY = controlsSnapshot.invertY;
    controls.freeCamera = controlsSnapshot.freeCamera;
    writeControls(controls);
    setAimLevel(aimSnapshot);
    setCameraAttacks(cameraAttackSnapshot);
}

// Steps over headings and wraps at both ends: down from row 15 reaches 0, a heading, and goes on
// to 1. The wheel does not wrap; turning it up from row 1 passes heading 0, runs off the list and
// leaves the cursor where it was.
void PcSettingsPage::moveCursor(int step) {
    if (editRow != -1 || pcMessageOpen()) return;
    int row = cursor();
    do {
        const int next = row + step;
        if (menuPointerEventIsWheel() && (next < 0 || next >= kRows)) return;
        row = next < 0 ? kRows - 1 : (next >= kRows ? 0 : next);
    } while (isSection(row));
    cursor() = static_cast<int8_t>(row);
    // Scrolling up to the first row of a section also brings its heading into view: reaching row 1
    // sets topRow to 0, not 1.
    const int withHeading = row > 0 && isSection(row - 1) ? row - 1 : row;
    if (withHeading < topRow) topRow = withHeading;
    if (row >= topRow + kVisibleRows) topRow = row - (kVisibleRows - 1);
    topRow = std::clamp(topRow, 0, kRows - kVisibleRows);
    showRowHelp();
    menuPlaySe(kSeCursor);
}

// Undoes the click code: 1034 gives 34 / 8 = row 4 and 34 % 8 = value 2. Codes from 2000 up are
// slider steps.
void PcSettingsPage::clickValue(int32_t code) {
    int row = kSpeedRow;
    int value = code - kSliderClickBase;
    if (code < kSliderClickBase) {
        row = (code - kClickBase) / 8;
        value = (code - kClickBase) % 8;
    }
    // While one row is being edited, clicks on the values of another are ignored.
    if (row < 0 || row >= kRows || (editRow != -1 && editRow != row)) return;
    const PcSettingsRow& r = kRowTable[static_cast<size_t>(row)];
    const int current = currentValue(row);
    // For a spinner the code names an arrow, 0 for left and 1 for right, so it becomes one step
    // from the current value. A step past either end is dropped by the range check below.
    if (r.kind == K::Spinner) value = current + (value == 0 ? -1 : 1);
    if (value < 0 || value >= r.valueCount) return;
    cursor() = static_cast<int8_t>(row);
    // Clicking the value already in force skips applying but still saves, which confirms an edit
    // whose steps have changed the live settings. Refused voices end the edit with no save.
    if (value != current && !applyValue(row, value)) {
        editRow = -1;
        return;
    }
    saveRow(row);
    // A click on a Choice row finishes the edit. A spinner or slider clicked while browsing just
    // takes the step, so it gets the cursor sound instead.
    const bool confirmed = r.kind == K::Choice || editRow != -1;
    if (confirmed) editRow = -1;
    menuPlaySe(confirmed ? kSeConfirmed : kSeCursor);
}

// Needs editRow on a real value row, which handleInput makes sure of. Other rows stop at their
// ends, and the change stays unsaved until Cross.
void PcSettingsPage::stepValue(int direction) {
    const PcSettingsRow& r = kRowTable[static_cast<size_t>(editRow)];
    const int current = currentValue(editRow);
    int value = current + direction;
    // With two values either direction switches to the other one, so Left and Right both work as a
    // toggle.
    if (r.valueCount == 2) value = 1 - current;
    if (value < 0 || value >= r.valueCount) return;
    if (!applyValue(editRow, value)) return;
    menuPlaySe(kSeCursor);
}

void PcSettingsPage::handleInput() {
    if (!takesInput()) {
        pendingClick = -1;
        return;
    }
    const PadState& pad = padState();
    const bool cross = (pad.pressed & kPadCross) != 0;
    const bool message = pcMessageOpen();
    // The End row is left out: editRow rests there only while the reset question is open, and
    // readAnswer deals with that.
    const bool editing = editRow != -1 && editRow != kEndRow;
    // The value regions send Cross as well, so a pending click has to be tested first; otherwise
    // it would count as Cross on the row and only open or close an edit.
    if (pendingClick >= kClickBase && cross && !message) {
        clickValue(pendingClick);
    } else if (pad.pressed & kPadCircle) {
        if (editRow == -1 && !message) {
            goOn = 1;
            menuPlaySe(kSePage);
        } else if (editing) {
            restoreSnapshot();
            editRow = -1;
            menuPlaySe(kSeCancelled);
        }
    } else if (!cross) {
        if (pad.repeat & kMenuDown) {
            moveCursor(1);
        } else if (pad.repeat & kMenuUp) {
            moveCursor(-1);
        }
        if (editing && (pad.repeat & (kMenuLeft | kMenuRight))) stepValue((pad.repeat & kMenuLeft) ? -1 : 1);
    } else if (!message) {
        if (editRow == -1) {
            editRow = cursor();
            const PcRowKind kind = kRowTable[static_cast<size_t>(editRow)].kind;
            if (kind == K::Link) {
                goOn = 1;
                menuPlaySe(kSePage);
            } else if (kind == K::End) {
                SystemMessage::instance().open(kQuestionKind, kMenuMessageNoValue);
            } else {
                // Taken before the first step can change anything, so that Circle can return to
                // this state.
                portSnapshot = readPort();
                controlsSnapshot = readControls();
                aimSnapshot = aimLevel();
                cameraAttackSnapshot = cameraAttacks();
                menuPlaySe(kSeConfirmed);
            }
        } else if (editing) {
            saveRow(editRow);
            editRow = -1;
            menuPlaySe(kSeConfirmed);
        }
    }
    // A click code is good for one call only; pointerHover has to set it again before the next.
    pendingClick = -1;
}

void PcSettingsPage::pointerHover() {
    if (!takesInput() || pcMessageOpen()) return;
    if (editRow == -1) {
        const int scrolled = hoverScroll(kRows);
        if (scrolled >= 0) {
            int row = scrolled;
            // A scroll can bring a heading under the pointer, so the search moves inward, down
            // from the top row or up from the bottom one. Scrolling up to topRow 0 lands on a
            // heading and selects row 1.
            const int step = scrolled == topRow ? 1 : -1;
            while (row >= topRow && row < topRow + kVisibleRows && isSection(row)) row += step;
            if (row != cursor() && !isSection(row)) {
                cursor() = static_cast<int8_t>(row);
                showRowHelp();
                menuPlaySe(kSeCursor);
            }
        }
    }
    // Region indexes below 100 are rows and those from 1000 up are click codes. The arrow regions,
    // 900 and 901, fall in between, so they move no cursor and leave no pending click.
    const int32_t index = menuPointerHoverIndex(this);
    int row = -1;
    if (index >= 0 && index < 100) row = index;
    if (index >= kClickBase && index < kSliderClickBase) row = (index - kClickBase) / 8;
    if (index >= kSliderClickBase) row = kSpeedRow;
    if (editRow == -1 && row >= 0 && row < kRows && !isSection(row) && row != cursor()) {
        cursor() = static_cast<int8_t>(row);
        showRowHelp();
        menuPlaySe(kSeCursor);
    }
    // Set by merely pointing at a value; it takes effect only if Cross arrives in the next
    // handleInput.
    if (index >= kClickBase) pendingClick = index;
}

void PcSettingsPage::pointerRegions() {
    if (!open || !titleSettled || pcMessageOpen()) return;
    for (int row = topRow; row < topRow + kVisibleRows && row < kRows; ++row) {
        if (isSection(row)) continue;
        // Every region of a row is centred on its text, as on the other pages.
        const float y = rowY(row - topRow);
        auto add = [&](int32_t index, float left, float right) {
            menuPointerAddRowRegion(this, index, left, right, y, kRowStep, kPadCross, 0);
        };
        add(row, 24, 476);
        // During an edit the other rows keep their whole-row region but offer no values to click.
        if (editRow != -1 && editRow != row) continue;
        const PcSettingsRow& r = kRowTable[static_cast<size_t>(row)];
        const int32_t base = kClickBase + 8 * row;
        if (r.kind == K::Choice) {
            for (int v = 0; v < r.valueCount; ++v) {
                const float x = valueX[static_cast<size_t>(row)][static_cast<size_t>(v)];
                const float w = valueWidth[static_cast<size_t>(row)][static_cast<size_t>(v)];
                add(base + v, x - 2, x + w + 2);
            }
        } else if (r.kind == K::Spinner) {
            add(base, 274, 294);
            // The arrow is drawn from spinRightX to 10 beyond it, so this region leaves a margin
            // on both sides.
            add(base + 1, spinRightX - 4, spinRightX + 16);
        } else if (r.kind == K::Slider) {
            for (int j = 0; j < kSpeedSteps; ++j) {
                const float x = 279 + 16 * static_cast<float>(j);
                add(kSliderClickBase + j, x, x + 16);
            }
        }
    }
    addArrowRegions(kRows);
    // The same test as editing in handleInput, so the wheel mode changes together with the meaning
    // of Left and Right.
    if (editRow != -1 && editRow != kEndRow) {
        menuPointerWheelAdjusts();
    } else {
        menuPointerWheelTaken();
    }
}

}  // namespace zimbrel::game::ui
