// The character code's view of the game runtime: the game scene installs it
// while a game runs (tests install their own); null otherwise.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class GameCamera;

struct ChrGameRuntime {
    uint32_t runFlags = 0;
    GameCamera* camera = nullptr;
};

// The view, or null before the game runtime exists.
ChrGameRuntime* chrGameRuntime();
void setChrGameRuntime(ChrGameRuntime* view);

}  // namespace zimbrel::game
