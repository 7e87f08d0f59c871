/*
 * Lets the player spell a name of five two-byte characters on a grid and confirms it with two
 * system messages. dialogState leads from typing through the first and the final question to
 * finished; "no" goes back one step each time. The text and the write position live in the shared
 * player name buffer, while the page holds the cursor, the fade and the sprites. handleInput edits
 * the name only after the fade-in and with no message window open, and update polls the answers
 * and then draws.
 */
#include "game/menus/name_entry_page.h"

#include "audio/sound_manager.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kNameEntryTitleText = 10;
constexpr int32_t kNameEntryHelpText = 20;
constexpr int32_t kNameEntryMusic = 24;
constexpr int32_t kFlagMenuMusic = 950;
constexpr int32_t kFirstExtraFlag = 1265;  // 1265..1268: the extras chosen in the first question
constexpr int32_t kExtraAnswerFirst = 13;
constexpr int32_t kExtraAnswerLast = 16;
constexpr int32_t kMsgExtras = 63;  // the first question: which extras to play with
constexpr int32_t kMsgNameRight = 62;
constexpr uint8_t kSjisSpaceLead = 0x81;
constexpr uint8_t kSjisSpaceTrail = 0x40;
constexpr int kLastSlot = NameEntryPage::kNameSlots - 1;
constexpr int kGridWrap = NameEntryPage::kCells - NameEntryPage::kColumns;  // 90: top row to bottom row

// Codes of the grid's last four cells: draw prints nothing for them and pointerRegions gives them
// no region of their own.
constexpr std::array<uint16_t, 4> kControlCodes = {0x95BD, 0x95D0, 0x8970, 0x8F49};

struct Box {
    float x, y, w, h;
};
constexpr Box kEndButton = {440, 336, 31, 35};

// 15 cells a row: upper case, lower case, symbols, digits and the controls.
constexpr std::array<uint16_t, NameEntryPage::kCells> buildGrid() {
    std::array<uint16_t, NameEntryPage::kCells> g{};
    for (int i = 0; i < 15; ++i) g[i] = static_cast<uint16_t>(0x8260 + i);
    // Continues the row above: 0x8260 + 15 is 0x826F, and 15 + 11 cells make up the 26 letters.
    // The four cells left over hold the blank, 0x8140.
    for (int i = 0; i < 15; ++i) g[15 + i] = i < 11 ? static_cast<uint16_t>(0x826F + i) : 0x8140;
    for (int i = 0; i < 15; ++i) g[30 + i] = static_cast<uint16_t>(0x8281 + i);
    for (int i = 0; i < 15; ++i) g[45 + i] = i < 11 ? static_cast<uint16_t>(0x8290 + i) : 0x8140;
    constexpr uint16_t kRow4[15] = {0x817B, 0x817C, 0x8196, 0x815E, 0x8181, 0x8143, 0x8144, 0x8145,
                                    0x8146, 0x8147, 0x8165, 0x8166, 0x8167, 0x8168, 0x8149};
    constexpr uint16_t kRow5[15] = {0x8183, 0x8184, 0x8169, 0x816A, 0x8194, 0x8190, 0x8193, 0x8195,
                                    0x8148, 0x8197, 0x8160, 0x8162, 0x815F, 0x8151, 0x8140};
    constexpr uint16_t kRow6Tail[6] = {0x824F, 0x8140, 0x95BD, 0x95D0, 0x8970, 0x8F49};
    for (int i = 0; i < 15; ++i) g[60 + i] = kRow4[i];
    for (int i = 0; i < 15; ++i) g[75 + i] = kRow5[i];
    // Nine digits counting up from 0x8250, then 0x824F, the code before them, in cell 99: zero
    // stands after nine.
    for (int i = 0; i < 9; ++i) g[90 + i] = static_cast<uint16_t>(0x8250 + i);
    for (int i = 0; i < 6; ++i) g[99 + i] = kRow6Tail[i];
    return g;
}

constexpr std::array<uint16_t, NameEntryPage::kCells> kGrid = buildGrid();

float cellX(int n) {
    const int column = n % NameEntryPage::kColumns;
    // A gap one cell wide follows each group of five columns: cell 7 lies at 32 + 182 + 26 = 240.
    return static_cast<float>(32 + 26 * column + 26 * (column / 5));
}
float cellY(int n) { return static_cast<float>(148 + 32 * (n / NameEntryPage::kColumns)); }

float slotX(int k) { return static_cast<float>(186 + 30 * k); }

