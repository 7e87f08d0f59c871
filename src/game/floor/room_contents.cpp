// Filling the floor: room spawn entries, scenario spawns, the floor table's
// entities, random and fixed items, the player's start and the exit. The same
// random cell picks and item rolls serve the game rules after the build.
#include <numbers>

#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/shell/four_cc.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Spawn entries and recorded placements hold facings in degrees; the entity hooks and the player's
// start yaw take radians.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr int kCategories = 12;

// Item code prefixes; the first twelve are the floor table's item categories.
constexpr const char* kItemPrefixes[] = {"SD", "CT", "WG", "HT", "MT", "BX", "LQ", "ST",
                                         "TL", "TP", "BN", "WM", "GN", "IS", "CC"};

// Compares from the first character of the code, so "TP" matches TP00 and "C05" matches every C05
// variant.
bool hasPrefix(uint32_t code, const char* prefix) {
    for (int k = 0; prefix[k] != '\0'; ++k) {
        if (fourCcChar(code, k) != prefix[k]) return false;
    }
    return true;
}

bool isItemCode(uint32_t code) {
    for (const char* prefix : kItemPrefixes) {
        if (hasPrefix(code, prefix)) return true;
    }
    return false;
}

struct FlagCode {
    unsigned flag;
    uint32_t code;
};
// Who "C05" stands for: the first whose flag is set.
constexpr FlagCode kC05[] = {{192, fourCc("C05A")}, {184, fourCc("C05B")}, {174, fourCc("C05F")}, {186, fourCc("C05K")},
                             {178, fourCc("C05E")}, {182, fourCc("C05I")}, {190, fourCc("C05G")}, {180, fourCc("C05C")},
                             {176, fourCc("C05H")}, {188, fourCc("C05J")}, {5, fourCc("C05D")}};

// Where "C07A" appears: the first row whose flag is 0 or set decides.
struct C07Row {
    unsigned flag;
    int32_t floorA;
    // 0 means the row has no second floor.
    int32_t floorB;
    uint8_t roomId;
};
constexpr C07Row kC07[] = {{1634, 102, 0, 2},    {1635, 106, 206, 13}, {1636, 108, 208, 10},
                           {1637, 111, 211, 10}, {204, 114, 214, 10},  {0, 120, 0, 3}};

struct FloorCode {
    int32_t floor;
    uint32_t code;
};
// Three extra enemies on these deep-dungeon floors.
constexpr FloorCode kExtraEnemies[] = {
    {426, fourCc("E24A")}, {430, fourCc("E24A")}, {433, fourCc("E27A")}, {438, fourCc("E27A")}, {439, fourCc("E25A")},
    {440, fourCc("E25A")}, {444, fourCc("E26A")}, {445, fourCc("E26A")}, {446, fourCc("E24B")}, {455, fourCc("E27B")},
    {456, fourCc("E27B")}, {460, fourCc("E25B")}, {466, fourCc("E26B")}, {469, fourCc("E26B")}, {471, fourCc("E24C")},
    {479, fourCc("E27C")}, {483, fourCc("E25C")}, {489, fourCc("E25C")}, {493, fourCc("E26C")}, {498, fourCc("E26C")}};

struct FixedItem {
    uint8_t map;
    uint8_t roomId;
    uint32_t code;
    // Room-local; placeItems converts it with the room's placement.
    std::array<float, 3> offset;
};
constexpr FixedItem kFixedItems[] = {{2, 31, fourCc("LQ22"), {1950.0f, 0.0f, 1450.0f}},
                                     {6, 30, fourCc("MT00"), {550.0f, 0.0f, 400.0f}}};

struct HubTrigger {
    uint32_t code;
    float x;
    float z;
};
// PT12 has to stay last: placeExit leaves the loop at that row when its flags are set, which would
// also drop any row after it.
constexpr HubTrigger kHubTriggers[] = {
    {fourCc("PT10"), -584.74f, -2100.0f}, {fourCc("PT11"), 1600.0f, -2600.0f}, {fourCc("PT12"), -780.0f, 2700.0f}};

