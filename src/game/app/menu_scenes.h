// The scenes that host a menu page over a tiled background (options, name
// entry, file select) and the one that replays an event movie chosen in the
// option menu's event list. They open the page, wait for it to close or for
// the player to cancel, fade out and go where the page's outcome says.
#pragma once

#include <array>
#include <cstdint>

#include "game/shell/game_start.h"
#include "game/shell/scene.h"

namespace zimbrel::game {

struct SpriteNode;

// Four 256 x 256 tiles of slots 63..66 behind a menu page.
class MenuBackground {
public:
    // offset moves the tiles and is their depth (-1 or 0).
    void create(int32_t offset);
    // Frees the tiles and unloads their slots.
    void release();

    std::array<SpriteNode*, 4> tiles{};
};

class OptionScene : public Scene {
public:
    enum SaveState : int32_t { kSummaries = 1, kCheck = 3, kLeaving = 5 };

    void init() override;
    void leave() override;
    void tick() override;

    MenuBackground background;
    uint64_t nextScene = 0;
    int32_t saveState = kSummaries;
};

// A scene that opens one page and leaves when it closes or is cancelled.
class PageScene : public Scene {
public:
    MenuBackground background;
    bool leaving = false;
    int32_t count = 0;
};

class NameEntrScene : public PageScene {
public:
    void init() override;
    void leave() override;
    void tick() override;
};

class GameLoadScene : public PageScene {
public:
    void init() override;
    void leave() override;
    void tick() override;
};

class EvMovieScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;

    int32_t count = 0;  // kept across visits: only the first one waits
    bool playing = false;

private:
    void exitStep();
};

}  // namespace zimbrel::game
