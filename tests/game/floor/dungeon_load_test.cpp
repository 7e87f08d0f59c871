#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "data/cls_file.h"
#include "data/fdt_file.h"
#include "data/rdt_file.h"
#include "dungeon_harness.h"
#include "game/shell/four_cc.h"
#include "platform/file_status.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::DungeonHarness;
using zimbrel::test::FloorFilesDesc;
using zimbrel::test::RdtDesc;

RdtDesc room(uint8_t id, uint8_t flags = 0, uint32_t flagId = 0) {
    RdtDesc r;
    r.roomId = id;
    r.flags = flags;
    r.flagId = flagId;
    r.cells = zimbrel::test::rdtRingRoomCells(1, 1);
    r.doors = {{1, 6, 3, 0}};
    r.spawns = {zimbrel::test::rdtSpawn("O00A", 150.5f, 0, 220, -1, 7)};
    return r;
}

FloorFilesDesc floorFiles(int floor, std::vector<RdtDesc> rooms, const char* prefix = "MR") {
    FloorFilesDesc f;
    f.floor = floor;
    f.prefix = prefix;
    f.table.roomIds.clear();
    for (const RdtDesc& r : rooms) f.table.roomIds.push_back(r.roomId);
    f.rooms = std::move(rooms);
    return f;
}

// Every file the floor writer makes is one its reader accepts.
TEST(DungeonLoad, FloorFixturesPassTheirReaders) {
    DungeonHarness h;
    zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(105, {room(1), room(2)}));
    const auto root = h.dir.path() / "DATA/MAP";
    std::string error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = readWholeFile(entry.path());
        ASSERT_TRUE(bytes);
        const std::string ext = entry.path().extension().string();
        const bool ok = ext == ".FDT"   ? data::readFdt(*bytes, &error).has_value()
                        : ext == ".RDT" ? data::readRdt(*bytes, &error).has_value()
                                        : data::readCls(*bytes, &error).has_value();
        EXPECT_TRUE(ok) << entry.path() << ": " << error;
    }
}

TEST(DungeonLoad, FileNamesByFloor) {
    struct Case {
        int32_t floor;
        const char* prefix;
    };
    for (const Case& c :
         {Case{91, "MO"}, Case{92, "MO"}, Case{93, "ME"}, Case{96, "ME"}, Case{97, "MR"}, Case{100, "MR"}}) {
        DungeonHarness h;
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(c.floor, {room(4)}, c.prefix));
        std::string error;
        ASSERT_TRUE(h.dungeon.load(c.floor, 0, &error)) << c.floor << ": " << error;
        EXPECT_EQ(h.dungeon.rooms[0].modelPath, std::string("DATA/MAP/M07/") + c.prefix + "07_04.IGB");
        ASSERT_TRUE(h.dungeon.loadCollision(&error)) << c.floor << ": " << error;
        EXPECT_TRUE(h.dungeon.rooms[0].collision.has_value());
        EXPECT_FALSE(h.dungeon.pieceSlots[0].collision.has_value());  // chain length 0 reads no pieces
        EXPECT_EQ(h.dungeon.texturePath(), "DATA/MAP/M07/M07_TEX.IGB");
    }
}

TEST(DungeonLoad, RoomsAsLoaded) {
    DungeonHarness h;
    zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(105, {room(1), room(2)}));
    ASSERT_TRUE(h.dungeon.load(105, 104, nullptr));
    EXPECT_TRUE(h.dungeon.fdtLoaded);
    EXPECT_EQ(h.dungeon.previousFloor, 104);
    ASSERT_EQ(h.dungeon.roomCount, 2);
    const DungeonRoom& second = h.dungeon.rooms[1];
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.slotIndex, 1);
    EXPECT_EQ(second.state, 0);
    EXPECT_EQ(second.cells[0], 0u);            // void stays void
    EXPECT_EQ(second.cells[9], 0x1000u | 1u);  // floor cells carry the room index
    ASSERT_EQ(second.spawns.size(), 1u);
    EXPECT_EQ(second.spawns[0].code, fourCc("O00A"));
    EXPECT_EQ(second.spawns[0].point[0], 150.5f);
    EXPECT_EQ(second.spawns[0].facing, -1.0f);
    EXPECT_EQ(second.spawns[0].condition, 7);
    ASSERT_EQ(second.lights.size(), 1u);  // the writer's default light: words 1..7 and bytes 8..11
    EXPECT_EQ(second.lights[0].kind, 1);
    EXPECT_EQ(second.lights[0].position[0], std::bit_cast<float>(2u));
    EXPECT_EQ(second.lights[0].radius, std::bit_cast<float>(0x0B0A0908u));
    // By id among the loaded rooms only: the empty slots after them hold id 0.
    EXPECT_EQ(h.dungeon.roomById(1), &h.dungeon.rooms[0]);
    EXPECT_EQ(h.dungeon.roomById(2), &h.dungeon.rooms[1]);
    EXPECT_EQ(h.dungeon.roomById(0), nullptr);
    EXPECT_EQ(h.dungeon.roomById(3), nullptr);
}

