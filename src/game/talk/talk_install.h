// The talk system's installation into the game.
#pragma once

namespace zimbrel::game {

// Installs the game's talk world, resets the talk state and wraps the frame
// hook with the talk and test-tool steps. For now the wrapper runs the
// previous hook alone: there are no talks or test tools yet.
void talkInstallGame();

}  // namespace zimbrel::game
