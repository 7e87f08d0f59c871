// Which rooms form the floor, where they lie on the block grid, and the
// corridors (connector pieces, cell type 2) carved between their doors.
#include <algorithm>
#include <cstdio>
#include <numbers>

#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using data::RdtDoor;

constexpr float kLayoutPi = std::numbers::pi_v<float>;

// Grid step of a door side: 0 = -z, 1 = +x, 2 = +z, 3 = -x.
constexpr int32_t kDx[4] = {0, 1, 0, -1};
// Opposite sides differ by 2, so side ^ 2 is the facing side (1 and 3, 0 and 2), and side & 1 is
// the axis: 0 for z, 1 for x. The door matching and the corridor walk both rely on this numbering.
constexpr int32_t kDz[4] = {-1, 0, 1, 0};
// Connection mask bit of a side: -z 1, +z 2, -x 4, +x 8.
constexpr uint8_t kSideBit[4] = {1, 8, 2, 4};

// One way to show a connector cell. Pieces that share a model differ only in yaw. Door ends and
// caps have mask 0, so they add no sides when mergedPiece combines them with a corridor piece.
struct PieceShape {
    uint8_t mask;
    int32_t model;
    float yaw;
};
// The index into this table is the piece number stored in the cell words. kMaskPiece,
// kDoorEndPiece and kCapPiece hold such indices, so reordering rows means changing all three.
constexpr PieceShape kPieces[kPieceKinds] = {
    {3, 0, 0.0f},
    {12, 0, kLayoutPi / 2},
    {0, 2, 0.0f},
    {0, 2, kLayoutPi},
    {0, 2, kLayoutPi / 2},
    {0, 2, -kLayoutPi / 2},
    {6, 6, 0.0f},
    {5, 6, -kLayoutPi / 2},
    {9, 6, kLayoutPi},
    {10, 6, kLayoutPi / 2},
    {13, 10, 0.0f},
    {14, 10, kLayoutPi},
    {7, 10, kLayoutPi / 2},
    {11, 10, -kLayoutPi / 2},
    {15, 14, 0.0f},
    {0, 15, 0.0f},
    {0, 15, kLayoutPi},
    {0, 15, kLayoutPi / 2},
    {0, 15, -kLayoutPi / 2},
};
// The piece of each mask; masks with one bit give the straight of that axis.
constexpr int8_t kMaskPiece[16] = {-1, 0, 0, 0, 1, 7, 6, 12, 1, 8, 9, 13, 1, 10, 11, 14};
// Indexed by a direction, not by a door's own side: the start of a path passes the step back into
// its door (side ^ 2), the end passes the direction of the walk.
constexpr uint8_t kDoorEndPiece[4] = {2, 5, 3, 4};
// Indexed by the side of the blocked door itself.
constexpr uint8_t kCapPiece[4] = {16, 17, 15, 18};

// Returns the raw flag bit. Two doors are on the same level when these values are equal; elsewhere
// nonzero means the raised level.
uint8_t doorLevel(const RdtDoor& door) { return door.flags & kDoorLevel; }
uint8_t side(const RdtDoor& door) { return door.side & 3; }  // the reader keeps sides in 0..3

// A position in blocks of 8 by 8 cells, hence the >> 3 and * 8 conversions between blocks and
// cells.
struct Block {
    int32_t column;
    int32_t row;
};

// `a` is the proposed position of `ra`, whose own column and row are ignored because it may not be
// placed yet. Rooms that only share an edge do not overlap: a width of 2 at column 0 against a
// room at column 2 fails 2 < 2.
bool overlaps(Block a, const DungeonRoom& ra, const DungeonRoom& rb) {
    return a.column < rb.column + rb.widthBlocks && rb.column < a.column + ra.widthBlocks &&
           a.row < rb.row + rb.heightBlocks && rb.row < a.row + ra.heightBlocks;
}

