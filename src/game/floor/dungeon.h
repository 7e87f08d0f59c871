// The layout of the floor being played: which rooms the floor has and where
// they lie on the grid of 200-unit cells (rooms cover whole blocks of 8 x 8
// cells), the cell words of every room, the doors, the collision meshes of the
// rooms and connector pieces, the connector pieces to draw, the log of
// everything the build placed, the exit and the player's start.
//
// loadFloor makes one per floor and calls, each only when the one before
// succeeded: load, layOut, loadCollision and build. Every random draw of these
// advances the shared game random state in a fixed order, so the same state and
// the same game flags give the same floor. The record reaches the game only
// through its three function members and the EntityHooks; a missing hook skips
// its step and a missing flag test counts as a clear flag.
//
// Other areas read these fields under their own names; they read the field
// named here, never a copy of it:
//
//   their name                               field
//   ---------------------------------------  -------------------------------------------
//   floor kind, floor type, attribute byte    fdt.mapNumber
//   marked room, floor word (FloorInfo)       exitRoom
//   floor flags / room-light flags bit 0,     flags & kFlagBuilt
//     "floor is active"
//   the built bit ("laid out", the AI runs)   flags & kFlagLaidOut
//   start cell (the map dump's 'S')           exitCellX, exitCellZ
//   recorded player position, valid byte      playerStart
//   room kind, type, class or code byte       DungeonRoom::id
//   room flag byte, "roomFlag0"               DungeonRoom::roomFlags (bit 0 forced)
//   room "takes part" bit, active bit         DungeonRoom::state & kRoomPlaced
//   room grid x and z                         DungeonRoom::column, DungeonRoom::row
//   placed-entity list                        placements
//   prop kinds and their meshes (the 19       pieceInstances (PieceInstance::piece),
//     connector piece kinds)                    pieceSlots[piece]
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/asset_paths.h"
#include "data/cls_file.h"
#include "data/fdt_file.h"
#include "data/rdt_file.h"

namespace zimbrel::game {

// Cell word bits.
namespace cell {
constexpr uint32_t kRoomIndex = 0xF;  // room slot of a room cell
constexpr uint32_t kPiece = 0xFF;     // connector piece of a connector cell
constexpr uint32_t kLevel = 0xF00;    // non-zero: raised floor (y 300)
constexpr uint32_t kType = 0xF000;
constexpr uint32_t kVoid = 0x0000;
constexpr uint32_t kFloor = 0x1000;
constexpr uint32_t kConnector = 0x2000;
constexpr uint32_t kTaken = 1u << 20;        // a random pick used it during the build
constexpr uint32_t kKeepTaken = 1u << 21;    // the taken mark outlives the build (the exit)
constexpr uint32_t kNeverPicked = 1u << 24;  // attribute from the room file
constexpr uint32_t kDoorEnd = 1u << 25;
}  // namespace cell

constexpr float kCellUnits = 200.0f;
constexpr float kBlockUnits = 1600.0f;
constexpr float kRaisedY = 300.0f;
constexpr int kPieceKinds = 19;

// One light of a room as the room file gives it (32 bytes).
struct DungeonRoomLight {
    int32_t kind = 0;                                 // 0 to 5 a fixed direction, 6 from the light toward the character
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};  // x and z relative to the room origin
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// A spawn entry of a room (24 bytes in the file).
struct DungeonSpawn {
    uint32_t code = 0;             // four-character code
    std::array<float, 3> point{};  // room-local
    float facing = 0.0f;           // degrees; negative: random
    int32_t condition = 0;         // game flag; 0 none, negative: marks a group without placing
};

// An effect emitter of a room (24 bytes).
struct DungeonEmitter {
    int32_t effect = 0;
    std::array<float, 3> point{};  // room-local
    float turn = 0.0f;
    float scale = 0.0f;
};

// Door flags bits.
constexpr uint8_t kDoorLevel = 0x0F;
constexpr uint8_t kDoorUsed = 0x10;

constexpr uint8_t kRoomForced = 0x01;    // roomFlags: placed first, never used for random picks
constexpr uint8_t kRoomOnFlag = 0x02;    // roomFlags: present only while flagId is set
constexpr uint8_t kRoomOffFlag = 0x04;   // roomFlags: absent while flagId is set
constexpr uint8_t kRoomExcluded = 0x80;  // roomFlags: not on this floor
constexpr uint8_t kRoomPlaced = 0x01;    // state: part of this floor's layout

struct DungeonRoom {
    uint8_t id = 0;
    uint8_t widthBlocks = 0;   // 1..6
    uint8_t heightBlocks = 0;  // 1..5
    uint8_t doorCount = 0;
    uint8_t spawnCount = 0;
    uint8_t emitterCount = 0;
    uint8_t lightCount = 0;
    uint8_t roomFlags = 0;
    uint32_t flagId = 0;
    std::array<uint32_t, 5> listOffsets{};  // as in the file
    std::vector<uint32_t> cells;            // row-major, widthBlocks x 8 per row
    std::vector<data::RdtDoor> doors;       // flags: kDoorLevel, kDoorUsed
    std::vector<DungeonSpawn> spawns;
    std::vector<DungeonEmitter> emitters;
    std::vector<DungeonRoomLight> lights;
    int16_t column = 0;  // block position on the floor grid
    int16_t row = 0;
    uint8_t slotIndex = 0;
    uint8_t state = 0;
    std::string modelPath;
    std::optional<data::ClsFile> collision;