// An empty word is no cell at all. Kind 0 accepts any cell type; for connectors only pieces 0 and
// 1 qualify, the two for which spawnFloorEntity has facings.
bool cellEligible(uint32_t word, uint32_t kind) {
    if (word == 0 || (word & (cell::kTaken | cell::kNeverPicked)) != 0) return false;
    if (kind == 0) return true;
    if ((word & cell::kType) != kind) return false;
    return kind != cell::kConnector || (word & cell::kPiece) <= 1;
}

bool pickableRoom(const DungeonRoom& room) { return room.placed() && (room.roomFlags & kRoomForced) == 0; }

}  // namespace

bool Dungeon::pickCellInRoom(DungeonRoom& room, float out[3], uint32_t kind) {
    const uint32_t columns = static_cast<uint32_t>(room.cellColumns());
    const uint32_t total = columns * static_cast<uint32_t>(room.cellRows());
    // Drawn before the eligible cells are counted, so a room with no free cell uses up the same
    // random draw as one that succeeds.
    const uint32_t n = drawBelow(total + 1);
    // The walk skips n eligible cells cyclically, within a budget of (n + 1) x total
    // visits that is never exhausted while one cell is eligible: the (n mod E)-th of
    // the E eligible cells in row-major order is the one it ends on.
    const uint32_t usable = std::min<uint32_t>(total, static_cast<uint32_t>(room.cells.size()));
    uint32_t eligible = 0;
    for (uint32_t i = 0; i < usable; ++i) eligible += cellEligible(room.cells[i], kind) ? 1 : 0;
    if (eligible == 0) return false;
    // With 3 eligible cells and n = 7 the skip is 1, which selects the second eligible cell. The
    // loop below therefore always stops on a valid index.
    uint32_t skip = n % eligible;
    uint32_t index = 0;
    for (; index < usable; ++index) {
        if (!cellEligible(room.cells[index], kind)) continue;
        if (skip == 0) break;
        --skip;
    }
    const uint32_t word = room.cells[index];
    // Cells are stored row by row: index 13 in a room of 5 columns is column 3, row 2.
    const uint32_t cx = index % columns;
    const uint32_t cz = index / columns;
    out[0] = room.column * kBlockUnits + static_cast<float>(cx) * kCellUnits + 100.0f;
    out[1] = (word & cell::kLevel) != 0 ? kRaisedY : 0.0f;
    out[2] = room.row * kBlockUnits + static_cast<float>(cz) * kCellUnits + 100.0f;
    // Cells are reserved only while the floor is being built, so later picks by the game rules do
    // not use up the room.
    if ((flags & kFlagBuilt) == 0) room.cells[index] |= cell::kTaken;
    return true;
}

// Starts at a randomly chosen room and moves on to the next pickable one when a room is excluded
// or has no eligible cell. The excluded room still uses one of the roomCount attempts. An exclude
// of -1 matches no room.
bool Dungeon::pickCellAvoiding(float out[3], int32_t exclude, uint32_t kind) {
    if (roomCount <= 0) return false;
    DungeonRoom* room = walkRooms(0, drawBelow(17), pickableRoom);
    for (int32_t attempt = 0; attempt < roomCount; ++attempt) {
        if (attempt > 0) room = walkRooms(room->slotIndex + 1, 0, pickableRoom);
        if (room == nullptr) return false;
        if (room->slotIndex == exclude) continue;
        if (pickCellInRoom(*room, out, kind)) return true;
    }
    return false;
}

bool Dungeon::pickCell(float out[3], uint32_t kind) { return pickCellAvoiding(out, -1, kind); }

bool Dungeon::pickSpawnCell(float out[3], int32_t exclude, uint32_t kind) {
    // Without a room to avoid this fails before drawing anything; placeExit then falls back to
    // pickCell.
    if (exclude < 0) return false;
    return pickCellAvoiding(out, exclude, kind);
}

