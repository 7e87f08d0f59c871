// Run progress: a game is a series of runs into the dungeon. Entering a floor
// continues the run, starts the next run after one ended (reviving the
// player), starts a new game, resumes a save or comes back from the ending. A
// run ends by a scripted exit, by the scripted ending or by the player's death;
// the common run end records it in the ranking and the run results, counts it
// and resets the flags and counters that belong to a run. Everything else in
// the game is reached through ProgressHooks.
#pragma once

#include <cstdint>
#include <span>

namespace zimbrel::game {

struct RunState;

// Once per floor entry, before the floor loads. fromGameScene: the previous scene
// was "Game...."; fromEnding: it was "Ending..". mode 1 is a new game (slot -1
// plain, or keeping what a cleared save in that slot carries over); any other
// mode resumes the save in that slot. The image is the save file's bytes, or empty.
void progressEnterFloor(RunState& run, bool fromGameScene, bool fromEnding, int32_t mode, int32_t slot,
                        std::span<const uint8_t> image);

// The next floor; switchNow 1 also requests the game scene, which enters it.
void progressSetNextFloor(RunState& run, int32_t floor, int32_t switchNow);

// The run ends raised by scripted character routines.
void progressOnTriggerExit(RunState& run);
void progressOnTriggerEnding(RunState& run);
// After the fade to black that follows the player's death.
void progressOnPlayerDeath(RunState& run);

// The ranking values of the run into RunEndState (nothing without a player).
void progressCollectRankingStats(const RunState& run);

// The common run end: run-end trigger, run count, ranking and results, the
// bag's run-end treatment and the resets the run-end entry point chose.
void progressEndRun(RunState& run);

}  // namespace zimbrel::game
