#include "game/floor/dungeon.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/floor/collision.h"
#include "game/floor/floor_rules.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_random.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// A floor file as its reader takes it; otherwise the error names the file and why:
// missing (followed by `listedBy`, which says what named it), what stands in its
// place, or what its reader found wrong with it.
template <typename Reader>
auto readFloorFile(const data::AssetRoot& root, const std::string& path, Reader read, std::string* error,
                   const std::string& listedBy = {}) {
    std::string reason;
    const auto bytes = root.readFile(path, &reason);
    decltype(read(data::DataSpan{}, &reason)) record;
    if (bytes) record = read(*bytes, &reason);
    if (record || error == nullptr) return record;
    if (bytes) {
        *error = path + ": " + reason;
    } else {
        *error = data::assetFileFault(path, reason) + (reason.empty() ? listedBy : std::string());
    }
    return record;
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

float wordFloat(uint32_t word) { return std::bit_cast<float>(word); }

DungeonSpawn spawnOf(const data::RdtSpawn& s) {
    return DungeonSpawn{s.tag,
                        {wordFloat(s.values[0]), wordFloat(s.values[1]), wordFloat(s.values[2])},
                        wordFloat(s.values[3]),
                        static_cast<int32_t>(s.values[4])};
}

DungeonEmitter emitterOf(const data::RdtEmitter& e) {
    return DungeonEmitter{static_cast<int32_t>(e.values[0]),
                          {wordFloat(e.values[1]), wordFloat(e.values[2]), wordFloat(e.values[3])},
                          wordFloat(e.values[4]),
                          wordFloat(e.values[5])};
}

DungeonRoomLight lightOf(const data::RdtLight& l) {
    const uint32_t last = static_cast<uint32_t>(l.bytes[0]) | static_cast<uint32_t>(l.bytes[1]) << 8 |
                          static_cast<uint32_t>(l.bytes[2]) << 16 | static_cast<uint32_t>(l.bytes[3]) << 24;
    return DungeonRoomLight{static_cast<int32_t>(l.values[0]),
                            {wordFloat(l.values[1]), wordFloat(l.values[2]), wordFloat(l.values[3])},
                            {wordFloat(l.values[4]), wordFloat(l.values[5]), wordFloat(l.values[6])},
                            wordFloat(last)};
}

// Floors 91 and 99 keep one room on a grid shifted by a fixed offset; negative
// positions step one further down before truncating.
int32_t shiftedCell(float v) {
    float t = v / kCellUnits;
    if (t < 0.0f) t -= 1.0f;
    return static_cast<int32_t>(t);
}

// A room's points lie in its own blocks. A point beyond the floor coordinate limit is
// damage wherever it is; so is one beyond the blocks of the room the game puts it in,
// or, for the player's start, beyond the blocks of every placed room: the player would
// fall for good.

bool onAnyFloor(const std::array<float, 3>& point) {
    for (float v : point)
        if (!(std::fabs(v) <= kFloorCoordinateLimit)) return false;  // NaN and infinities too
    return true;
}

bool anyNotANumber(const std::array<float, 3>& point) {
    return std::isnan(point[0]) || std::isnan(point[1]) || std::isnan(point[2]);
}

// How far above or below its floor a room places anything: its floor stands at 0 and its
// raised cells at 300, and two blocks is more than any of its contents needs.
constexpr float kRoomHeightReach = 2.0f * kBlockUnits;

// Where the game puts a room file's point.
enum class PointPlace {
    FromFirstCell,  // relative to the centre of the room's first cell: spawns, emitters
    FromCorner,     // relative to the room's corner: lights
    OnFloor,        // as it is: the player's start
    Nowhere,        // not read: a spawn that takes a random cell of its room
};

PointPlace spawnPlace(const DungeonSpawn& spawn, bool ordinaryFloor) {
    if (spawn.code == fourCc("PLAY")) return PointPlace::OnFloor;
    if (ordinaryFloor && (spawn.point[0] < 0.0f || spawn.point[2] < 0.0f)) return PointPlace::Nowhere;
    return PointPlace::FromFirstCell;
}

// The room's blocks in world terms, with the height reach. On an ordinary floor they
// lie where the layout placed the room; on the fixed floors every point is a world point
// and the room's model stands at the origin, its blocks somewhere within one room's span
// of it on each side (the hub's grid starts 23 cells west and 20 north of it).
struct RoomBlocks {
    std::array<float, 3> low{};
    std::array<float, 3> high{};

    RoomBlocks(const DungeonRoom& room, bool ordinaryFloor) {
        const float width = room.widthBlocks * kBlockUnits;
        const float depth = room.heightBlocks * kBlockUnits;
        if (ordinaryFloor) {
            low = {room.column * kBlockUnits, -kRoomHeightReach, room.row * kBlockUnits};
            high = {low[0] + width, kRoomHeightReach, low[2] + depth};
        } else {
            low = {-width, -kRoomHeightReach, -depth};
            high = {width, kRoomHeightReach, depth};
        }
    }
    bool holds(const std::array<float, 3>& at) const {
        for (size_t axis = 0; axis < 3; ++axis)
            if (!(at[axis] >= low[axis] && at[axis] <= high[axis])) return false;
        return true;
    }
};

// The points of one room file, each held to the blocks where the game puts it.
struct RoomPointCheck {
    const std::string& path;  // the room file, named in the lines
    const DungeonRoom& room;
    bool ordinaryFloor = true;
    const std::vector<RoomBlocks>& placedRooms;  // what holds the player's start; empty: nothing placed

    // Whether the point of the spawn, emitter or light `index` is kept: one that no floor
    // reaches, whose values are not numbers, or that lies beyond its room (the start:
    // beyond every placed room) is left out with a line naming the file.
    bool keep(const std::string& what, size_t index, const std::array<float, 3>& point, PointPlace place,
              bool valuesFinite = true) const {
        const char* fault = nullptr;
        if (anyNotANumber(point) || (onAnyFloor(point) && !valuesFinite)) {
            fault = " has a value that is not a number; left out";
        } else if (!onAnyFloor(point)) {
            fault = " lies beyond any floor; left out";
        } else if (place == PointPlace::OnFloor && !onPlacedRooms(point)) {
            fault = " lies beyond this floor; left out";
        } else if ((place == PointPlace::FromFirstCell || place == PointPlace::FromCorner) &&
                   !RoomBlocks(room, ordinaryFloor).holds(inWorld(point, place))) {
            fault = " lies beyond its room; left out";
        }
        if (fault == nullptr) return true;
        char values[112];
        std::snprintf(values, sizeof values, " %zu at (%g, %g, %g)", index, static_cast<double>(point[0]),
                      static_cast<double>(point[1]), static_cast<double>(point[2]));
        logLine("dungeon: " + path + ": " + what + values + fault);
        return false;
    }

    bool onPlacedRooms(const std::array<float, 3>& point) const {
        if (placedRooms.empty()) return true;
        for (const RoomBlocks& blocks : placedRooms)
            if (blocks.holds(point)) return true;
        return false;
    }

    std::array<float, 3> inWorld(const std::array<float, 3>& point, PointPlace place) const {
        if (!ordinaryFloor) return point;
        const float toCell = place == PointPlace::FromFirstCell ? kCellUnits / 2.0f : 0.0f;
        return {room.column * kBlockUnits + toCell + point[0], point[1], room.row * kBlockUnits + toCell + point[2]};
    }
};

// Keeps the entries of a room's list that `keep` (entry, index in the file) keeps.
template <typename Entry, typename Keep>
void keepEntries(std::vector<Entry>& list, Keep keep) {
    std::vector<Entry> kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (keep(list[i], i)) kept.push_back(list[i]);
    list = std::move(kept);
}

// A position converts to a cell only when it is a number an int32 holds: NaN,
// infinities and far-off values (from a file or a broken body) lie on no cell.
bool convertibleToCell(float v) { return std::fabs(v) < 2147483648.0f; }

}  // namespace