// Returns a category index from 0 to 11, or -1 for no item. The flags are tested in order and only
// the first one set has an effect. Weights set to zero are not shared out among the others, so
// more rolls end in -1.
int32_t Dungeon::rollItemCategory() {
    if (!fdtLoaded) return -1;
    auto& weights = fdt.itemWeights;  // overrides stay for the rest of the floor
    if (testFlag(920)) {
        weights[0] = weights[1] = weights[2] = 0;
    } else if (testFlag(921)) {
        weights[3] = weights[4] = 0;
    } else if (testFlag(922)) {
        for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11}) weights[c] = 0;
        // Together these cover the whole roll: 0 to 49 gives category 8 and 50 to 99 gives
        // category 9.
        weights[8] = weights[9] = 50;
    } else if (testFlag(924)) {
        return -1;
    } else if (testFlag(925)) {
        // In 50 of 101 cases the result is category 9 at once; otherwise a second draw makes the
        // ordinary roll below.
        if (drawBelow(101) < 50) return 9;
    }
    uint32_t r = drawBelow(100);
    for (int c = 0; c < kCategories; ++c) {
        // With weights 20 and 30, a roll of 35 passes category 0, leaves 15 and falls in category
        // 1. Comparing before subtracting keeps the unsigned value from wrapping. If the weights
        // add up to less than 100, the rest of the range gives no item.
        if (r < weights[c]) return c;
        r -= weights[c];
    }
    return -1;
}

uint32_t Dungeon::rollItemInCategory(int32_t category) {
    if (category < 0) return 0;
    // Drawn even when no itemPick is set, so the random sequence stays the same with and without
    // the hook.
    const uint32_t roll = draw() >> 24;
    return itemPick ? itemPick(category, roll) : 0;
}

// Copies the point, so callers may pass a local array. The room is a slot index, or -1 when the
// caller names none.
void Dungeon::recordPlacement(PlacementKind kind, uint32_t code, const float position[3], float facing, int32_t room,
                              std::string note) {
    placements.push_back(Placement{kind, code, {position[0], position[1], position[2]}, facing, room, std::move(note)});
}

// Places one entry unless its condition or the running group rules it out. The group is the mark
// of entries already decided: while it is set, entries with the same mark are skipped, and the
// first different mark clears it. The caller keeps it between calls, so the order of a room's
// entries matters.
void Dungeon::placeRoomSpawn(DungeonRoom& room, const DungeonSpawn& entry, uint32_t& group) {
    uint32_t code = entry.code;
    // This marker is read by computePlayerStart. Returning here first means it does not end a
    // running group.
    if (code == fourCc("PLAY")) return;
    // Items are grouped by their full code, everything else by the low 24 bits, so variants
    // differing only in the top byte share a mark.
    const uint32_t mark = isItemCode(code) ? code : (code & 0xFFFFFF);
    if (group != 0) {
        if (group == mark) return;
        group = 0;
    }
    if (entry.condition < 0) {
        // A negative condition places nothing itself. With -30 and flag 30 set, it suppresses the
        // following entries of the same mark. The widening keeps the negation from overflowing at
        // the lowest int32 value.
        if (testFlag(static_cast<unsigned>(-static_cast<int64_t>(entry.condition)))) group = mark;
        return;
    }
    if (entry.condition > 0) {
        if (!testFlag(static_cast<unsigned>(entry.condition))) return;
        // The first entry whose flag is set wins over later ones with its mark. The group is set
        // before a position is found, so it holds even if the placing fails below.
        group = mark;
    }

    float pos[3] = {entry.point[0], entry.point[1], entry.point[2]};
    if (floorIsOrdinary(floor)) {
        // On ordinary floors a negative x or z asks for a random floor cell of the room; other
        // points are room-local. On the remaining floors the point is used unchanged.
        if (entry.point[0] < 0.0f || entry.point[2] < 0.0f) {
            if (!pickCellInRoom(room, pos, cell::kFloor)) return;
        } else {
            const auto world = roomLocalToWorld(room, entry.point);
            pos[0] = world[0];
            pos[1] = world[1];
            pos[2] = world[2];
            int32_t cx = 0;
            int32_t cz = 0;
            // Reserves the cell under a fixed point so that later random picks do not land on it.
            if (uint32_t* word = cellAt(pos, cx, cz)) *word |= cell::kTaken;
        }
    }

    static constexpr struct {
        uint32_t code;
        const char* model;
    } kRoomModels[] = {{fourCc("J024"), "DATA/MAP/M54/ME54_00.IGB"},
                       {fourCc("J025"), "DATA/MAP/M99/MR99_01.IGB"},
                       {fourCc("J026"), "DATA/MAP/M53/ME53_01.IGB"}};
    for (const auto& model : kRoomModels) {
        if (code == model.code) {
            // These codes only leave a record with the model path: no entity is spawned and no
            // facing is drawn.
            recordPlacement(PlacementKind::RoomModel, code, pos, 0.0f, room.slotIndex, model.model);
            return;
        }
    }

    if (hasPrefix(code, "C05")) {
        if (!testFlag(5) || testFlag(30) || testFlag(194) || testFlag(1039)) return;
        const FlagCode* chosen = nullptr;
        // Table order is priority. Flag 5 is already known to be set here, so its row at the end,
        // C05D, is the fallback when no other flag matches.
        for (const FlagCode& alt : kC05) {
            if (testFlag(alt.flag)) {
                chosen = &alt;
                break;
            }
        }
        if (chosen == nullptr) return;
        code = chosen->code;
        // Flag 1039 blocks further C05 entries, since it is tested above. It is set before the
        // spawn, so a failed spawn uses up the chance too.
        if (flagSet) flagSet(1039);
    } else if (code == fourCc("C07A")) {
        for (const C07Row& row : kC07) {
            // Rows with a clear flag are passed over, and the first remaining row decides alone.
            // With 1634 clear and 1635 set, only room 13 on floor 106 or 206 is accepted, whatever
            // the later rows say.
            if (row.flag != 0 && !testFlag(row.flag)) continue;
            const bool onFloor = floor == row.floorA || (row.floorB != 0 && floor == row.floorB);
            if (!onFloor || room.id != row.roomId) return;
            break;
        }
    }
    if (floor == 91 && previousFloor == 92 && code == fourCc("TP00") && testFlag(96)) return;

    void* entity = nullptr;
    if (entityHooks.spawn) {
        entity = entityHooks.spawn(code);
        // A hook that returns null leaves no record, while having no hook at all still records the
        // placement.
        if (entity == nullptr) return;
        if (entityHooks.setPosition) entityHooks.setPosition(entity, pos);
    }
    const float facing = entry.facing < 0.0f ? randomFacing() : entry.facing;
    if (entity != nullptr && entityHooks.rotate) entityHooks.rotate(entity, facing * kDegrees);
    recordPlacement(PlacementKind::RoomSpawn, code, pos, facing, room.slotIndex);
}