// Sets the pen for each slot, so the spacing follows slotX and not the glyphs. Layer, colour and
// proportional mode must be set by the caller; scale and depth stay changed in the shared printer
// afterwards.
void printName(float y, float depth) {
    TextPrinter& printer = TextPrinter::instance();
    const char* text = playerNameBuffer().text;
    printer.scaleX = 11.2f;
    printer.scaleY = 12.6f;
    printer.depth = depth;
    for (int k = 0; k < NameEntryPage::kNameSlots; ++k) {
        printer.penX = slotX(k);
        printer.penY = y;
        printer.print("%c%c\n", text[2 * k], text[2 * k + 1]);
    }
}

}  // namespace

// An index outside the grid gives 0, which is no control code.
uint16_t nameEntryCell(int n) { return n >= 0 && n < NameEntryPage::kCells ? kGrid[static_cast<size_t>(n)] : 0; }

bool nameEntryIsControl(uint16_t code) {
    for (uint16_t c : kControlCodes)
        if (c == code) return true;
    return false;
}

void NameEntryPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kNameEntryTitleText));
    playerNameReset();
    open = 1;
    finished = 0;
    dialogState = kTyping;
    cellCursor = 0;
    gridMode = savedGridMode = kGridTyping;
    gridTable = 2;
    playerNameBuffer().position = 0;
    SpriteList& list = SpriteList::instance();
    const int gradient = WindowGradient::instance().textureId();
    // Without a gradient texture the cursor box and the underlines are not made, which is why
    // moveCursor and draw test those pointers.
    if (gradient >= 0) {
        gridCursor = list.alloc(0, 0, 0.9f, 23, 28, 0, 1, 33, 32, gradient, 2);
        for (int k = 0; k < kNameSlots; ++k)
            underlines[static_cast<size_t>(k)] =
                list.alloc(slotX(k), 104, 1, 26, 2, 0, 0, 0, 0, SpriteList::kUntextured, 1);
    }
    controls[0] = list.alloc(kEndButton.x, kEndButton.y, 1, kEndButton.w, kEndButton.h, 62, 35, 93, 70, 46, 1);
    // Has to follow the allocation, since moveCursor can only place a box that exists.
    moveCursor(0);
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    pulseAngle = 0;
    // Zero alpha keeps input out until update has faded the page in, which takes at least eleven
    // ticks.
    fadeAlpha = 0;
}

// Also called from questionSteps once the name is accepted, so the page can close in the middle of
// its own update.
void NameEntryPage::leave() {
    SystemMessage::instance().close();
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    menuFreeSprite(gridCursor);
    for (SpriteNode*& s : underlines) menuFreeSprite(s);
    for (SpriteNode*& s : controls) menuFreeSprite(s);
}

// Places the cursor box on a cell; the END button takes a larger box.
void NameEntryPage::moveCursor(int cell) {
    cellCursor = static_cast<uint8_t>(cell);
    if (!gridCursor) return;
    const bool end = cell == kEndCell;
    gridCursor->cx = cellX(cell) + 8;
    gridCursor->cy = cellY(cell) + (end ? 13.0f : 9.0f);
    // Half sizes: 11.5 by 14 is half of the 23 by 28 box made in enter.
    gridCursor->hw = end ? 16.5f : 11.5f;
    gridCursor->hh = end ? 19.5f : 14.0f;
}

// While a message window is open the buttons belong to that window, not to the grid.
bool NameEntryPage::takesInput() const {
    return open && fadeAlpha == kMenuFadeFull && !SystemMessage::instance().isOpen;
}

void NameEntryPage::askFirstQuestion() {
    // Clearing all four flags first drops the extra chosen in an earlier pass, when the final
    // question was answered "no".
    for (int32_t id = kFirstExtraFlag; id < kFirstExtraFlag + 4; ++id) GameFlags::instance().clear(id);
    dialogState = kFirstQuestion;
    SystemMessage::instance().open(kMsgExtras, kMenuMessageNoValue);
}

void NameEntryPage::askFinalQuestion() {
    SystemMessage::instance().close();
    dialogState = kFinalQuestion;
    SystemMessage::instance().open(kMsgNameRight, kMenuMessageNoValue);
}

// The fifth slot is the last: further characters overwrite it and the cursor waits on END.
void NameEntryPage::writeAndAdvance(uint16_t code, bool write) {
    PlayerNameBuffer& name = playerNameBuffer();
    const int p = name.position;
    if (write) {
        name.text[2 * p] = static_cast<char>(code >> 8);
        name.text[2 * p + 1] = static_cast<char>(code & 0xff);
    }
    // From slot 3 the position goes on to 4; from 4 it stays there and the cursor jumps to END.
    if (p + 1 > kLastSlot) {
        name.position = kLastSlot;
        moveCursor(kEndCell);
    } else {
        name.position = static_cast<uint8_t>(p + 1);
    }
    menuPlaySe(kSeConfirmed);
}