Dungeon::Dungeon(data::AssetRoot& assets, uint32_t* randomState) : assetRoot(assets), random(randomState) {}

uint32_t Dungeon::draw() { return randomNext(*random); }
uint32_t Dungeon::drawBelow(uint32_t n) { return randomBelow(*random, n); }

float Dungeon::randomFacing() {
    const uint32_t k = drawBelow(32769);
    return static_cast<float>(k) / 32768.0f * 359.0f;
}

const char* Dungeon::roomFilePrefix() const {
    if (floor == 91 || floor == 92) return "MO";
    if (floor >= 93 && floor <= 96) return "ME";
    return "MR";
}

bool Dungeon::load(int32_t floorNumber, int32_t previous, std::string* error) {
    floor = floorNumber;
    previousFloor = previous;
    roomCount = 0;
    flags = 0;
    lastDoorAxis = 0xFF;
    fdtLoaded = false;
    for (DungeonRoom& room : rooms) room = DungeonRoom{};
    chainLength = 0;
    exitRoom = -1;
    layoutCursor = nullptr;
    originX = originZ = gridWidth = gridHeight = 0;
    exitCellX = exitCellZ = -1;
    pieceInstances.clear();
    placements.clear();
    playerStart = PlayerStart{};
    for (PieceSlot& slot : pieceSlots) slot.collision.reset();

    assetRoot.pack = data::assetFloorPack(floor);
    const std::string fdtPath = format("DATA/MAP/FLOOR/F%03d.FDT", floor);
    auto table = readFloorFile(assetRoot, fdtPath, data::readFdt, error);
    if (!table) return false;
    fdt = std::move(*table);
    fdtLoaded = true;

    for (uint8_t id : fdt.roomIds) {
        if (roomCount >= kMaxRooms) break;  // the reader allows 16 at most
        // A room file that is not there may be a damaged table's: the line gives its values.
        const std::string listedBy = format(" (map %d, room %d of ", fdt.mapNumber, id) + fdtPath + ")";
        auto file = readFloorFile(assetRoot, roomFilePath(id), data::readRdt, error, listedBy);
        if (!file) return false;
        addRoom(std::move(*file));
    }
    return true;
}

