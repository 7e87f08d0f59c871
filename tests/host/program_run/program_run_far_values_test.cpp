// Installed floor files holding values in range for their type but far outside any
// floor, played with the free camera on: the run ends normally and the log names the
// damaged file (a flipped exponent bit once made the camera's grid take gigabytes).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "program_run_support.h"

namespace zimbrel::program_run {
namespace {

// The synthetic install's room model, a floor square from -1600 to 3200, with its
// first vertex's x replaced.
test::Bytes roomModelWithVertexX(float x) { return test::igbFloorSquare(-1600.0f, 3200.0f, x); }

// The synthetic install's floor 101 again, with the player's start in room 1 at (x, y, z).
void writeFloorWithStart(const GameFolder& game, float x, float z, float y = 0.0f) {
    test::FloorFilesDesc files;
    files.floor = 101;
    files.table.mapNumber = 1;
    files.table.roomCountChoices = {2, 2, 2, 2};
    files.table.roomIds = {1, 2};
    files.table.itemCount = 0;
    files.table.entities = {{test::fourCC("E01A"), 1}};
    test::RdtDesc first;
    first.roomId = 1;
    first.cells = test::rdtRingRoomCells(1, 1);
    first.doors = {{1, 6, 3, 0}};
    first.spawns = {test::rdtSpawn("PLAY", x, y, z, 90)};
    test::RdtDesc second = first;
    second.roomId = 2;
    second.doors = {{3, 2, 3, 0}};
    second.spawns = {};
    files.rooms = {first, second};
    files.flatRooms = true;
    test::writeFloorFiles(game / "assets", files);
}

TEST(ProgramRunFarValues, AFarOutValueInAFloorFileIsNamedAndTheRunEndsNormally) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::string model = "DATA/MAP/M01/MR01_01.IGB";
    auto damageModel = [&model](float x) {
        return [&model, x](const GameFolder& game) {
            test::writeAssetFile(game / "assets", model, roomModelWithVertexX(x));
        };
    };
    struct Row {
        const char* name;
        std::function<void(const GameFolder&)> damage;
        std::vector<std::string> args;  // added to the run's
        std::string named;              // the file the log names; empty: nothing is damaged
    };
    const std::vector<Row> rows = {
        {"huge vertex", damageModel(-6.9e12f), {}, model},
        {"infinite vertex", damageModel(kInf), {}, model},
        {"NaN vertex", damageModel(kNaN), {}, model},
        {"far-out start",
         [](const GameFolder& game) { writeFloorWithStart(game, 1e12f, 1e12f); },
         {},
         "DATA/MAP/ROOM/MR01_01.RDT"},
        // Within the fixed limit but far beyond this floor: the player would fall for good.
        {"start beyond the floor",
         [](const GameFolder& game) { writeFloorWithStart(game, 200000.0f, 200000.0f); },
         {},
         "dungeon: DATA/MAP/ROOM/MR01_01.RDT: spawn PLAY 0 at (200000, 0, 200000) lies beyond this floor; left out"},
        // Beyond the two rooms, which span 3,200 x 1,600 from the corner of the first.
        {"start east of the rooms",
         [](const GameFolder& game) { writeFloorWithStart(game, 30000.0f, 700.0f); },
         {},
         "dungeon: DATA/MAP/ROOM/MR01_01.RDT: spawn PLAY 0 at (30000, 0, 700) lies beyond this floor; left out"},
        {"start south of the rooms",
         [](const GameFolder& game) { writeFloorWithStart(game, 700.0f, 20000.0f); },
         {},
         "dungeon: DATA/MAP/ROOM/MR01_01.RDT: spawn PLAY 0 at (700, 0, 20000) lies beyond this floor; left out"},
        {"start deep below the rooms",
         [](const GameFolder& game) { writeFloorWithStart(game, 700.0f, 700.0f, -20000.0f); },
         {},
         "dungeon: DATA/MAP/ROOM/MR01_01.RDT: spawn PLAY 0 at (700, -20000, 700) lies beyond this floor; left out"},
        // The camera itself far off, turned by the mouse.
        {"warp far off",
         [](const GameFolder&) {},
         {"--warp-to", "1e30", "0", "1e30", "3", "--mouse-look", "40", "10", "5"},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameFolder game(Install::Synthetic);
        row.damage(game);
        std::vector<std::string> args = {"--floor", "101",      "--seed", "7", "--free-camera", "--shot", "f.png",
                                         "12",      "--aspect", "32",     "32"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult run = game.run(args, {}, {}, 60);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "crash:"), 0) << run.output;
        EXPECT_TRUE(fs::exists(game / "f.png")) << run.output;
        if (!row.named.empty()) EXPECT_NE(run.output.find(row.named), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace zimbrel::program_run