// Loads, lays out and builds floor 105 of the harness's files, with the build's log.
bool buildFloor(DungeonHarness& h, std::string& log, std::string* error = nullptr, int32_t floor = 105) {
    testing::internal::CaptureStderr();
    const bool loaded = h.dungeon.load(floor, 104, error);
    if (loaded) {
        h.dungeon.layOut();
        h.dungeon.build();
    }
    log = testing::internal::GetCapturedStderr();
    return loaded;
}

// A spawn point far outside any floor (finite: the reader refuses the others) is left
// out with a line naming the room file; the room's other spawns stay.
TEST(DungeonLoad, FarOutSpawnsAreLeftOutAndTheFileNamed) {
    for (float far : {1e12f, -6.9e12f, 1e30f, 262145.0f}) {
        SCOPED_TRACE(far);
        DungeonHarness h;
        RdtDesc first = room(1);
        first.spawns.push_back(zimbrel::test::rdtSpawn("PLAY", far, 0, far, 90));
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(105, {first, room(2)}));
        std::string error;
        std::string log;
        ASSERT_TRUE(buildFloor(h, log, &error)) << error;
        ASSERT_EQ(h.dungeon.rooms[0].spawns.size(), 1u);
        EXPECT_EQ(h.dungeon.rooms[0].spawns[0].code, fourCc("O00A"));
        EXPECT_EQ(h.dungeon.rooms[0].spawnCount, 1);
        EXPECT_NE(log.find("DATA/MAP/ROOM/MR07_01.RDT: spawn PLAY 1 at"), std::string::npos) << log;
        EXPECT_NE(log.find("lies beyond any floor; left out"), std::string::npos) << log;
    }
}

TEST(DungeonLoad, TheFloorPackComesFirst) {
    DungeonHarness h;
    FloorFilesDesc main = floorFiles(12, {room(1)});
    zimbrel::test::writeFloorFiles(h.dir.path(), main);
    FloorFilesDesc pack = main;
    pack.pack = "F012";
    pack.table.mapNumber = 8;
    zimbrel::test::writeFloorFiles(h.dir.path(), pack);
    ASSERT_TRUE(h.dungeon.load(12, 11, nullptr));
    EXPECT_EQ(h.assets.pack, "F012");
    EXPECT_EQ(h.dungeon.fdt.mapNumber, 8);
}

