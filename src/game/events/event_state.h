// The event-script player's state as the game world sees it: whether an event
// runs, event mode, starting an event by number and asking it to skip. For now
// no event script is played: starting one records its number and logs it, no
// event ever runs and event mode stays off; the player comes with the events
// issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct EventState {
    int32_t eventNumber = -1;  // the event last started
    uint8_t running = 0;
    uint8_t mode = 0;
    uint8_t skipRequested = 0;

    // Skips the running event when it may be skipped (forced: whatever it says).
    void requestSkip(bool forced);
};

EventState& eventState();
// Starts event script number n.
void eventStart(int32_t n);
bool eventIsRunning();
// Event mode: the world step only keeps positions and runs the point triggers.
bool eventModeActive();

}  // namespace zimbrel::game
