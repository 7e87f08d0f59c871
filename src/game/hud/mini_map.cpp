/*
 * Builds the floor map as a texture with one texel per dungeon cell and draws it either large and
 * scrolling or as a small corner window. DungeonMapSource answers questions about the live dungeon
 * and player; MapView owns the texture, its pixel copy and the arrow and marker primitives. The
 * order is create, open, then update and draw, with close undoing open and destroy undoing both.
 * Discovery is stored twice, as flag bits in the dungeon's own cell words and as texels in pixels.
 */
#include "game/hud/mini_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/ui_sprite.h"

namespace zimbrel::game {

namespace {

using Shape = std::array<PrimVertex, 4>;
// The first two vertices coincide, which turns the four-vertex mesh into a triangle with its tip
// at (0, 6).
constexpr Shape kLargeArrow{{{0, 6, 0}, {0, 6, 0}, {-3, -6, 0}, {3, -6, 0}}};
constexpr Shape kSmallArrow{{{0, 3.5f, 0}, {0, 3.5f, 0}, {-2, -3.5f, 0}, {2, -3.5f, 0}}};
constexpr Shape kLargeMarker{{{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}}};
constexpr Shape kSmallMarker{{{-2.5f, -2.5f, 0}, {2.5f, -2.5f, 0}, {-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}}};
constexpr uint32_t kArrowColour = 0xFF0000FFu;   // opaque red
constexpr uint32_t kMarkerColour = 0xFFFF0000u;  // opaque blue

// Each revealed texel carries alpha 0x40, while create fills the pixels with 0, so a zero texel is
// a cell not yet discovered.
constexpr uint32_t kRoomTexel = 0x40ffffffu;
constexpr uint32_t kSpecialRoomTexel = 0x40408000u;  // rooms 50..53
constexpr uint32_t kExitTexel = 0x40ff0000u;
constexpr uint32_t kSeenTexel = 0x40ff00ffu;
constexpr uint32_t kRaisedPieceTexel = 0x4000ff00u;
constexpr uint32_t kPieceTexel = 0x40ffff00u;

constexpr uint32_t kTypeRoomFloor = 1;
constexpr uint32_t kTypeConnector = 2;

// Bits 12 to 15 of a cell word hold its type and the low byte its piece: 0x2003 is type 2, a
// connector, with piece 3.
uint32_t cellType(uint32_t w) { return (w >> 12) & 0xF; }
uint32_t pieceOf(uint32_t w) { return w & 0xFF; }

void setShape(PrimObject* p, const Shape& shape, uint32_t colour, std::array<PrimVertex, 4>& work) {
    p->setMesh(shape.data(), nullptr, colour, 4, work.data());
    p->primFlags |= primFlagSingleColour;
}

void rotateZ(PrimObject* p, float degrees) {
    const float angles[3] = {0.0f, 0.0f, degrees};
    p->rotate(angles);
}

// Zero degrees is facing +z, where the unrotated tip points down the map towards higher rows.
// Facing +x gives atan2(1, 0) = 90, negated to -90.
float arrowAngle(const Map2DSource& source) {
    alchemy::Vec3 facing;
    source.playerFacing(facing);
    return -(alchemy::portableAtan2(facing.x, facing.z) * 180.0f / 3.14159265f);
}

}  // namespace

// ---- DungeonMapSource ----

namespace {
Chr* mapPlayer() { return characterList().player; }
}  // namespace

bool DungeonMapSource::hasPlayer() const { return mapPlayer() != nullptr; }
int DungeonMapSource::gridWidth() const { return currentDungeon() != nullptr ? currentDungeon()->gridWidth : 0; }
int DungeonMapSource::gridHeight() const { return currentDungeon() != nullptr ? currentDungeon()->gridHeight : 0; }

// Returns a pointer into the dungeon's own cell, not a copy, because reveal sets its flags through
// it. It is null without a dungeon or where no room covers the cell.
uint32_t* DungeonMapSource::cellAt(int x, int z) const {
    Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr) return nullptr;
    DungeonRoom* room = dungeon->roomAtCell(x, z);
    return room != nullptr ? dungeon->cellInRoom(*room, x, z) : nullptr;
}