void NameEntryPage::confirmCell() {
    if (dialogState != kTyping) return;
    if (cellCursor == kEndCell) {
        // An unset name is refused here, so the questions are reached only with a name.
        if (!playerNameIsSet()) {
            menuPlaySe(kSeRefused);
            return;
        }
        // Saved here and not in askFirstQuestion, which runs again after a "no" to the final
        // question, when gridMode is already kGridAsking and the typing mode would be lost.
        savedGridMode = gridMode;
        gridMode = kGridAsking;
        askFirstQuestion();
        return;
    }
    const uint16_t code = nameEntryCell(cellCursor);
    // A control code writes nothing but still advances, leaving the slot's text as it was.
    writeAndAdvance(code, !nameEntryIsControl(code));
}

void NameEntryPage::backOneSlot() {
    PlayerNameBuffer& name = playerNameBuffer();
    const int p = name.position;
    // Blanks the slot at the position before stepping back, so the character in the slot before
    // goes only with the next press. In slot 0 the blanking still happens, but without a step or a
    // sound.
    name.text[2 * p] = static_cast<char>(kSjisSpaceLead);
    name.text[2 * p + 1] = static_cast<char>(kSjisSpaceTrail);
    if (p == 0) return;
    name.position = static_cast<uint8_t>(p - 1);
    menuPlaySe(kSeCancelled);
}

// The questions are answered in the system message window (Circle answers "no" there).
void NameEntryPage::questionSteps() {
    SystemMessage& message = SystemMessage::instance();
    // The two questions form one else-if chain: when the first is answered and the second opened,
    // the new window is not polled until the next tick. Answer 0 means that nothing has been
    // chosen yet.
    if (dialogState == kFirstQuestion && messageFrameIsOpen()) {
        const int answer = message.answer();
        if (answer == 2) {
            gridMode = savedGridMode;
            dialogState = kTyping;
            message.close();
        } else if (answer != 0) {
            // Answer 15 sets flag 1265 + 15 - 13 = 1267. Another answer that is neither 0 nor 2
            // sets no flag but goes on to the final question all the same.
            if (answer >= kExtraAnswerFirst && answer <= kExtraAnswerLast)
                GameFlags::instance().set(kFirstExtraFlag + answer - kExtraAnswerFirst);
            askFinalQuestion();
        }
    } else if (dialogState == kFinalQuestion && messageFrameIsOpen()) {
        const int answer = message.answer();
        if (answer == 1) {
            finished = 1;
            dialogState = kFinished;
            message.close();
            leave();
            ScreenFade::instance().start(0x40000000u, 0, 0);
            ScreenFade::instance().start(0x80000000u, 16, 0);
            soundManager().stopBgm(8);
        } else if (answer == 2) {
            // "No" asks the first question again.
            message.close();
            // gridMode stays at kGridAsking, so the cursor box remains hidden; savedGridMode still
            // holds the mode to return to.
            askFirstQuestion();
            menuPlaySe(kSeCancelled);
        }
    }
}

void NameEntryPage::update() {
    if (!open) return;
    // The pulse and the fade-in advance only while typing and stand still during the questions.
    if (dialogState == kTyping) {
        pulseAngle += 15;
        if (pulseAngle > 360) pulseAngle = -360;
        menuFadeIn(fadeAlpha);
    }
    // An inactive help box serves as the sign that help and music have yet to start; the music
    // therefore waits for the end of the fade-in too.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) {
        menuShowHelp(stringsGet(kNameEntryHelpText), kMenuHelpNarrow);
        soundManager().playBgm(kNameEntryMusic, 4, 1);
        GameFlags::instance().set(kFlagMenuMusic);
    }
    PlayerNameBuffer& name = playerNameBuffer();
    // Recomputed each tick: 1 only while typing in the first slot with no name set.
    name.mayLeave = !playerNameIsSet() && name.position == 0 && dialogState == kTyping ? 1 : 0;
    questionSteps();
    // questionSteps may have called leave, which frees the sprites, so open is tested again before
    // drawing.
    if (open) draw();
}

