// An event script from arbitrary bytes played from its start to its end (or for a
// bounded number of frames) on the game scene with a player standing by: every
// cue, camera key and text the bytes make up, never a fault.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base_folders.h"
#include "fuzz_check.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/events/event_mode.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"

namespace {

using namespace zimbrel;

constexpr int32_t kEvent = 1;
constexpr int kMaxFrames = 600;  // twenty seconds of event

const std::filesystem::path& scriptPath() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = assetsDir() / "DATA/EVENT_EN/E01.EVT";
        std::filesystem::create_directories(p.parent_path());
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scriptPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    // A clean game for each input: the last input's records go here, not at its end.
    game::gameSessionReset();
    game::SceneManager::instance().currentId = game::sceneIdPack("Game....");
    game::Chr* player = game::characterList().spawnNamed("C00A", true);
    FUZZ_CHECK(player != nullptr);
    player->kind = game::Chr::Player;
    player->state |= game::Chr::kStateActive;
    player->model.flags |= game::ChrModel::kFlagAnimated;
    player->status.hp = 100;
    game::characterList().player = player;

    game::eventStart(kEvent);
    for (int frame = 0; frame < kMaxFrames && game::eventIsRunning(); ++frame) game::eventFrame(false);
    return 0;
}
