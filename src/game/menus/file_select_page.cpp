/*
 * Runs the three-slot save page as a state machine. Its current state lives in the shared outcome,
 * not in the page, and survives leave(). Input opens a message, and an accepted answer moves to a
 * wait state; update() then counts a delay down, posts a request to the save data manager, waits
 * until nothing is pending and turns the result into the next state or an error message. Message
 * kinds are part of the control flow, because the answer handlers switch on the kind of the open
 * message. Drawing reads the same cursor and slot states, and shows the chosen slot in the top row
 * while a message is open.
 */
#include "game/menus/file_select_page.h"

#include <algorithm>
#include <string_view>

#include "audio/sound_manager.h"
#include "game/events/event_mode.h"
#include "game/menus/menu_host.h"
#include "game/menus/menu_in_game.h"
#include "game/menus/option_page.h"
#include "game/progress/ranking.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_start.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"
#include "path_text.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kFileSelectPlateSlot = 47;
constexpr int kBodySlot = 39;
constexpr int32_t kFileSelectTitleText = 9;
constexpr int32_t kLoadHelpText = 21;
constexpr int32_t kSaveHelpText = 22;
// The help texts follow the order of the Choice values: showChoiceHelp() adds the distance from
// choice 17, so choice 19 reads text 25. Reordering either list breaks the match.
constexpr int32_t kFirstChoiceHelpText = 23;  // 23..26 for the slot menu's choices 17..20
constexpr int32_t kEmptyText = 27;
constexpr int32_t kUnusableText = 28;
constexpr int32_t kDepthText = 29;
// Kinds 0..9 use texts 30..39. Text 40 already belongs to something else, so a tenth step would
// print an unrelated string.
constexpr int32_t kFirstKindText = 30;
constexpr int32_t kFractionText = 40;
constexpr int32_t kUseText = 41;
constexpr int32_t kFirstGameLevelText = 42;
constexpr int32_t kRecreateWaitTicks = 120;
constexpr int32_t kRequestDelay = 30;
constexpr float kSlotStep = 115;
constexpr uint32_t kSidewaysBits = 0xca000;  // the d-pad's and the left stick's left and right

// System message kinds of the page.
enum Msg : int {
    kMsgNoFileAskCreate = 11,
    kMsgDeleting = 12,
    kMsgRecreated = 13,
    kMsgCreating = 15,
    kMsgLoadAsk = 18,
    kMsgLoadingWait = 19,
    kMsgLoadedPlay = 20,
    kMsgLoadBroken = 21,
    kMsgDamaged = 24,
    kMsgNoCard = 26,
    kMsgSaveAskEmpty = 34,
    kMsgSaveAskOver = 35,
    kMsgDamagedAskSave = 36,
    kMsgSaving = 38,
    kMsgSaved = 39,
    kMsgWriteFailed = 40,
    kMsgNoSpace = 41,
    kMsgNewGameAsk = 61,
    kMsgSlotMenu = 66,
    kMsgClearAsk = 67,
    kMsgClearing = 68,
    kMsgCleared = 70,
};
// The slot menu's choices.
enum Choice : int { kChoiceNewGame = 17, kChoiceLoad = 18, kChoiceSettings = 19, kChoiceClear = 20 };
constexpr int kAnswerYes = 1;
constexpr int kAnswerNo = 2;

struct PlatePiece {
    float x, y, w, h, u0, v0, u1, v1;
};

