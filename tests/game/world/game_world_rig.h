// A clean game with an assets folder of the test's own for the game scene and
// the world steps: floor files from the map writers, a PRMCHAR table with a
// record for every tag a floor spawns, and a sound manager that records what
// the game asks of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "fixtures/chr_files.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene_manager.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "test_support.h"

namespace zimbrel::test {

// Records the requests the world makes (sound effects, music, reverb).
class RecordingSound : public game::SoundManager {
public:
    uint32_t playSe(float volume, int32_t id) override {
        effects.push_back({ticks, id});
        volumes.push_back(volume);
        return 1;
    }
    void playBgm(int32_t id, int32_t fade, int32_t loop) override {
        music.push_back(id);
        musicArgs.push_back({fade, loop});
    }
    void setEffect(int32_t mode, int32_t depth) override { reverb = {mode, depth}; }
    void stopSe(uint32_t handle, int32_t fade) override { stoppedEffects.push_back({handle, fade}); }

    int64_t ticks = 0;  // advanced by the test
    std::vector<std::pair<int64_t, int32_t>> effects;
    std::vector<float> volumes;  // of each sound effect
    std::vector<int32_t> music;
    std::vector<std::pair<int32_t, int32_t>> musicArgs;  // the two values after each music id
    std::pair<int32_t, int32_t> reverb{-1, -1};
    std::vector<std::pair<uint32_t, int32_t>> stoppedEffects;  // handle and fade of each stop
};

class GameWorldRig {
public:
    GameWorldRig() {
        game::gameSessionReset();
        game::soundSetManager(&sound);
        game::gameRuntime().assetsFolder = dir.path();
    }
    ~GameWorldRig() {
        game::gameSessionReset();
        game::soundSetManager(nullptr);
    }

    // PRMCHAR.PRM with one record per tag.
    void writeParams(const std::vector<ChrParamsDesc>& params) {
        PrmCharFileDesc file;
        file.records.clear();
        for (const ChrParamsDesc& p : params) file.records.push_back(chrParamsRecord(p));
        writeAssetFile(dir.path(), "DATA/PARAM/PRMCHAR.PRM", writePrmChar(file));
    }
    void writeFloor(const FloorFilesDesc& desc) { writeFloorFiles(dir.path(), desc); }

    // The game entered as a new game on `floor` (as --floor does), its first tick run.
    void enterNewGame(int32_t floor) {
        game::sceneRegisterAll();
        game::gameRegisterScene();
        game::GameStart::instance().mode = 1;
        game::GameStart::instance().slot = -1;
        game::gameSetStartFloor(floor, 0);
        game::SceneManager::instance().start(game::sceneIdPack("Game...."));
        tick();
    }
    // A floor change: requested in one tick, entered at the start of the next.
    void changeFloor(int32_t floor) {
        game::gameSetStartFloor(floor, 1);
        tick();
        tick();
    }
    void tick() {
        game::SceneManager::instance().tick();
        sound.ticks += 1;
    }

    TempDir dir;
    RecordingSound sound;
};

}  // namespace zimbrel::test
