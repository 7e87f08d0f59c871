#include "game/world/game_scene.h"

namespace zimbrel::game {

namespace {
int32_t& startFloor() {
    static int32_t floor = -1;
    return floor;
}
}  // namespace

void gameRegisterScene() {}
void gameSetStartFloor(int32_t floor, int32_t) { startFloor() = floor; }
int32_t gameStartFloor() { return startFloor(); }
bool gameRender3D(int, int, float) { return false; }
void soundInstallListenerHooks(audio::SoundSystem*) {}

uint32_t& gameRandomState() {
    static uint32_t state = 0;
    return state;
}

}  // namespace zimbrel::game
