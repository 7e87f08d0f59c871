// Plays ACT actions by their names. For now only the name of the running
// action, which the trail description and the trace lines print; stepping the
// commands comes with the characters' actions.
#pragma once

#include <string>

namespace zimbrel::game {

class ActRunner {
public:
    // The running action's name, or null when idle.
    const char* currentName() const { return current.empty() ? nullptr : current.c_str(); }

    std::string current;
};

}  // namespace zimbrel::game