// Mode 1 handles the scenario spawns and the room entries whose code starts with C or E; any other
// mode handles the remaining room entries. Both kinds of call are needed to fill a floor.
void Dungeon::placeCharacters(int32_t mode) {
    const ScenarioLayout* layout = scenarioLayout(floor);
    if (mode == 1 && layout != nullptr) {
        for (const ScenarioSpawn& spawn : layout->spawns) {
            void* entity = entityHooks.spawn ? entityHooks.spawn(spawn.code) : nullptr;
            // Ends the whole call, so the room entries below are not placed either.
            if (entity == nullptr) return;
            // The spawned entity may report a different code from the one requested; the checks
            // below rely on the reported one.
            const uint32_t entityCode = entityHooks.code ? entityHooks.code(entity) : 0;
            if (floor == 324 && spawn.code == fourCc("MT00") && entityCode != fourCc("MT03") &&
                entityCode != fourCc("HT02") && entityHooks.itemFlags && entityHooks.setItemFlags) {
                const unsigned itemFlags = entityHooks.itemFlags(entity);
                if ((itemFlags & 2) == 0) entityHooks.setItemFlags(entity, itemFlags | 4);
            }
            const DungeonRoom* room = roomById(spawn.roomId);
            // When the room is not on this floor, the point is used as world coordinates and
            // recorded with room -1.
            const auto point = room != nullptr ? roomLocalToWorld(*room, spawn.point) : spawn.point;
            if (entityHooks.setPosition) entityHooks.setPosition(entity, point.data());
            const float facing = randomFacing();
            if (entityHooks.rotate) entityHooks.rotate(entity, facing * kDegrees);
            if (hasPrefix(entityCode, "TP") && entityHooks.itemFlags && entityHooks.flipItem) {
                const bool upright = spawn.upsideDown == 0;
                const bool tilted = (entityHooks.itemFlags(entity) & 0x10) != 0;
                // Flips only when the entity's state disagrees with the layout: upsideDown 0 with
                // bit 0x10 set, or upsideDown nonzero with the bit clear.
                if (tilted == upright) entityHooks.flipItem(entity);
            }
            recordPlacement(PlacementKind::ScenarioSpawn, spawn.code, point.data(), facing,
                            room != nullptr ? room->slotIndex : -1);
        }
    }
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& room = rooms[i];
        if (!room.placed()) continue;
        uint32_t group = 0;
        for (const DungeonSpawn& entry : room.spawns) {
            // This code separates groups: entries after it are judged afresh even if they share
            // the earlier mark.
            if (entry.code == fourCc("O99Z")) group = 0;
            const char first = fourCcChar(entry.code, 0);
            const bool character = first == 'C' || first == 'E';
            // Entries of the other kind never reach placeRoomSpawn in this mode, so they cannot
            // end a group.
            if (character == (mode == 1)) placeRoomSpawn(room, entry, group);
        }
    }
}

