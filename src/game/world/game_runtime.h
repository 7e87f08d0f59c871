// The game scene's single state record: the floor numbers and run flags of the
// run, the reset masks of a run end, the play clock, the floor's Dungeon, map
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
#include "game/player/player_control.h"
#include "game/world/dungeon.h"
#include "game/world/floor_map_scene.h"
#include "game/world/game_camera.h"

namespace zimbrel::game {

// What the game camera follows, refreshed by every camera step.
struct CameraTarget {
    uint8_t valid = 1;
    std::array<float, 3> position{};
    std::array<float, 3> forward{0.0f, 0.0f, 1.0f};
    uint32_t eventRunning = 0;
    uint8_t floorFlag = 1;  // bit 0 of the Dungeon's flags (built); 0 without a Dungeon
    uint32_t controlFlags = 0;
    uint32_t controlState = 0;
    uint8_t paused = 0;
    uint8_t ordinaryFloor = 0;  // false on floors 92..96 and 99
};

struct CameraProjection {
    float fov = 48.0f;  // horizontal, degrees, for a 4:3 frame
    float nearPlane = 10.0f;
    float farPlane = 1500.0f;
};

struct GameRuntime {
    static constexpr uint32_t kRevivePending = 1u << 0;  // a run ended: the next floor entry starts the new one
    static constexpr int kRoomEffectSlots = 32;

    uint32_t runFlags = 0;
    int32_t currentFloor = -1;
    int32_t previousFloor = -1;
    int32_t nextFloor = 0;  // -1 once entered
    uint32_t flagResetMask = 0;
    uint32_t counterResetMask = 0;  // 128: the run ended by death
    uint8_t clockSeconds = 0;
    uint8_t clockMinutes = 0;
    uint16_t clockHours = 0;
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
    int32_t heartTimer = 60;
    int32_t heartInterval = 60;
    int32_t ambientTimer = 0;
    uint32_t deathState = 0;  // 0 none, 1 fading out, 2 handed to the run progress
    uint8_t mapHidden = 0;
    int8_t aiTrace = -1;  // ZIMBREL_DEBUG_AI, read on the first character pass
    uint32_t crossfadeSerial = 0;
    float crossfadeLevel = 0.0f;
    float crossfadeOffset = 0.0f;

private:
    static std::array<int32_t, kRoomEffectSlots> filledRoomEffects() {
        std::array<int32_t, kRoomEffectSlots> slots{};
        slots.fill(-1);
        return slots;
    }
};

}  // namespace zimbrel::game
