// AISEQ.BIN from arbitrary bytes, run for a few ticks by an enemy that faces the
// player on a small floor: every op, jump and call the bytes make up, with the
// game's character pass (ticks, attacks) between ticks, never a fault.
#include <cstdint>
#include <vector>

#include "alchemy/anim_clock.h"
#include "fixtures/chr_files.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "game/ai/ai_seq.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/world/world_steps.h"

namespace {

using namespace zimbrel;

constexpr int kTicks = 12;

const std::filesystem::path& aiDataRoot() {
    static const std::filesystem::path root = fuzz::writeTwoCharacters("ai");
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A clean game for each input: the last input's records go here, not at its end.
    game::gameSessionReset();
    game::characterList().dataRoot = aiDataRoot();
    static data::AssetRoot assets(aiDataRoot());
    game::Dungeon& dungeon = fuzz::startSmallFloor(assets);

    std::string error;
    if (game::aiSeqInstall(std::vector<uint8_t>(data, data + size), &error)) {
        game::characterList().player = fuzz::spawnOnFloor(dungeon, "C00A", game::Chr::Player, 100.0f);
        game::Chr* enemy = fuzz::spawnOnFloor(dungeon, "E01A", game::Chr::Enemy, 300.0f);
        FUZZ_CHECK(game::characterList().player != nullptr && enemy != nullptr);
        game::aiSeqStart(enemy->ai, enemy);
        for (int t = 0; t < kTicks; ++t) {
            game::aiBeginTick();
            alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
            game::characterPass(game::gameRuntime());
            for (game::Chr* c : game::characterList().live) game::chrUpdatePose(*c);
        }
    }
    fuzz::endSmallFloor();
    return 0;
}
