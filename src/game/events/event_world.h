// What the event player asks of the talk system, which is above it: the talk
// camera switched off at an event's begin, and whether a talk runs. Wiring:
// the talk's installation fills both, so both are always filled.
#pragma once

#include <functional>

namespace zimbrel::game {

struct EventWorldHooks {
    std::function<void()> releaseTalkCamera;
    std::function<bool()> talkActive;
};

EventWorldHooks& eventWorldHooks();

}  // namespace zimbrel::game