TEST(DungeonLoad, Failures) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        std::string error;
        int32_t roomsLeft;
    };
    // A folder in a file's place.
    const auto folder = [](const char* relative) {
        return [relative](const std::filesystem::path& dir) {
            std::filesystem::remove(dir / relative);
            std::filesystem::create_directories(dir / relative);
        };
    };
    const Case cases[] = {
        {"no floor table", [](const auto& dir) { std::filesystem::remove(dir / "DATA/MAP/FLOOR/F105.FDT"); },
         "missing DATA/MAP/FLOOR/F105.FDT", 0},
        {"a folder for the floor table", folder("DATA/MAP/FLOOR/F105.FDT"), "DATA/MAP/FLOOR/F105.FDT: is a folder", 0},
        // A missing room file may be the table's fault: the line names it with the values it holds.
        {"second room missing", [](const auto& dir) { std::filesystem::remove(dir / "DATA/MAP/ROOM/MR07_02.RDT"); },
         "missing DATA/MAP/ROOM/MR07_02.RDT (map 7, room 2 of DATA/MAP/FLOOR/F105.FDT)", 1},
        {"a table whose map number is damaged",
         [](const auto& dir) {
             zimbrel::test::FdtDesc bad;
             bad.mapNumber = 6;
             bad.roomIds = {1, 2};
             zimbrel::test::writeAssetFile(dir, "DATA/MAP/FLOOR/F105.FDT", zimbrel::test::writeFdt(bad));
         },
         "missing DATA/MAP/ROOM/MR06_01.RDT (map 6, room 1 of DATA/MAP/FLOOR/F105.FDT)", 0},
        {"a folder for the second room", folder("DATA/MAP/ROOM/MR07_02.RDT"), "DATA/MAP/ROOM/MR07_02.RDT: is a folder",
         1},
        {"room rejected",
         [](const auto& dir) {
             RdtDesc bad = room(2);
             bad.width = 7;
             zimbrel::test::writeAssetFile(dir, "DATA/MAP/ROOM/MR07_02.RDT", zimbrel::test::writeRdt(bad));
         },
         "DATA/MAP/ROOM/MR07_02.RDT: RDT size out of range", 1},
        {"table rejected",
         [](const auto& dir) {
             zimbrel::test::FdtDesc bad;
             bad.roomIds = {1, 1};
             zimbrel::test::writeAssetFile(dir, "DATA/MAP/FLOOR/F105.FDT", zimbrel::test::writeFdt(bad));
         },
         "DATA/MAP/FLOOR/F105.FDT: FDT duplicate room id", 0},
        {"table cut short",
         [](const auto& dir) {
             zimbrel::test::writeAssetFile(dir, "DATA/MAP/FLOOR/F105.FDT", zimbrel::test::Bytes(8, 0));
         },
         "DATA/MAP/FLOOR/F105.FDT: FDT too short", 0},
    };
    for (const Case& c : cases) {
        DungeonHarness h;
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(105, {room(1), room(2)}));
        c.damage(h.dir.path());
        std::string error;
        EXPECT_FALSE(h.dungeon.load(105, 0, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(h.dungeon.roomCount, c.roomsLeft) << c.name;
    }
}

TEST(DungeonLoad, CollisionFailures) {
    DungeonHarness h;
    FloorFilesDesc files = floorFiles(105, {room(1), room(2)});
    files.pieces = false;
    zimbrel::test::writeFloorFiles(h.dir.path(), files);
    ASSERT_TRUE(h.dungeon.load(105, 0, nullptr));
    h.dungeon.chainLength = 2;  // a chain of rooms uses connector pieces
    std::string error;
    EXPECT_FALSE(h.dungeon.loadCollision(&error));
    EXPECT_EQ(error, "missing DATA/MAP/M07/MT07_00.CLS");

    zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(105, {room(1), room(2)}));
    zimbrel::test::writeAssetFile(h.dir.path(), "DATA/MAP/M07/MR07_02.CLS", zimbrel::test::Bytes(8, 0));
    EXPECT_FALSE(h.dungeon.loadCollision(&error));
    EXPECT_EQ(error.rfind("DATA/MAP/M07/MR07_02.CLS: CLS too short", 0), 0u) << error;
    EXPECT_TRUE(h.dungeon.pieceSlots[18].collision.has_value());
    EXPECT_TRUE(h.dungeon.rooms[0].collision.has_value());  // read before the failure, kept

    std::filesystem::remove(h.dir.path() / "DATA/MAP/M07/MR07_02.CLS");
    std::filesystem::create_directories(h.dir.path() / "DATA/MAP/M07/MR07_02.CLS");
    EXPECT_FALSE(h.dungeon.loadCollision(&error));
    EXPECT_EQ(error, "DATA/MAP/M07/MR07_02.CLS: is a folder");
}

