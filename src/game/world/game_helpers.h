// Game-side helpers of the game rules that the game scene calls. For now the
// least: cancelling the player's reaction on leaving a floor does nothing; the
// helpers come with the game world's hook issue.
#pragma once

namespace zimbrel::game {

// Ends the player's running reaction when the game scene leaves a floor.
void playerCancelReaction();

}  // namespace zimbrel::game
