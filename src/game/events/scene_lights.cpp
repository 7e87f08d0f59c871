#include "game/events/scene_lights.h"

namespace zimbrel::game {

SceneLights& sceneLights() {
    static SceneLights lights;
    return lights;
}

}  // namespace zimbrel::game
