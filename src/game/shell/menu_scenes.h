// The scenes that host menu pages (options, event-movie replay, name entry,
// file select). Until their own issue they only run the common per-frame tick.
#pragma once

#include "game/shell/scene.h"

namespace zimbrel::game {

class OptionScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class EvMovieScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class NameEntrScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class GameLoadScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

}  // namespace zimbrel::game