// Connector pieces' collisions are read for a chain of more than one room, on the side
// dungeons, the deep dungeon and floor 140; not for a floor of one room.
TEST(DungeonLoad, ConnectorPieceCollisionsByFloor) {
    struct Case {
        int32_t floor;
        uint8_t chainLength;
        bool pieces;
    };
    for (const Case& c : {Case{105, 1, false}, Case{105, 2, true}, Case{305, 0, true}, Case{420, 0, true},
                          Case{140, 0, true}, Case{300, 0, false}}) {
        DungeonHarness h;
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(c.floor, {room(1)}));
        ASSERT_TRUE(h.dungeon.load(c.floor, 0, nullptr)) << c.floor;
        h.dungeon.chainLength = c.chainLength;
        std::string error;
        ASSERT_TRUE(h.dungeon.loadCollision(&error)) << c.floor << ": " << error;
        EXPECT_EQ(h.dungeon.pieceSlots[0].collision.has_value(), c.pieces) << c.floor;
        EXPECT_EQ(h.dungeon.pieceSlots[18].collision.has_value(), c.pieces) << c.floor;
    }
}

TEST(DungeonLoad, RoomsOnAndOffTheFloorByFlags) {
    struct Case {
        int32_t floor;
        uint8_t roomFlags;
        std::set<unsigned> flags;
        bool hook;
        uint8_t expected;  // roomFlags after loading
    };
    const Case cases[] = {
        {89, 2, {}, true, 2},      {90, 2, {}, true, 0x82}, {90, 2, {40}, true, 2},  {90, 2, {40}, false, 0x82},
        {90, 4, {40}, true, 0x84}, {90, 4, {}, true, 4},    {90, 4, {40}, false, 4}, {120, 6, {40}, true, 6},
        {120, 6, {}, true, 0x86},  {120, 0, {0}, true, 0},  {120, 1, {0}, true, 1},  // no gate: flag id 0, set or not
    };
    for (const Case& c : cases) {
        DungeonHarness h;
        h.flags = c.flags;
        if (!c.hook) h.dungeon.flagTest = nullptr;
        zimbrel::test::writeFloorFiles(h.dir.path(),
                                       floorFiles(c.floor, {room(5, c.roomFlags, (c.roomFlags & 6) != 0 ? 40 : 0)}));
        ASSERT_TRUE(h.dungeon.load(c.floor, 0, nullptr));
        EXPECT_EQ(h.dungeon.rooms[0].roomFlags, c.expected) << c.floor << " flags " << int(c.roomFlags);
    }
}

TEST(DungeonLoad, StoryRooms) {
    struct Case {
        int32_t floor;
        std::set<unsigned> flags;
        std::vector<uint8_t> ids;
        std::vector<uint8_t> expected;  // roomFlags per room
    };
    const Case cases[] = {
        {103, {209, 210}, {30, 32, 33, 5}, {0x80, 0x80, 1, 0}},
        {103, {209}, {30, 32, 33}, {0x80, 1, 0x80}},
        {103, {}, {30, 32, 33}, {1, 0x80, 0x80}},
        {137, {30, 958}, {21}, {1}},
        {137, {30, 958, 959}, {21}, {0x80}},
        {127, {}, {21}, {0x80}},
        {127, {30}, {21}, {0x80}},
        {127, {30, 956}, {21}, {1}},
        {127, {30, 956, 957}, {21}, {0x80}},
        {127, {30, 961}, {21}, {1}},
        {127, {30, 961, 962}, {21}, {0x80}},
        {128, {}, {21}, {0}},
    };
    for (const Case& c : cases) {
        DungeonHarness h;
        h.flags = c.flags;
        std::vector<RdtDesc> rooms;
        for (uint8_t id : c.ids) rooms.push_back(room(id));
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(c.floor, rooms));
        ASSERT_TRUE(h.dungeon.load(c.floor, 0, nullptr));
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(h.dungeon.rooms[i].roomFlags, c.expected[i]) << c.floor << " room " << int(c.ids[i]);
    }
}