void Dungeon::addRoom(data::RdtFile&& file) {
    DungeonRoom& room = rooms[roomCount];
    room = DungeonRoom{};
    room.id = file.roomId;
    room.widthBlocks = file.width;
    room.heightBlocks = file.height;
    room.doorCount = file.doorCount;
    room.spawnCount = file.spawnCount;
    room.emitterCount = file.emitterCount;
    room.lightCount = file.lightCount;
    room.roomFlags = file.flags;
    room.flagId = file.flagId;
    room.listOffsets = {file.gridOffset, file.doorOffset, file.spawnOffset, file.emitterOffset, file.lightOffset};
    room.cells = std::move(file.cells);
    room.doors = std::move(file.doors);
    for (const data::RdtSpawn& spawn : file.spawns) room.spawns.push_back(spawnOf(spawn));
    for (const data::RdtEmitter& emitter : file.emitters) room.emitters.push_back(emitterOf(emitter));
    for (const data::RdtLight& light : file.lights) room.lights.push_back(lightOf(light));
    room.slotIndex = static_cast<uint8_t>(roomCount);
    room.modelPath = format("DATA/MAP/M%02d/%s%02d_%02d.IGB", fdt.mapNumber, roomFilePrefix(), fdt.mapNumber, room.id);
    for (uint32_t& word : room.cells) {
        if ((word & cell::kType) != cell::kVoid) word = (word & ~cell::kRoomIndex) | static_cast<uint32_t>(roomCount);
    }
    roomCount += 1;

    if (floor >= 90) {
        if ((room.roomFlags & kRoomOnFlag) != 0) {
            if (!testFlag(room.flagId)) room.roomFlags |= kRoomExcluded;
        } else if ((room.roomFlags & kRoomOffFlag) != 0 && testFlag(room.flagId)) {
            room.roomFlags |= kRoomExcluded;
        }
    }
    applyStoryRooms(room);
}

