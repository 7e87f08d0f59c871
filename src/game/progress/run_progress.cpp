/*
 * Carries the run record through floor entries and run ends. A floor entry shifts the next floor
 * into the current one, then continues, revives, starts anew or resumes, depending on where the
 * player came from. A run-end entry point records the kind of end, chooses the reset masks and
 * collects the ranking values before it branches to a scene, an event or the common run end. The
 * common end works from that recorded state, so it has to come after one of them, and it leaves a
 * pending bit that makes the next entry from the game scene revive the player.
 */
#include "game/progress/run_progress.h"

#include <cstring>
#include <string>

#include "game/floor/floor_rules.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/ranking.h"
#include "game/progress/run_results.h"
#include "game/progress/run_state.h"
#include "game/progress/save_resume.h"
#include "game/shell/game_flags.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr char kGameScene[] = "Game....";
constexpr char kEndingScene[] = "Ending..";
constexpr char kRunEndTrigger[] = "PT99";
constexpr char kReviveMotion[] = "M005";

constexpr int32_t kRunProgressHubFloor = 91;
constexpr int32_t kStoryFloor95 = 95;
constexpr int32_t kStoryFloor96 = 96;
constexpr int32_t kFloor92 = 92;

constexpr uint32_t kNewRunResult = 1152;
constexpr uint32_t kBaseAttackResult = 1101;
constexpr uint32_t kClearedOnRunEnd = 1102;
constexpr int kBaseAttackOffset = 20;
constexpr int kLevelOffset = 72;
constexpr int kExperienceOffset = 76;
constexpr int kBaseAttackLimit = 49;

constexpr uint32_t kScriptedRunEndMask = 1;
// 0x80 | 1: a death resets the group that a scripted end resets, and one more; the area's bit is
// added to it.
constexpr uint32_t kDeathFlagMask = 0x81;
constexpr uint32_t kDeathCounterMask = 128;
constexpr uint32_t kRunsCounter = 1;

// The position in this list is the difficulty number: 1265 gives 0, 1267 gives 2.
constexpr uint32_t kDifficultyFlags[] = {1265, 1266, 1267, 1268};
constexpr uint32_t kAreaFlagFirst = 920;  // 920..925 give area kinds 4..9
constexpr uint32_t kAreaFlagLast = 925;

// Hook names as the log reports a missing one.
constexpr char kReviveName[] = "revivePlayer (FUN_0011a8a0)";
constexpr char kSceneName[] = "requestScene (FUN_00206550)";
constexpr char kEventName[] = "triggerEvent (FUN_001d1d30)";
constexpr char kRunScriptName[] = "postRunScript (FUN_00179f60 / FUN_0017b640)";
constexpr char kRankingName[] = "rankingBlock (0x53deb0)";
constexpr char kItemsName[] = "itemWorldRunEnd (FUN_001d98b0 / FUN_001d5e60)";

GameFlags& flags() { return GameFlags::instance(); }

void revivePlayer() {
    if (const auto hook = progressHooks().revivePlayer) {
        hook();
    } else {
        progressHookMissing(kReviveName);
    }
}

void requestScene(const char* id) {
    if (const auto hook = progressHooks().requestScene) {
        hook(id);
    } else {
        progressHookMissing(kSceneName);
    }
}

void triggerEvent(int n) {
    if (const auto hook = progressHooks().triggerEvent) {
        hook(n);
    } else {
        progressHookMissing(kEventName);
    }
}

// The reset goes first so that the bonuses are applied to the fresh status. Either hook may be
// empty and is then skipped without a log line.
void newRunStatus() {
    const ProgressHooks& hooks = progressHooks();
    if (hooks.resetPlayerStatus) hooks.resetPlayerStatus();
    if (hooks.applyRunBonuses) hooks.applyRunBonuses();
}