// A point of a room file that no floor reaches (a spawn, an emitter or a light far out,
// or a value that is not a number), or that lies beyond the blocks of its room where the
// game puts it (each axis on its own, with two blocks of height either way), is left out
// with a line naming the file and the value; the rest of the room is kept, and so is a
// point at either bound. The one room of one block stands at column 0, row 0: x and z
// from 0 to 1600. Spawns and emitters count from its first cell's centre (100, 100),
// lights from its corner, the player's start is a world point held to the placed rooms.
// On the hub every point is a world point and the room's model stands at the origin.
TEST(DungeonLoad, RoomPointsBeyondTheFloorAreLeftOut) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const auto word = [](float v) { return std::bit_cast<uint32_t>(v); };
    const uint32_t infBytes = word(kInf);
    const data::RdtLight farLight{{1, 0, word(1e30f), 0, 0, 0, 0}, {0, 0, 0x80, 0x3F}};
    const data::RdtLight infiniteLight{{1, 0, 0, 0, 0, 0, 0},
                                       {static_cast<uint8_t>(infBytes), static_cast<uint8_t>(infBytes >> 8),
                                        static_cast<uint8_t>(infBytes >> 16), static_cast<uint8_t>(infBytes >> 24)}};
    const data::RdtLight deepLight{{1, 0, word(-40000.0f), 0, 0, 0, 0}, {0, 0, 0x80, 0x3F}};
    const data::RdtLight cornerLight{{1, word(1600), word(3200), word(1600), 0, 0, 0}, {0, 0, 0x80, 0x3F}};
    const data::RdtLight nanLight{{1, word(kNan), 0, 0, 0, 0, 0}, {0, 0, 0x80, 0x3F}};
    struct Case {
        const char* name;
        std::function<void(RdtDesc&)> change;
        std::string line;  // empty: everything kept
        size_t spawns;
        size_t emitters;
        size_t lights;
        int32_t floor = 105;
    };
    using zimbrel::test::rdtSpawn;
    const Case cases[] = {
        {"player start far out", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 1e12f, 0, 1e12f)); },
         "spawn PLAY 1 at (1e+12, 0, 1e+12) lies beyond any floor; left out", 1, 0, 1},
        {"far below", [&](RdtDesc& r) { r.spawns.insert(r.spawns.begin(), rdtSpawn("E01A", 100, -1e7f, 100)); },
         "spawn E01A 0 at (100, -1e+07, 100) lies beyond any floor; left out", 1, 0, 1},
        {"far negative", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", -3e9f, 0, 100)); },
         "spawn E01A 1 at (-3e+09, 0, 100) lies beyond any floor; left out", 1, 0, 1},
        // A negative z takes a random cell of the room: where the file puts it is never read.
        {"at the bound, on a random cell",
         [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", 262144, 0, -262144)); }, "", 2, 0, 1},
        {"emitter not a number",
         [&](RdtDesc& r) {
             r.emitters = {{{3, word(kNan), 0, 0, 0, word(1)}}};
         },
         "emitter 0 at (nan, 0, 0) has a value that is not a number; left out", 1, 0, 1},
        {"emitter of infinite scale",
         [&](RdtDesc& r) {
             r.emitters = {{{3, word(100), 0, word(100), 0, word(kInf)}}, {{4, 0, 0, 0, 0, 0}}};
         },
         "emitter 0 at (100, 0, 100) has a value that is not a number; left out", 1, 1, 1},
        {"light far up", [&](RdtDesc& r) { r.lights = {farLight}; },
         "light 0 at (0, 1e+30, 0) lies beyond any floor; left out", 1, 0, 0},
        {"light of infinite radius", [&](RdtDesc& r) { r.lights.push_back(infiniteLight); },
         "light 1 at (0, 0, 0) has a value that is not a number; left out", 1, 0, 1},
        {"light not a number", [&](RdtDesc& r) { r.lights = {nanLight}; },
         "light 0 at (nan, 0, 0) has a value that is not a number; left out", 1, 0, 0},
        // Within the fixed limit, beyond this floor. The player's start is a floor point.
        {"player start beyond this floor", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 200000, 0, 200000)); },
         "spawn PLAY 1 at (200000, 0, 200000) lies beyond this floor; left out", 1, 0, 1},
        {"player start east", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 30000, 0, 700)); },
         "spawn PLAY 1 at (30000, 0, 700) lies beyond this floor; left out", 1, 0, 1},
        {"player start south", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 700, 0, 20000)); },
         "spawn PLAY 1 at (700, 0, 20000) lies beyond this floor; left out", 1, 0, 1},
        {"player start deep below", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 700, -20000, 700)); },
         "spawn PLAY 1 at (700, -20000, 700) lies beyond this floor; left out", 1, 0, 1},
        {"player start at the floor's edge", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 1600, 0, 1600)); },
         "", 2, 0, 1},
        {"player start just past the floor's edge",
         [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 1601, 0, 800)); },
         "spawn PLAY 1 at (1601, 0, 800) lies beyond this floor; left out", 1, 0, 1},
        {"player start at the lowest height", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", 0, -3200, 0)); },
         "", 2, 0, 1},
        {"spawn beyond its room in z alone", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", 100, 0, 32769)); },
         "spawn E01A 1 at (100, 0, 32769) lies beyond its room; left out", 1, 0, 1},
        {"spawn at its room's edge", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", 1500, 3200, 1500)); }, "", 2,
         0, 1},
        {"spawn just past its room's edge in x",
         [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", 1501, 0, 100)); },
         "spawn E01A 1 at (1501, 0, 100) lies beyond its room; left out", 1, 0, 1},
        {"spawn just above its room's height",
         [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("E01A", 100, 3201, 100)); },
         "spawn E01A 1 at (100, 3201, 100) lies beyond its room; left out", 1, 0, 1},
        {"emitter beyond its room in x alone",
         [&](RdtDesc& r) {
             r.emitters = {{{3, word(40000), 0, word(100), 0, word(1)}}};
         },
         "emitter 0 at (40000, 0, 100) lies beyond its room; left out", 1, 0, 1},
        {"emitter just past its room's edge in z",
         [&](RdtDesc& r) {
             r.emitters = {{{3, word(100), 0, word(1501), 0, word(1)}}, {{4, 0, word(-3200), word(1500), 0, 0}}};
         },
         "emitter 0 at (100, 0, 1501) lies beyond its room; left out", 1, 1, 1},
        {"light deep below its room", [&](RdtDesc& r) { r.lights = {deepLight}; },
         "light 0 at (0, -40000, 0) lies beyond its room; left out", 1, 0, 0},
        {"light at its room's far corner", [&](RdtDesc& r) { r.lights = {cornerLight}; }, "", 1, 0, 1},
        // The hub: its start where the hub puts it, any spawn within a room's span of the origin.
        {"hub start", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("PLAY", -600, 0, -100)); }, "", 2, 0, 1, 91},
        {"hub spawn at its room's span", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("O00B", -1600, 0, 1600)); }, "",
         2, 0, 1, 91},
        {"hub spawn beyond its room's span", [&](RdtDesc& r) { r.spawns.push_back(rdtSpawn("O00B", -1601, 0, 0)); },
         "spawn O00B 1 at (-1601, 0, 0) lies beyond its room; left out", 1, 0, 1, 91},
    };
    for (const Case& c : cases) {
        DungeonHarness h;
        RdtDesc changed = room(1);
        c.change(changed);
        const char* prefix = c.floor == 91 ? "MO" : "MR";
        zimbrel::test::writeFloorFiles(h.dir.path(), floorFiles(c.floor, {changed}, prefix));
        std::string error;
        std::string log;
        ASSERT_TRUE(buildFloor(h, log, &error, c.floor)) << c.name << ": " << error;
        const DungeonRoom& r = h.dungeon.rooms[0];
        ASSERT_TRUE(r.placed()) << c.name;
        EXPECT_EQ(r.column, 0) << c.name;
        EXPECT_EQ(r.row, 0) << c.name;
        EXPECT_EQ(r.spawns.size(), c.spawns) << c.name;
        EXPECT_EQ(r.spawnCount, c.spawns) << c.name;
        EXPECT_EQ(r.emitters.size(), c.emitters) << c.name;
        EXPECT_EQ(r.lights.size(), c.lights) << c.name;
        const std::string named = std::string("dungeon: DATA/MAP/ROOM/") + prefix + "07_01.RDT: ";
        if (c.line.empty()) {
            EXPECT_EQ(log.find(named), std::string::npos) << c.name << "\n" << log;
        } else {
            EXPECT_NE(log.find(named + c.line + "\n"), std::string::npos) << c.name << "\n" << log;
            EXPECT_EQ(log.find(named, log.find(named) + 1), std::string::npos) << c.name << ": one line\n" << log;
        }
    }
}