// The slot plate: four corners, 29 pieces along the top and the bottom edge
// and two on each side, around the 349 x 60 body; slot 0's places.
PlatePiece platePiece(int i) {
    // The edges are the left and top positions of the pieces, so the plate really ends at 437 + 12
    // = 449 and 141 + 15 = 156. The 29 run pieces share the 349 units between the corners, about
    // 12.03 each. The total of 4 + 58 + 4 pieces must equal kPlatePieces.
    constexpr float kLeft = 76, kTop = 66, kRight = 437, kBottom = 141, kCorner = 12, kEdge = 15;
    constexpr int kRun = 29;
    constexpr float kRunWidth = (kRight - kLeft - kCorner) / kRun;
    // For the corners, bit 0 of the index picks the right side and bit 1 the bottom: piece 3 is
    // the bottom right one, at 437, 141.
    if (i < 4) {
        const bool right = i & 1, bottom = i & 2;
        return {right ? kRight : kLeft,
                bottom ? kBottom : kTop,
                kCorner,
                kEdge,
                right ? 20.0f : 0.0f,
                bottom ? 17.0f : 0.0f,
                right ? 32.0f : 12.0f,
                bottom ? 32.0f : 15.0f};
    }
    i -= 4;
    // The first 29 of these pieces form the top edge and the next 29 the bottom one. Piece 35
    // becomes 31 here, so it lies on the bottom edge at column 2, x = 88 + 2 * 12.03, about 112.
    if (i < 2 * kRun) {
        const bool bottom = i >= kRun;
        const float x = kLeft + kCorner + kRunWidth * static_cast<float>(i % kRun);
        return {x, bottom ? kBottom : kTop, kRunWidth, kEdge, 12, bottom ? 17.0f : 0.0f, 20, bottom ? 32.0f : 15.0f};
    }
    // What is left is 0..3: odd values go to the right side, and the halved value picks the upper
    // (y 81) or lower (y 111) piece. Both sides share one strip of the texture.
    i -= 2 * kRun;
    const bool right = i & 1;
    const float y = kTop + kEdge + 30.0f * static_cast<float>(i / 2);
    return {right ? kRight : kLeft, y, kCorner, 30, 0, 15, 12, 17};
}

// The number plate of slot n (0..2) shows its number.
void setNumberPlate(SpriteNode* s, int n) {
    if (!s) return;
    const TextureBank& bank = TextureBank::instance();
    // The max keeps the divisions below defined if the bank reports a size of 0. The digits sit 24
    // texels apart from u = 32, so slot 2 takes texels 80 to 104.
    const float w = static_cast<float>(std::max(1, bank.width(kFileSelectPlateSlot)));
    const float h = static_cast<float>(std::max(1, bank.height(kFileSelectPlateSlot)));
    s->uL = (32.0f + 24.0f * static_cast<float>(n)) / w;
    s->uR = (56.0f + 24.0f * static_cast<float>(n)) / w;
    s->vT = 0;
    s->vB = 30.0f / h;
}

SaveDataManager& saves() { return SaveDataManager::instance(); }
SystemMessage& message() { return SystemMessage::instance(); }

// A message about the file names the folder that holds it, so that the player can
// find the file, and the copies of damaged files kept beside it.
void noteSaveFolder(std::string_view label) { message().setNote(label, utf8Text(saves().directory())); }
FileSelectOutcome& outcome() { return fileSelectOutcome(); }
// Requests are posted, and results read, when this holds; the wait states and the button input
// both depend on it.
bool managerIdle() { return saves().pending == 0; }

void fadeToBlack() {
    ScreenFade::instance().start(0, 0, 0);
    ScreenFade::instance().start(0x7f000000u, 16, 0);
}

void centredText(const char* text, float y) {
    TextPrinter& printer = TextPrinter::instance();
    float x = 0;
    textCenterPos(printer.measure("%s", text), 0, &x, nullptr);
    printer.penX = x;
    printer.penY = y;
    printer.print("%s", text);
}

}  // namespace

std::string fileSelectLevelText(int64_t level) {
    // Levels above 99 are shown as 99, so 150 prints 99. A level below 1 gives a fixed text
    // without a number.
    return level >= 1 ? "\x81{" + std::to_string(std::min<int64_t>(level, 99)) : std::string("\x81|1");
}

int32_t fileSelectDepth(int32_t floor, int32_t kind) {
    // Floor 91 with a kind outside 3..9 has no depth; the caller prints 0 for the -1. Otherwise
    // kind 1 counts from the top of the floor and the other kinds one floor further: floor 4 gives
    // 400 for kind 1 and 500 for kind 2. Floor 99 of kind 1 is a fixed 99999.
    if (floor == 91 && (kind < 3 || kind > 9)) return -1;
    if (floor == 99 && kind == 1) return 99999;
    return kind == 1 ? floor * 100 : floor * 100 + 100;
}

bool FileSelectPage::loadMode() const { return outcome().mode == kLoadMode; }
// The cursor is stored outside the page, so it is clamped on each read. That keeps the result a
// valid index for the slot arrays whatever the outcome holds.
int FileSelectPage::slot() const { return std::clamp<int>(outcome().slotCursor, 0, kSlots - 1); }

std::unique_ptr<MenuPage> FileSelectPage::makeNext() { return std::make_unique<OptionPage>(); }

