// The game scene's runtime record. For now only its run part, which run progress
// works on: the run flags, the floor numbers of the run, the reset masks of a
// run end and the play clock, with their values after construction. The game
// scene adds the rest of the record and creates the one instance.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct GameRuntime {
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

    // Read and set by the game's hooks (events, point triggers).
    std::array<float, 3> projection{48.0f, 10.0f, 1500.0f};  // field of view (4:3 degrees), near, far
    float fogNear = 755.0f;
    float fogFar = 1500.0f;
    uint8_t mapHidden = 0;  // the floor map scene is not drawn
};

}  // namespace zimbrel::game