// A player start far out in a room file, beyond any floor or beyond this one, leaves
// the floor to its random start: a floor cell of the room, whose cell the exit
// placement then finds.
TEST(DungeonLoad, AFarPlayerStartFallsBackToARandomCell) {
    for (float far : {1e12f, 200000.0f}) {
        SCOPED_TRACE(far);
        DungeonHarness h;
        zimbrel::test::writeFloorFiles(
            h.dir.path(), zimbrel::test::oneRoomFloor(105, {zimbrel::test::rdtSpawn("PLAY", far, 0, far)}));
        std::string log;
        ASSERT_TRUE(buildFloor(h, log));
        const auto& p = h.dungeon.playerStart.position;
        EXPECT_GT(p[0], 200.0f);
        EXPECT_LT(p[0], 1400.0f);
        EXPECT_GT(p[2], 200.0f);
        EXPECT_LT(p[2], 1400.0f);
        int32_t cx = 0;
        int32_t cz = 0;
        EXPECT_NE(h.dungeon.cellAt(p.data(), cx, cz), nullptr);
    }
}

TEST(DungeonLoad, CellsByPosition) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t floor;
        float x;
        float z;
        int32_t cellX;
        int32_t cellZ;
        bool found;
        int32_t room = 0;       // the found cell's room index
        bool onlyRoom = false;  // the hub's room alone on its floor
    };
    const Case cases[] = {
        {99, -10, 0, 5, 9, true},  // t(-0.05) is -1
        {99, -10, 0, 5, 9, true, 0, true},
        {91, 0, 0, 23, 20, true, 0, true},
        {99, -200, 0, 4, 9, true},  // t(-1) is -2
        {91, -200, -200, 21, 18, true},
        {91, 0, 0, 23, 20, true},
        {91, -4800, 0, -2, 20, false},    // left of the room's grid
        {91, -4500, 900, 0, 24, false},   // the row below the room's last
        {105, -150, 100, 0, 0, true},     // integer division truncates toward zero
        {105, 1700, 100, 8, 0, true, 1},  // second room
        {105, 3300, 100, 16, 0, false},
        {105, 100, 4700, 0, 23, true},     // the first room's last row
        {105, 100, 4900, 0, 24, true, 2},  // the room below it
        {94, 100, 100, 0, 0, false},
        {92, 100, 100, 0, 0, false},  // floors 92 to 96 have no cells
        {96, 100, 100, 0, 0, false},
        {97, 100, 100, 0, 0, true},  // floor 97 has them as any other
        // Positions no int32 holds lie on no cell.
        {105, std::nanf(""), 100, 0, 0, false},
        {105, 100, -kInf, 0, 0, false},
        {91, kInf, 0, 0, 0, false},
        {99, -1e30f, 0, 0, 0, false},
        {105, 2147483648.0f, 100, 0, 0, false},
        {105, 2147483520.0f, 100, 10737417, 0, false},  // the largest float below 2^31 still converts
    };
    for (const Case& c : cases) {
        DungeonHarness h(c.floor);
        h.addRoom(0, 3, 3);
        if (!c.onlyRoom) {
            h.addRoom(1, 1, 1, 1, 0);
            h.addRoom(2, 1, 1, 0, 3);
        }
        h.dungeon.rooms[0].widthBlocks = 1;  // 8 cells across, 24 rows of cells listed
        if (c.floor == 91 || c.floor == 99) h.dungeon.rooms[0].widthBlocks = 3;
        const float pos[3] = {c.x, 0, c.z};
        int32_t cx = -99;
        int32_t cz = -99;
        const uint32_t* word = h.dungeon.cellAt(pos, cx, cz);
        EXPECT_EQ(word != nullptr, c.found) << c.floor << " " << c.x;
        if (word != nullptr) {
            EXPECT_EQ(*word & 0xFu, static_cast<uint32_t>(c.room)) << c.floor << " " << c.x;
        }
        EXPECT_EQ(cx, c.cellX) << c.floor << " " << c.x;
        EXPECT_EQ(cz, c.cellZ) << c.floor << " " << c.x;
    }
}

}  // namespace