uint32_t* DungeonMapSource::playerCell() const { return mapPlayer() != nullptr ? mapPlayer()->cell : nullptr; }
int DungeonMapSource::playerCellX() const { return mapPlayer() != nullptr ? mapPlayer()->cellColumn : 0; }
int DungeonMapSource::playerCellZ() const { return mapPlayer() != nullptr ? mapPlayer()->cellRow : 0; }

void DungeonMapSource::playerFacing(alchemy::Vec3& out) const {
    out = mapPlayer() != nullptr ? mapPlayer()->frame.forward : alchemy::Vec3{};
}

// Idle is read from the running script's name: a "WT" prefix counts as standing, and so does
// having no name or no player.
bool DungeonMapSource::playerIdle() const {
    Chr* player = mapPlayer();
    if (player == nullptr) return true;
    const char* name = player->runner.currentName();
    return name == nullptr || std::strncmp(name, "WT", 2) == 0;
}

// A room without cells still returns true but hands back a null pointer, so callers must test
// both, as reveal does.
bool DungeonMapSource::roomInfo(int i, uint8_t& id, int& width, int& height, int& column, int& row,
                                uint32_t*& cells) const {
    Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr || i < 0 || i >= dungeon->roomCount) return false;
    DungeonRoom& room = dungeon->rooms[static_cast<size_t>(i)];
    id = room.id;
    width = room.cellColumns();
    height = room.cellRows();
    column = room.column;
    row = room.row;
    cells = room.cells.empty() ? nullptr : room.cells.data();
    return true;
}

bool DungeonMapSource::mapRevealed() const {
    Dungeon* dungeon = currentDungeon();
    return (floorEffectiveFlags(dungeon != nullptr ? dungeon->flags : 0) & (1u << 20)) != 0;
}

int DungeonMapSource::exitCellX() const { return currentDungeon() != nullptr ? currentDungeon()->exitCellX : -1; }
int DungeonMapSource::exitCellZ() const { return currentDungeon() != nullptr ? currentDungeon()->exitCellZ : -1; }

DungeonMapSource& dungeonMapSource() {
    static DungeonMapSource source;  // holds nothing: every answer comes from the session
    return source;
}

// ---- MapView ----

int mapTextureSize(int n) {
    // Rounds up to a power of two from 8 to 512: 100 gives 128. Sizes above 512 come back
    // unchanged.
    if (n < 9) return 8;
    for (int size = 16; size <= 512; size *= 2) {
        if (size >= n) return size;
    }
    return n;
}

void MapView::create(const Map2DSource& source, Sprite2D& sprites) {
    // An existing texture is kept along with its discovered pixels; destroy has to run before
    // another grid can be given a new one.
    if (texture != -1) return;
    textureWidth = mapTextureSize(source.gridWidth());
    textureHeight = mapTextureSize(source.gridHeight());
    texture = sprites.createTexture(textureWidth, textureHeight);
    pixels.assign(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight), 0u);
    scale = 2.0f;
    viewX = 256;
    viewY = 224;
}

bool MapView::open(const Map2DSource& source, int32_t floor) {
    // Needs create first, since a view without a texture does not open; floor 92 is refused
    // outright.
    if (isOpen != 0 || floor == 92 || texture == -1) return false;
    gridWidth = source.gridWidth();
    gridHeight = source.gridHeight();
    isOpen = 1;
    alpha = 64;
    arrow = PrimList::instance().create(-1, 0);
    setShape(arrow, kLargeArrow, kArrowColour, arrowVertices);
    return true;
}

