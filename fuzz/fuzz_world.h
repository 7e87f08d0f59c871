// What the game-level fuzz targets share: a scratch folder of their own under the
// system's temporary folder, made once per process, and a small laid-out floor
// with characters standing on it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/chr_files.h"
#include "fuzz_check.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/combat/chr_act_load.h"
#include "game/floor/dungeon.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::fuzz {

// <tmp>/zimbrel-fuzz-<name>-<pid>, emptied and made on the first call.
inline const std::filesystem::path& scratchDir(const char* name) {
    static const std::filesystem::path dir = [name] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("zimbrel-fuzz-" + std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

// Makes the runtime's dungeon one placed 2 x 2 block room of plain cells at the
// origin, laid out, on floor 105, and makes it the current one. The caller resets
// the current dungeon and the runtime's dungeon when done (endSmallFloor).
inline game::Dungeon& startSmallFloor(data::AssetRoot& assets) {
    static uint32_t random = 0;
    game::GameRuntime& rt = game::gameRuntime();
    rt.dungeon = std::make_unique<game::Dungeon>(assets, &random);
    game::Dungeon& dungeon = *rt.dungeon;
    game::DungeonRoom& room = dungeon.rooms[0];
    room.id = 5;
    room.widthBlocks = room.heightBlocks = 2;
    room.state = game::kRoomPlaced;
    room.cells.assign(64u * 4, 0x1000);
    dungeon.roomCount = 1;
    dungeon.floor = 105;
    dungeon.flags |= game::Dungeon::kFlagBuilt | game::Dungeon::kFlagLaidOut;
    game::setCurrentDungeon(&dungeon);
    return dungeon;
}

// A scratch folder with the enemy's and the player's character files, their ACT files
// holding four plain actions.
inline std::filesystem::path writeTwoCharacters(const char* name) {
    const std::filesystem::path& dir = scratchDir(name);
    test::ActFileDesc act;
    act.actions.clear();
    for (const char* action : {"WAIT", "AT01", "WALK", "DAMG"}) {
        test::ActActionDesc desc;
        desc.name = action;
        act.actions.push_back(desc);
    }
    for (const char* tag : {"E01A", "C00A"}) test::writeChrFiles(dir, tag, act);
    return dir;
}

inline void endSmallFloor() {
    game::setCurrentDungeon(nullptr);
    game::gameRuntime().dungeon.reset();
}

// A live character of the tag with its model and ACT file from the character
// list's data root, at (x, 0, 300) on the floor; null when its ACT file does not load.
inline game::Chr* spawnOnFloor(game::Dungeon& dungeon, const char* tag, uint32_t kind, float x) {
    game::Chr* chr = game::characterList().spawnNamed(tag, true);
    FUZZ_CHECK(chr != nullptr);
    FUZZ_CHECK(game::chrLoadModel(*chr));
    if (!game::chrLoadAct(*chr)) return nullptr;
    chr->kind = kind;
    chr->state |= game::Chr::kStateActive;
    chr->status.hp = chr->status.maxHp = 100;
    chr->frame.position = {x, 0.0f, 300.0f};
    const float p[3] = {x, 0.0f, 300.0f};
    chr->cell = dungeon.cellAt(p, chr->cellColumn, chr->cellRow);
    return chr;
}

}  // namespace zimbrel::fuzz
