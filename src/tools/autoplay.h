// The autoplay bot: plays whole runs without a player for long unattended test
// runs. It reads only game state and plays through the pad (the tools' forced
// buttons and stick), one tick at a time, in shot runs only. A run goes through
// the phases RUN1 (until the first death), DEAD, CONTINUE (from the title),
// HUB (floor 91), DESCENT (from floor 100 down, HP held full) and DONE (the
// program ends 900 ticks later). The bot answers system messages, saves every
// few floors, writes "autoplay t=" lines and queues screenshot names that the
// main program saves. Navigation, floor play, the hub and story goals and the
// observation log have their own units (autoplay_nav, autoplay_floor,
// autoplay_goals, autoplay_log).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "game/chr/chr.h"

namespace zimbrel {
class OptionReader;
}

namespace zimbrel::tools {

enum AutoplayPhase : int32_t { kPhaseRun1 = 0, kPhaseDead, kPhaseContinue, kPhaseHub, kPhaseDescent, kPhaseDone };

const char* autoplayPhaseName(int32_t phase);

// The pad buttons the bot presses, by the program's input names.
inline constexpr uint32_t kBotL2 = 0x0001;
inline constexpr uint32_t kBotTriangle = 0x0010;
inline constexpr uint32_t kBotCircle = 0x0020;
inline constexpr uint32_t kBotCross = 0x0040;
inline constexpr uint32_t kBotSquare = 0x0080;
inline constexpr uint32_t kBotStart = 0x0800;
inline constexpr uint32_t kBotUp = 0x1000;
inline constexpr uint32_t kBotRight = 0x2000;
inline constexpr uint32_t kBotDown = 0x4000;
inline constexpr uint32_t kBotLeft = 0x8000;

inline constexpr float kNoDistance = 1e30f;

// The item macro's states: driving the item menu with presses.
enum ItemMacroState : int32_t {
    kMacroIdle = 0,
    kMacroOpen = 1,
    kMacroCursor = 2,
    kMacroActions = 3,
    kMacroRow = 4,
    kMacroClose = 5,
};

struct AutoplayState {
    // Options.
    bool enabled = false;
    int64_t startTick = 0;
    int32_t phase = kPhaseRun1;
    int32_t saveEvery = 5;
    int64_t maxStall = 30000;
    bool keepHp = false;
    std::string shotDir;  // empty: no screenshots
    bool story = false;

    // Screenshot names, oldest first, and the name last handed out.
    std::deque<std::string> shots;
    std::string shotBuffer;

    // Run bookkeeping.
    bool finished = false;
    int64_t endTick = -1;
    int32_t floor = -1;  // the tracked floor
    int64_t floorChangeTick = 0;
    bool arrivalShotDue = false;  // the floor's one "arrive" shot is still to be queued
    int32_t floorsVisited = 0;
    int32_t deepest = 0;
    int32_t floorsSinceSave = 0;
    uint8_t saveDue = 0;
    uint8_t answer4 = 0;
    uint8_t saveConfirmSeen = 0;
    uint8_t answer5 = 0;
    int32_t deaths = 0;
    int32_t saves = 0;
    int32_t itemUses = 0;
    int32_t angelShots = 0;
    bool runEndPending = false;

    // System messages.
    int32_t messageId = 0;
    int64_t messageFirstTick = 0;
    int64_t lastAnswerTick = -100;
    int32_t defaultPresses = 0;
    bool messageShotTaken = false;
    int64_t lastSaveScreenPress = -100;

    // Observation log.
    std::string sceneName;
    int64_t lastMemoryTick = -1;
    int32_t music = -2;
    int32_t talk = -2;
    bool eventRunning = false;
    int64_t eventStartTick = -1;
    int32_t level = -1;
    uint32_t statusMask = 0;
    int32_t bagCount = -1;
    bool deathSeen = false;
    uint32_t flagBits = 0;
    bool flagsInitialised = false;

    // Walking.
    float bestDistance = kNoDistance;
    float walkTargetX = kNoDistance;
    float walkTargetZ = kNoDistance;
    int32_t noProgress = 0;
    int32_t sideStepDirection = 0;
    int32_t sideStepTicks = 0;
    int32_t pauseTicks = 0;

    // Targets: ignored characters (by id) until a tick, the combat and the item target.
    std::map<int32_t, int64_t> ignored;
    game::ChrHandle combatTarget;
    int64_t combatStart = 0;
    int32_t combatLowestHp = 0;
    int64_t combatLastDrop = 0;
    game::ChrHandle itemTarget;
    int64_t itemTargetStart = 0;

    // The item macro.
    int32_t macroState = kMacroIdle;
    int32_t macroIndex = -1;
    uint32_t macroCode = 0;
    int64_t macroStart = 0;
    int64_t macroLastPress = 0;
    std::string macroLabel;
    int32_t macroRow = 0;
    int64_t nextItemCheck = 0;

    // The angel floor.
    int64_t angelLastShot = -1;

    // The hub and story goals.
    int32_t hubGoalLogged = -1;
    int32_t hubWaypoint = 0;
    int32_t giveTries = 0;
    int64_t lastGiveTick = -1;
};

AutoplayState& autoplayState();
// Back to the start state, options included (tests).
void autoplayReset();

// Reads the bot's options from the command line into the bot's state, each value
// strictly through `reader`, which keeps the refusals. Writes nothing: the shots'
// folder is made by autoplayMakeShotFolder, the start line by autoplayLogStart.
void autoplayParseArgs(int argc, char** argv, OptionReader& reader);
// Makes the folder of --autoplay-shots when the bot plays (--autoplay), once the
// program's folder is its own; false (with the refusal in `reader`) when it cannot be made.
bool autoplayMakeShotFolder(OptionReader& reader);
// The start line, "autoplay t=0 enabled from tick N, ...", when --autoplay was
// given: logged once the log is open.
void autoplayLogStart();
// True when --autoplay was given.
bool autoplayEnabled();
// One tick of the bot.
void autoplayTick();
bool autoplayFinished();
// The oldest queued screenshot name, valid until the next call; null when none is queued.
const char* autoplayPopShotName();
// Queues "<folder>/t<tick>_f<floor>_<label>.png" when a screenshot folder is set.
void autoplayQueueShot(const char* label);
// Writes "autoplay t=<tick> " and the formatted text (at most 511 characters) to the log.
#ifdef __MINGW_PRINTF_FORMAT
// MinGW's plain "printf" checks the system C library's formats, which lack %zu; the C++
// library formats with MinGW's own printf.
void autoplayLog(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
#else
void autoplayLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// The frame state's tick counter as the bot's clock.
int64_t autoplayNow();

// Floor-change bookkeeping, run by the observation log when the floor changes.
void autoplayFloorChanged(int32_t newFloor);

}  // namespace zimbrel::tools
