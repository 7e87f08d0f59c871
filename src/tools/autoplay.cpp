/*
 * Plays the game unattended by reading its state each tick and answering with pad presses. Options
 * fill one shared state object, and autoplayTick then serves whatever is on top: a system message,
 * a menu page, the title, the item menu, and only then the floor itself. autoplayFloorChanged
 * clears the targets of the old floor and decides when a save or the end of the run is due. Phases
 * lead from the first run through death and continue to the hub and the descent. Progress goes to
 * the log and to a queue of picture names that the caller takes out one by one.
 */
#include "tools/autoplay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/events/event_mode.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_scene_services.h"
#include "option_values.h"
#include "path_text.h"
#include "platform/log.h"
#include "tools/autoplay_floor.h"
#include "tools/autoplay_goals.h"
#include "tools/autoplay_log.h"
#include "tools/autoplay_nav.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

// The single record behind all the functions here; autoplayState hands out a reference to it, so
// changes made elsewhere are seen at once.
AutoplayState state;

constexpr uint32_t kKeepHpBit = 0x10000;
constexpr int64_t kRunEndDelay = 900;
constexpr int64_t kStallEndDelay = 2;
constexpr int64_t kSaveScreenInterval = 20;
constexpr int64_t kAnswerInterval = 10;

bool sceneIs(const char* id) { return game::SceneManager::instance().currentId == game::sceneIdPack(id); }

// The choice wanted for a system message, or -1 for one answered by default.
int32_t wantedChoice(int32_t id) {
    // Answer 4 is given once, then the other one. With a save due, 4 sets answer4, so the next
    // question wants 3, which clears both flags. In the DEAD phase 4 is followed by 5 instead.
    const AutoplayState& s = state;
    const auto saveOrNot = [&] {
        if (s.phase == kPhaseDead) return s.answer4 != 0 ? 5 : 4;
        return s.saveDue != 0 && s.answer4 == 0 ? 4 : 3;
    };
    switch (id) {
        case 18:
        case 34:
        case 35:
        case 51:
        case 52:
        case 54: return 1;
        case 53: return 2;
        case 57: return s.answer5 != 0 ? 1 : 2;
        case 58: return saveOrNot();
        case 59:
            // In story play this message takes 4 first and 3 afterwards, whether or not a save is
            // due.
            if (s.phase != kPhaseDead && s.story) return s.answer4 != 0 ? 3 : 4;
            return saveOrNot();
        case 66: return 18;
        default: return -1;
    }
}

bool messageShotWanted(int32_t id) {
    // The same numbering as the cases above, in hexadecimal: 0x3a is 58.
    static constexpr int32_t kIds[] = {0x14, 0x22, 0x23, 0x27, 0x33, 0x34, 0x39, 0x3a, 0x3b};
    for (int32_t shot : kIds)
        if (shot == id) return true;
    return false;
}

void press(uint32_t mask, int64_t t) {
    toolPress(mask);
    state.lastAnswerTick = t;
}

