// An ACT file from arbitrary bytes (padded to the 2048-byte multiple the reader
// insists on) as an enemy's actions on a small floor, facing the player: each of
// its first actions played for a few ticks of the game's character pass, so the
// runner and the command executor run every command the bytes make up (attacks,
// moves, spawns, turns, flags); never a fault.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "alchemy/anim_clock.h"
#include "fixtures/chr_files.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/world/world_steps.h"

namespace {

using namespace zimbrel;

constexpr int kActions = 6;
constexpr int kTicksPerAction = 6;

const std::filesystem::path& dataRoot() {
    static const std::filesystem::path root = fuzz::writeTwoCharacters("act");
    return root;
}

void writeAct(const std::uint8_t* data, std::size_t size) {
    std::vector<char> padded(data, data + size);
    padded.resize((size + 2047) / 2048 * 2048);
    std::ofstream out(dataRoot() / "DATA/ACTION/E01A.ACT", std::ios::binary | std::ios::trunc);
    out.write(padded.data(), static_cast<std::streamsize>(padded.size()));
    FUZZ_CHECK(out.good());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A clean game for each input: the last input's records go here, not at its end.
    game::gameSessionReset();
    game::characterList().dataRoot = dataRoot();
    writeAct(data, size);
    static data::AssetRoot assets(dataRoot());
    game::Dungeon& dungeon = fuzz::startSmallFloor(assets);

    game::characterList().player = fuzz::spawnOnFloor(dungeon, "C00A", game::Chr::Player, 100.0f);
    FUZZ_CHECK(game::characterList().player != nullptr);
    if (game::Chr* enemy = fuzz::spawnOnFloor(dungeon, "E01A", game::Chr::Enemy, 300.0f)) {
        const game::ChrHandle held(enemy);
        const size_t actions = std::min<size_t>(enemy->actions.actions.size(), kActions);
        for (size_t a = 0; a < actions; ++a) {
            game::Chr* chr = held.get();
            if (chr == nullptr || chr->removed()) break;
            (void)chr->runner.play(chr->actions.actions[a].name);
            for (int t = 0; t < kTicksPerAction; ++t) {
                alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
                game::characterPass(game::gameRuntime());
                for (game::Chr* c : game::characterList().live) game::chrUpdatePose(*c);
            }
        }
    }
    fuzz::endSmallFloor();
    return 0;
}
