#include "game/player/player_hooks.h"

#include "game/events/event_mode.h"

namespace zimbrel::game {

bool playerEventRunning() { return eventIsRunning(); }

}  // namespace zimbrel::game
