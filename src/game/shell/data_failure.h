// A file the game cannot go on without is missing or refused: the game stops, and
// the program tells the player which file it was and what to do, then ends. Without
// this a failed floor left a black window that never changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zimbrel::game {

struct GameDataFailure {
    std::string what;    // what could not be made, "floor 101"
    std::string reason;  // the loader's text, naming the file
};

// Keeps the first failure and stops the scene manager: no further tick runs, and the
// main loop ends.
void gameDataFailed(std::string_view what, std::string_view reason);
// The first failure of this process, when there was one.
const std::optional<GameDataFailure>& gameDataFailure();
// Forgets it (tests).
void gameDataFailureReset();

}  // namespace zimbrel::game
