// The title menu. Until its own issue it only runs the common per-frame tick.
#pragma once

#include "game/shell/scene.h"

namespace zimbrel::game {

class TitleScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

}  // namespace zimbrel::game
