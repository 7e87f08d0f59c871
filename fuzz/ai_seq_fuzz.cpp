// AISEQ.BIN from arbitrary bytes, run for a few ticks by an enemy that faces the
// player on a small floor: every op, jump and call the bytes make up, with the
// game's character pass (ticks, attacks) between ticks, never a fault.
#include <cstdint>
#include <memory>
#include <vector>

#include "alchemy/anim_clock.h"
#include "fixtures/chr_files.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "game/ai/ai_seq.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/floor/dungeon.h"
#include "game/world/chr_act_load.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/world_steps.h"

namespace {

using namespace zimbrel;

constexpr int kTicks = 12;

const std::filesystem::path& dataRoot() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path& dir = fuzz::scratchDir("ai");
        test::ActFileDesc act;
        act.actions.clear();
        for (const char* name : {"WAIT", "AT01", "WALK", "DAMG"}) {
            test::ActActionDesc action;
            action.name = name;
            act.actions.push_back(action);
        }
        for (const char* tag : {"E01A", "C00A"}) test::writeChrFiles(dir, tag, act);
        return dir;
    }();
    return root;
}

game::Chr* spawn(game::Dungeon& dungeon, const char* tag, uint32_t kind, float x) {
    game::Chr* chr = game::characterList().spawnNamed(tag, true);
    FUZZ_CHECK(chr != nullptr);
    FUZZ_CHECK(game::chrLoadModel(*chr) && game::chrLoadAct(*chr));
    chr->kind = kind;
    chr->state |= game::Chr::kStateActive;
    chr->status.hp = chr->status.maxHp = 100;
    chr->frame.position = {x, 0.0f, 300.0f};
    const float p[3] = {x, 0.0f, 300.0f};
    chr->cell = dungeon.cellAt(p, chr->cellColumn, chr->cellRow);
    return chr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    game::gameSessionReset();
    game::characterList().dataRoot = dataRoot();
    static data::AssetRoot assets(dataRoot());
    static uint32_t random = 0;
    game::GameRuntime& rt = game::gameRuntime();
    rt.dungeon = std::make_unique<game::Dungeon>(assets, &random);
    game::Dungeon& dungeon = *rt.dungeon;
    // One placed 2 x 2 block room of plain cells at the origin, laid out.
    game::DungeonRoom& room = dungeon.rooms[0];
    room.id = 5;
    room.widthBlocks = room.heightBlocks = 2;
    room.state = game::kRoomPlaced;
    room.cells.assign(64u * 4, 0x1000);
    dungeon.roomCount = 1;
    dungeon.floor = 105;
    dungeon.flags |= game::Dungeon::kFlagBuilt | game::Dungeon::kFlagLaidOut;
    game::setCurrentDungeon(&dungeon);

    std::string error;
    if (game::aiSeqInstall(std::vector<uint8_t>(data, data + size), &error)) {
        game::Chr* player = spawn(dungeon, "C00A", game::Chr::Player, 100.0f);
        game::characterList().player = player;
        game::Chr* enemy = spawn(dungeon, "E01A", game::Chr::Enemy, 300.0f);
        game::aiSeqStart(enemy->ai, enemy);
        for (int t = 0; t < kTicks; ++t) {
            game::aiBeginTick();
            alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
            game::characterPass(rt);
            for (game::Chr* c : game::characterList().live) game::chrUpdatePose(*c);
        }
    }
    game::setCurrentDungeon(nullptr);
    rt.dungeon.reset();
    game::gameSessionReset();
    return 0;
}
