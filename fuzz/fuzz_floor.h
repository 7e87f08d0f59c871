// The floor the dungeon fuzz target builds and its seeds are made from: floor 105
// of map 7 with two one-block rooms (ids 1 and 2) and their collision. A fuzz input
// is its three files packed as [fdt size, u16][rdt size, u16][FDT][RDT][CLS]; the
// RDT and the CLS stand for both rooms.
#pragma once

#include <cstdint>
#include <string>

#include "fixtures/map_writers.h"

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

inline std::string packFloorFiles(const test::Bytes& fdt, const test::Bytes& rdt, const test::Bytes& cls) {
    std::string out;
    for (std::size_t n : {fdt.size(), rdt.size()}) {
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>((n >> 8) & 0xFF);
    }
    for (const test::Bytes* part : {&fdt, &rdt, &cls}) out.append(part->begin(), part->end());
    return out;
}

}  // namespace zimbrel::fuzz
