// What the player's rules ask of the game world: whether an event script runs.
#pragma once

namespace zimbrel::game {

// True while an event script runs.
bool playerEventRunning();

}  // namespace zimbrel::game
