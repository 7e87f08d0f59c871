// The run results: 64 distinctions (ids 1091..1154) a run can earn. During a
// run and at its end the game marks the results whose conditions hold (in the
// flags' run-result bank); the commit turns the lowest marked one into the
// run's result flag and its permanent completion flag (id + 64).
#pragma once

#include <cstdint>

#include "game/progress/ranking.h"

namespace zimbrel::game {

// What the last run end left for the ranking and the end-of-run rules.
struct RunEndState {
    uint8_t died = 0;
    uint8_t triggerEnding = 0;
    uint8_t flag5AtEnd = 0;
    RunStats stats;
    int32_t difficulty = 0;  // 0..3
};

RunEndState& runEndState();

// Marks the results the run just ended earns.
void progressMarkRunResults();
// The lowest marked result becomes the run's result flag and completion flag;
// the marks are cleared and counter 18 recounts the completion flags.
void progressCommitRunResult();

}  // namespace zimbrel::game