// Must run before placeExit, which looks up the room under this position. Named floors come first,
// then the scenario layouts, then a PLAY entry and last a random floor cell. If a room or cell is
// not found, the position keeps its default.
void Dungeon::computePlayerStart() {
    playerStart = PlayerStart{};
    playerStart.valid = 1;
    auto atLocal = [&](const DungeonRoom* room, const std::array<float, 3>& local, float yaw) {
        if (room == nullptr) return;
        playerStart.position = roomLocalToWorld(*room, local);
        playerStart.yaw = yaw;
    };
    const float pi = std::numbers::pi_v<float>;
    if (floor == 91 && (previousFloor == 92 || (previousFloor >= 301 && previousFloor <= 499))) {
        playerStart.position = {-600.0f, 0.0f, -100.0f};
        playerStart.yaw = pi;
    } else if (floorIsSideDungeon(floor)) {
        if (const ScenarioLayout* layout = scenarioLayout(floor))
            atLocal(roomById(layout->startRoom), layout->start, static_cast<float>(layout->startYaw) * kDegrees);
    } else if (floor == 499) {
        atLocal(roomById(9), {700.0f, 0.0f, 700.0f}, 0.0f);
    } else if (floor == 140) {
        atLocal(roomCount > 0 ? &rooms[0] : nullptr, {800.0f, 0.0f, 1000.0f}, pi / 2);
    } else {
        const DungeonSpawn* play = nullptr;
        for (int32_t i = 0; i < roomCount; ++i) {
            for (const DungeonSpawn& entry : rooms[i].spawns) {
                if (entry.code == fourCc("PLAY")) {
                    play = &entry;
                    // Leaves only the inner loop: within a room the first PLAY entry counts, but a
                    // later room with one replaces it.
                    break;
                }
            }
        }
        if (play != nullptr) {
            playerStart.position = play->point;
            playerStart.yaw = (play->facing < 0.0f ? randomFacing() : play->facing) * kDegrees;
        } else {
            float pos[3] = {0.0f, 0.0f, 0.0f};
            // During the build this also reserves the cell, so nothing picked later starts on top
            // of the player.
            if (pickCell(pos, cell::kFloor)) playerStart.position = {pos[0], pos[1], pos[2]};
            playerStart.yaw = randomFacing() * kDegrees;
        }
    }
}

void Dungeon::spawnFloorEntities() {
    for (const data::FdtEntity& entity : fdt.entities) {
        for (uint32_t k = 0; k < entity.count; ++k) spawnFloorEntity(entity.tag);
    }
    // The extra enemies need a deep-dungeon floor and all three flags.
    if (!floorIsDeepDungeon(floor) || !testFlag(30) || !testFlag(960) || !testFlag(965)) return;
    for (const FloorCode& row : kExtraEnemies) {
        if (row.floor != floor) continue;
        for (int k = 0; k < 3; ++k) {
            float pos[3] = {0.0f, 0.0f, 0.0f};
            if (!pickCell(pos, cell::kFloor)) return;
            void* entity = entityHooks.spawn ? entityHooks.spawn(row.code) : nullptr;
            // Unlike spawnFloorEntity, nothing is recorded when no entity is made, and the
            // remaining copies are dropped.
            if (entity == nullptr) return;
            if (entityHooks.setPosition) entityHooks.setPosition(entity, pos);
            if (entityHooks.resetFacing) entityHooks.resetFacing(entity);
            const float facing = randomFacing();
            if (entityHooks.turn) entityHooks.turn(entity, facing * kDegrees);
            recordPlacement(PlacementKind::ExtraEnemy, row.code, pos, facing, -1);
        }
        return;
    }
}