void MapView::destroyMarker() {
    PrimList::instance().destroy(marker);
    marker = nullptr;
}

// Drops only the two primitives. The texture and pixels stay, so opening again shows what was
// already discovered.
void MapView::close() {
    if (isOpen == 0) return;
    isOpen = 0;
    PrimList::instance().destroy(arrow);
    arrow = nullptr;
    destroyMarker();
}

void MapView::destroy(Sprite2D& sprites) {
    close();
    if (texture != -1) sprites.releaseTexture(texture);
    texture = -1;
    pixels.clear();
}

void MapView::stepMarkerAngle() {
    int32_t old = markerAngle;
    markerAngle += 3;
    // Wraps by a full turn: from 357 the sum is 360, which becomes 357 - 357 = 0.
    if (markerAngle > 359) markerAngle = old - 357;
}

// Lays out the open view and then calls reveal even when the map is closed, so cells walked while
// it is hidden are still recorded.
void MapView::update(const Map2DSource& source, Sprite2D& sprites) {
    if (texture == -1 || !source.hasPlayer()) return;
    if (isOpen != 0 && cornerMode != 0) layoutCorner(source);
    if (isOpen != 0 && cornerMode == 0) {
        // Anchor and shape are set again on each update because layoutCorner leaves the small
        // shape and anchor 1 behind.
        arrow->anchor = 0;
        setShape(arrow, kLargeArrow, kArrowColour, arrowVertices);
        if (marker != nullptr) {
            marker->anchor = 0;
            setShape(marker, kLargeMarker, kMarkerColour, markerVertices);
        }
        // Moving fades the map to 16; after 30 ticks of standing it fades back in.
        if (!source.playerIdle()) {
            // The countdown doubles as the fade state: -1 fades out, a positive value waits, 0
            // fades in.
            idleCountdown = -1;
        } else if (idleCountdown > 0) {
            --idleCountdown;
        }
        if (idleCountdown == 0) {
            alpha = std::min(alpha + 8, 64);
        } else if (idleCountdown < 0) {
            // A fade-out runs to its end even if the player stops halfway, as the countdown stays
            // negative until alpha would drop below 16. From 64 that takes six steps to reach 16
            // and a seventh to start the wait.
            alpha -= 8;
            if (alpha < 16) {
                alpha = 16;
                idleCountdown = 30;
            }
        }
        rotateZ(arrow, arrowAngle(source));

        // Screen units per cell: with the scale of 2 set in create this is 4, which is why the + 2
        // below lands in the middle of a cell.
        const int32_t s = 2 * static_cast<int32_t>(scale);
        const int32_t hw = gridWidth / 2;
        const int32_t hh = gridHeight / 2;
        const int32_t dx = source.playerCellX() - hw;
        const int32_t dz = source.playerCellZ() - hh;
        int32_t x = viewX + dx * s;
        // Scrolls the map just enough to keep the arrow between 106 and 406. If x is 100, viewX
        // grows by 4 and the arrow lands on 106; if x is 410, viewX shrinks by 6 and it lands on
        // 406. The vertical limits below work the same way with 124 and 324.
        if (x + 2 < 106) {
            viewX += 104 - x;
        } else if (x + 2 > 406) {
            viewX += 404 - x;
        }
        int32_t z = viewY + dz * s;
        if (z + 2 < 124) {
            viewY += 122 - z;
        } else if (z + 2 > 324) {
            viewY += 322 - z;
        }
        arrow->x = static_cast<float>(viewX + dx * s + 2);
        arrow->y = static_cast<float>(viewY + dz * s + 2);
        arrow->z = 0.0f;
        if (source.mapRevealed()) {
            if (marker == nullptr) {
                marker = PrimList::instance().create(-1, 0);
                setShape(marker, kLargeMarker, kMarkerColour, markerVertices);
            }
            stepMarkerAngle();
            marker->x = static_cast<float>(viewX + (source.exitCellX() - hw) * s + 2);
            marker->y = static_cast<float>(viewY + (source.exitCellZ() - hh) * s + 2);
            marker->z = 0.0f;
            rotateZ(marker, static_cast<float>(markerAngle));
        }
    }
    reveal(source, sprites);
}