// The first of the difficulty flags that is set, or none (-1).
int difficultyIndex() {
    for (int i = 0; i < 4; ++i) {
        if (flags().test(kDifficultyFlags[i])) return i;
    }
    return -1;
}

void startNewGame(int32_t slot, std::span<const uint8_t> image) {
    // Read before the flags are replaced by the defaults or by the save, and set again at the end,
    // so the difficulty chosen for this game survives either path.
    const int difficulty = difficultyIndex();
    if (slot == -1) {
        flags().newGameDefaults();
        GameCounters::instance().clearAll();
    } else {
        if (!saveImageRestoreState(image, slot)) {
            // Nothing of an earlier game in this process may leak into the new one.
            logLine("progress: new game from save slot " + std::to_string(slot) +
                    " without a usable save image; starting from the new-game defaults");
            flags().newGameDefaults();
            GameCounters::instance().clearAll();
        }
        // Set on both branches above, so a game begun from a slot has these two flags even when
        // its image was unusable.
        flags().set(88);
        flags().set(3083);
    }
    if (difficulty >= 0) flags().set(kDifficultyFlags[difficulty]);
    newRunStatus();
}

// Without a usable slot the run keeps its clock and the floor that progressEnterFloor has just
// moved into place.
void resumeSave(RunState& run, int32_t slot, std::span<const uint8_t> image) {
    if (image.empty()) return;
    ResumePoint point{};
    if (!saveImageResumePoint(image, slot, point)) return;
    run.currentFloor = point.floor;
    run.previousFloor = point.previousFloor;
    run.clockSeconds = point.seconds;
    run.clockMinutes = point.minutes;
    run.clockHours = point.hours;
}

// Run-end entry points: the kind of run end, with the value of flag 5 at that moment.
void recordRunEndKind(bool died, bool triggerEnding) {
    RunEndState& end = runEndState();
    end.died = died ? 1 : 0;
    end.triggerEnding = triggerEnding ? 1 : 0;
    end.flag5AtEnd = flags().test(5) ? 1 : 0;
}

// Shared by the two scripted run ends: base attack check, ranking values and masks.
void scriptedRunEnd(RunState& run, bool triggerEnding) {
    recordRunEndKind(false, triggerEnding);
    const ProgressHooks& hooks = progressHooks();
    // The limit itself does not count: a base attack of 50 marks the result, 49 does not.
    if (flags().test(1270) && hooks.playerStat && hooks.playerStat(kBaseAttackOffset) > kBaseAttackLimit) {
        flags().setRunResult(kBaseAttackResult);
    }
    progressCollectRankingStats(run);
    // Plain assignment, so masks left waiting by a death that was revived at once are replaced
    // here, and runEntry sees a survived run.
    run.flagResetMask = kScriptedRunEndMask;
    run.counterResetMask = kScriptedRunEndMask;
    flags().clearResetSet();
}

// The flag reset group of the floor's area, or none (0).
uint32_t areaResetBit(int32_t floor) {
    if (floor == kRunProgressHubFloor) return 2;
    if (floorIsMainDungeon(floor)) return 4;
    if (floorIsSideDungeon(floor)) return 8;
    if (floorIsDeepDungeon(floor)) return 16;
    return 0;
}

// The first match wins: flag 919 overrides the floor, and flags 920..925 matter just for floors
// that none of the floor tests claim. With 922 as the lowest one set the kind is 4 + 922 - 920 =
// 6. A floor without a match shares kind 0 with the hub.
int32_t areaKind(int32_t floor) {
    if (flags().test(919)) return 3;
    if (floor == kRunProgressHubFloor) return 0;
    if (floorIsMainDungeon(floor)) return 1;
    if (floor == kFloor92) return 10;
    if (floorIsSideDungeon(floor)) return 2;
    for (uint32_t id = kAreaFlagFirst; id <= kAreaFlagLast; ++id) {
        if (flags().test(id)) return static_cast<int32_t>(4 + id - kAreaFlagFirst);
    }
    return 0;
}

