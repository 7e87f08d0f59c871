// One whole floor built from its files with recording entity hooks, replayed
// draw by draw: the expected values follow the build's steps with the test's own
// copy of the generator, so one extra or missing draw anywhere shows in the final
// random state and in everything placed after it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "dungeon_harness.h"
#include "game/shell/four_cc.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::DungeonHarness;
using zimbrel::test::Lcg;
using zimbrel::test::rdtSpawn;

constexpr uint32_t kSeed = 1;  // its first draw starts the chain in room slot 0
constexpr float kPi = std::numbers::pi_v<float>;

struct Entity {
    uint32_t code;
    std::array<float, 3> position{};
    float turn = 0;
};

// What the test knows of one room: its cell words and which cells were taken.
struct RoomModel {
    int32_t column;
    std::vector<uint32_t> cells;
    std::set<int32_t> taken;

    bool eligible(int32_t i, uint32_t kind) const {
        const uint32_t w = cells[i];
        if (w == 0 || taken.count(i) != 0) return false;
        if (kind == 0) return true;
        if ((w & 0xF000) != kind) return false;
        return kind != 0x2000 || (w & 0xFF) <= 1;
    }
    // The pick of one room: n mod (eligible count)-th eligible cell; -1 when none.
    int32_t pick(uint32_t n, uint32_t kind) {
        std::vector<int32_t> ok;
        for (int32_t i = 0; i < 64; ++i)
            if (eligible(i, kind)) ok.push_back(i);
        if (ok.empty()) return -1;
        const int32_t i = ok[n % ok.size()];
        taken.insert(i);
        return i;
    }
    std::array<float, 3> centre(int32_t i) const {
        return {column * 1600.0f + (i % 8) * 200.0f + 100, 0, (i / 8) * 200.0f + 100};
    }
};

float facingOf(uint32_t k) { return static_cast<float>(k) / 32768.0f * 359.0f; }