// Where `room` goes so that its door `e` meets door `door` of `from`.
Block blockForDoor(const DungeonRoom& from, const RdtDoor& door, const DungeonRoom& room, const RdtDoor& e) {
    // The block of `room` that holds `e`, pushed to the border on the door's side, so the room
    // ends up wholly beyond the edge of `from`.
    Block inner{e.column >> 3, e.row >> 3};
    switch (side(e)) {
        case 0: inner.row = 0; break;
        case 1: inner.column = room.widthBlocks - 1; break;
        case 2: inner.row = room.heightBlocks - 1; break;
        default: inner.column = 0; break;
    }
    // The block just outside `from` next to its door. The result lays `inner` on it: with `from`
    // at (0, 0), 2 blocks wide, a door on side 1 in cell row 5 gives (2, 0); a side 3 door in cell
    // row 12 gives inner (0, 1), so the room goes to (2, -1).
    Block outside{door.column >> 3, door.row >> 3};
    switch (side(door)) {
        case 0: outside.row = -1; break;
        case 1: outside.column = from.widthBlocks; break;
        case 2: outside.row = from.heightBlocks; break;
        default: outside.column = -1; break;
    }
    return Block{from.column + outside.column - inner.column, from.row + outside.row - inner.row};
}

// Joins a new corridor piece with one already in the cell by OR-ing the sides they connect. A z
// straight (mask 3) crossed by an x straight (mask 12) gives 15, which is piece 14, the crossing.
// A cell that holds no connector simply takes the new piece.
uint8_t mergedPiece(uint32_t word, uint8_t piece) {
    if ((word & cell::kType) != cell::kConnector) return piece;
    const uint32_t existing = word & cell::kPiece;
    if (existing >= kPieceKinds) {
        logLine("dungeon: connector piece out of range");
        return piece;
    }
    const int8_t merged = kMaskPiece[kPieces[existing].mask | kPieces[piece].mask];
    // The table gives -1 only for mask 0, when neither piece connects a side.
    return merged < 0 ? piece : static_cast<uint8_t>(merged);
}

// A null word, meaning a cell outside the room, counts as no conflict. `level` must be in the form
// of the cell's level bits, not a door flag.
bool otherLevelConnector(const uint32_t* word, uint32_t level) {
    return word != nullptr && (*word & cell::kType) == cell::kConnector && (*word & cell::kLevel) != level;
}

}  // namespace

DungeonRoom* Dungeon::walkRooms(int32_t from, uint32_t skip, bool (*eligible)(const DungeonRoom&)) {
    // Skips `skip` eligible rooms cyclically; a countdown of the room count, restarted
    // at every wrap, runs out when a whole pass meets no eligible room.
    if (roomCount <= 0) return nullptr;
    // Folding lets callers pass slotIndex + 1 even for the last room. `skip` may exceed the number
    // of eligible rooms: with 3 of them and a skip of 16 the walk goes round five times and
    // returns the second one.
    int32_t slot = from % roomCount;
    int32_t countdown = roomCount;
    for (;;) {
        DungeonRoom& room = rooms[slot];
        if (eligible(room)) {
            if (skip == 0) return &room;
            --skip;
        } else if (--countdown == 0) {
            return nullptr;
        }
        if (++slot == roomCount) {
            slot = 0;
            countdown = roomCount;
        }
    }
}

void Dungeon::layOut() {
    if (floorIsSideDungeon(floor)) {
        layOutScenario();
    } else {
        layOutRandom();
    }
}

// Grows the floor as a chain: each new room is attached to the one placed last, which layoutCursor
// remembers. Room positions are relative to the first room and may be negative until normaliseGrid
// shifts them.
void Dungeon::layOutRandom() {
    exitRoom = -1;
    exitCellX = exitCellZ = -1;
    layoutCursor = attachRoom(nullptr);
    // The top two bits of the draw pick one of four lengths. The first room is already placed and
    // counts towards it, so a length of 5 runs the loop below four times.
    chainLength = fdt.roomCountChoices[draw() >> 30];
    // An 8-bit count decremented before each test: a length of 0 grows until nothing fits.
    uint8_t count = chainLength;
    while (--count != 0 && layoutCursor != nullptr) {
        DungeonRoom* next = attachRoom(layoutCursor);
        // When the newest room has no way on, the placed rooms are tried in slot order, so the
        // chain can branch from an older room. The floor stops short of its length only when none
        // of them takes another room.
        for (int32_t i = 0; next == nullptr && i < roomCount; ++i) {
            if (rooms[i].placed()) next = attachRoom(&rooms[i]);
        }
        if (next == nullptr) break;
        layoutCursor = next;
    }
    // Joining has to come before blocking, because it marks more doors as used, and a door still
    // unused afterwards gets a cap over its opening.
    joinAdjacentDoors();
    blockUnusedDoors();
    normaliseGrid();
}