void MapView::setTexel(int x, int z, uint32_t value) {
    if (x < 0 || z < 0 || x >= textureWidth || z >= textureHeight) return;
    pixels[static_cast<size_t>(z) * static_cast<size_t>(textureWidth) + static_cast<size_t>(x)] = value;
}

void MapView::reveal(const Map2DSource& source, Sprite2D& sprites) {
    uint32_t* c = source.playerCell();
    // An already visited cell ends the work here, so standing still on one causes no texture
    // upload.
    if (c == nullptr || *c == 0 || (*c & kVisited) != 0) return;
    if (cellType(*c) == kTypeRoomFloor) {
        uint8_t id = 0;
        int width = 0, height = 0, column = 0, row = 0;
        uint32_t* cells = nullptr;
        // For a room floor cell the low four bits are the index into the room list, not the room's
        // id.
        if (!source.roomInfo(static_cast<int>(*c & 0xF), id, width, height, column, row, cells) || cells == nullptr) {
            return;
        }
        // The cast wraps ids below 50 to large values, so one comparison covers both ends: 53
        // gives 3 and passes, 54 gives 4 and 49 gives 255, and both fail.
        const bool special = static_cast<uint8_t>(id - 50) < 4;
        const int exitX = source.exitCellX();
        const int exitZ = source.exitCellZ();
        for (int i = 0; i < height; ++i) {
            for (int j = 0; j < width; ++j) {
                uint32_t& w = cells[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(j)];
                // Room positions count in blocks of 8 cells: column 2 with j = 3 is map column 19.
                const int x = column * 8 + j;
                const int z = row * 8 + i;
                if (cellType(w) == kTypeRoomFloor) {
                    // Stepping on one floor cell marks the room's whole floor visited, so further
                    // steps inside it return early.
                    w |= kVisited;
                    uint32_t texel = special ? kSpecialRoomTexel : kRoomTexel;
                    if (x == exitX && z == exitZ) texel = kExitTexel;
                    setTexel(x, z, texel);
                } else if (cellType(w) == kTypeConnector && pieceOf(w) >= 2 && pieceOf(w) <= 5) {
                    // Connectors get the seen flag but not the visited one, so walking onto one
                    // later can still give it its own colour.
                    w |= kSeen;
                    setTexel(x, z, kSeenTexel);
                }
            }
        }
    } else {
        // clang-format off
        static constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        // clang-format on
        const int px = source.playerCellX();
        const int pz = source.playerCellZ();
        // Covers the player's cell and its four direct neighbours, no diagonals.
        for (const auto& offset : kAround) {
            const int x = px + offset[0];
            const int z = pz + offset[1];
            uint32_t* w = source.cellAt(x, z);
            // Skipping visited cells keeps them from being painted back to the seen colour.
            if (w == nullptr || (*w & kVisited) != 0) continue;
            const uint32_t piece = pieceOf(*w);
            if (cellType(*w) == kTypeRoomFloor) {
                *w |= kSeen;
                // Without the visited flag on this cell, entering the room later still triggers
                // the full room reveal above.
                setTexel(x, z, kSeenTexel);
            } else if (cellType(*w) == kTypeConnector && piece != 18 && !(piece >= 15 && piece <= 17)) {
                if (offset[0] == 0 && offset[1] == 0) {
                    *w |= kVisited;
                    // Any bit set in 8 to 11 of the cell word selects the raised colour.
                    setTexel(x, z, (*w & 0xF00) != 0 ? kRaisedPieceTexel : kPieceTexel);
                } else {
                    *w |= kSeen;
                    setTexel(x, z, kSeenTexel);
                }
            }
        }
    }
    sprites.updateTexture(texture, pixels.data());
}