void Dungeon::spawnFloorEntity(uint32_t code) {
    // These two kinds stand on connector cells and face along one of two opposite directions; all
    // others take a floor cell and any facing.
    const bool corridor = hasPrefix(code, "E16") || hasPrefix(code, "E19");
    float pos[3] = {0.0f, 0.0f, 0.0f};
    if (!pickCell(pos, corridor ? cell::kConnector : cell::kFloor)) return;
    void* entity = entityHooks.spawn ? entityHooks.spawn(code) : nullptr;
    if (entity != nullptr && entityHooks.setPosition) entityHooks.setPosition(entity, pos);
    float facing = 0.0f;
    if (corridor) {
        int32_t cx = 0;
        int32_t cz = 0;
        // Reads back the cell just picked to learn its connector piece, which decides the axis:
        // piece 0 gives 0 or 180 degrees, piece 1 gives 90 or 270.
        const uint32_t* word = cellAt(pos, cx, cz);
        const bool onPiece = word != nullptr && (*word & cell::kType) == cell::kConnector;
        const uint32_t piece = onPiece ? (*word & cell::kPiece) : 0xFF;
        if (piece == 0) {
            facing = drawBelow(101) > 49 ? 180.0f : 0.0f;
        } else if (piece == 1) {
            facing = drawBelow(101) < 50 ? 90.0f : 270.0f;
        }
    } else {
        facing = randomFacing();
    }
    if (entity != nullptr) {
        if (entityHooks.resetFacing) entityHooks.resetFacing(entity);
        if (entityHooks.turn) entityHooks.turn(entity, facing * kDegrees);
    }
    recordPlacement(PlacementKind::FloorEntity, code, pos, facing, -1);
}

void Dungeon::placeItems() {
    auto put = [&](uint32_t code, const float pos[3]) {
        void* entity = entityHooks.spawn ? entityHooks.spawn(code) : nullptr;
        if (entity == nullptr) return;
        if (entityHooks.setPosition) entityHooks.setPosition(entity, pos);
        if (entityHooks.dropItem) entityHooks.dropItem(entity);
    };
    // itemCount is an upper limit: a failed cell pick or a roll without a category skips that
    // item. The cell is picked first, so it stays reserved even when the category roll then gives
    // nothing.
    for (uint32_t k = 0; k < fdt.itemCount; ++k) {
        float pos[3] = {0.0f, 0.0f, 0.0f};
        if (!pickCell(pos, 0)) continue;
        const int32_t category = rollItemCategory();
        if (category < 0) continue;
        const uint32_t code = rollItemInCategory(category);
        if (code != 0) {
            put(code, pos);
            recordPlacement(PlacementKind::RandomItem, code, pos, 0.0f, -1);
        } else {
            // No code came back for the category, so the record keeps code 0 and names the prefix
            // instead, such as "category TP" for category 9.
            recordPlacement(PlacementKind::RandomItem, 0, pos, 0.0f, -1,
                            std::string("category ") + kItemPrefixes[category]);
        }
    }
    if (floor >= 99 && floor <= 299) {
        for (int32_t i = 0; i < roomCount; ++i) {
            const DungeonRoom& room = rooms[i];
            if (!room.placed()) continue;
            for (const FixedItem& item : kFixedItems) {
                if (item.roomId != room.id || item.map != fdt.mapNumber) continue;
                // Each matching room rolls for itself and gets the item in 80 of 101 cases.
                if (drawBelow(101) >= 80) continue;
                const auto pos = roomLocalToWorld(room, item.offset);
                put(item.code, pos.data());
                recordPlacement(PlacementKind::FixedItem, item.code, pos.data(), 0.0f, room.slotIndex);
            }
        }
    }
    if (floor == 100 && entityHooks.floor100Items) entityHooks.floor100Items();
}