void answerMessage(int64_t t) {
    AutoplayState& s = state;
    const game::SystemMessage& message = game::SystemMessage::instance();
    const int32_t id = message.kind;
    const int32_t choice = message.choice();
    // autoplayTick sets messageId back to 0 while no message is open, so the same message opening
    // again counts as new and restarts the press counter and its picture.
    if (s.messageId == 0 || id != s.messageId) {
        s.messageId = id;
        s.messageFirstTick = t;
        s.defaultPresses = 0;
        s.messageShotTaken = false;
        autoplayLog("message 0x%x opened (highlight %d) phase %s floor %d", id, choice, autoplayPhaseName(s.phase),
                    s.floor);
    }
    if (!message.isReady()) return;
    // Queued before any press, and once per opening.
    if (!s.messageShotTaken && messageShotWanted(id)) {
        char label[16];
        // Message 58 gives the label "msg3a".
        std::snprintf(label, sizeof label, "msg%02x", static_cast<unsigned>(id));
        autoplayQueueShot(label);
        s.messageShotTaken = true;
    }
    // Leaves at least 10 ticks between presses, so the highlight is not judged again right after a
    // move.
    if (t - s.lastAnswerTick < kAnswerInterval) return;
    // These two get no press at all; the bot waits until they close.
    if (id == 0x13 || id == 0x26) return;
    const int32_t wanted = wantedChoice(id);
    if (wanted < 0) {
        // Three presses of cross, then circle from the fourth on, so a message that cross does not
        // close cannot hold the run forever.
        press(s.defaultPresses < 3 ? kBotCross : kBotCircle, t);
        s.defaultPresses += 1;
        // saveScreen waits for this flag before it leaves the page.
        if (id == 39) s.saveConfirmSeen = 1;
        return;
    }
    if (choice == wanted) {
        press(kBotCross, t);
        autoplayLog("message 0x%x choose %d", id, choice);
        // Only these two messages drive the save and continue flags; the other choices leave no
        // trace in the state.
        if (id == 58 || id == 59) {
            if (choice == 4) {
                s.answer4 = 1;
                // Drops an older confirmation, so that saveScreen cannot leave before the new save
                // is confirmed.
                s.saveConfirmSeen = 0;
            } else if (choice == 5) {
                s.answer5 = 1;
            } else if (choice == 3) {
                s.saveDue = 0;
                s.answer4 = 0;
            }
        }
        return;
    }
    // Moves one step per press towards the wanted entry; the choice is confirmed on a later tick,
    // once the highlight matches.
    if (id == 58 || id == 59) {
        press(choice < wanted ? kBotDown : kBotUp, t);
    } else if (id == 66) {
        press(kBotDown, t);
    } else {
        press(kBotRight, t);
    }
}

// A menu page is open: confirm its questions, or leave the save screen once a save was confirmed.
void saveScreen(int64_t n) {
    AutoplayState& s = state;
    if (n - s.lastSaveScreenPress < kSaveScreenInterval) return;
    s.lastSaveScreenPress = n;
    // Cross goes on until message 39 has been answered. On the GameLoad scene it is always cross,
    // so loading never counts as a save.
    if (sceneIs("GameLoad") || s.saveConfirmSeen == 0) {
        toolPress(kBotCross);
        return;
    }
    toolPress(kBotCircle);
    s.saves += 1;
    s.saveConfirmSeen = 0;
    s.floorsSinceSave = 0;
    s.saveDue = 0;
    autoplayLog("saved (save #%d) floor %d phase %s", s.saves, s.floor, autoplayPhaseName(s.phase));
}

void keepHp() {
    const AutoplayState& s = state;
    if (!s.keepHp || !game::gameSceneActive()) return;
    // On floors 91 and 92 story play leaves the player's health to the game.
    if (s.story && (s.floor == 91 || s.floor == 92)) return;
    game::Chr* player = game::characterList().player;
    // A player already at zero is left alone; refilling it would undo a death the game is
    // handling.
    if (player == nullptr || player->status.hp <= 0) return;
    player->status.statusBits |= kKeepHpBit;
    player->status.hp = player->status.maxHp;
}

// The game is busy with something the bot must not press through.
bool gameBusy(int64_t t) {
    const game::TalkManager& talk = game::talkManager();
    const game::FrameState& frame = game::FrameState::instance();
    const bool busy = game::eventIsRunning() || !game::ScreenFade::instance().isIdle() || frame.isPausedOrSkipping() ||
                      talk.active != 0;
    // A talk in its loading state gets cross every 30 ticks, yet still counts as busy, so the
    // floor is not played meanwhile.
    if (talk.active != 0 && talk.state == game::TalkManager::Loading && t % 30 == 0) toolPress(kBotCross);
    return busy;
}

