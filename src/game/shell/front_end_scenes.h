// The scenes before and after the dungeon (boot check, credits, attract movie,
// ending), the placeholder for ids whose scene is not there yet, and the record
// that tells the game scene how to start. The boot, credits, attract and ending
// scenes only run the common per-frame tick until their own issue.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/scene.h"

namespace zimbrel::game {

struct GameStart {
    static GameStart& instance();

    int32_t mode = 0;   // 1: a new game
    int32_t slot = -1;  // save slot to start from, -1 none
    int32_t flag = 0;
};

class BootMcScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class CreditScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class AdvScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

class EndingScene : public Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override;
};

// Shows that a scene is not available yet; Start goes back to the title.
class NotTranslatedScene : public Scene {
public:
    explicit NotTranslatedScene(std::string name) : name(std::move(name)) {}
    void init() override;
    void leave() override {}
    void tick() override;

    std::string name;
    int32_t count = 0;
};

}  // namespace zimbrel::game
