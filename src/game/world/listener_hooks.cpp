/*
 * Feeds the sound system its 3D listener and answers which floor cell a sound lies in. Both jobs
 * are installed as callbacks that look up the camera, player and dungeon when called, so they can
 * be installed before a floor exists. An update first sets the position and right-hand axis, then
 * the listener's room, and the two steps do not depend on each other.
 */
#include "game/world/listener_hooks.h"

#include <cmath>

#include "alchemy/portable_math.h"
#include "audio/sound_system.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/player_control.h"

namespace zimbrel::game {

void soundInstallListenerHooks(audio::SoundSystem* system) {
    if (!system) return;
    system->listenerHook = [](audio::SoundSystem& s) { soundListenerUpdate(s); };
    system->areaLookupHook = [](const float* position, int32_t& area) { return soundPositionCell(position, area); };
}

void soundListenerUpdate(audio::SoundSystem& system) {
    const PlayerControl* control = playerControl();
    if (eventIsRunning()) {
        const EventModeState& event = eventState();
        system.setListener(event.listenerPosition.data(), event.listenerAxis.data());
    } else if (control && control->camera) {
        // The ears stay at the game camera's eye but face the way the orbit camera looks.
        const alchemy::Mat4& world = control->camera->matrix;
        const FreeCameraState& orbit = freeCameraState();
        if (orbit.active != 0) {
            // The orbit yaw turned into a level right-hand axis: yaw 0 gives (1, 0, 0), a quarter
            // turn gives (0, 0, -1).
            const float right[3] = {alchemy::portableCos(orbit.yaw), 0.0f, -alchemy::portableSin(orbit.yaw)};
            system.setListener(&world.m[12], right);
        } else {
            system.setListener(&world.m[12], &world.m[0]);
        }
    }
    const Chr* player = characterList().player;
    // Without a player the area keeps its last value; a player off the room cells gives -1.
    if (!player) return;
    const bool roomFloor = player->cell && (*player->cell & cell::kType) == cell::kFloor;
    system.listenerArea = roomFloor ? static_cast<int32_t>(*player->cell & cell::kRoomIndex) : -1;
}

bool soundPositionCell(const float* position, int32_t& cellWord) {
    Dungeon* dungeon = currentDungeon();
    if (!dungeon) return false;
    int32_t cellX = 0;
    int32_t cellZ = 0;
    const uint32_t* word = dungeon->cellAt(position, cellX, cellZ);
    if (!word) return false;
    cellWord = static_cast<int32_t>(*word);
    return true;
}

}  // namespace zimbrel::game
