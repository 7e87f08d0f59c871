// The in-dungeon game: the scene registered under "Game....", its two tasks
// (the world step and the camera step) and the pause hooks that the pause code
// and the item menu call. Everything the scene keeps lives in the session's
// GameRuntime; a floor change is a switch from "Game...." to "Game....", which
// keeps the runtime, the tasks, the player and the camera.
#pragma once

#include <cstdint>

#include "game/floor/game_camera.h"
#include "game/hud/items_scene.h"
#include "game/shell/game_random.h"  // gameRandomState, which callers of the scene reach through here
#include "game/shell/scene.h"
#include "game/shell/task_list.h"

namespace zimbrel::game {

struct GameRuntime;

class GameScene : public Scene {
public:
    void init() override;
    void leave() override;
    void tick() override;
    // The follow camera's collision ray, target turning and light direction.
    static CameraHooks makeHooks();
};

// The world step: event mode, menu gate, character pass, point triggers, death sequence, world steps.
class GameTask : public Task {
public:
    void run() override;
};

// The camera step: fills the camera target and steps the camera.
class CameraTask : public Task {
public:
    void run() override;
};

class GamePauseHooks : public PauseHooks {
public:
    void setPaused(bool on) override;
    void pauseEffects(bool on) override;
    void stopSoundEffects() override;
    void pauseVoice(bool on) override;
    void setMusicLevel(float level, int32_t ticks) override;
    void skipEvent() override;
};

// The scene objects, one each per session (the task list does not own the tasks).
struct GameSceneObjects {
    GameScene scene;
    GameTask worldTask;
    CameraTask cameraTask;
    GamePauseHooks pauseHooks;
};
GameSceneObjects& gameSceneObjects();

// The game's runtime record (one per session).
GameRuntime& gameRuntime();
// Registers the game scene under "Game...." in place of the placeholder and installs the game hooks.
void gameRegisterScene();
// The floor to enter next; switchNow 1 also requests "Game....".
void gameSetStartFloor(int32_t floor, int32_t switchNow);
int32_t gameStartFloor();
// Switches the "Toggle" node of the floor's models (on: child 1).
void gameSetMapToggle(bool on);
// Whether the mouse or the right stick may turn the orbit camera now.
bool freeCameraSteerable(const GameRuntime& rt);
// Draws the 3D view; true when it drew.
bool gameRender3D(int width, int height, float blend);

}  // namespace zimbrel::game