void phaseChanges() {
    AutoplayState& s = state;
    if (s.phase == kPhaseContinue) {
        // The floor loaded decides the phase: 91 is the hub, and any other goes straight to the
        // descent with health kept up.
        if (s.floor == 91) {
            s.phase = kPhaseHub;
        } else {
            s.phase = kPhaseDescent;
            s.keepHp = true;
        }
        s.answer4 = 0;
        s.answer5 = 0;
        autoplayLog("continued: floor %d -> phase %s", s.floor, autoplayPhaseName(s.phase));
        autoplayQueueShot("continued");
    } else if (s.phase == kPhaseHub && s.floor >= 100) {
        s.phase = kPhaseDescent;
        s.keepHp = true;
        s.floorsSinceSave = 0;
        autoplayLog("phase DESCENT (keep-hp on)");
    }
}

void playFloor(game::Chr& player, int64_t t) {
    const AutoplayState& s = state;
    // In the CONTINUE phase the hub is not played, since phaseChanges first has to settle the
    // phase; after DONE it is left alone.
    if (s.floor == 91 && s.phase != kPhaseContinue && s.phase != kPhaseDone) {
        autoplayHubPlay(player);
    } else if (s.floor == 92 && s.story) {
        game::Chr* item = autoplayFindItemEntity(game::fourCc("IS01"));
        if (item == nullptr) return;
        const alchemy::Vec3& p = item->frame.position;
        if (t % 300 == 0) autoplayLog("0x5c: walking to IS01 (%.0f %.0f)", p.x, p.z);
        autoplayWalkTo(p.x, p.z);
    } else if (s.floor >= 99) {
        autoplayFloorPlay(player);
    }
}

}  // namespace

const char* autoplayPhaseName(int32_t phase) {
    // Indexed by phase number, so the order must follow the phase constants, with DONE last.
    static constexpr const char* kNames[] = {"RUN1", "DEAD", "CONTINUE", "HUB", "DESCENT", "DONE"};
    return phase >= 0 && phase <= kPhaseDone ? kNames[phase] : "?";
}

AutoplayState& autoplayState() { return state; }

void autoplayReset() {
    // Options are part of the state and are lost too, so a reset belongs before autoplayParseArgs.
    state = AutoplayState{};
    navReset();
}

int64_t autoplayNow() { return static_cast<int64_t>(game::FrameState::instance().tickCounter); }

void autoplayLog(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, not overrun.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logLine("autoplay t=" + std::to_string(autoplayNow()) + " " + text);
}

namespace {

// The longest picture name the bot writes: ticks within the 32-bit range the options
// count in, a floor of three digits and the longest label ("event_start").
constexpr std::string_view kLongestShotName = "t2147483647_f141_event_start.png";

}  // namespace

// The folder may be long (the file system allows far more than a fixed buffer): the
// name is built whole, never cut.
void autoplayQueueShot(const char* label) {
    if (state.shotDir.empty()) return;
    char file[48];
    // Zero padding keeps the names in tick order when sorted: tick 1234 on floor 91 starts with
    // "t001234_f091_".
    std::snprintf(file, sizeof file, "t%06ld_f%03d_", static_cast<long>(autoplayNow()), state.floor);
    std::string name = state.shotDir + "/" + file + label + ".png";
    logLine("autoplay t=" + std::to_string(autoplayNow()) + " shot " + name);
    state.shots.push_back(std::move(name));
}

const char* autoplayPopShotName() {
    if (state.shots.empty()) return nullptr;
    // The name moves into shotBuffer so that it survives the removal from the queue. The returned
    // pointer holds until the next successful call or a reset.
    state.shotBuffer = std::move(state.shots.front());
    state.shots.pop_front();
    return state.shotBuffer.c_str();
}

bool autoplayFinished() { return state.finished; }
bool autoplayEnabled() { return state.enabled; }

