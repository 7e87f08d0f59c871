// The floor the dungeon fuzz target builds and its seeds are made from: floor 105
// of map 7 with two one-block rooms (ids 1 and 2) and their collision. A fuzz input
// is its three files packed as [fdt size, u16][rdt size, u16][FDT][RDT][CLS]; the
// RDT and the CLS stand for both rooms.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "game/floor/dungeon.h"

namespace zimbrel::fuzz {

inline test::FloorFilesDesc fuzzFloor() {
    test::FloorFilesDesc files;
    files.floor = 105;
    files.table.roomCountChoices = {2, 2, 2, 2};
    files.table.roomIds = {1, 2};
    files.table.itemCount = 1;
    files.table.itemWeights = {30, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files.table.entities = {{test::fourCC("E16A"), 1}, {test::fourCC("E01A"), 2}};
    test::RdtDesc a;
    a.roomId = 1;
    a.cells = test::rdtRingRoomCells(1, 1);
    a.doors = {{1, 6, 3, 0}, {3, 2, 3, 0}};
    a.spawns = {test::rdtSpawn("PLAY", 700, 0, 700, 90), test::rdtSpawn("O00A", 400, 0, 200, 45),
                test::rdtSpawn("O00B", 400, 0, 400, 0, 12), test::rdtSpawn("SD01", -1, 0, 0, 0),
                test::rdtSpawn("E01A", 200, 0, 200, -1)};
    test::RdtDesc b = a;
    b.roomId = 2;
    files.rooms = {a, b};
    files.flatRooms = true;
    return files;
}

// The floor targets' assets: a scratch folder (named for the target) holding the
// floor's files, written on the first call.
inline const std::filesystem::path& fuzzFloorAssets(const char* name) {
    static const std::filesystem::path dir = [name] {
        const std::filesystem::path& d = scratchDir(name);
        test::writeFloorFiles(d, fuzzFloor());
        return d;
    }();
    return dir;
}

// Puts a fuzz input's part in place of one of the floor's files.
inline void putFloorFile(const char* name, const std::string& relative, const std::uint8_t* data, std::size_t size) {
    test::writeAssetFile(fuzzFloorAssets(name), relative, test::Bytes(data, data + size));
}

inline std::string packFloorFiles(const test::Bytes& fdt, const test::Bytes& rdt, const test::Bytes& cls) {
    std::string out;
    for (std::size_t n : {fdt.size(), rdt.size()}) {
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>((n >> 8) & 0xFF);
    }
    for (const test::Bytes* part : {&fdt, &rdt, &cls}) out.append(part->begin(), part->end());
    return out;
}

// The floor fuzz target's input: the three files as above and a room model (for both
// rooms), packed as [fdt size, u32][rdt size, u32][cls size, u32][FDT][RDT][CLS][IGB].
inline std::string packFloorWithModel(const test::Bytes& fdt, const test::Bytes& rdt, const test::Bytes& cls,
                                      const test::Bytes& igb) {
    std::string out;
    for (std::size_t n : {fdt.size(), rdt.size(), cls.size()}) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((n >> shift) & 0xFF);
    }
    for (const test::Bytes* part : {&fdt, &rdt, &cls, &igb}) out.append(part->begin(), part->end());
    return out;
}

// A room's map model: a floor square a room wide around the room's first block.
inline test::Bytes fuzzRoomModel() { return test::igbFloorSquare(-1600.0f, 3200.0f, -1600.0f); }

// What the floor targets' entity hooks create: a code and item flags, no character.
struct FloorEntity {
    unsigned code = 0;
    unsigned itemFlags = 0;
};

// Entity hooks that keep what the build places in `entities`, and fixed flag and item answers.
inline void hookFloorEntities(game::Dungeon& dungeon, std::deque<FloorEntity>& entities) {
    game::EntityHooks& h = dungeon.entityHooks;
    h.spawn = [&entities](unsigned code) -> void* {
        entities.push_back(FloorEntity{code});
        return &entities.back();
    };
    h.setPosition = [](void* e, const float[3]) { FUZZ_CHECK(e != nullptr); };
    h.resetFacing = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.rotate = [](void* e, float) { FUZZ_CHECK(e != nullptr); };
    h.turn = [](void* e, float) { FUZZ_CHECK(e != nullptr); };
    h.dropItem = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.flipItem = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.code = [](void* e) { return static_cast<FloorEntity*>(e)->code; };
    h.itemFlags = [](void* e) { return static_cast<FloorEntity*>(e)->itemFlags; };
    h.setItemFlags = [](void* e, unsigned f) { static_cast<FloorEntity*>(e)->itemFlags = f; };
    h.placePlayer = [](const game::PlayerStart&) {};
    h.entitiesPlaced = [] {};
    h.floor100Items = [] {};
    dungeon.flagTest = [](unsigned flag) { return flag % 3 == 0; };
    dungeon.flagSet = [](unsigned) {};
    dungeon.itemPick = [](int category, unsigned roll) { return category == 0 ? test::fourCC("SD05") + roll % 4 : 0u; };
}

// Loads, lays out and builds floor 105 from the files in `dungeon`'s asset root, with the
// entity hooks above; false when a file does not load.
inline bool buildFuzzFloor(game::Dungeon& dungeon, std::deque<FloorEntity>& entities) {
    dungeon.floor = 105;
    hookFloorEntities(dungeon, entities);
    std::string error;
    if (!dungeon.load(105, 104, &error)) return false;
    dungeon.layOut();
    if (!dungeon.loadCollision(&error)) return false;
    dungeon.build();
    return true;
}

}  // namespace zimbrel::fuzz