// Picks an unplaced room and tries to hang it on `from`; a null `from` puts the room at the origin
// instead. Returns the placed room, or null when nothing could be attached.
DungeonRoom* Dungeon::attachRoom(DungeonRoom* from) {
    auto candidate = +[](const DungeonRoom& r) { return !r.placed() && (r.roomFlags & kRoomExcluded) == 0; };
    DungeonRoom* room = nullptr;
    // From floor 90 on, forced rooms go first, in slot order and without a draw for the choice.
    if (floor >= 90) {
        for (int32_t i = 0; i < roomCount && room == nullptr; ++i) {
            const DungeonRoom& r = rooms[i];
            if (candidate(r) && (r.roomFlags & kRoomForced) != 0) room = &rooms[i];
        }
    }
    if (room == nullptr) room = walkRooms(0, drawBelow(17), candidate);
    if (room == nullptr) return nullptr;
    if (from == nullptr) {
        room->state |= kRoomPlaced;
        room->column = room->row = 0;
        return room;
    }
    for (int32_t attempt = 0; attempt < roomCount; ++attempt) {
        if (room != from && connectRooms(*from, *room)) return room;
        // Moves on to the next free candidate. A failed connectRooms leaves its candidate
        // unplaced, so that room stays eligible and can come round again; the attempt limit ends
        // the loop.
        room = walkRooms(room->slotIndex + 1, 0, candidate);
        if (room == nullptr) return nullptr;
    }
    return nullptr;
}

// Draws a starting door among the unused doors of `from`, then tries the unused doors in turn from
// there until the candidate fits at one of them.
bool Dungeon::connectRooms(DungeonRoom& from, DungeonRoom& candidate) {
    const uint32_t doorCount = static_cast<uint32_t>(from.doors.size());
    if (doorCount == 0) return false;
    uint32_t skip = drawBelow(doorCount + 1);

    // The axis of the last starting door is avoided so that the chain tends to turn: after an x
    // door (axis 1) only sides 0 and 2 qualify. 0xFF means no preference.
    uint8_t preferred = lastDoorAxis;
    auto eligible = [&](const RdtDoor& d) {
        return (d.flags & kDoorUsed) == 0 && (preferred == 0xFF || (side(d) & 1) != preferred);
    };
    uint32_t index = 0;
    uint32_t countdown = doorCount;
    for (;;) {
        if (eligible(from.doors[index])) {
            if (skip == 0) break;
            --skip;
        } else if (--countdown == 0) {
            // A whole pass without a fitting door first drops the axis preference and goes round
            // again; a second empty pass means every door is used.
            if (preferred == 0xFF) return false;
            preferred = 0xFF;
            countdown = doorCount;
        }
        if (++index == doorCount) {
            index = 0;
            countdown = doorCount;
        }
    }
    // Stored before anything is fitted, so it is the axis of the drawn door even if a later door
    // takes the room.
    lastDoorAxis = side(from.doors[index]) & 1;

    for (uint32_t attempt = 0; attempt < doorCount; ++attempt) {
        RdtDoor& door = from.doors[index];
        if (RdtDoor* match = fitRoomAtDoor(from, door, candidate)) {
            // fitRoomAtDoor has already given the candidate its position, which the walk needs to
            // work out where the other door lies.
            openDoorPath(from, door, candidate, *match, false);
            return true;
        }
        bool found = false;
        for (uint32_t step = 0; step < doorCount && !found; ++step) {
            // The search may return to the door it started from when that is the only unused one,
            // so the outer loop is limited by the door count.
            index = (index + 1) % doorCount;
            found = (from.doors[index].flags & kDoorUsed) == 0;
        }
        if (!found) return false;
    }
    return false;
}

// Places the candidate at the first of its doors that faces `door`, is on the same level and
// leaves the room clear of the other placed rooms. `from` needs no overlap test, since
// blockForDoor puts the candidate beyond its edge. On null the candidate is left unchanged.
RdtDoor* Dungeon::fitRoomAtDoor(DungeonRoom& from, const RdtDoor& door, DungeonRoom& candidate) {
    for (RdtDoor& e : candidate.doors) {
        if (side(e) != (side(door) ^ 2) || doorLevel(e) != doorLevel(door)) continue;
        const Block at = blockForDoor(from, door, candidate, e);
        bool clear = true;
        for (int32_t i = 0; i < roomCount && clear; ++i) {
            const DungeonRoom& other = rooms[i];
            if (other.placed() && &other != &from && &other != &candidate) clear = !overlaps(at, candidate, other);
        }
        if (!clear) continue;
        candidate.column = static_cast<int16_t>(at.column);
        candidate.row = static_cast<int16_t>(at.row);
        candidate.state |= kRoomPlaced;
        return &e;
    }
    return nullptr;
}