void FileSelectPage::enter() {
    saves().requestSummaries();
    // The summaries are requested above; this arms the check that waitingState() posts once the
    // manager is idle again.
    checkState = kCheckToRequest;
    delay = kRequestDelay;
    buildFrame();
    buildTitle(stringsGet(kFileSelectTitleText));
    open = 1;
    // Until a load succeeds or a new game starts, mode 0 and slot -1 stand for no slot chosen.
    // Resetting them here keeps the choice of an earlier visit from being taken for a new one.
    GameStart::instance().mode = 0;
    GameStart::instance().slot = -1;
    FileSelectOutcome& out = outcome();
    out.mode = menuSceneIs("GameLoad") ? kLoadMode : kSaveMode;
    // A valid cursor is kept, so the page opens again on the slot used last.
    if (out.slotCursor < 0 || out.slotCursor >= kSlots) out.slotCursor = 0;
    out.state = kReading;
    goOn = pulseAngle = fadeAlpha = 0;
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    buildSlots();
    if (menuInGame() || menuSceneIs("Ending..")) {
        buildBackground();
        miniMapWasShown = menuHideMiniMap();
        soundManager().fadeBgmLevel(1.0f, 4);
        soundManager().setMuteBypass(1);
        eventState().requestCrossfade(0, 5);
    }
    ScreenFade::instance().start(0, 0, 0);
}

void FileSelectPage::buildSlots() {
    TextureBank& bank = TextureBank::instance();
    if (!bank.isLoaded(kFileSelectPlateSlot)) bank.load(kFileSelectPlateSlot);
    SpriteList& list = SpriteList::instance();
    for (int k = 0; k < kSlots; ++k) {
        const float dy = kSlotStep * static_cast<float>(k);
        for (int i = 0; i < kPlatePieces; ++i) {
            const PlatePiece p = platePiece(i);
            plates[k][i] = list.alloc(p.x, p.y + dy, 2, p.w, p.h, p.u0, p.v0, p.u1, p.v1, kFileSelectPlateSlot, 1);
        }
        // The body fills the inside of the frame from platePiece(): 76 + 12 = 88 across and 66 +
        // 15 = 81 down, 349 x 60. Changing one of the two means changing the other.
        bodies[k] = list.alloc(88, 81 + dy, 2, 349, 60, 50, 42, 58, 50, kBodySlot, 1);
        numberPlates[k] = list.alloc(64, 96 + dy, 2.1f, 24, 30, 0, 0, 24, 30, kFileSelectPlateSlot, 1);
        setNumberPlate(numberPlates[k], k);
    }
    // Without a gradient texture no select box is made, which is why draw() tests the pointer.
    const int gradient = WindowGradient::instance().textureId();
    if (gradient >= 0) selectBox = list.alloc(76, 84, 1, 373, 72, 0, 1, 33, 32, gradient, 1);
}

void FileSelectPage::freeSlots() {
    for (auto& plate : plates)
        for (SpriteNode*& s : plate) menuFreeSprite(s);
    for (SpriteNode*& s : bodies) menuFreeSprite(s);
    for (SpriteNode*& s : numberPlates) menuFreeSprite(s);
    menuFreeSprite(selectBox);
    TextureBank::instance().unload(kFileSelectPlateSlot);
}

void FileSelectPage::leave() {
    message().close();
    freePanel();
    freeFrame();
    TextBoxes::instance().clear(0);
    // From here update() and the input methods return at once. The outcome's state is left as it
    // is, since it is what tells the hosting scene how the visit ended.
    open = 0;
    freeSlots();
    if (menuInGame()) {
        soundManager().fadeBgmLevel(0.7f, 4);
        menuRestoreMiniMap(miniMapWasShown);
        soundManager().setMuteBypass(0);
        eventState().requestCrossfade(0, 8);
    }
    saves().clearCheck();
    delay = kRequestDelay;
}

void FileSelectPage::leaveWithFade() {
    leave();
    fadeToBlack();
}

void FileSelectPage::update() {
    if (!open) return;
    animateTitle();
    if (titleSettled) draw();
    // This runs after the drawing because it can end in leave(), which frees the sprites that
    // draw() colours.
    runState();
}

// ---- The request cycle ----