    int32_t cellColumns() const { return widthBlocks * 8; }
    int32_t cellRows() const { return heightBlocks * 8; }
    bool placed() const { return (state & kRoomPlaced) != 0; }
};

// The collision of one connector piece.
struct PieceSlot {
    std::optional<data::ClsFile> collision;
};

// One connector cell to draw.
struct PieceInstance {
    int32_t room = 0;
    int32_t cellX = 0;  // within the room
    int32_t cellZ = 0;
    uint8_t piece = 0;
    int32_t modelIndex = 0;
    float yaw = 0.0f;  // radians
    std::array<float, 3> position{};
    std::string modelPath;
};

enum class PlacementKind : int32_t {
    RoomSpawn = 0,
    ScenarioSpawn = 1,
    FloorEntity = 2,
    ExtraEnemy = 3,
    RandomItem = 4,
    FixedItem = 5,
    Trigger = 6,
    RoomModel = 7,
};

// One entry of the log of what the build placed.
struct Placement {
    PlacementKind kind = PlacementKind::RoomSpawn;
    uint32_t code = 0;  // four-character or item code; 0 when no item was chosen
    std::array<float, 3> position{};
    float facing = 0.0f;  // degrees
    int32_t room = -1;    // -1: not tied to a room
    std::string note;     // an IGB path, or "category " and the prefix of an item not supplied
};

struct PlayerStart {
    uint8_t valid = 0;
    std::array<float, 3> position{};
    float yaw = 0.0f;  // radians
    uint8_t relative = 0;
};

// How the build creates and places entities; loadFloor fills every slot.
struct EntityHooks {
    std::function<void*(unsigned code)> spawn;
    std::function<void(void*, const float position[3])> setPosition;
    std::function<void(void*)> resetFacing;
    std::function<void(void*, float radians)> rotate;
    std::function<void(void*, float radians)> turn;
    std::function<void(void*)> dropItem;
    std::function<void(void*)> flipItem;
    std::function<unsigned(void*)> code;
    std::function<unsigned(void*)> itemFlags;
    std::function<void(void*, unsigned)> setItemFlags;
    std::function<void(const PlayerStart&)> placePlayer;
    std::function<void()> entitiesPlaced;
    std::function<void()> floor100Items;
};

class Dungeon {
public:
    static constexpr int kMaxRooms = 16;
    static constexpr uint32_t kFlagBuilt = 1u << 0;    // random picks no longer mark cells
    static constexpr uint32_t kFlagLaidOut = 1u << 3;  // set with kFlagBuilt when build ends

    Dungeon(data::AssetRoot& assets, uint32_t* random);
    Dungeon(const Dungeon&) = delete;  // layoutCursor points into rooms
    Dungeon& operator=(const Dungeon&) = delete;

    // Reads the floor table and every room file of `floor`.
    bool load(int32_t floor, int32_t previousFloor, std::string* error);
    // Chooses the floor's rooms, places them on the grid and carves the corridors.
    void layOut();
    // Reads the connector piece and room collisions.
    bool loadCollision(std::string* error);
    // Leaves out the room points beyond this floor, then places the pieces, spawns,
    // player start, floor entities, items and exit.
    void build();

    // The cell word at a world position (x, z), with its grid cell; null where no room has one.
    uint32_t* cellAt(const float pos[3], int32_t& cellX, int32_t& cellZ);
    uint32_t* cellInRoom(DungeonRoom& room, int32_t cellX, int32_t cellZ);
    DungeonRoom* roomById(uint8_t id);
    DungeonRoom* roomAtCell(int32_t cellX, int32_t cellZ);
    std::string texturePath() const;
    // Where a room's model stands: its first cell's centre on an ordinary floor, the
    // origin on the fixed floors.
    std::array<float, 3> roomOrigin(const DungeonRoom& room) const;
    // The room file of a room id on this floor.
    std::string roomFilePath(uint8_t roomId) const;

