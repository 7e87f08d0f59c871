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

using namespace zimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t fdtSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
    const std::size_t rdtSize = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - fdtSize);
    const std::uint8_t* fdt = data + 4;
    const std::uint8_t* rdt = fdt + fdtSize;
    const std::uint8_t* cls = rdt + rdtSize;
    const std::size_t clsSize = size - 4 - fdtSize - rdtSize;
    fuzz::putFloorFile("dungeon", "DATA/MAP/FLOOR/F105.FDT", fdt, fdtSize);
    fuzz::putFloorFile("dungeon", "DATA/MAP/ROOM/MR07_01.RDT", rdt, rdtSize);
    fuzz::putFloorFile("dungeon", "DATA/MAP/ROOM/MR07_02.RDT", rdt, rdtSize);
    fuzz::putFloorFile("dungeon", "DATA/MAP/M07/MR07_01.CLS", cls, clsSize);
    fuzz::putFloorFile("dungeon", "DATA/MAP/M07/MR07_02.CLS", cls, clsSize);

    static data::AssetRoot assets(fuzz::fuzzFloorAssets("dungeon"));
    std::uint32_t random = 1;
    game::Dungeon dungeon(assets, &random);
    std::deque<fuzz::FloorEntity> entities;
    if (!fuzz::buildFuzzFloor(dungeon, entities)) return 0;
    FUZZ_CHECK(dungeon.roomCount <= game::Dungeon::kMaxRooms);
    return 0;
}