void NameEntryPage::draw() {
    animateTitle();
    // Follows a sine between 0 and 254: angle -90 gives 0, angle 0 gives 127, angle 90 gives 254.
    // Until the fade-in is complete it is 0.
    const int32_t pulse =
        fadeAlpha == kMenuFadeFull ? static_cast<int32_t>((menuSinDeg(static_cast<float>(pulseAngle)) + 1) * 127) : 0;
    for (SpriteNode* s : controls)
        if (s) s->colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.proportional = 0;
    printer.colour = menuWithAlpha(kMenuTextPlain, fadeAlpha);
    printName(74, 1);
    const int position = playerNameBuffer().position;
    // Only the underline of the slot being written pulses; during the questions it holds the
    // steady fade alpha. The others keep a fixed colour.
    for (int k = 0; k < kNameSlots; ++k) {
        SpriteNode* line = underlines[static_cast<size_t>(k)];
        if (!line) continue;
        if (k == position)
            line->colour = menuWithAlpha(kMenuTextHighlight, gridMode == kGridAsking ? fadeAlpha : pulse);
        else
            line->colour = 0x407f6363;
    }
    // printName left its larger scale in the printer, so the grid sets its own.
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 1.0f;
    for (int n = 0; n < kCells; ++n) {
        const uint16_t code = kGrid[static_cast<size_t>(n)];
        if (nameEntryIsControl(code)) continue;
        const bool lit = n == cellCursor && gridMode < kGridAsking;
        printer.colour = menuWithAlpha(lit ? kMenuTextHighlight : kMenuTextPlain, fadeAlpha);
        printer.penX = cellX(n);
        printer.penY = cellY(n);
        printer.print("%c%c", static_cast<char>(code >> 8), static_cast<char>(code & 0xff));
    }
    // Colour 0 has zero alpha, which hides the box during the questions without freeing it.
    if (gridCursor) gridCursor->colour = gridMode == kGridAsking ? 0 : menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    // Prints the name a second time, on layer 0 and lower down, while the player is asked whether
    // it is right.
    if (dialogState == kFinalQuestion) {
        printer.layer = 0;
        printer.colour = menuWithAlpha(kMenuTextPlain, fadeAlpha);
        printName(154, 5);
    }
    // The printer is shared, so the layer, mode and colour set above are put back for whoever
    // prints next.
    printer.layer = 1;
    printer.proportional = 1;
    printer.colour = kMenuTextRest;
}

void NameEntryPage::handleInput() {
    if (!takesInput()) return;
    const PadState& pad = padState();
    // Cross goes before Circle and Circle before Start, and each returns, so a tick carries out
    // one button and no cursor movement along with it.
    if (pad.pressed & kPadCross) {
        confirmCell();
        return;
    }
    if (pad.pressed & kPadCircle) {
        backOneSlot();
        return;
    }
    if (pad.pressed & kPadStart) {
        moveCursor(kEndCell);
        menuPlaySe(kSePage);
        return;
    }
    const bool moves = dialogState == kTyping && gridMode < kGridAsking;
    // Left and right are tested apart from up and down, so a diagonal moves the cursor along both
    // axes in one tick. Left from cell 0 goes to END and right from END to cell 0.
    if (pad.repeat & kMenuLeft) {
        if (moves) {
            moveCursor(cellCursor == 0 ? kEndCell : cellCursor - 1);
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuRight) {
        if (moves) {
            moveCursor(cellCursor == kEndCell ? 0 : cellCursor + 1);
            menuPlaySe(kSeCursor);
        }
    }
    if (pad.repeat & kMenuUp) {
        // Wraps within the column: up from cell 7 goes to 97, and down from 97 back to 7.
        moveCursor(cellCursor < kColumns ? cellCursor + kGridWrap : cellCursor - kColumns);
        menuPlaySe(kSeCursor);
    } else if (pad.repeat & kMenuDown) {
        moveCursor(cellCursor >= kGridWrap ? cellCursor - kGridWrap : cellCursor + kColumns);
        menuPlaySe(kSeCursor);
    }
}

void NameEntryPage::pointerHover() {
    if (!takesInput() || dialogState != kTyping || gridMode >= kGridAsking) return;
    const int32_t hover = menuPointerHoverIndex(this);
    if (hover >= 0 && hover < kCells && hover != cellCursor) {
        moveCursor(hover);
        menuPlaySe(kSeCursor);
    }
}

void NameEntryPage::pointerRegions() {
    if (!open || SystemMessage::instance().isOpen) return;
    for (int n = 0; n < kCells; ++n) {
        if (nameEntryIsControl(kGrid[static_cast<size_t>(n)])) continue;
        // The regions are as large as the cell pitch, 26 by 32, so neighbours touch without
        // overlapping: cell 0 covers x 27 to 53 and cell 1 starts at 53. The gaps between the
        // groups of five stay uncovered.
        menuPointerAddRegion(this, n, cellX(n) - 5, cellY(n) - 7, 26, 32, kPadCross, 0);
    }
    // END takes the button sprite's own rectangle and carries the Cross bit like the cells, so it
    // leads to the same confirmCell.
    menuPointerAddRegion(this, kEndCell, kEndButton.x, kEndButton.y, kEndButton.w, kEndButton.h, kPadCross, 0);
}

}  // namespace zimbrel::game::ui
