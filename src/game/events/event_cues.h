// The cue interpreter: once per event step it runs the operations of the cue
// that is due (texts, characters, effects, lights, screen effects, sound,
// flags, letterbox, the end), then the per-frame work of the movers and timed
// effects. It also runs the last cue once in skip mode when a skip takes effect.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct EventState;

// True lets the event frame advance.
bool eventRunCues(EventState& state, bool skipMode);
void eventCueText(EventState& state);
void eventCueSpawn(EventState& state);

}  // namespace zimbrel::game