void FileSelectPage::runState() {
    const int32_t state = outcome().state;
    switch (state) {
        case kReading:
        case kLoading:
        case kLoadingSettings:
        case kSaving:
        case kClearing:
        case kRecreating: waitingState(state); break;
        case kLoadWait:
        case kLoadSettingsWait:
        case kSaveWait:
        case kClearWait:
        case kRecreateWait: delayedState(state); break;
        case kError:
            if (message().isOpen) errorAnswer();
            break;
        default: break;
    }
}

// The states that wait for the manager to finish a request.
void FileSelectPage::waitingState(int32_t state) {
    if (!managerIdle()) return;
    // One check is posted per cycle: the flag stays at kCheckRequested until a finished save,
    // clear or recreation, or the retry after an error, arms it again.
    if (checkState == kCheckToRequest) {
        saves().requestCheck();
        checkState = kCheckRequested;
    }
    // The progress message of the request has to go before the result opens its own. kReading has
    // no progress message of its own to close.
    if (state != kReading) message().close();
    // A failure ends the cycle here, before the switch, so the success steps below never run for
    // it. errorAnswer() takes over from the next update.
    if (reportResult(state)) {
        outcome().state = kError;
        saves().clearCheck();
        delay = kRequestDelay;
        return;
    }
    FileSelectOutcome& out = outcome();
    switch (state) {
        case kReading:
            // This fills the states of the whole page from the summaries; saving and clearing
            // later change just the entry of the chosen slot.
            for (int k = 0; k < kSlots; ++k) slotState[k] = saves().summaries[k].inUse ? kSlotInUse : kSlotEmpty;
            out.state = kChoosing;
            break;
        case kLoading:
            // The page stays open in kLoaded until a button press reaches loadModeInput(), which
            // applies the configuration and leaves.
            message().open(kMsgLoadedPlay, kMenuMessageNoValue);
            GameStart::instance().mode = 0;
            GameStart::instance().slot = slot();
            out.state = kLoaded;
            break;
        case kLoadingSettings:
            // Loading the settings asks for no confirmation: the page leaves at once. GameStart
            // keeps the slot of -1 from enter(), which separates this from a full load.
            out.state = kSettingsLoaded;
            GameConfig::instance().apply();
            leaveWithFade();
            break;
        case kSaving:
            message().open(kMsgSaved, kMenuMessageNoValue);
            if (!saves().keptFile.empty())
                message().setNote("The damaged file was kept as", utf8Text(saves().keptFile));
            slotState[slot()] = kSlotInUse;
            out.state = kChoosing;
            checkState = kCheckToRequest;
            break;
        case kRecreating: {
            // The first recreation in a run shows its message for a while; later ones do not wait.
            const bool waited = out.waitCount > kRecreateWaitTicks;
            out.waitCount += 1;
            if (!waited) break;
            message().open(kMsgRecreated, kMenuMessageNoValue);
            out.state = kChoosing;
            checkState = kCheckToRequest;
            break;
        }
        case kClearing:
            message().open(kMsgCleared, slot() + 1);
            slotState[slot()] = kSlotEmpty;
            out.state = kChoosing;
            checkState = kCheckToRequest;
            break;
        default: break;
    }
}

// The states that count a delay down before posting their request.
void FileSelectPage::delayedState(int32_t state) {
    // A delay of 30 reaches 0 on the 30th update and the request is posted in that same update. If
    // the manager is still busy then, the delay stays at 0 and the post is tried again on later
    // updates.
    if (!managerIdle() || delay > 0) delay = std::max(0, delay - 1);
    if (delay != 0 || !managerIdle()) return;
    FileSelectOutcome& out = outcome();
    switch (state) {
        case kLoadWait:
            saves().requestLoadSlot(slot());
            out.state = kLoading;
            break;
        case kLoadSettingsWait:
            // This is the same request as for a full load; the state set next is what makes
            // waitingState() treat the result as settings only.
            saves().requestLoadSlot(slot());
            out.state = kLoadingSettings;
            break;
        case kSaveWait:
            saves().requestSaveSlot(slot());
            out.state = kSaving;
            break;
        case kClearWait:
            saves().requestClearSlot(slot());
            out.state = kClearing;
            break;
        case kRecreateWait:
            message().close();
            message().open(kMsgDeleting, kMenuMessageNoValue);
            saves().requestDeleteFile();
            out.state = kRecreating;
            break;
        default: break;
    }
}