TEST(FloorBuild, AWholeFloorReplaysFromItsRandomState) {
    DungeonHarness h(105);
    zimbrel::test::FloorFilesDesc files;
    files.floor = 105;
    files.table.roomCountChoices = {2, 2, 2, 2};
    files.table.roomIds = {1, 2};
    files.table.itemCount = 1;
    files.table.itemWeights = {30, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files.table.entities = {{zimbrel::test::fourCC("E16A"), 1}, {zimbrel::test::fourCC("E01A"), 2}};
    zimbrel::test::RdtDesc a;
    a.roomId = 1;
    a.cells = zimbrel::test::rdtRingRoomCells(1, 1);
    a.doors = {{1, 6, 3, 0}};
    a.spawns = {rdtSpawn("PLAY", 700, 0, 700, 90),    rdtSpawn("O00A", 400, 0, 200, 45),
                rdtSpawn("O00B", 400, 0, 400, 0, 12), rdtSpawn("O00C", 600, 0, 400, -1),
                rdtSpawn("SD01", -1, 0, 0, 0),        rdtSpawn("E01A", 200, 0, 200, -1)};
    zimbrel::test::RdtDesc b = a;
    b.roomId = 2;
    b.doors = {{3, 2, 3, 0}};
    b.spawns = {rdtSpawn("C00A", 800, 0, 800, 180)};
    files.rooms = {a, b};
    zimbrel::test::writeFloorFiles(h.dir.path(), files);

    std::deque<Entity> entities;
    std::vector<std::string> calls;
    EntityHooks& hooks = h.dungeon.entityHooks;
    hooks.spawn = [&](unsigned code) -> void* {
        calls.push_back("spawn " + fourCcText(code));
        entities.push_back(Entity{code});
        return &entities.back();
    };
    hooks.setPosition = [&](void* e, const float p[3]) { static_cast<Entity*>(e)->position = {p[0], p[1], p[2]}; };
    hooks.resetFacing = [&](void* e) { static_cast<Entity*>(e)->turn = 0; };
    hooks.rotate = [&](void* e, float r) { static_cast<Entity*>(e)->turn = r; };
    hooks.turn = [&](void* e, float r) { static_cast<Entity*>(e)->turn += r; };
    hooks.dropItem = [&](void*) { calls.push_back("drop"); };
    hooks.code = [&](void* e) { return static_cast<Entity*>(e)->code; };
    hooks.placePlayer = [&](const PlayerStart&) { calls.push_back("player"); };
    hooks.entitiesPlaced = [&] { calls.push_back("placed"); };
    h.dungeon.itemPick = [](int category, unsigned) { return category == 0 ? fourCc("SD05") : 0u; };

    h.random = kSeed;
    std::string error;
    ASSERT_TRUE(h.dungeon.load(105, 104, &error)) << error;
    h.dungeon.layOut();
    ASSERT_TRUE(h.dungeon.loadCollision(&error)) << error;
    h.dungeon.build();

    // ---- Layout ----------------------------------------------------------------
    Lcg lcg{kSeed};
    ASSERT_EQ(lcg.below(17) % 2, 0u);  // the start room: both rooms are candidates
    lcg.next();                        // chain length: every choice is 2
    lcg.below(17);                     // the second room: the only candidate left
    lcg.below(2);                      // its door: room 1 has one
    // Room 2 goes right of room 1; the corridor runs from the cell outside room 1's
    // door (7, 3) through room 2's void (0, 3) to the cell outside its door (1, 3).
    EXPECT_EQ(h.dungeon.chainLength, 2);
    EXPECT_EQ(h.dungeon.lastDoorAxis, 1);
    EXPECT_EQ(h.dungeon.rooms[1].column, 1);
    EXPECT_EQ(h.dungeon.rooms[1].row, 0);
    EXPECT_EQ(h.dungeon.gridWidth, 16);
    EXPECT_EQ(h.dungeon.gridHeight, 8);
    EXPECT_EQ(h.dungeon.originX, 0);
    EXPECT_TRUE(h.dungeon.pieceSlots[18].collision.has_value());

    RoomModel ra{0, h.dungeon.rooms[0].cells, {}};  // taken marks are tracked by the model
    RoomModel rb{1, h.dungeon.rooms[1].cells, {}};
    for (auto* m : {&ra, &rb})
        for (uint32_t& w : m->cells) w &= ~((1u << 20) | (1u << 21));
    EXPECT_EQ(ra.cells[3 * 8 + 7], 0x02002004u);
    EXPECT_EQ(rb.cells[3 * 8 + 0], 0x00002001u);
    EXPECT_EQ(rb.cells[3 * 8 + 1], 0x02002005u);

    struct Piece {
        int32_t room, x, z, piece, model;
        float yaw;
        std::array<float, 3> at;
        const char* path;
    };
    const Piece pieces[] = {{0, 7, 3, 4, 2, kPi / 2, {1500, 0, 700}, "DATA/MAP/M07/MT07_02.IGB"},
                            {1, 0, 3, 1, 0, kPi / 2, {1700, 0, 700}, "DATA/MAP/M07/MT07_00.IGB"},
                            {1, 1, 3, 5, 2, -kPi / 2, {1900, 0, 700}, "DATA/MAP/M07/MT07_02.IGB"}};
    ASSERT_EQ(h.dungeon.pieceInstances.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const PieceInstance& p = h.dungeon.pieceInstances[i];
        EXPECT_EQ(p.room, pieces[i].room) << i;
        EXPECT_EQ(p.cellX, pieces[i].x) << i;
        EXPECT_EQ(p.cellZ, pieces[i].z) << i;
        EXPECT_EQ(p.piece, pieces[i].piece) << i;
        EXPECT_EQ(p.modelIndex, pieces[i].model) << i;
        EXPECT_EQ(p.yaw, pieces[i].yaw) << i;
        EXPECT_EQ(p.position, pieces[i].at) << i;
        EXPECT_EQ(p.modelPath, pieces[i].path) << i;
    }

    // ---- Contents --------------------------------------------------------------
    std::vector<Placement> expected;
    auto place = [&](PlacementKind kind, uint32_t code, std::array<float, 3> at, float facing, int32_t room,
                     std::string note = {}) {
        expected.push_back(Placement{kind, code, at, facing, room, std::move(note)});
    };
    // Room objects of the placed rooms: O00A at its point (cell (2, 1) taken), O00B
    // wants flag 12, O00C at its point with a random facing, SD01 on a random floor cell.
    ra.taken.insert(1 * 8 + 2);
    place(PlacementKind::RoomSpawn, fourCc("O00A"), {500, 0, 300}, 45, 0);
    ra.taken.insert(2 * 8 + 3);
    place(PlacementKind::RoomSpawn, fourCc("O00C"), {700, 0, 500}, facingOf(lcg.below(32769)), 0);
    const int32_t sd01 = ra.pick(lcg.below(65), 0x1000);
    place(PlacementKind::RoomSpawn, fourCc("SD01"), ra.centre(sd01), 0, 0);
    // The player starts on room 1's PLAY entry; then the characters of the rooms.
    ra.taken.insert(1 * 8 + 1);
    place(PlacementKind::RoomSpawn, fourCc("E01A"), {300, 0, 300}, facingOf(lcg.below(32769)), 0);
    rb.taken.insert(4 * 8 + 4);
    place(PlacementKind::RoomSpawn, fourCc("C00A"), {2500, 0, 900}, 180, 1);
    // The floor table's E16A stands on the one straight, room 2's (0, 3), along x.
    if (lcg.below(17) % 2 == 0) {
        EXPECT_EQ(ra.pick(lcg.below(65), 0x2000), -1);
    }
    EXPECT_EQ(rb.pick(lcg.below(65), 0x2000), 3 * 8 + 0);
    place(PlacementKind::FloorEntity, fourCc("E16A"), {1700, 0, 700}, lcg.below(101) < 50 ? 90.0f : 270.0f, -1);
    for (int k = 0; k < 2; ++k) {
        RoomModel& m = lcg.below(17) % 2 == 0 ? ra : rb;
        const int32_t i = m.pick(lcg.below(65), 0x1000);
        place(PlacementKind::FloorEntity, fourCc("E01A"), m.centre(i), facingOf(lcg.below(32769)), -1);
    }
    // One random item anywhere, then its category and item.
    RoomModel& itemRoom = lcg.below(17) % 2 == 0 ? ra : rb;
    const auto itemAt = itemRoom.centre(itemRoom.pick(lcg.below(65), 0));
    const bool weapon = lcg.below(100) < 30;
    lcg.next();
    if (weapon) {
        place(PlacementKind::RandomItem, fourCc("SD05"), itemAt, 0, -1);
    } else {
        place(PlacementKind::RandomItem, 0, itemAt, 0, -1, "category CT");
    }
    // The exit avoids the start room: room 2, whichever room the walk meets first.
    lcg.below(17);
    const int32_t exitCell = rb.pick(lcg.below(65), 0x1000);
    const auto exitAt = rb.centre(exitCell);
    place(PlacementKind::Trigger, fourCc("PT00"), exitAt, 0, -1);

    ASSERT_EQ(h.dungeon.placements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Placement& got = h.dungeon.placements[i];
        EXPECT_EQ(got.kind, expected[i].kind) << i;
        EXPECT_EQ(fourCcText(got.code), fourCcText(expected[i].code)) << i;
        EXPECT_EQ(got.position, expected[i].position) << i << " " << fourCcText(got.code);
        EXPECT_EQ(got.facing, expected[i].facing) << i << " " << fourCcText(got.code);
        EXPECT_EQ(got.room, expected[i].room) << i;
        EXPECT_EQ(got.note, expected[i].note) << i;
    }

    EXPECT_EQ(h.dungeon.playerStart.valid, 1);
    EXPECT_EQ(h.dungeon.playerStart.position, (std::array<float, 3>{700, 0, 700}));
    EXPECT_EQ(h.dungeon.playerStart.yaw, 90.0f * (kPi / 180.0f));
    EXPECT_EQ(h.dungeon.exitRoom, 1);
    EXPECT_EQ(h.dungeon.exitCellX, static_cast<int32_t>(exitAt[0] / 200));
    EXPECT_EQ(h.dungeon.exitCellZ, static_cast<int32_t>(exitAt[2] / 200));
    EXPECT_EQ(h.dungeon.flags, 9u);
    EXPECT_EQ(h.random, lcg.x);

    // Only the exit keeps its taken mark.
    for (int r = 0; r < 2; ++r) {
        for (int32_t i = 0; i < 64; ++i) {
            const uint32_t w = h.dungeon.rooms[r].cells[i];
            const bool exit = r == 1 && i == exitCell;
            EXPECT_EQ((w & (3u << 20)) != 0, exit) << r << " " << i;
        }
    }

    // The hooks in order: objects, the player, characters, floor entities, items, exit.
    std::vector<std::string> order = {"spawn O00A", "spawn O00C", "spawn SD01", "player",     "spawn E01A",
                                      "spawn C00A", "spawn E16A", "spawn E01A", "spawn E01A", "placed"};
    if (weapon) {
        order.push_back("spawn SD05");
        order.push_back("drop");
    }
    order.push_back("spawn PT00");
    EXPECT_EQ(calls, order);
    EXPECT_EQ(entities.front().turn, 45.0f * (kPi / 180.0f));
}

}  // namespace