// Rank and result stay 0 here; rankingInsert fills them in once the position is known.
RankingEntry runEntry(const RunState& run) {
    const RunEndState& end = runEndState();
    RankingEntry entry;
    if (const auto hook = progressHooks().playerName) {
        // The name starts zeroed and at most 15 bytes are copied, so the last byte stays zero even
        // for a longer name. A null name leaves it empty.
        if (const char* name = hook()) std::strncpy(entry.name, name, sizeof entry.name - 1);
    }
    entry.stats = end.stats;
    // A death leaves 128 in this mask and a scripted end leaves 1, so the entry must be built
    // before progressEndRun zeroes the mask.
    entry.notByDeath = run.counterResetMask == kDeathCounterMask ? 0 : 1;
    entry.difficulty = static_cast<uint8_t>(end.difficulty);
    return entry;
}

}  // namespace

void progressEnterFloor(RunState& run, bool fromGameScene, bool fromEnding, int32_t mode, int32_t slot,
                        std::span<const uint8_t> image) {
    // Shifted before the branches so that the ending and a resumed save can overwrite the floors.
    // Going from 104 to 105 leaves previous 104, current 105 and next -1.
    run.previousFloor = run.currentFloor;
    run.currentFloor = run.nextFloor;
    run.nextFloor = -1;
    const ProgressHooks& hooks = progressHooks();
    // The game scene takes precedence over the ending, and both over mode, so mode and slot matter
    // just when neither scene came before.
    if (fromGameScene) {
        if (run.runFlags & RunState::kRevivePending) {
            revivePlayer();
            if (hooks.applyRunBonuses) hooks.applyRunBonuses();
            if (hooks.playPlayerMotion) hooks.playPlayerMotion(kReviveMotion);
            // The commit at the last run end emptied the marks, so this one counts for the run now
            // starting. A lower id marked later wins over it.
            flags().setRunResult(kNewRunResult);
        }
    } else if (fromEnding) {
        run.previousFloor = -1;
        run.currentFloor = kRunProgressHubFloor;
        newRunStatus();
        flags().setRunResult(kNewRunResult);
    } else if (mode == 1) {
        startNewGame(slot, image);
    } else {
        resumeSave(run, slot, image);
    }
    // Cleared on all paths, so a revive left pending before an ending, a new game or a load does
    // not fire on a later floor change.
    run.runFlags &= ~RunState::kRevivePending;
    if (hooks.onGameEntered) hooks.onGameEntered();
}

// With any switchNow other than 1 the floor is just stored and waits for a later floor entry to
// take it up.
void progressSetNextFloor(RunState& run, int32_t floor, int32_t switchNow) {
    run.nextFloor = floor;
    if (switchNow == 1) requestScene(kGameScene);
}

// Flags 28, 22, 5 and 88 are tested in that order and the first deciding one picks the branch. No
// branch calls progressEndRun; the collected values and masks stay in place for it.
void progressOnTriggerExit(RunState& run) {
    scriptedRunEnd(run, false);
    if (flags().test(28)) {
        triggerEvent(10);
    } else if (flags().test(22)) {
        flags().set(26);
        flags().set(94);
        triggerEvent(10);
    } else if (!flags().test(5)) {
        for (uint32_t id : {2u, 3084u, 3101u, 3102u}) flags().set(id);
        run.nextFloor = kStoryFloor95;
        requestScene(kGameScene);
    } else if (!flags().test(88)) {
        triggerEvent(83);
    } else {
        flags().set(21);
        flags().set(93);
        triggerEvent(10);
    }
}

