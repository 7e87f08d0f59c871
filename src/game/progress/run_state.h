// The run's record: the floor numbers, the run flags, the reset masks a run end
// chose and the play clock. The game runtime is built on it (GameRuntime derives
// from RunState), so the run progress and the areas below the game scene read
// the run without seeing the rest of the runtime.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct RunState {
    static constexpr uint32_t kRevivePending = 1u << 0;  // a run ended: the next floor entry starts the new one

    uint32_t runFlags = 0;
    int32_t currentFloor = -1;
    int32_t previousFloor = -1;
    int32_t nextFloor = 0;  // -1 once entered
    uint32_t flagResetMask = 0;
    uint32_t counterResetMask = 0;  // 128: the run ended by death
    uint8_t clockSeconds = 0;
    uint8_t clockMinutes = 0;
    uint16_t clockHours = 0;
};

// The session's run: the base record of its game runtime.
RunState& runState();

}  // namespace zimbrel::game
