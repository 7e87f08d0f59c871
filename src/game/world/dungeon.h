// The layout of the floor being played. For now only what the room lights and
// the shadow receivers read: the floor's number, flag word and type, per room
// its kind, grid block, light records and collision mesh, and the props with
// the collision meshes of their kinds; loading and laying out a floor come
// with the game world.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/cls_file.h"

namespace zimbrel::game {

// One light of a room as the room file gives it (32 bytes).
struct DungeonRoomLight {
    int32_t kind = 0;  // 0 to 5 a fixed direction, 6 from the light toward the character
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};  // x and z relative to the room origin
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

struct DungeonRoom {
    uint8_t id = 0;  // the room's kind
    uint8_t lightCount = 0;
    std::vector<DungeonRoomLight> lights;
    int16_t column = 0;  // block position on the floor grid (blocks of 8 x 8 cells of 200 units)
    int16_t row = 0;
    uint32_t roomFlags = 0;  // bit 0: the room takes part (in the shadow receivers)
    bool hasCollision = false;
    data::ClsFile collision;
};

struct DungeonProp {
    uint8_t kind = 0;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
};

// The collision mesh of one prop kind.
struct DungeonPropMesh {
    bool present = false;
    data::ClsFile mesh;
};

class Dungeon {
public:
    static constexpr int kMaxRooms = 16;
    static constexpr uint32_t kFlagBuilt = 1u << 0;  // also: the floor's room lights are used

    int32_t floor = 0;
    uint8_t floorType = 0;  // type 6 has its own room-light rules
    std::array<DungeonRoom, kMaxRooms> rooms{};
    int32_t roomCount = 0;
    uint32_t flags = 0;
    std::vector<DungeonProp> props;
    static constexpr int kPropKinds = 15;
    std::array<DungeonPropMesh, kPropKinds> propMeshes{};
};

// The current floor's layout, or null between floors.
Dungeon* currentDungeon();
void setCurrentDungeon(Dungeon* dungeon);

}  // namespace zimbrel::game