void MapView::layoutCorner(const Map2DSource& source) {
    // Leaves the fade state at rest and fully shown, so switching back to the large view does not
    // start in mid-fade.
    idleCountdown = 0;
    alpha = 64;
    windowWidth = std::min(gridWidth, 64);
    windowHeight = std::min(gridHeight, 52);
    const int px = source.playerCellX();
    const int pz = source.playerCellZ();
    // Centres the window on the player, then clamps it to the grid. On a grid 100 wide the window
    // is 64: at column 90 the start is 90 - 32 = 58, cut to 36, and at column 10 it is -22, raised
    // to 0.
    windowX = px - windowWidth / 2;
    windowX = windowX < 0 ? 0 : std::min(windowX, gridWidth - windowWidth);
    windowZ = pz - windowHeight / 2;
    windowZ = windowZ < 0 ? 0 : std::min(windowZ, gridHeight - windowHeight);
    // Top edge of the corner map, which keeps its bottom at 432 with 2 units per cell: 52 rows
    // start at 328.
    const int base = 432 - 2 * windowHeight;
    setShape(arrow, kSmallArrow, kArrowColour, arrowVertices);
    rotateZ(arrow, arrowAngle(source));
    // 21 is the left margin of 20 plus half of a 2-unit cell.
    arrow->x = static_cast<float>(2 * (px - windowX) + 21);
    arrow->y = static_cast<float>(base + 2 * (pz - windowZ) + 1);
    arrow->z = 0.0f;
    arrow->anchor = 1;
    const int ex = source.exitCellX();
    const int ez = source.exitCellZ();
    const bool exitShown = ex >= windowX && ex < windowX + windowWidth && ez >= windowZ && ez < windowZ + windowHeight;
    // The marker is removed once the exit leaves the window and created again when it returns.
    if (!source.mapRevealed() || !exitShown) {
        destroyMarker();
        return;
    }
    if (marker == nullptr) {
        marker = PrimList::instance().create(-1, 0);
        setShape(marker, kLargeMarker, kMarkerColour, markerVertices);
    }
    setShape(marker, kSmallMarker, kMarkerColour, markerVertices);
    marker->x = static_cast<float>(2 * (ex - windowX) + 21);
    marker->y = static_cast<float>(base + 2 * (ez - windowZ) + 1);
    marker->z = 0.0f;
    marker->anchor = 1;
    stepMarkerAngle();
    rotateZ(marker, static_cast<float>(markerAngle));
}

void MapView::draw(Sprite2D& sprites) {
    if (isOpen == 0 || texture == -1) return;
    const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | 0xffffffu;
    const auto tw = static_cast<float>(textureWidth);
    const auto th = static_cast<float>(textureHeight);
    if (cornerMode != 0) {
        SpriteAnchorScope left(1);
        // Texture coordinates select only the window's part of the map. Position and size act as
        // centre and half extents, matching layoutCorner: centre windowWidth + 20 with half width
        // windowWidth puts the left edge at 20.
        sprites.addSprite(texture, windowX / tw, windowZ / th, (windowX + windowWidth) / tw,
                          (windowZ + windowHeight) / th, static_cast<float>(windowWidth + 20),
                          static_cast<float>(432 - windowHeight), -1.0f, static_cast<float>(windowWidth),
                          static_cast<float>(windowHeight), colour, 0);
        return;
    }
    // The texture is rounded up beyond the grid, so only the used share is drawn: 100 columns in a
    // 128 texture end at 0.78125.
    sprites.addSprite(texture, 0.0f, 0.0f, gridWidth / tw, gridHeight / th, static_cast<float>(viewX),
                      static_cast<float>(viewY), -1.0f, gridWidth * scale, gridHeight * scale, colour, 0);
}

}  // namespace zimbrel::game
