// What the areas below the event player ask of it: whether an event script runs
// and whether event mode is on. Wiring: the session's assembly has the event
// player fill the slots with its live state (not the floor information's copy,
// which is refreshed once per frame), so both are always filled.
#pragma once

namespace zimbrel::game {

struct EventStatusHooks {
    bool (*running)() = nullptr;  // an event script runs
    bool (*modeOn)() = nullptr;   // event mode is on
};

EventStatusHooks& eventStatusHooks();

inline bool eventScriptRunning() { return eventStatusHooks().running(); }
inline bool eventModeOn() { return eventStatusHooks().modeOn(); }

}  // namespace zimbrel::game
