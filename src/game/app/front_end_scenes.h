// The scenes before and after the dungeon (boot check, credits, attract movie,
// ending) and the placeholder for ids whose scene is not there yet.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/game_start.h"
#include "game/shell/scene.h"

namespace zimbrel::game {

struct SpriteNode;

// What the front end keeps across scene changes: the boot check's step runs
// once per process, and the attract movies alternate across visits.
struct FrontEndProgress {
    int32_t bootCheckState = 0;
    int32_t attractToggle = 0;
};

// The save-file check at start-up: a damaged file asks whether to go on.
class BootMcScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;

    int32_t count = 0;
    int32_t phase = 0;  // 1 while checking, 3 after leave

private:
    void checkStep();
};

// The two logos, each faded in, held and faded out.
class CreditScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;

    SpriteNode* logo = nullptr;
    SpriteNode* logo2 = nullptr;
    int32_t alpha = 0;  // 0..64
    int32_t phase = 0;  // 0..9
    int32_t count = 0;

private:
    void step();
    void goTo(int32_t next);
    void fadeOut(int32_t next);
};

// The attract movie between the credits and the title (and after an idle title).
class AdvScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;

    int32_t count = 0;
    bool playing = false;
};

// The ending's movies, then the end of the run.
class EndingScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;

    int32_t count = 0;
    int32_t active = 0;  // 1 while the movie step runs
    int32_t stage = 0;
    bool playing = false;
    int32_t currentMovie = -1;

private:
    void startMovie(int32_t movie);
    void afterMovie();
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

// The colour of a front-end sprite with this alpha (0..128).
uint32_t frontEndSpriteColour(int32_t alpha);
// Sets a sprite's alpha; a missing sprite is skipped.
void frontEndSetAlpha(SpriteNode* sprite, int32_t alpha);

FrontEndProgress& frontEndProgress();

}  // namespace zimbrel::game