    // Random cell picks (kind 0 any, cell::kFloor, cell::kConnector straights only).
    bool pickCellInRoom(DungeonRoom& room, float out[3], uint32_t kind);
    bool pickCell(float out[3], uint32_t kind);
    // As pickCell but never in room `exclude`. A negative `exclude` gives false at
    // once, without a draw: the enemy respawn passes -1 for the player off a room
    // cell and for the corridor enemies, and those are then not respawned (other
    // readers describe -1 as "no room to avoid").
    bool pickSpawnCell(float out[3], int32_t exclude, uint32_t kind);
    int32_t rollItemCategory();
    uint32_t rollItemInCategory(int32_t category);

    // The build's steps, in the order build runs them.
    void placePieces();
    void placeRoomSpawn(DungeonRoom& room, const DungeonSpawn& entry, uint32_t& group);
    // Mode 1: the scenario spawns, then the rooms' character entries (codes C and E); mode 0: the others.
    void placeCharacters(int32_t mode);
    void computePlayerStart();
    void spawnFloorEntities();
    void spawnFloorEntity(uint32_t code);
    void placeItems();
    void placeExit();
    void recordPlacement(PlacementKind kind, uint32_t code, const float position[3], float facing, int32_t room,
                         std::string note = {});

    // Layout steps.
    DungeonRoom* attachRoom(DungeonRoom* from);
    bool connectRooms(DungeonRoom& from, DungeonRoom& candidate);
    data::RdtDoor* fitRoomAtDoor(DungeonRoom& from, const data::RdtDoor& door, DungeonRoom& candidate);
    bool placeRoomAtDoor(DungeonRoom& a, const data::RdtDoor& doorA, DungeonRoom& b, const data::RdtDoor& doorB);
    bool openDoorPath(DungeonRoom& a, data::RdtDoor& doorA, DungeonRoom& b, data::RdtDoor& doorB, bool testOnly);
    void joinAdjacentDoors();
    void blockUnusedDoors();
    void normaliseGrid();

    data::AssetRoot& assetRoot;
    uint32_t* random;
    std::function<bool(unsigned flag)> flagTest;
    std::function<void(unsigned flag)> flagSet;
    std::function<unsigned(int category, unsigned roll)> itemPick;
    EntityHooks entityHooks;
    int32_t floor = 0;
    int32_t previousFloor = 0;
    data::FdtFile fdt;
    bool fdtLoaded = false;
    std::array<DungeonRoom, kMaxRooms> rooms{};
    int32_t roomCount = 0;
    uint32_t flags = 0;
    uint8_t chainLength = 0;
    int32_t exitRoom = -1;
    DungeonRoom* layoutCursor = nullptr;
    int16_t originX = 0;
    int16_t originZ = 0;
    int16_t gridWidth = 0;
    int16_t gridHeight = 0;
    int32_t exitCellX = -1;
    int32_t exitCellZ = -1;
    uint8_t lastDoorAxis = 0xFF;
    std::array<PieceSlot, kPieceKinds> pieceSlots{};
    std::vector<PieceInstance> pieceInstances;
    std::vector<Placement> placements;
    PlayerStart playerStart;

    // A story flag through the floor's flag hook (false without one).
    bool testFlag(unsigned flag) const { return flagTest && flagTest(flag); }

private:
    void addRoom(data::RdtFile&& file);
    // Leaves out, each with a line naming its room file, the spawns, emitters and lights
    // that no floor reaches, whose values are not numbers, or that lie beyond the blocks
    // of their room (the player's start: of every placed room).
    void keepRoomPoints();
    void applyStoryRooms(DungeonRoom& room);
    uint32_t draw();
    uint32_t drawBelow(uint32_t n);
    float randomFacing();
    void layOutRandom();
    void layOutScenario();
    void finishExit(const float point[3]);
    DungeonRoom* walkRooms(int32_t from, uint32_t skip, bool (*eligible)(const DungeonRoom&));
    bool pickCellAvoiding(float out[3], int32_t exclude, uint32_t kind);
    const char* roomFilePrefix() const;
};

// The current floor's layout, or null between floors.
Dungeon* currentDungeon();
void setCurrentDungeon(Dungeon* dungeon);

// A room-local point of `room` in world units (relative to its first cell's centre).
std::array<float, 3> roomLocalToWorld(const DungeonRoom& room, const std::array<float, 3>& local);

}  // namespace zimbrel::game