// The counterpart of fitRoomAtDoor for a fixed pair of doors, with no check of side or level. `b`
// may already be placed by an earlier link, so it is not tested against itself; on false it keeps
// the position and state it had.
bool Dungeon::placeRoomAtDoor(DungeonRoom& a, const RdtDoor& doorA, DungeonRoom& b, const RdtDoor& doorB) {
    const Block at = blockForDoor(a, doorA, b, doorB);
    for (int32_t i = 0; i < roomCount; ++i) {
        const DungeonRoom& other = rooms[i];
        if (other.placed() && &other != &a && &other != &b && overlaps(at, b, other)) return false;
    }
    b.column = static_cast<int16_t>(at.column);
    b.row = static_cast<int16_t>(at.row);
    b.state |= kRoomPlaced;
    return true;
}

// Walks cell by cell from the cell outside doorA to the cell outside doorB. A real run marks both
// doors used before walking and writes each cell as it goes, so a failure midway leaves what was
// written; a test run changes nothing and also refuses to touch corridors of the other level.
bool Dungeon::openDoorPath(DungeonRoom& a, RdtDoor& doorA, DungeonRoom& b, RdtDoor& doorB, bool testOnly) {
    if (!testOnly) {
        doorA.flags |= kDoorUsed;
        doorB.flags |= kDoorUsed;
    }
    const uint32_t level = doorLevel(doorA) != 0 ? 0x100 : 0;
    const uint8_t sideA = side(doorA);
    const uint8_t sideB = side(doorB);
    // Positions are in cells of the whole floor: the door's cell in its room, plus 8 per block,
    // plus one step out of the door. A side 3 door at column 2 in a room at block column 1 gives 2
    // + 8 - 1 = 9.
    const int32_t tx = doorB.column + b.column * 8 + kDx[sideB];
    const int32_t tz = doorB.row + b.row * 8 + kDz[sideB];
    int32_t cx = doorA.column + a.column * 8 + kDx[sideA];
    int32_t cz = doorA.row + a.row * 8 + kDz[sideA];
    uint32_t* word = cellInRoom(a, cx, cz);
    if (word == nullptr) {
        logLine("dungeon: door opening outside grid (FUN_001257f0)");
        return false;
    }
    if (!testOnly) *word = level | cell::kConnector | cell::kDoorEnd | kDoorEndPiece[sideA ^ 2];

    // A corridor never needs more steps than there are cells; a walk that does is
    // going round in circles on bad room data.
    size_t stepsLeft = 0;
    for (int32_t i = 0; i < roomCount; ++i) stepsLeft += rooms[i].cells.size();
    uint8_t dir = sideA;
    DungeonRoom* r = &a;
    for (; stepsLeft > 0; --stepsLeft) {
        const uint8_t prev = dir;
        cx += kDx[dir];
        cz += kDz[dir];
        word = cellInRoom(*r, cx, cz);
        if (word == nullptr) {
            // The walk has left the current room, so the room under the new cell takes over; a gap
            // between rooms ends the path.
            r = roomAtCell(cx, cz);
            if (r == nullptr) return false;
            word = cellInRoom(*r, cx, cz);
            if (word == nullptr) return false;
        }
        const int32_t lx = cx - r->column * 8;
        const int32_t lz = cz - r->row * 8;
        // Turns happen only on column 0 or row 0 of the room being crossed. Column 0 is followed
        // in z until the target row, row 0 in x until the target column; at the corner, doorB's
        // axis decides. Going +x from row 4 to target (9, 6) in a room starting at column 8, the
        // walk turns to +z at (8, 4) and back to +x at (8, 6).
        if (lx == 0 && (lz != 0 || (sideB & 1) != 0)) {
            if (cz == tz) {
                dir = cx < tx ? 1 : 3;
            } else {
                dir = cz < tz ? 2 : 0;
            }
        } else if (lz == 0 && (lx != 0 || (sideB & 1) == 0)) {
            if (cx == tx) {
                dir = cz < tz ? 2 : 0;
            } else {
                dir = cx < tx ? 1 : 3;
            }
        } else if (r != &a && r != &b) {
            // Off those lines the walk runs straight on, which is allowed only inside the two
            // rooms being joined.
            return false;
        }
        if (cx == tx && cz == tz) {
            // The path must arrive along doorB's axis, or its end piece would not line up with the
            // door.
            if ((dir & 1) != (sideB & 1)) return false;
            if (!testOnly) *word = level | cell::kConnector | cell::kDoorEnd | kDoorEndPiece[dir];
            return true;
        }
        if (!testOnly) {
            // The piece connects the side being left and the side entered from. Entering in +x
            // (prev 1) and leaving in +z (dir 2) gives 2 | 4 = 6, the corner piece 6.
            const int8_t straight = kMaskPiece[kSideBit[dir] | kSideBit[prev ^ 2]];
            const uint8_t piece = mergedPiece(*word, static_cast<uint8_t>(straight));
            *word = (*word & ~cell::kPiece) | piece | level | cell::kConnector;
            continue;
        }
        if (otherLevelConnector(word, level)) return false;
        // At a turn, the two cells on the outside of the corner must also be free of the other
        // level's corridors: the one straight ahead and the one behind the new direction.
        if (dir != prev) {
            if (otherLevelConnector(cellInRoom(*r, cx + kDx[prev], cz + kDz[prev]), level)) return false;
            if (otherLevelConnector(cellInRoom(*r, cx + kDx[dir ^ 2], cz + kDz[dir ^ 2]), level)) return false;
        }
    }
    logLine("dungeon: door path does not end");
    return false;
}

