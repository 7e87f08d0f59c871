#include "game/events/event_state.h"

#include <string>

#include "game/shell/game_session.h"
#include "log.h"

namespace zimbrel::game {

void EventState::requestSkip(bool) {
    if (running != 0) skipRequested = 1;
}

EventState& eventState() { return gameSession().events; }

void eventStart(int32_t n) {
    eventState().eventNumber = n;
    logLine("event: start " + std::to_string(n) + " (no event player yet)");
}

bool eventIsRunning() { return eventState().running != 0; }
bool eventModeActive() { return eventState().mode != 0; }

}  // namespace zimbrel::game