// Rooms that the story forces onto a floor or keeps off it.
void Dungeon::applyStoryRooms(DungeonRoom& room) {
    auto force = [&](bool forced) { room.roomFlags |= forced ? kRoomForced : kRoomExcluded; };
    if (floor == 137 && room.id == 21) {
        force(testFlag(30) && testFlag(958) && !testFlag(959));
    } else if (floor == 127 && room.id == 21) {
        force(testFlag(30) && ((testFlag(956) && !testFlag(957)) || (testFlag(961) && !testFlag(962))));
    } else if (floor == 103 && (room.id == 30 || room.id == 32 || room.id == 33)) {
        const uint8_t chosen = testFlag(210) ? 33 : testFlag(209) ? 32 : 30;
        force(room.id == chosen);
    }
}

bool Dungeon::loadCollision(std::string* error) {
    auto readInto = [&](const std::string& path, std::optional<data::ClsFile>& into) {
        into = readFloorFile(assetRoot, path, data::readCls, error);
        if (!into) return false;
        into->source = path;
        return true;
    };
    const bool usesPieces = chainLength > 1 || floorIsSideDungeon(floor) || floorIsDeepDungeon(floor) || floor == 140;
    if (usesPieces) {
        for (int k = 0; k < kPieceKinds; ++k) {
            const std::string path = format("DATA/MAP/M%02d/MT%02d_%02d.CLS", fdt.mapNumber, fdt.mapNumber, k);
            if (!readInto(path, pieceSlots[k].collision)) return false;
        }
    }
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& room = rooms[i];
        const std::string path =
            format("DATA/MAP/M%02d/%s%02d_%02d.CLS", fdt.mapNumber, roomFilePrefix(), fdt.mapNumber, room.id);
        if (!readInto(path, room.collision)) return false;
    }
    return true;
}

void Dungeon::build() {
    keepRoomPoints();
    placePieces();
    placeCharacters(0);  // the rooms' object entries
    computePlayerStart();
    if (entityHooks.placePlayer) entityHooks.placePlayer(playerStart);
    placeCharacters(1);
    spawnFloorEntities();
    if (entityHooks.entitiesPlaced) entityHooks.entitiesPlaced();
    placeItems();
    placeExit();
    for (int32_t i = 0; i < roomCount; ++i) {
        if (!rooms[i].placed()) continue;
        for (uint32_t& word : rooms[i].cells) {
            if ((word & cell::kKeepTaken) == 0) word &= ~cell::kTaken;
        }
    }
    flags |= kFlagBuilt | kFlagLaidOut;
}

uint32_t* Dungeon::cellInRoom(DungeonRoom& room, int32_t cellX, int32_t cellZ) {
    const int32_t lx = cellX - room.column * 8;
    const int32_t lz = cellZ - room.row * 8;
    if (lx < 0 || lx >= room.cellColumns() || lz < 0) return nullptr;
    const int64_t index = int64_t{lz} * room.cellColumns() + lx;
    if (index >= static_cast<int64_t>(room.cells.size())) return nullptr;
    return &room.cells[static_cast<size_t>(index)];
}