// Adds corridors between placed rooms that happen to touch, which gives the floor loops besides
// the chain. Doors already in use take part too, so corridors may share cells and are then merged.
void Dungeon::joinAdjacentDoors() {
    auto outsideLine = [](const DungeonRoom& r, uint8_t s) {
        switch (s) {
            case 0: return r.row - 1;
            case 1: return r.column + r.widthBlocks;
            case 2: return r.row + r.heightBlocks;
            default: return r.column - 1;
        }
    };
    auto ownLine = [](const DungeonRoom& r, uint8_t s) {
        switch (s) {
            case 0: return static_cast<int32_t>(r.row);
            case 1: return r.column + r.widthBlocks - 1;
            case 2: return r.row + r.heightBlocks - 1;
            default: return static_cast<int32_t>(r.column);
        }
    };
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& ri = rooms[i];
        if (!ri.placed()) continue;
        for (int32_t j = i + 1; j < roomCount; ++j) {
            DungeonRoom& rj = rooms[j];
            if (!rj.placed()) continue;
            for (RdtDoor& d1 : ri.doors) {
                for (RdtDoor& d2 : rj.doors) {
                    if (side(d2) != (side(d1) ^ 2) || doorLevel(d1) != doorLevel(d2)) continue;
                    if (outsideLine(ri, side(d1)) != ownLine(rj, side(d2))) continue;
                    // The test run comes first because a real run that failed would leave half a
                    // corridor and two doors marked as used.
                    if (openDoorPath(ri, d1, rj, d2, true)) openDoorPath(ri, d1, rj, d2, false);
                }
            }
        }
    }
}

// Puts a cap in the cell outside each unused door, replacing that whole cell word. A side 2 door
// at column 3, row 6 caps cell (3, 7) with piece 15.
void Dungeon::blockUnusedDoors() {
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& room = rooms[i];
        if (!room.placed()) continue;
        for (const RdtDoor& door : room.doors) {
            if ((door.flags & kDoorUsed) != 0) continue;
            const int32_t x = door.column + kDx[side(door)];
            const int32_t z = door.row + kDz[side(door)];
            if (x < 0 || x >= room.cellColumns() || z < 0 || z >= room.cellRows()) {
                logLine("dungeon: blocked door outside grid (FUN_00125fc0)");
                continue;
            }
            room.cells[static_cast<size_t>(z * room.cellColumns() + x)] =
                (doorLevel(door) != 0 ? 0x2100u : 0x2000u) | kCapPiece[side(door)];
        }
    }
}

