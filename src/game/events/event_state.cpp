/*
 * Keeps nothing between calls: each query builds a fresh idle answer, so changing a returned state
 * affects nothing else.
 */
#include "game/events/event_state.h"

#include <string>

#include "log.h"

namespace zimbrel::game {

EventState eventState() { return EventState{}; }

bool eventIsRunning() { return false; }

void eventStart(int32_t number) { logLine("event: " + std::to_string(number) + " not started (no event player yet)"); }

}  // namespace zimbrel::game