void autoplayParseArgs(int argc, char** argv, OptionReader& reader) {
    AutoplayState& s = state;
    for (int k = 1; k < argc; ++k) {
        const char* option = argv[k];
        if (std::strcmp(option, "--autoplay-keep-hp-now") == 0) s.keepHp = true;
        if (std::strcmp(option, "--autoplay-story") == 0) s.story = true;
        const bool takesValue =
            std::strcmp(option, "--autoplay") == 0 || std::strcmp(option, "--autoplay-save-every") == 0 ||
            std::strcmp(option, "--autoplay-shots") == 0 || std::strcmp(option, "--autoplay-max-stall") == 0 ||
            std::strcmp(option, "--autoplay-phase") == 0;
        if (!takesValue) continue;
        if (k + 1 >= argc) {
            // A missing value is reported and the loop goes on, so one pass can report several
            // mistakes.
            reader.missing(option, std::strcmp(option, "--autoplay-shots") == 0 ? "DIR" : "N");
            continue;
        }
        const char* value = argv[k + 1];
        if (std::strcmp(option, "--autoplay") == 0) {
            // When the reader returns nothing, the setting keeps its former value and the bot is
            // not enabled.
            if (const auto tick = reader.tick(option, value)) {
                s.enabled = true;
                s.startTick = *tick;
            }
        } else if (std::strcmp(option, "--autoplay-save-every") == 0) {
            // Zero, negative numbers and 1 all mean a save on every floor.
            if (const auto every = reader.integer(option, value)) s.saveEvery = *every < 2 ? 1 : *every;
        } else if (std::strcmp(option, "--autoplay-shots") == 0) {
            // The pictures need their folder: made when the bot starts, or the run is refused.
            if (const auto folder = reader.folder(option, value, kLongestShotName)) s.shotDir = value;
        } else if (std::strcmp(option, "--autoplay-max-stall") == 0) {
            if (const auto ticks = reader.tick(option, value)) s.maxStall = *ticks;
        } else if (const auto phase = reader.integer(option, value)) {
            // DONE cannot be chosen as a start; higher numbers become DESCENT.
            s.phase = std::clamp<int32_t>(*phase, kPhaseRun1, kPhaseDescent);
        }
    }
}

bool autoplayMakeShotFolder(OptionReader& reader) {
    // With the bot off or no folder given there is nothing to make, which counts as success.
    return !state.enabled || state.shotDir.empty() ||
           reader.makeFolder("--autoplay-shots", pathFromUtf8(state.shotDir));
}

void autoplayLogStart() {
    const AutoplayState& s = state;
    if (!s.enabled) return;
    autoplayLog("enabled from tick %ld, save every %d floors, shots %s", static_cast<long>(s.startTick), s.saveEvery,
                s.shotDir.c_str());
}

void autoplayFloorChanged(int32_t newFloor) {
    AutoplayState& s = state;
    const int32_t old = s.floor;
    // Only a move between two floors from 100 up counts towards the next save; arriving from the
    // hub does not.
    if (old >= 100 && newFloor >= 100 && old != newFloor) s.floorsSinceSave += 1;
    s.floor = newFloor;
    s.floorChangeTick = autoplayNow();
    s.floorsVisited += 1;
    // Floor 99 ranks as depth 141, so that reaching it counts as deeper than floor 140.
    const int32_t depth = newFloor == 99 ? 141 : newFloor;
    if ((newFloor >= 100 || newFloor == 99) && depth > s.deepest) s.deepest = depth;

    s.ignored.clear();
    navReset();
    s.combatTarget = game::ChrHandle();
    s.itemTarget = game::ChrHandle();
    s.angelLastShot = -1;
    s.hubWaypoint = 0;
    autoplayResetWalk();

    // A save falls due after the set number of floors, and also on the first run at floor 101 or
    // beyond if nothing has been saved yet.
    if (s.floorsSinceSave >= s.saveEvery || (s.phase == kPhaseRun1 && s.saves == 0 && newFloor >= 101)) s.saveDue = 1;
    // Outside story play the descent ends on leaving floor 99 or on reaching floor 95. Only a mark
    // is set here; autoplayTick starts the countdown.
    if (s.phase == kPhaseDescent && !s.story && old == 99 && newFloor != 99) {
        s.runEndPending = true;
        autoplayLog("ANGEL FLOOR LEFT -> floor %d (run end after the angel)", newFloor);
    }
    if (s.phase == kPhaseDescent && !s.story && newFloor == 95) {
        s.runEndPending = true;
        autoplayLog("DUNGEON CLEARED -> floor 0x5f (new cycle)");
    }
    s.arrivalShotDue = true;
}