// Opens the message for the manager's result; false when there is nothing to report.
bool FileSelectPage::reportResult(int32_t state) {
    // The same result leads to different messages in the two modes, because saving can offer to
    // create or replace the file while loading cannot.
    const bool save = !loadMode();
    // The manager keeps no detail of a failure: the messages that show a number show the slot's.
    const int32_t value = slot() + 1;
    switch (saves().result) {
        case 1:
            if (!save) return false;
            message().open(kMsgNoSpace, value);
            return true;
        case SaveDataManager::kDamaged:
            // A damaged file makes the three slots unusable together. In save mode this is
            // reported only when a save has just been tried; in the other save mode states the
            // cycle goes on, and kReading then fills the slot states from the summaries.
            slotState.fill(kSlotUnusable);
            if (save && state == kSaving) {
                message().open(kMsgDamagedAskSave, value);
                noteSaveFolder("Saving keeps the damaged file beside it, in");
                return true;
            }
            if (!save) {
                message().open(kMsgDamaged, kMenuMessageNoValue);
                noteSaveFolder("The save file is in");
                return true;
            }
            return false;
        case SaveDataManager::kWriteFailed:
        case 6:
            message().open(state == kSaving ? kMsgWriteFailed : kMsgLoadBroken,
                           state == kSaving ? value : kMenuMessageNoValue);
            noteSaveFolder("The save file is in");
            return true;
        // Save mode asks whether to create the file, which can lead to kRecreateWait. Load mode
        // has nothing to create, so its message ends in leave().
        case 5: message().open(save ? kMsgNoFileAskCreate : kMsgNoCard, kMenuMessageNoValue); return true;
        default: return false;
    }
}

// The error messages are answered here, not by the page's input.
void FileSelectPage::errorAnswer() {
    SystemMessage& m = message();
    FileSelectOutcome& out = outcome();
    // The messages without a yes or no are closed by either button; the two questions go by
    // answer() instead.
    const bool pressed = (padState().pressed & (kPadCross | kPadCircle)) != 0;
    switch (m.kind) {
        case kMsgNoFileAskCreate:
            if (m.answer() == kAnswerYes) {
                askThenWait(kMsgCreating, kMenuMessageNoValue, kRecreateWait);
            } else if (m.answer() == kAnswerNo) {
                m.close();
                leave();
            }
            break;
        case kMsgDamagedAskSave:
            if (m.answer() == kAnswerYes) {
                askThenWait(kMsgSaving, slot() + 1, kSaveWait);
            } else if (m.answer() == kAnswerNo) {
                m.close();
                // Returning to kReading with the check armed runs the cycle again, so the page
                // goes on with a fresh result instead of leaving.
                out.state = kReading;
                checkState = kCheckToRequest;
            }
            break;
        case kMsgNoSpace:
            if (pressed) {
                m.close();
                out.state = kReading;
                checkState = kCheckToRequest;
            }
            break;
        case kMsgLoadBroken:
        case kMsgDamaged:
        case kMsgNoCard:
        case kMsgWriteFailed:
            if (pressed) {
                m.close();
                leave();
            }
            break;
        default: break;
    }
}

// Opens the message of a request about to be posted and waits before posting it.
void FileSelectPage::askThenWait(int kind, int32_t value, int32_t nextState) {
    // The progress message is opened now but the request is posted only after the delay, from
    // delayedState(). The old check result is cleared first so that it is not taken for the result
    // of the new request.
    message().open(kind, value);
    saves().clearCheck();
    delay = kRequestDelay;
    outcome().state = nextState;
}

// ---- Input ----

void FileSelectPage::showChoiceHelp() {
    const int choice = message().choice();
    // choice() can lie outside the menu's range, and then the help stays as it is instead of
    // reading a wrong text.
    if (choice >= kChoiceNewGame && choice <= kChoiceClear)
        menuShowHelp(stringsGet(kFirstChoiceHelpText + choice - kChoiceNewGame), kMenuHelpNarrow);
}