// Flags 30, 25, 22 and 5 are tested in that order. With all four clear the run ends here at once;
// otherwise a scene or an event takes over and the masks stay set.
void progressOnTriggerEnding(RunState& run) {
    scriptedRunEnd(run, true);
    if (flags().test(30)) {
        requestScene(kEndingScene);
    } else if (flags().test(25)) {
        triggerEvent(15);
    } else if (flags().test(22)) {
        triggerEvent(11);
    } else if (!flags().test(5)) {
        progressEndRun(run);
    } else {
        run.nextFloor = kStoryFloor96;
        requestScene(kGameScene);
    }
}

void progressOnPlayerDeath(RunState& run) {
    recordRunEndKind(true, false);
    if (flags().test(5)) flags().set(86);
    // The area's reset group replaces what the mask held; off the areas it keeps its value.
    if (const uint32_t bit = areaResetBit(run.currentFloor)) run.flagResetMask = bit;
    // A death on the hub gives 2 | 0x81 = 0x83, one in the main dungeon 4 | 0x81 = 0x85.
    run.flagResetMask |= kDeathFlagMask;
    run.counterResetMask = kDeathCounterMask;
    progressCollectRankingStats(run);
    if (flags().test(33)) {
        // Revived at once on the story floor: the run goes on, the masks wait for the next run end.
        revivePlayer();
        // progressEndRun is skipped on this path, so no run is counted or ranked and the clock
        // keeps its time.
        run.nextFloor = kStoryFloor95;
        requestScene(kGameScene);
        return;
    }
    progressEndRun(run);
}

// Without a player the values of the previous collection stay. It has to run before
// progressEndRun, which zeroes the clock before it builds the ranking entry.
void progressCollectRankingStats(const RunState& run) {
    const ProgressHooks& hooks = progressHooks();
    if (!hooks.hasPlayer || !hooks.hasPlayer()) return;
    RunEndState& end = runEndState();
    RunStats& stats = end.stats;
    stats.level = hooks.playerStat ? hooks.playerStat(kLevelOffset) : 0;
    stats.experience = hooks.playerStat ? hooks.playerStat(kExperienceOffset) : 0;
    stats.floor = static_cast<uint32_t>(floorLevel(run.currentFloor));
    stats.areaKind = areaKind(run.currentFloor);
    // With no difficulty flag set, the last known difficulty is kept.
    if (const int difficulty = difficultyIndex(); difficulty >= 0) end.difficulty = difficulty;
    stats.seconds = run.clockSeconds;
    stats.minutes = run.clockMinutes;
    stats.hours = run.clockHours;
}

void progressEndRun(RunState& run) {
    const ProgressHooks& hooks = progressHooks();
    if (hooks.postRunScript) {
        hooks.postRunScript(kRunEndTrigger);
    } else {
        progressHookMissing(kRunScriptName);
    }
    GameCounters::instance().add(kRunsCounter, 1);
    run.runFlags |= RunState::kRevivePending;
    run.clockSeconds = 0;
    run.clockMinutes = 0;
    run.clockHours = 0;

    // The order matters from here on: marking comes first because rankingInsert stores the lowest
    // mark in the entry and may add the new-best mark itself, and the commit comes last because it
    // clears the marks.
    progressMarkRunResults();
    RankingEntry* table = hooks.rankingBlock ? hooks.rankingBlock() : nullptr;
    if (table) {
        rankingInsert(table, runEntry(run));
    } else {
        progressHookMissing(kRankingName);
    }
    progressCommitRunResult();

    if (hooks.itemWorldRunEnd) {
        hooks.itemWorldRunEnd();
    } else {
        progressHookMissing(kItemsName);
    }
    flags().clearRunResult(kClearedOnRunEnd);
    // The resets wait until now because marking and ranking still test the flags and counters of
    // the ended run.
    flags().resetGroups(run.flagResetMask);
    GameCounters::instance().resetGroups(run.counterResetMask);
    // A death on a floor without a reset group adds to the mask it finds, so a leftover here would
    // reach into the next run's resets.
    run.flagResetMask = 0;
    run.counterResetMask = 0;
}

}  // namespace zimbrel::game
