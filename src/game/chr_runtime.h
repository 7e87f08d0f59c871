// The character code's view of the game runtime. For now there is no game
// runtime, so the view is absent.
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

}  // namespace zimbrel::game