void autoplayTick() {
    AutoplayState& s = state;
    if (!s.enabled || s.finished) return;
    const int64_t n = autoplayNow();
    const int64_t t = n + 1;
    if (t < s.startTick) return;

    autoplayEventLog();
    // Runs ahead of the early returns below, so health is also kept up while messages and menus
    // are open.
    keepHp();

    // A negative endTick means no end is set. The closing lines and the last picture are produced
    // once, because finished stops later ticks at the top.
    if (s.endTick >= 0 && n >= s.endTick) {
        autoplayLog(
            "FINISHED: phase %s deepest floor %d floors visited %d deaths %d saves %d item uses %d angel shots %d",
            autoplayPhaseName(s.phase), s.deepest, s.floorsVisited, s.deaths, s.saves, s.itemUses, s.angelShots);
        autoplayMemoryLine();
        autoplayQueueShot("final");
        s.finished = true;
        return;
    }
    if (s.runEndPending && s.endTick < 0) {
        s.phase = kPhaseDone;
        // Play goes on for 900 more ticks before the run is closed.
        s.endTick = n + kRunEndDelay;
    }
    // A planned end blocks this check, so the wait after a finished run cannot be taken for a
    // stall.
    if (game::gameSceneActive() && s.endTick < 0 && n - s.floorChangeTick > s.maxStall) {
        autoplayLog("STALL: floor %d unchanged for %ld ticks", s.floor, static_cast<long>(s.maxStall));
        autoplayQueueShot("stall");
        s.endTick = n + kStallEndDelay;
    }

    if (game::SystemMessage::instance().isOpen != 0) {
        answerMessage(t);
        return;
    }
    s.messageId = 0;
    s.messageFirstTick = 0;

    if (game::ui::menuHost().open != 0) {
        saveScreen(n);
        return;
    }
    if (sceneIs("Title...")) {
        if (s.phase == kPhaseDead) {
            s.phase = kPhaseContinue;
            autoplayLog("phase CONTINUE");
        }
        // The phase may have changed just above, so a start press can follow in the same tick;
        // after that it repeats every 40 ticks.
        if (s.phase == kPhaseContinue && t % 40 == 0) toolPress(kBotStart);
        return;
    }
    if (sceneIs("GameLoad") || !game::gameSceneActive()) return;
    game::Chr* player = game::characterList().player;
    if (player == nullptr || player->status.hp <= 0) return;

    // A running item macro owns the pad and comes before the open-menu check, which would
    // otherwise close the menu it is using. While an event runs the macro pauses.
    if (s.macroState != kMacroIdle && !game::eventIsRunning()) {
        autoplayItemMacroStep();
        return;
    }
    if (game::itemsMenu().open != 0) {
        // No macro is active here, so the menu is backed out of: circle while the action list is
        // open, otherwise triangle.
        if (t % 20 == 0) toolPress(autoplayItemMenu().actionListOpen ? kBotCircle : kBotTriangle);
        return;
    }
    if (gameBusy(t)) return;
    // Reached only when the game accepts input, so a continued run is judged by the floor it
    // stands on.
    phaseChanges();
    playFloor(*player, t);
}

}  // namespace zimbrel::tools
