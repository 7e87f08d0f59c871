// The game scene's single state record: the run (its base record: floor numbers,
// run flags, reset masks and play clock), the floor's Dungeon, map
// scene and parameter table, the player-control record, the camera with what it
// follows, and the small per-floor states of the world steps. One per session
// (gameRuntime()); it survives every scene switch, and a floor change keeps the
// player-control record and the camera.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/asset_paths.h"
#include "data/prm.h"
#include "game/chr/chr_runtime.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/floor/map_scene.h"
#include "game/player/player_control.h"
#include "game/progress/run_state.h"
#include "game/world/game_view.h"

namespace zimbrel::game {

struct GameRuntime : RunState {
    static constexpr int kRoomEffectSlots = 32;

    int32_t floorMusic = -1;
    int32_t musicStartDelay = 0;  // ticks until floorMusic starts; 0 idle
    uint32_t clockTicks = 0;      // toward the next play-clock second, 0..29

    std::filesystem::path assetsFolder;  // empty: the installed assets folder (tests set their own)
    std::unique_ptr<data::AssetRoot> assetRoot;
    std::unique_ptr<Dungeon> dungeon;
    std::unique_ptr<FloorMapScene> mapScene;
    data::PrmCharTable prmChar;
    bool prmCharLoaded = false;
    PlayerControl playerControl;
    CameraTarget cameraTarget;
    CameraProjection projection;
    std::unique_ptr<GameCamera> camera;
    ChrGameRuntime chrView;  // what the character code sees of the runtime

    float fogNear = 755.0f;
    float fogFar = 1500.0f;
    std::array<float, 4> fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t altLook = 0;
    std::array<int32_t, kRoomEffectSlots> roomEffects = filledRoomEffects();
    int32_t roomEffectsRoom = -1;
    uint8_t sceneActive = 0;
    uint8_t floorLoaded = 0;
    // Every floor load adds one. Per-floor caches (the orbit camera's grid, the
    // tools' floor ticks and grids) are keyed on it: a new floor's Dungeon or map
    // scene is often made at the address the last one was freed from.
    uint32_t floorGeneration = 0;
    int32_t heartTimer = 60;
    int32_t heartInterval = 60;
    int32_t ambientTimer = 0;
    uint32_t deathState = 0;  // 0 none, 1 fading out, 2 handed to the run progress
    uint8_t mapHidden = 0;
    int8_t aiTrace = -1;      // ZIMBREL_DEBUG_AI, read on the first character pass
    ViewCrossfade crossfade;  // the event crossfade of the last tick

private:
    static std::array<int32_t, kRoomEffectSlots> filledRoomEffects() {
        std::array<int32_t, kRoomEffectSlots> slots{};
        slots.fill(-1);
        return slots;
    }
};

}  // namespace zimbrel::game