void Dungeon::placeExit() {
    auto spawnAt = [&](uint32_t code, const float pos[3], int32_t room) {
        void* entity = entityHooks.spawn ? entityHooks.spawn(code) : nullptr;
        if (entity != nullptr && entityHooks.setPosition) entityHooks.setPosition(entity, pos);
        // Recorded whether or not an entity was made, so the exit shows in the placements even
        // without hooks.
        recordPlacement(PlacementKind::Trigger, code, pos, 0.0f, room);
    };
    if (floor == 91) {
        for (const HubTrigger& trigger : kHubTriggers) {
            if (trigger.code == fourCc("PT12") && (testFlag(712) || testFlag(18))) break;
            const float pos[3] = {trigger.x, 0.0f, trigger.z};
            spawnAt(trigger.code, pos, -1);
        }
        return;
    }
    if (floor == 99 || floor == 140 || floorHasSpecialExit(floor)) {
        exitRoom = -1;
        return;
    }
    if ((floor >= 100 && floor <= 299) || (floor >= 400 && floor <= 498)) {
        int32_t cx = 0;
        int32_t cz = 0;
        const uint32_t* under = cellAt(playerStart.position.data(), cx, cz);
        // The index of the room the player starts in, or -1 when the start lies on no cell.
        const int32_t startRoom = under != nullptr ? static_cast<int32_t>(*under & cell::kRoomIndex) : -1;
        float pos[3] = {0.0f, 0.0f, 0.0f};
        // Prefers a room other than the start room, then accepts any room, and finally uses the
        // world origin.
        if (!pickSpawnCell(pos, startRoom, cell::kFloor) && !pickCell(pos, cell::kFloor)) {
            pos[0] = pos[1] = pos[2] = 0.0f;
        }
        spawnAt(fourCc("PT00"), pos, -1);
        finishExit(pos);
        return;
    }
    if (floor == 499) {
        void* entity = entityHooks.spawn ? entityHooks.spawn(fourCc("PT14")) : nullptr;
        const DungeonRoom* room = roomById(9);
        if (room == nullptr) {
            exitRoom = -1;
            return;
        }
        // The same room as the player's start on this floor, which lies at 700, 700.
        const auto pos = roomLocalToWorld(*room, {1200.0f, 0.0f, 1200.0f});
        if (entity != nullptr && entityHooks.setPosition) entityHooks.setPosition(entity, pos.data());
        recordPlacement(PlacementKind::Trigger, fourCc("PT14"), pos.data(), 0.0f, room->slotIndex);
        finishExit(pos.data());
        return;
    }
    if (floorIsSideDungeon(floor)) {
        const ScenarioLayout* layout = scenarioLayout(floor);
        const DungeonRoom* room = layout != nullptr ? roomById(layout->exitRoom) : nullptr;
        if (room == nullptr) {
            exitRoom = -1;
            return;
        }
        const auto pos = roomLocalToWorld(*room, layout->exit);
        // The last floor of a side dungeon gets a different trigger code from the floors before
        // it.
        spawnAt(floorIsSideDungeonLast(floor) ? fourCc("PT14") : fourCc("PT00"), pos.data(), room->slotIndex);
        finishExit(pos.data());
    }
}

// Stores the exit's cell and room for a world point. The cell coordinates are set even when the
// point is off the grid; exitRoom is then -1.
void Dungeon::finishExit(const float point[3]) {
    exitCellX = static_cast<int32_t>(point[0] / kCellUnits);
    exitCellZ = static_cast<int32_t>(point[2] / kCellUnits);
    int32_t cx = 0;
    int32_t cz = 0;
    uint32_t* word = cellAt(point, cx, cz);
    exitRoom = -1;
    if (word == nullptr) return;
    *word |= cell::kKeepTaken;
    const int32_t room = static_cast<int32_t>(*word & cell::kRoomIndex);
    // The index comes from bits of the cell word, so it is checked before it can be used to
    // address the rooms.
    if (room < roomCount) {
        exitRoom = room;
    } else {
        logLine("dungeon: exit cell names no room");
    }
}

}  // namespace zimbrel::game
