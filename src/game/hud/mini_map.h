// The mini-map: the explored part of the current floor as a small texture, one
// texel per floor cell, with an arrow for the player and a spinning marker for
// the exit once the map is revealed. Exploration is kept in the Dungeon's cell
// words (bit 31 visited, bit 30 seen), so it goes with the floor. The view is
// driven by the item facade (miniMapOpen, miniMapShow, ...), which passes the
// dungeon source and the in-game 2D service.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "alchemy/vec3.h"
#include "game/ui2d/prim_list.h"

namespace zimbrel::game {

class Sprite2D;

// Everything the map reads from the game.
class Map2DSource {
public:
    virtual ~Map2DSource() = default;
    virtual bool hasPlayer() const = 0;
    virtual int gridWidth() const = 0;
    virtual int gridHeight() const = 0;
    // The cell word of floor cell (x, z) in a placed room, or null.
    virtual uint32_t* cellAt(int x, int z) const = 0;
    virtual uint32_t* playerCell() const = 0;
    virtual int playerCellX() const = 0;
    virtual int playerCellZ() const = 0;
    virtual void playerFacing(alchemy::Vec3& out) const = 0;
    virtual bool playerIdle() const = 0;
    // Room i's id, size in cells, grid block position and cell words (null when it has none).
    virtual bool roomInfo(int i, uint8_t& id, int& width, int& height, int& column, int& row,
                          uint32_t*& cells) const = 0;
    virtual bool mapRevealed() const = 0;
    virtual int exitCellX() const = 0;
    virtual int exitCellZ() const = 0;
};

// Answers from the current Dungeon and the player character.
class DungeonMapSource final : public Map2DSource {
public:
    bool hasPlayer() const override;
    int gridWidth() const override;
    int gridHeight() const override;
    uint32_t* cellAt(int x, int z) const override;
    uint32_t* playerCell() const override;
    int playerCellX() const override;
    int playerCellZ() const override;
    void playerFacing(alchemy::Vec3& out) const override;
    bool playerIdle() const override;
    bool roomInfo(int i, uint8_t& id, int& width, int& height, int& column, int& row, uint32_t*& cells) const override;
    bool mapRevealed() const override;
    int exitCellX() const override;
    int exitCellZ() const override;
};

DungeonMapSource& dungeonMapSource();

// 8 below 9 cells, else the next power of two up to 512, else the count itself.
int mapTextureSize(int n);

class MapView {
public:
    static constexpr uint32_t kVisited = 1u << 31;
    static constexpr uint32_t kSeen = 1u << 30;

    void create(const Map2DSource& source, Sprite2D& sprites);
    bool open(const Map2DSource& source, int32_t floor);
    void close();
    void destroy(Sprite2D& sprites);
    // Once per tick: layout, fade and the reveal of the cells around the player.
    void update(const Map2DSource& source, Sprite2D& sprites);
    void draw(Sprite2D& sprites);
    void layoutCorner(const Map2DSource& source);

    int32_t idleCountdown = 0;  // -1 while the player moves
    int32_t markerAngle = 0;    // degrees
    uint8_t cornerMode = 0;     // 1 small window at the lower left, 0 whole-floor view
    int32_t windowX = 0;
    int32_t windowZ = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    uint8_t isOpen = 0;
    int32_t texture = -1;
    float scale = 2.0f;  // half-size of a cell in pixels in the whole-floor view
    int32_t viewX = 256;
    int32_t viewY = 224;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    int32_t alpha = 64;  // 16..64
    PrimObject* arrow = nullptr;
    PrimObject* marker = nullptr;
    std::array<PrimVertex, 4> arrowVertices{};
    std::array<PrimVertex, 4> markerVertices{};
    std::vector<uint32_t> pixels;  // R, G, B, A from the lowest byte

private:
    void reveal(const Map2DSource& source, Sprite2D& sprites);
    void setTexel(int x, int z, uint32_t value);
    void stepMarkerAngle();
    void destroyMarker();
};

MapView& mapView();

}  // namespace zimbrel::game
