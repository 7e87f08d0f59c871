// The character code's view of the game runtime. For now there is no game
// runtime: the view is absent unless one is installed (tests).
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
