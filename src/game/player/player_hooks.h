// What the player's rules ask of the game world. For now the least the status
// upkeep needs: whether an event script runs, which stays false until the
// event player exists.
#pragma once

namespace zimbrel::game {

// True while an event script runs.
bool playerEventRunning();

}  // namespace zimbrel::game