void FileSelectPage::handleInput() {
    const int32_t state = outcome().state;
    // The wait states are shut out here, so a second request cannot be started while one is being
    // prepared or carried out. Input also waits until the page has faded in past 63.
    if (!open || fadeAlpha <= 63 || (state != kChoosing && state != kLoaded && state != kError)) return;
    const PadState& pad = padState();
    if (pad.pressed & kSidewaysBits) return;
    const bool messageOpen = message().isOpen != 0;
    int8_t& cursor = outcome().slotCursor;
    if (pad.repeat & kMenuUp) {
        if (!messageOpen) {
            // The cursor wraps: up from slot 0 goes to slot 2, and down from slot 2 goes to slot
            // 0.
            cursor = static_cast<int8_t>(cursor <= 0 ? kSlots - 1 : cursor - 1);
            menuPlaySe(kSeCursor);
        } else if (message().kind == kMsgSlotMenu) {
            showChoiceHelp();
        }
    } else if (pad.repeat & kMenuDown) {
        if (!messageOpen) {
            cursor = static_cast<int8_t>(cursor >= kSlots - 1 ? 0 : cursor + 1);
            menuPlaySe(kSeCursor);
        } else if (message().kind == kMsgSlotMenu) {
            showChoiceHelp();
        }
    }
    const uint32_t pressed = pad.pressed & (kPadCross | kPadCircle);
    // Moving the cursor is allowed while the manager is busy, but the buttons are not, since they
    // can lead to a new request.
    if (!pressed || !managerIdle()) return;
    if (loadMode())
        loadModeInput(pressed);
    else
        saveModeInput(pressed);
}

void FileSelectPage::saveModeInput(uint32_t pressed) {
    SystemMessage& m = message();
    if (!m.isOpen) {
        if (pressed & kPadCross) {
            // An unusable slot gets the same question as an empty one; only a slot in use asks
            // about overwriting.
            m.open(slotState[slot()] == kSlotInUse ? kMsgSaveAskOver : kMsgSaveAskEmpty, slot() + 1);
        } else {
            leave();
        }
        return;
    }
    switch (m.kind) {
        case kMsgSaveAskEmpty:
        case kMsgSaveAskOver:
            if (m.answer() == kAnswerYes) {
                m.close();
                askThenWait(kMsgSaving, slot() + 1, kSaveWait);
            } else if (m.answer() == kAnswerNo) {
                m.close();
            }
            break;
        case kMsgSaved:
            m.close();
            // Emptying text box 0 lets draw() put the page's general help back, as it does so only
            // while that box is inactive.
            TextBoxes::instance().clear(0);
            break;
        case kMsgRecreated:
            // A recreated file is read again before the player can choose. The check was armed
            // when the recreation finished.
            outcome().state = kReading;
            m.close();
            menuPlaySe(kSeConfirmed);
            break;
        default: break;
    }
}

// A new game from the file select: defaults, an empty ranking, then the name entry.
void FileSelectPage::startNewGame(int32_t startSlot) {
    // The configuration and the ranking are reset by the caller, and only for an empty slot, which
    // passes -1. A new game from the menu of a used slot passes that slot's index and leaves both
    // as they are.
    outcome().state = kNewGame;
    GameStart& start = GameStart::instance();
    start.mode = 1;
    start.slot = startSlot;
    start.flag = static_cast<int32_t>(saves().clearMark);
    leaveWithFade();
}

void FileSelectPage::loadModeInput(uint32_t pressed) {
    SystemMessage& m = message();
    if (!m.isOpen) {
        if (!(pressed & kPadCross)) return;  // back is the hosting scene's
        switch (slotState[slot()]) {
            case kSlotInUse:
                m.open(kMsgSlotMenu, kMenuMessageNoValue);
                showChoiceHelp();
                break;
            case kSlotEmpty:
                GameConfig::instance().reset();
                GameConfig::instance().apply();
                rankingTableClear();
                startNewGame(-1);
                menuPlaySe(kSeConfirmed);
                break;
            default: menuPlaySe(kSeRefused); break;
        }
        return;
    }
    const int answer = m.answer();
    switch (m.kind) {
        case kMsgSlotMenu:
            // With no answer yet the menu stays open. The choices below open their own message
            // over it, and 2 means back.
            if (answer == 0) break;
            // Back (answer 2) closes the menu whatever choice is highlighted.
            if (answer == kChoiceNewGame) {
                m.open(kMsgNewGameAsk, kMenuMessageNoValue);
            } else if (answer == kChoiceLoad) {
                m.open(kMsgLoadAsk, slot() + 1);
            } else if (answer == kChoiceSettings) {
                askThenWait(kMsgLoadingWait, slot() + 1, kLoadSettingsWait);
            } else if (answer == kChoiceClear) {
                m.open(kMsgClearAsk, slot() + 1);
            } else if (answer == kAnswerNo) {
                m.close();
                TextBoxes::instance().clear(0);
            }
            break;
        case kMsgLoadAsk:
            if (answer == kAnswerYes) {
                askThenWait(kMsgLoadingWait, slot() + 1, kLoadWait);
                // The name comes from the summary already in memory, so it is set before the load
                // request is even posted.
                playerNameSet(saves().summaries[slot()].name);
            } else if (answer != 0) {
                m.close();
                TextBoxes::instance().clear(0);
            }
            break;
        case kMsgLoadedPlay:
            m.close();
            GameConfig::instance().apply();
            leaveWithFade();
            menuPlaySe(kSeConfirmed);
            break;
        case kMsgNewGameAsk:
            // Starting the game already closes the message through leave(); the line below is
            // there for the other answers.
            if (answer == kAnswerYes) startNewGame(slot());
            if (answer != 0) m.close();
            break;
        case kMsgClearAsk:
            if (answer == kAnswerYes) {
                askThenWait(kMsgClearing, slot() + 1, kClearWait);
            } else if (answer != 0) {
                m.close();
                TextBoxes::instance().clear(0);
            }
            break;
        case kMsgCleared:
            m.close();
            menuPlaySe(kSeConfirmed);
            TextBoxes::instance().clear(0);
            break;
        default: break;
    }
}

