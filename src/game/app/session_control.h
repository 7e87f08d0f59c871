// Starting and ending the running game's session, for the program and for tests that
// start from a clean game; neither needs to see the session record itself.
#pragma once

namespace zimbrel::game {

// Starts the program's session (a clean one when none is running).
void gameSessionStart();
// Drops every game record and starts from a clean game (tests): the wiring filled,
// every optional hook empty.
void gameSessionReset();
// Ends the session at shutdown, after the renderers released their resources.
void gameSessionEnd();

}  // namespace zimbrel::game
