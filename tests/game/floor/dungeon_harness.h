// A Dungeon for the tests of the floor and the areas above it: an assets folder
// of its own, its own random state and game flags, and rooms set up directly or
// from fixture files.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "fixtures/map_writers.h"
#include "game/floor/dungeon.h"
#include "test_support.h"

namespace zimbrel::test {

// The test's own copy of the generator, to work out the expected draws.
struct Lcg {
    std::uint32_t x;
    std::uint32_t next() { return x = x * 1664525u + 1013904223u; }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((std::uint64_t{next()} * n) >> 32); }
};

struct DungeonHarness {
    TempDir dir;
    data::AssetRoot assets{dir.path()};
    std::uint32_t random = 0;
    std::set<unsigned> flags;
    game::Dungeon dungeon{assets, &random};

    explicit DungeonHarness(int32_t floor = 105) {
        dungeon.floor = floor;
        dungeon.flagTest = [this](unsigned f) { return flags.count(f) != 0; };
        dungeon.flagSet = [this](unsigned f) { flags.insert(f); };
    }

    // A placed room in the next slot, w x h blocks at a block position, every cell `fill`.
    game::DungeonRoom& addRoom(std::uint8_t id, std::uint8_t w, std::uint8_t h, int16_t column = 0, int16_t row = 0,
                               std::uint32_t fill = 0x1000) {
        game::DungeonRoom& room = dungeon.rooms[dungeon.roomCount];
        room = game::DungeonRoom{};
        room.id = id;
        room.widthBlocks = w;
        room.heightBlocks = h;
        room.slotIndex = static_cast<std::uint8_t>(dungeon.roomCount);
        room.column = column;
        room.row = row;
        room.state = game::kRoomPlaced;
        room.cells.assign(64u * w * h, fill == 0 ? 0 : fill | room.slotIndex);
        dungeon.roomCount += 1;
        return room;
    }
};

}  // namespace zimbrel::test