void FileSelectPage::pointerHover() {
    const int32_t state = outcome().state;
    if (!open || fadeAlpha < kMenuFadeFull || (state != kChoosing && state != kLoaded && state != kError)) return;
    if (!message().isOpen) {
        const int32_t hover = menuPointerHoverIndex(this);
        if (hover >= 0 && hover < kSlots && hover != outcome().slotCursor) {
            outcome().slotCursor = static_cast<int8_t>(hover);
            menuPlaySe(kSeCursor);
        }
    } else if (message().kind == kMsgSlotMenu && message().hoverChanged) {
        showChoiceHelp();
    }
}

void FileSelectPage::pointerRegions() {
    // With no regions while a message is open, the pointer cannot pick a slot behind it.
    if (!open || !titleSettled || message().isOpen) return;
    // The region covers the whole outer plate: 373 = 449 - 76 and 90 = 156 - 66. Slot 2 starts at
    // 66 + 230 = 296, and 25 units between the plates belong to no slot.
    for (int k = 0; k < kSlots; ++k)
        menuPointerAddRegion(this, k, 76, 66 + kSlotStep * static_cast<float>(k), 373, 90, kPadCross, 0);
}

// ---- Drawing ----

void FileSelectPage::draw() {
    pulseAngle += 8;
    if (pulseAngle > 360) pulseAngle = -360;
    menuFadeIn(fadeAlpha);
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull)
        menuShowHelp(stringsGet(loadMode() ? kLoadHelpText : kSaveHelpText), kMenuHelpNarrow);
    const bool messageOpen = message().isOpen != 0;
    if (selectBox) {
        selectBox->colour = messageOpen ? 0 : menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
        // The box is centred on the plate of the chosen slot: 66 + 45 = 111 for slot 0 and 226 for
        // slot 1. This replaces the size and place given in buildSlots().
        selectBox->hh = 45;
        selectBox->cy = 111 + kSlotStep * static_cast<float>(slot());
    }
    // The value climbs by 4 per update while a message is open and falls by 4 afterwards, so the
    // plates fade back in once the message closes.
    panelFade = messageOpen ? std::min(panelFade + 4, kMenuFadeFull) : std::max(panelFade - 4, 0);
    drawSlotSprites(messageOpen);
    // Before the first read ends the slot states are not filled in, and the slots would be drawn
    // as empty.
    if (outcome().state != kReading) drawSlotTexts(messageOpen);
    TextPrinter& printer = TextPrinter::instance();
    // The printer is shared, so its layer and colour are put back for whoever prints next.
    printer.layer = 1;
    printer.colour = kMenuTextRest;
}

void FileSelectPage::drawSlotSprites(bool messageOpen) {
    for (int k = 0; k < kSlots; ++k) {
        uint32_t colour = menuWithAlpha(kMenuSpriteWhite, kMenuFadeFull - panelFade);
        // While a message is open, row 0 stands in for the chosen slot and the other rows are
        // hidden with colour 0. That is why number plate 0 then shows the number of slot() instead
        // of its own.
        if (messageOpen) colour = k == 0 ? menuWithAlpha(kMenuSpriteWhite, fadeAlpha) : 0;
        for (SpriteNode* s : plates[k])
            if (s) s->colour = colour;
        if (bodies[k]) bodies[k]->colour = colour;
        if (numberPlates[k]) {
            numberPlates[k]->colour = colour;
            setNumberPlate(numberPlates[k], messageOpen && k == 0 ? slot() : k);
        }
    }
}

