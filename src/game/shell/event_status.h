// What the areas below the event player ask of it: whether an event script runs
// and whether event mode is on. Wiring: the session's assembly has the event
// player fill the slots with its live state (not the floor information's copy,
// which is refreshed once per frame); an empty slot answers "no".
#pragma once

namespace zimbrel::game {

struct EventStatusHooks {
    bool (*running)() = nullptr;  // an event script runs
    bool (*modeOn)() = nullptr;   // event mode is on
};

EventStatusHooks& eventStatusHooks();

inline bool eventScriptRunning() {
    const auto running = eventStatusHooks().running;
    return running && running();
}

inline bool eventModeOn() {
    const auto on = eventStatusHooks().modeOn;
    return on && on();
}

}  // namespace zimbrel::game