uint32_t* Dungeon::cellAt(const float pos[3], int32_t& cellX, int32_t& cellZ) {
    DungeonRoom* room = nullptr;
    if (!convertibleToCell(pos[0]) || !convertibleToCell(pos[2])) {
        cellX = cellZ = 0;
        return nullptr;
    }
    if (floor == 91 || floor == 99) {
        const bool hub = floor == 91;
        cellX = shiftedCell(pos[0]) + (hub ? 23 : 6);
        cellZ = shiftedCell(pos[2]) + (hub ? 20 : 9);
        if (roomCount > 0) room = &rooms[0];
    } else if (floor >= 92 && floor <= 96) {
        cellX = cellZ = 0;
        return nullptr;
    } else {
        cellX = static_cast<int32_t>(pos[0]) / 200;
        cellZ = static_cast<int32_t>(pos[2]) / 200;
        room = roomAtCell(cellX, cellZ);
    }
    return room == nullptr ? nullptr : cellInRoom(*room, cellX, cellZ);
}

DungeonRoom* Dungeon::roomById(uint8_t id) {
    for (int32_t i = 0; i < roomCount; ++i) {
        if (rooms[i].id == id) return &rooms[i];
    }
    return nullptr;
}

DungeonRoom* Dungeon::roomAtCell(int32_t cellX, int32_t cellZ) {
    for (int32_t i = 0; i < roomCount; ++i) {
        DungeonRoom& room = rooms[i];
        if (!room.placed()) continue;
        const int32_t x0 = room.column * 8;
        const int32_t z0 = room.row * 8;
        if (cellX >= x0 && cellX < x0 + room.cellColumns() && cellZ >= z0 && cellZ < z0 + room.cellRows()) return &room;
    }
    return nullptr;
}

std::array<float, 3> Dungeon::roomOrigin(const DungeonRoom& room) const {
    if (!floorIsOrdinary(floor)) return {0.0f, 0.0f, 0.0f};
    return roomLocalToWorld(room, {0.0f, 0.0f, 0.0f});
}

std::string Dungeon::roomFilePath(uint8_t roomId) const {
    return format("DATA/MAP/ROOM/%s%02d_%02d.RDT", roomFilePrefix(), fdt.mapNumber, roomId);
}

void Dungeon::keepRoomPoints() {
    const bool ordinary = floorIsOrdinary(floor);
    std::vector<RoomBlocks> placedRooms;
    for (int32_t r = 0; r < roomCount; ++r)
        if (rooms[r].placed()) placedRooms.emplace_back(rooms[r], ordinary);
    for (int32_t r = 0; r < roomCount; ++r) {
        DungeonRoom& room = rooms[r];
        const std::string path = roomFilePath(room.id);
        const RoomPointCheck check{path, room, ordinary, placedRooms};
        keepEntries(room.spawns, [&](const DungeonSpawn& spawn, size_t i) {
            return check.keep("spawn " + fourCcText(spawn.code), i, spawn.point, spawnPlace(spawn, ordinary));
        });
        room.spawnCount = static_cast<uint8_t>(room.spawns.size());  // what is left out no longer counts
        keepEntries(room.emitters, [&](const DungeonEmitter& emitter, size_t i) {
            const bool finite = std::isfinite(emitter.turn) && std::isfinite(emitter.scale);
            return check.keep("emitter", i, emitter.point, PointPlace::FromFirstCell, finite);
        });
        keepEntries(room.lights, [&](const DungeonRoomLight& light, size_t i) {
            const bool finite = std::isfinite(light.radius) && std::isfinite(light.color[0]) &&
                                std::isfinite(light.color[1]) && std::isfinite(light.color[2]);
            return check.keep("light", i, light.position, PointPlace::FromCorner, finite);
        });
    }
}

std::string Dungeon::texturePath() const {
    return format("DATA/MAP/M%02d/M%02d_TEX.IGB", fdt.mapNumber, fdt.mapNumber);
}

std::array<float, 3> roomLocalToWorld(const DungeonRoom& room, const std::array<float, 3>& local) {
    return {room.column * kBlockUnits + 100.0f + local[0], local[1], room.row * kBlockUnits + 100.0f + local[2]};
}

}  // namespace zimbrel::game