void FileSelectPage::drawSlotTexts(bool messageOpen) {
    TextPrinter& printer = TextPrinter::instance();
    printer.depth = 3;
    for (int k = 0; k < kSlots; ++k) {
        // The text follows the sprites: only the chosen slot is written, at the top row's y of 80.
        // Without a message slot 2 is at 80 + 230 = 310.
        if (messageOpen && k != slot()) continue;
        const float y0 = messageOpen ? 80 : 80 + kSlotStep * static_cast<float>(k);
        const int32_t state = slotState[k];
        int32_t alpha = kMenuFadeFull - panelFade;
        // The summary of a used slot fades in with panelFade, while the short text of the other
        // states follows the page's own fade.
        if (messageOpen) alpha = state == kSlotInUse ? panelFade : fadeAlpha;
        const uint32_t colour = k == slot() ? kMenuTextHighlight : kMenuTextPlain;
        if (state == kSlotInUse) {
            drawSlotSummary(k, y0, alpha);
            continue;
        }
        printer.colour = menuWithAlpha(colour, alpha);
        printer.scaleX = state == kSlotUnusable ? 8.0f : 9.28f;
        printer.scaleY = state == kSlotUnusable ? 9.0f : 10.98f;
        centredText(stringsGet(state == kSlotUnusable ? kUnusableText : kEmptyText), y0 + 24);
    }
    printer.scaleX = 8;
    printer.scaleY = 9;
}

void FileSelectPage::drawSlotSummary(int k, float y0, int32_t alpha) {
    const SaveData& data = saves().summaries[k];
    TextPrinter& printer = TextPrinter::instance();
    auto at = [&printer](float x, float y) {
        printer.penX = x;
        printer.penY = y;
    };
    printer.scaleX = 9.6f;
    printer.scaleY = 10.8f;
    printer.colour = menuWithAlpha(k == slot() ? kMenuTextHighlight : kMenuTextPlain, alpha);
    at(92, y0);
    printer.print("%s", data.name);
    printer.colour = menuWithAlpha(kMenuTextPlain, alpha);
    at(176, y0);
    printer.print("%s", fileSelectLevelText(static_cast<int32_t>(data.level)));
    printer.scaleX = 7.6f;
    printer.scaleY = 9;
    at(242, y0 + 4);
    const uint8_t* t = data.saveTime;
    // The time is stored from seconds in t[0] up to the year in t[5], counted from 2000, so 24
    // prints as 2024. The literal is split before each F because F is a hex digit and would
    // otherwise become part of the \x81 escape.
    printer.print(
        "%0.4d\x81^%0.2d\x81^%0.02d %0.2d\x81"
        "F%0.2d\x81"
        "F%0.2d",
        t[5] + 2000, t[4], t[3], t[2], t[1], t[0]);
    printer.scaleX = 9.6f;
    printer.scaleY = 10.8f;
    at(100, y0 + 24);
    // The value of inUse is printed as a number here, while waitingState() only tests whether it
    // is zero.
    printer.print("%s %d", stringsGet(kUseText), data.inUse);
    at(230, y0 + 24);
    printer.print("%s", stringsGet(kFractionText));
    printer.print(" %d\x81^%d", data.value8, data.rankValue);
    // Only 0..3 have a text, 42..45; a value outside that range leaves the field blank instead of
    // reading another string.
    if (data.m_gameLevel >= 0 && data.m_gameLevel < 4) {
        at(334, y0 + 24);
        printer.print("%s", stringsGet(kFirstGameLevelText + data.m_gameLevel));
    }
    at(100, y0 + 44);
    const int32_t kind = data.areaKind;
    const int32_t depth = fileSelectDepth(data.floor, kind);
    if (depth < 0)
        printer.print("%s %d", stringsGet(kDepthText), 0);
    else
        printer.print("%s \x81|%d", stringsGet(kDepthText), depth);
    if (kind >= 0 && kind <= 9) {
        at(230, y0 + 44);
        printer.print("%s", stringsGet(kFirstKindText + kind));
    }
}

}  // namespace zimbrel::game::ui
