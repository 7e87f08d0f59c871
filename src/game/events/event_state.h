// The event script that runs, as the rest of the game asks about it. For now
// there is no event player: no event ever runs, the state is the idle one, and
// starting an event only says so in the log.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct EventState {
    int32_t number = -1;  // the event started last; -1 none
};

// The idle state until the event player exists.
EventState eventState();
bool eventIsRunning();
// Starts event script number n.
void eventStart(int32_t number);

}  // namespace zimbrel::game