// Shifts the rooms so that the smallest column and row become 0, and keeps the shift in cells as
// the origin. Rooms 1 block wide at columns -2 and 1 move to 0 and 3, giving a gridWidth of 32 and
// an originX of -16.
void Dungeon::normaliseGrid() {
    int32_t minColumn = 0x7FFF;
    int32_t minRow = 0x7FFF;
    bool any = false;
    for (int32_t i = 0; i < roomCount; ++i) {
        if (!rooms[i].placed()) continue;
        any = true;
        minColumn = std::min<int32_t>(minColumn, rooms[i].column);
        minRow = std::min<int32_t>(minRow, rooms[i].row);
    }
    if (!any) return;  // nothing placed: the grid stays empty at the origin
    int32_t width = 0;
    int32_t height = 0;
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& room = rooms[i];
        if (!room.placed()) continue;
        room.column = static_cast<int16_t>(room.column - minColumn);
        room.row = static_cast<int16_t>(room.row - minRow);
        width = std::max(width, (room.column + room.widthBlocks) * 8);
        height = std::max(height, (room.row + room.heightBlocks) * 8);
    }
    originX = static_cast<int16_t>(minColumn * 8);
    originZ = static_cast<int16_t>(minRow * 8);
    gridWidth = static_cast<int16_t>(width);
    gridHeight = static_cast<int16_t>(height);
}

// Builds a fixed floor from a list of door links. The first link's roomA goes to the origin and
// each roomB is placed from its roomA, so a room should be placed by an earlier link before it
// serves as roomA. Only the listed links get corridors; joinAdjacentDoors is not used here.
void Dungeon::layOutScenario() {
    exitRoom = -1;
    exitCellX = exitCellZ = -1;
    layoutCursor = nullptr;
    const ScenarioLayout* layout = scenarioLayout(floor);
    if (layout == nullptr) {
        logLine("dungeon: no scenario layout");
        return;
    }
    bool first = true;
    for (const ScenarioLink& link : layout->links) {
        DungeonRoom* a = roomById(link.roomA);
        if (a == nullptr) {
            logLine("dungeon: scenario room missing");
            return;
        }
        if (first) {
            a->state |= kRoomPlaced;
            a->column = a->row = 0;
            layoutCursor = a;
            first = false;
        }
        // A doorA of 255 marks an entry without a link; as the first entry it still places its
        // room.
        if (link.doorA == 255) continue;
        DungeonRoom* b = roomById(link.roomB);
        if (b == nullptr) {
            logLine("dungeon: scenario room2 missing");
            return;
        }
        if (link.doorA >= a->doors.size() || link.doorB >= b->doors.size()) {
            logLine("dungeon: scenario door out of range");
            continue;
        }
        RdtDoor& doorA = a->doors[link.doorA];
        RdtDoor& doorB = b->doors[link.doorB];
        placeRoomAtDoor(*a, doorA, *b, doorB);
        // A room that could not be placed gets no corridor: it has no cells on the grid.
        if (b->placed()) openDoorPath(*a, doorA, *b, doorB, false);
    }
    blockUnusedDoors();
    normaliseGrid();
}

// Turns the connector cells of placed rooms into model instances. It reads the rooms' final
// columns and rows, so it belongs after layOut. cellX and cellZ stay local to the room, while
// position covers the whole floor.
void Dungeon::placePieces() {
    for (int32_t i = 0; i < roomCount; ++i) {
        const DungeonRoom& room = rooms[i];
        if (!room.placed()) continue;
        for (int32_t cz = 0; cz < room.cellRows(); ++cz) {
            for (int32_t cx = 0; cx < room.cellColumns(); ++cx) {
                const size_t index = static_cast<size_t>(cz * room.cellColumns() + cx);
                if (index >= room.cells.size()) break;
                const uint32_t word = room.cells[index];
                if ((word & cell::kType) != cell::kConnector) continue;
                const uint32_t piece = word & cell::kPiece;
                if (piece >= kPieceKinds) {
                    logLine("dungeon: connector piece out of range");
                    continue;
                }
                PieceInstance p;
                p.room = room.slotIndex;
                p.cellX = cx;
                p.cellZ = cz;
                p.piece = static_cast<uint8_t>(piece);
                p.modelIndex = kPieces[piece].model;
                p.yaw = kPieces[piece].yaw;
                p.position = {room.column * kBlockUnits + cx * kCellUnits + 100.0f,
                              (word & cell::kLevel) != 0 ? kRaisedY : 0.0f,
                              room.row * kBlockUnits + cz * kCellUnits + 100.0f};
                char path[48];
                // Map 3 with model 14 gives DATA/MAP/M03/MT03_14.IGB.
                std::snprintf(path, sizeof path, "DATA/MAP/M%02d/MT%02d_%02d.IGB", fdt.mapNumber, fdt.mapNumber,
                              p.modelIndex);
                p.modelPath = path;
                pieceInstances.push_back(std::move(p));
            }
        }
    }
}

}  // namespace zimbrel::game
