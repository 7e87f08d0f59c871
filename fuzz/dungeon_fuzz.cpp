// A floor from arbitrary files: the floor table (FDT), a room file (RDT, for both
// rooms the table names) and a room collision (CLS), unpacked as fuzz_floor.h
// says, loaded, laid out, given its collision and built with entity hooks that
// keep what is placed; never a fault.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "data/asset_paths.h"
#include "fuzz_check.h"
#include "fuzz_floor.h"
#include "fuzz_world.h"
#include "game/floor/dungeon.h"

namespace {

using namespace zimbrel;

struct Entity {
    unsigned code = 0;
    unsigned itemFlags = 0;
};

// The complete base floor is written once per process, on the first call. Each input then replaces
// only the five files it supplies, so whatever else the floor files hold carries over from run to
// run.
const std::filesystem::path& assetsDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path& d = fuzz::scratchDir("dungeon");
        test::writeFloorFiles(d, fuzz::fuzzFloor());
        return d;
    }();
    return dir;
}

void putFile(const char* relative, const std::uint8_t* data, std::size_t size) {
    test::writeAssetFile(assetsDir(), relative, test::Bytes(data, data + size));
}

// Entities go to the dungeon as void pointers into the deque, whose push_back leaves existing
// elements where they are; a vector could move them and leave those pointers dangling. The hooks
// capture the deque by reference, so it must outlive every hook call.
void hook(game::Dungeon& dungeon, std::deque<Entity>& entities) {
    game::EntityHooks& h = dungeon.entityHooks;
    h.spawn = [&entities](unsigned code) -> void* {
        entities.push_back(Entity{code});
        return &entities.back();
    };
    h.setPosition = [](void* e, const float[3]) { FUZZ_CHECK(e != nullptr); };
    h.resetFacing = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.rotate = [](void* e, float) { FUZZ_CHECK(e != nullptr); };
    h.turn = [](void* e, float) { FUZZ_CHECK(e != nullptr); };
    h.dropItem = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.flipItem = [](void* e) { FUZZ_CHECK(e != nullptr); };
    h.code = [](void* e) { return static_cast<Entity*>(e)->code; };
    h.itemFlags = [](void* e) { return static_cast<Entity*>(e)->itemFlags; };
    h.setItemFlags = [](void* e, unsigned f) { static_cast<Entity*>(e)->itemFlags = f; };
    h.placePlayer = [](const game::PlayerStart&) {};
    h.entitiesPlaced = [] {};
    h.floor100Items = [] {};
    // The answer depends on the flag number alone, so a run can be repeated, and it goes both
    // ways: 0 and 3 are set, 1 and 2 are not.
    dungeon.flagTest = [](unsigned flag) { return flag % 3 == 0; };
    dungeon.flagSet = [](unsigned) {};
    // Category 0 yields one of four consecutive codes, picked by the roll; any other category
    // yields 0.
    dungeon.itemPick = [](int category, unsigned roll) { return category == 0 ? test::fourCC("SD05") + roll % 4 : 0u; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Two little-endian 16-bit lengths head the input, each cut to the bytes still left, and the
    // collision file takes the remainder. With 104 bytes and lengths of 80 and 50, the table gets
    // 80, the room 20 and the collision none.
    const std::size_t fdtSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
    const std::size_t rdtSize = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - fdtSize);
    const std::uint8_t* fdt = data + 4;
    const std::uint8_t* rdt = fdt + fdtSize;
    const std::uint8_t* cls = rdt + rdtSize;
    const std::size_t clsSize = size - 4 - fdtSize - rdtSize;
    putFile("DATA/MAP/FLOOR/F105.FDT", fdt, fdtSize);
    putFile("DATA/MAP/ROOM/MR07_01.RDT", rdt, rdtSize);
    putFile("DATA/MAP/ROOM/MR07_02.RDT", rdt, rdtSize);
    putFile("DATA/MAP/M07/MR07_01.CLS", cls, clsSize);
    putFile("DATA/MAP/M07/MR07_02.CLS", cls, clsSize);

    static data::AssetRoot assets(assetsDir());
    // Starting from the same value for each input makes a failing input fail again.
    std::uint32_t random = 1;
    game::Dungeon dungeon(assets, &random);
    dungeon.floor = 105;
    std::deque<Entity> entities;
    hook(dungeon, entities);
    std::string error;
    // Refusing damaged files is a valid outcome, so the run just ends. Layout follows a successful
    // load, and building waits until the collision has loaded.
    if (!dungeon.load(105, 104, &error)) return 0;
    dungeon.layOut();
    if (!dungeon.loadCollision(&error)) return 0;
    dungeon.build();
    FUZZ_CHECK(dungeon.roomCount <= game::Dungeon::kMaxRooms);
    return 0;
}
