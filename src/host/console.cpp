/*
 * Attaches the console, then turns off stderr buffering so messages appear at once.
 */
#include "host/console.h"

#include <cstdio>

#include "os.h"

namespace zimbrel {

void attachConsole(bool allowNewConsole) {
    os::attachConsole(allowNewConsole);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace zimbrel
