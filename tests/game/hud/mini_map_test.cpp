#include "game/hud/mini_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "data/act.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon_harness.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/ui_sprite.h"

namespace zimbrel::game {
namespace {

// A floor of 24 x 16 cells: room 0 (8 x 8 cells) at block (1, 0) and loose connector cells.
class FakeSource final : public Map2DSource {
public:
    FakeSource() : roomCells(64, 0x1000) {
        roomCells[0] = 0x2003;  // a connector piece 3 inside the room: seen with it
        roomCells[1] = 0x2010;  // piece 16: not shown
        roomCells[2] = 0x2002;  // door ends 2 and 5: seen
        roomCells[3] = 0x2005;
        roomCells[4] = 0x2006;  // a corner: not shown
    }
    bool hasPlayer() const override { return player; }
    int gridWidth() const override { return width; }
    int gridHeight() const override { return height; }
    uint32_t* cellAt(int x, int z) const override {
        if (x >= 8 && x < 16 && z >= 0 && z < 8) return &roomCells[static_cast<size_t>(z * 8 + x - 8)];
        auto it = loose.find({x, z});
        return it == loose.end() ? nullptr : &it->second;
    }
    uint32_t* playerCell() const override { return cellAt(px, pz); }
    int playerCellX() const override { return px; }
    int playerCellZ() const override { return pz; }
    void playerFacing(alchemy::Vec3& out) const override { out = facing; }
    bool playerIdle() const override { return idle; }
    bool roomInfo(int i, uint8_t& id, int& w, int& h, int& column, int& row, uint32_t*& cells) const override {
        if (i != 0) return false;
        id = roomId;
        w = 8;
        h = 8;
        column = 1;
        row = roomRow;
        cells = roomCells.data();
        return true;
    }
    bool mapRevealed() const override { return revealed; }
    int exitCellX() const override { return exitX; }
    int exitCellZ() const override { return exitZ; }

    bool player = true;
    int width = 24;
    int height = 16;
    int px = 9;
    int pz = 2;
    alchemy::Vec3 facing{0, 0, 1};
    bool idle = true;
    uint8_t roomId = 3;
    int roomRow = 0;
    bool revealed = false;
    int exitX = 12;
    int exitZ = 5;
    mutable std::vector<uint32_t> roomCells;
    mutable std::map<std::pair<int, int>, uint32_t> loose;
};

struct SpriteCall {
    int texture;
    float uL, vT, uR, vB, cx, cy, depth, hw, hh;
    uint32_t colour;
    int anchor;
    int layer;
};

class FakeSprites final : public Sprite2D {
public:
    void addSprite(int texture, float uL, float vT, float uR, float vB, float cx, float cy, float depth, float hw,
                   float hh, uint32_t colour, int layer) override {
        sprites.push_back(
            {texture, uL, vT, uR, vB, cx, cy, depth, hw, hh, colour, SpriteList::instance().currentAnchor, layer});
    }
    void drawText(const char*, float, float, float, float, float, uint32_t, bool) override {}
    float measureText(const char*, float, bool) override { return 0; }
    int createTexture(int w, int h) override {
        created = {w, h};
        return 7;
    }
    void updateTexture(int, const uint32_t*) override { ++uploads; }
    void releaseTexture(int slot) override { released = slot; }

    std::pair<int, int> created{0, 0};
    int uploads = 0;
    int released = -1;
    std::vector<SpriteCall> sprites;
};

// A clean session before the rig's members refer into it.
struct CleanSession {
    CleanSession() { gameSessionReset(); }
    ~CleanSession() { gameSessionReset(); }
};

struct MapRig : CleanSession {
    MapRig() { view.create(source, sprites); }
    uint32_t texel(int x, int z) const {
        return view.pixels[static_cast<size_t>(z) * static_cast<size_t>(view.textureWidth) + static_cast<size_t>(x)];
    }
    FakeSource source;
    FakeSprites sprites;
    MapView& view = mapView();
};

TEST(MiniMap, TextureSizes) {
    // clang-format off
    const std::pair<int, int> cases[] = {{0, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {100, 128}, {300, 512}, {512, 512},
                                         {513, 513}, {600, 600}};
    // clang-format on
    for (auto [n, size] : cases) EXPECT_EQ(mapTextureSize(n), size) << n;
    MapRig rig;
    EXPECT_EQ(rig.sprites.created, (std::pair<int, int>{32, 16}));
    EXPECT_EQ(rig.view.pixels.size(), 32u * 16u);
}

TEST(MiniMap, StandingInARoomRevealsTheWholeRoomOnce) {
    MapRig rig;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.sprites.uploads, 1);
    EXPECT_EQ(rig.texel(9, 2), 0x40ffffffu);
    EXPECT_EQ(rig.texel(15, 7), 0x40ffffffu);
    EXPECT_EQ(rig.texel(12, 5), 0x40ff0000u);  // the exit
    EXPECT_EQ(rig.texel(12, 7), 0x40ffffffu);  // its column and its row are plain floor
    EXPECT_EQ(rig.texel(9, 5), 0x40ffffffu);
    EXPECT_EQ(rig.texel(8, 0), 0x40ff00ffu);  // connector piece 3: seen
    EXPECT_EQ(rig.texel(9, 0), 0u);           // piece 16 stays dark
    EXPECT_EQ(rig.texel(10, 0), 0x40ff00ffu);
    EXPECT_EQ(rig.texel(11, 0), 0x40ff00ffu);
    EXPECT_EQ(rig.texel(12, 0), 0u);
    EXPECT_EQ(rig.texel(16, 0), 0u);
    EXPECT_EQ(rig.source.roomCells[10] & MapView::kVisited, MapView::kVisited);
    EXPECT_EQ(rig.source.roomCells[0] & MapView::kSeen, MapView::kSeen);
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.sprites.uploads, 1);  // nothing new: no upload

    for (const uint8_t id : {50, 51, 53, 54, 49}) {
        MapRig special;
        special.source.roomId = id;
        special.view.update(special.source, special.sprites);
        EXPECT_EQ(special.texel(9, 2), id >= 50 && id <= 53 ? 0x40408000u : 0x40ffffffu) << int{id};
    }

    MapRig lower;  // the room a block further down: its cells are rows 8 to 15
    lower.source.roomRow = 1;
    lower.source.exitZ = 13;
    lower.view.update(lower.source, lower.sprites);
    EXPECT_EQ(lower.texel(14, 8), 0x40ffffffu);  // the room's first row
    EXPECT_EQ(lower.texel(9, 10), 0x40ffffffu);
    EXPECT_EQ(lower.texel(12, 13), 0x40ff0000u);
    EXPECT_EQ(lower.texel(9, 2), 0u);
}

TEST(MiniMap, OnAConnectorOnlyTheCellAndItsNeighboursAreRevealed) {
    MapRig rig;
    rig.source.px = 16;
    rig.source.pz = 3;
    rig.source.loose[{16, 3}] = 0x2105;  // raised piece 5
    rig.source.loose[{17, 3}] = 0x2001;
    rig.source.loose[{16, 2}] = 0x2011;  // piece 17: skipped
    rig.source.loose[{16, 4}] = 0x200F;  // piece 15, a cap: skipped too
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.sprites.uploads, 1);
    EXPECT_EQ(rig.texel(16, 3), 0x4000ff00u);
    EXPECT_EQ(rig.texel(17, 3), 0x40ff00ffu);
    EXPECT_EQ(rig.texel(15, 3), 0x40ff00ffu);  // a room floor cell next to it: seen
    EXPECT_EQ(rig.texel(16, 2), 0u);
    EXPECT_EQ(rig.texel(16, 4), 0u);
    MapRig cap;  // and cap 18
    cap.source.px = 16;
    cap.source.pz = 3;
    cap.source.loose[{16, 3}] = 0x2105;
    cap.source.loose[{16, 4}] = 0x2012;
    cap.view.update(cap.source, cap.sprites);
    EXPECT_EQ(cap.texel(16, 4), 0u);
    EXPECT_EQ(rig.texel(14, 3), 0u);
    EXPECT_EQ(rig.source.roomCells[3 * 8 + 7] & MapView::kSeen, MapView::kSeen);
    EXPECT_EQ((rig.source.loose[{16, 3}] & MapView::kVisited), MapView::kVisited);
    EXPECT_EQ((rig.source.loose[{17, 3}] & MapView::kVisited), 0u);
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.sprites.uploads, 1);

    // On the grid's first column: the cell above is a neighbour, the one aslant is not.
    MapRig edge;
    edge.source.px = 0;
    edge.source.pz = 5;
    edge.source.loose[{0, 5}] = 0x2001;
    edge.source.loose[{0, 4}] = 0x2001;
    edge.source.loose[{1, 4}] = 0x2001;
    edge.source.loose[{0, 6}] = 0x2001;
    edge.source.loose[{1, 6}] = 0x2001;
    edge.view.update(edge.source, edge.sprites);
    EXPECT_EQ(edge.texel(0, 5), 0x40ffff00u);
    EXPECT_EQ(edge.texel(0, 4), 0x40ff00ffu);
    EXPECT_EQ(edge.texel(0, 6), 0x40ff00ffu);
    EXPECT_EQ(edge.texel(1, 4), 0u);
    EXPECT_EQ(edge.texel(1, 6), 0u);
    // A cell word of 0 under the player reveals nothing around it.
    MapRig empty;
    empty.source.px = 0;
    empty.source.pz = 5;
    empty.source.loose[{0, 5}] = 0;
    empty.source.loose[{0, 4}] = 0x2001;
    empty.view.update(empty.source, empty.sprites);
    EXPECT_EQ(empty.texel(0, 4), 0u);
    EXPECT_EQ(empty.sprites.uploads, 0);
}

TEST(MiniMap, OpensOnceAndNeverOnFloor92) {
    MapRig rig;
    EXPECT_FALSE(rig.view.open(rig.source, 92));
    EXPECT_TRUE(rig.view.open(rig.source, 5));
    EXPECT_FALSE(rig.view.open(rig.source, 5));
    ASSERT_NE(rig.view.arrow, nullptr);
    EXPECT_EQ(rig.view.arrow->colour, 0xFF0000FFu);
    rig.view.close();
    EXPECT_EQ(rig.view.arrow, nullptr);
    EXPECT_TRUE(PrimList::instance().live().empty());
    rig.view.draw(rig.sprites);
    EXPECT_TRUE(rig.sprites.sprites.empty()) << "closed: not drawn";
    EXPECT_TRUE(rig.view.open(rig.source, 5)) << "opens again";
    rig.view.destroy(rig.sprites);
    EXPECT_EQ(rig.sprites.released, 7);
    EXPECT_EQ(rig.view.texture, -1);
    EXPECT_FALSE(rig.view.open(rig.source, 5));  // no texture
}

TEST(MiniMap, MovingFadesOutAndStandingFadesBackAfterThirtyTicks) {
    MapRig rig;
    rig.view.open(rig.source, 5);
    rig.source.idle = false;
    std::vector<int> alphas;
    for (int i = 0; i < 7; ++i) {
        rig.view.update(rig.source, rig.sprites);
        alphas.push_back(rig.view.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{56, 48, 40, 32, 24, 16, 16}));
    EXPECT_EQ(rig.view.idleCountdown, 30);
    rig.source.idle = true;
    for (int i = 0; i < 29; ++i) rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.alpha, 16);
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.alpha, 24);

    // Reaching 16 exactly is not below it: the wait starts on the next tick, stopped or not.
    MapRig stopped;
    stopped.view.open(stopped.source, 5);
    stopped.source.idle = false;
    for (int i = 0; i < 6; ++i) stopped.view.update(stopped.source, stopped.sprites);
    EXPECT_EQ(stopped.view.alpha, 16);
    EXPECT_EQ(stopped.view.idleCountdown, -1);
    stopped.source.idle = true;
    for (int i = 0; i < 30; ++i) stopped.view.update(stopped.source, stopped.sprites);
    EXPECT_EQ(stopped.view.alpha, 16);
    stopped.view.update(stopped.source, stopped.sprites);
    EXPECT_EQ(stopped.view.alpha, 24);
}

TEST(MiniMap, WholeFloorViewScrollsTheArrowIntoItsBoxAndSpinsTheExitMarker) {
    MapRig rig;
    rig.view.open(rig.source, 5);
    rig.source.facing = {1, 0, 0};
    rig.source.revealed = true;
    rig.view.update(rig.source, rig.sprites);
    // dx = 9 - 12 = -3, s = 4: X = 256 - 12 = 244 inside 106..406, the arrow 2 past it at 246;
    // dz = 2 - 8 = -6: Z = 224 - 24 = 200 inside 124..324, the arrow at 202.
    EXPECT_FLOAT_EQ(rig.view.arrow->x, 246.0f);
    EXPECT_FLOAT_EQ(rig.view.arrow->y, 202.0f);
    EXPECT_NEAR(std::fabs(rig.view.arrow->work[0].x), 6.0f, 1e-4f);  // (0, 6) turned a quarter
    ASSERT_NE(rig.view.marker, nullptr);
    EXPECT_EQ(rig.view.marker->colour, 0xFFFF0000u);
    EXPECT_EQ(rig.view.markerAngle, 3);
    EXPECT_FLOAT_EQ(rig.view.marker->x, 258.0f);  // the exit in the middle column
    EXPECT_EQ(rig.view.marker->z, 0.0f);
    // Above 359 the angle becomes the old one - 357.
    for (const auto [from, to] : {std::pair{356, 359}, std::pair{357, 0}, std::pair{358, 1}}) {
        rig.view.markerAngle = from;
        rig.view.update(rig.source, rig.sprites);
        EXPECT_EQ(rig.view.markerAngle, to) << from;
    }

    // dx = 23 - 12 = 11: X = 400 + 44 = 444 puts the arrow past 406: the view moves by 404 - 444.
    rig.source.px = 23;
    rig.view.viewX = 400;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.viewX, 360);
    EXPECT_FLOAT_EQ(rig.view.arrow->x, 406.0f);

    rig.sprites.sprites.clear();
    rig.view.draw(rig.sprites);
    ASSERT_EQ(rig.sprites.sprites.size(), 1u);
    const SpriteCall& s = rig.sprites.sprites[0];
    EXPECT_EQ(s.uL, 0.0f);
    EXPECT_EQ(s.vT, 0.0f);
    EXPECT_EQ(s.depth, -1.0f);
    EXPECT_FLOAT_EQ(s.uR, 24.0f / 32.0f);
    EXPECT_FLOAT_EQ(s.vB, 1.0f);
    EXPECT_FLOAT_EQ(s.hw, 48.0f);
    EXPECT_FLOAT_EQ(s.hh, 32.0f);
    EXPECT_EQ(s.colour, 0x40ffffffu);
    EXPECT_EQ(s.anchor, 0);
    EXPECT_EQ(s.layer, 0);
}

// The view scrolls only when the arrow's point (X + 2, Z + 2) leaves 106..406 by 124..324,
// by as much as brings it back to the edge; the exit marker moves with the view.
TEST(MiniMap, WholeFloorViewScrollsAtTheEdgesOfItsBox) {
    struct Row {
        int px, pz, viewX, viewY;  // the 24 x 16 grid: hw 12, hh 8, s 4
        int newX, newY;
    };
    // clang-format off
    const Row rows[] = {
        {12, 8, 103, 121, 104, 122},  // X + 2 = 105, Z + 2 = 123: one short of both edges
        {12, 8, 105, 123, 105, 123},  // 107 and 125: inside
        {12, 8, 404, 322, 404, 322},  // 406 and 324: on the far edges, not past them
        {12, 8, 405, 323, 404, 322},  // 407 and 325: one past
        {23, 15, 400, 300, 360, 294}, // dx 11, dz 7: X 444, Z 328
        {0, 0, 150, 150, 152, 154},   // dx -12, dz -8: X 102, Z 118
    };
    // clang-format on
    for (const Row& r : rows) {
        MapRig rig;
        rig.view.open(rig.source, 5);
        rig.source.revealed = true;
        rig.source.px = r.px;
        rig.source.pz = r.pz;
        rig.source.exitX = 20;
        rig.source.exitZ = 13;
        rig.view.viewX = r.viewX;
        rig.view.viewY = r.viewY;
        rig.view.update(rig.source, rig.sprites);
        EXPECT_EQ(rig.view.viewX, r.newX) << r.px << " " << r.viewX;
        EXPECT_EQ(rig.view.viewY, r.newY) << r.pz << " " << r.viewY;
        EXPECT_FLOAT_EQ(rig.view.arrow->x, static_cast<float>(r.newX + (r.px - 12) * 4 + 2)) << r.viewX;
        EXPECT_FLOAT_EQ(rig.view.arrow->y, static_cast<float>(r.newY + (r.pz - 8) * 4 + 2)) << r.viewY;
        EXPECT_EQ(rig.view.arrow->z, 0.0f);
        ASSERT_NE(rig.view.marker, nullptr);
        EXPECT_FLOAT_EQ(rig.view.marker->x, static_cast<float>(r.newX + 8 * 4 + 2)) << r.viewX;
        EXPECT_FLOAT_EQ(rig.view.marker->y, static_cast<float>(r.newY + 5 * 4 + 2)) << r.viewY;
        EXPECT_EQ(rig.view.marker->layer, 0);
    }
}

TEST(MiniMap, CornerWindowFollowsThePlayerAndDropsTheMarkerOutsideIt) {
    MapRig rig;
    rig.source.width = 100;
    rig.source.height = 60;
    rig.view.destroy(rig.sprites);
    rig.view.create(rig.source, rig.sprites);
    rig.view.open(rig.source, 5);
    rig.view.cornerMode = 1;
    rig.source.revealed = true;
    rig.source.px = 90;
    rig.source.pz = 2;
    rig.source.exitX = 12;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.windowWidth, 64);
    EXPECT_EQ(rig.view.windowHeight, 52);
    EXPECT_EQ(rig.view.windowX, 36);  // at most 100 - 64
    EXPECT_EQ(rig.view.windowZ, 0);
    EXPECT_EQ(rig.view.marker, nullptr);
    // Two pixels a cell from x 21, and from y 432 - 2 x 52 + 1.
    EXPECT_FLOAT_EQ(rig.view.arrow->x, 129.0f);  // 54 cells into the window
    EXPECT_FLOAT_EQ(rig.view.arrow->y, 333.0f);  // 2 cells down
    EXPECT_EQ(rig.view.arrow->anchor, 1);

    rig.source.px = 20;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.windowX, 0);
    ASSERT_NE(rig.view.marker, nullptr);
    EXPECT_FLOAT_EQ(rig.view.marker->x, 2.0f * 12 + 21);
    EXPECT_NEAR(std::hypot(rig.view.marker->work[1].x, rig.view.marker->work[1].y), 2.5f * std::sqrt(2.0f), 1e-4f);
    EXPECT_EQ(rig.view.marker->anchor, 1);
    EXPECT_EQ(rig.view.marker->z, 0.0f);
    EXPECT_EQ(rig.view.marker->layer, 0);
    rig.source.exitX = 64;  // the first column past the window
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.marker, nullptr);
    rig.source.exitX = 63;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_NE(rig.view.marker, nullptr);
    rig.source.exitZ = 52;  // the first row past the window
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.view.marker, nullptr);
    rig.source.exitX = 0;  // the window's first column and row
    rig.source.exitZ = 0;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_NE(rig.view.marker, nullptr);

    // Half the window's width and height before the player, at most the grid's last 64 x 52;
    // the arrow and the marker two pixels a cell into the window.
    rig.source.exitX = 40;
    rig.source.exitZ = 10;
    for (const auto [pz, top] : {std::pair{30, 4}, std::pair{58, 8}}) {
        rig.source.px = 50;
        rig.source.pz = pz;
        rig.view.update(rig.source, rig.sprites);
        EXPECT_EQ(rig.view.windowX, 18) << pz;
        EXPECT_EQ(rig.view.windowZ, top) << pz;
        EXPECT_FLOAT_EQ(rig.view.arrow->x, 2.0f * 32 + 21) << pz;
        EXPECT_FLOAT_EQ(rig.view.arrow->y, 432.0f - 104 + 2.0f * static_cast<float>(pz - top) + 1) << pz;
        EXPECT_EQ(rig.view.arrow->z, 0.0f);
        ASSERT_NE(rig.view.marker, nullptr) << pz;
        EXPECT_FLOAT_EQ(rig.view.marker->x, 2.0f * 22 + 21) << pz;
        EXPECT_FLOAT_EQ(rig.view.marker->y, 432.0f - 104 + 2.0f * static_cast<float>(10 - top) + 1) << pz;
    }
    rig.source.px = 20;
    rig.source.pz = 2;
    rig.source.exitX = 0;
    rig.source.exitZ = 0;
    rig.view.update(rig.source, rig.sprites);

    rig.view.draw(rig.sprites);
    ASSERT_EQ(rig.sprites.sprites.size(), 1u);
    const SpriteCall& s = rig.sprites.sprites[0];
    EXPECT_EQ(s.anchor, 1);
    EXPECT_EQ(s.layer, 0);
    EXPECT_EQ(s.colour, 0x40ffffffu) << "the corner map is drawn at alpha 64";
    EXPECT_EQ(s.depth, -1.0f);
    EXPECT_FLOAT_EQ(s.cx, 84.0f);
    EXPECT_FLOAT_EQ(s.cy, 432.0f - 52);
    EXPECT_FLOAT_EQ(s.uR, 64.0f / 128.0f);
    EXPECT_FLOAT_EQ(s.vB, 52.0f / 64.0f);
    EXPECT_EQ(SpriteList::instance().currentAnchor, 0);

    // Back to the whole-floor view: the arrow and the marker are centred again.
    rig.view.cornerMode = 0;
    rig.view.update(rig.source, rig.sprites);
    ASSERT_NE(rig.view.marker, nullptr);
    EXPECT_EQ(rig.view.arrow->anchor, 0);
    EXPECT_EQ(rig.view.marker->anchor, 0);
}

// The game's source answers from the current floor: a floor cell's word through the
// placed room that holds it, and the rooms by slot.
TEST(MiniMap, TheFloorsSourceFindsCellsAndRoomsOfTheCurrentFloor) {
    CleanSession clean;
    const DungeonMapSource& source = dungeonMapSource();
    uint8_t id = 0;
    int w = 0, h = 0, column = 0, row = 0;
    uint32_t* cells = nullptr;
    EXPECT_EQ(source.cellAt(0, 0), nullptr);
    EXPECT_FALSE(source.roomInfo(0, id, w, h, column, row, cells));
    EXPECT_EQ(source.exitCellX(), -1);
    EXPECT_EQ(source.exitCellZ(), -1);
    EXPECT_EQ(source.playerCell(), nullptr);
    EXPECT_TRUE(source.playerIdle()) << "no player counts as idle";
    alchemy::Vec3 facing{9.0f, 9.0f, 9.0f};
    source.playerFacing(facing);
    EXPECT_EQ(facing.x, 0.0f);
    EXPECT_EQ(facing.y, 0.0f);
    EXPECT_EQ(facing.z, 0.0f);
    EXPECT_FALSE(source.mapRevealed());
    EXPECT_FALSE(source.hasPlayer());
    EXPECT_EQ(source.gridWidth(), 0);
    EXPECT_EQ(source.gridHeight(), 0);
    EXPECT_EQ(source.playerCellX(), 0);
    EXPECT_EQ(source.playerCellZ(), 0);
    zimbrel::test::DungeonHarness harness;
    DungeonRoom& room = harness.addRoom(4, 2, 1, 1, 2);
    setCurrentDungeon(&harness.dungeon);
    harness.dungeon.gridWidth = 5;
    harness.dungeon.gridHeight = 7;
    EXPECT_EQ(source.gridWidth(), 5);
    EXPECT_EQ(source.gridHeight(), 7);
    EXPECT_EQ(source.cellAt(8 + 3, 16 + 5), &room.cells[5 * 16 + 3]);
    EXPECT_EQ(source.cellAt(7, 16), nullptr);
    ASSERT_TRUE(source.roomInfo(0, id, w, h, column, row, cells));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(cells, room.cells.data());
    EXPECT_FALSE(source.roomInfo(1, id, w, h, column, row, cells));
    EXPECT_FALSE(source.roomInfo(-1, id, w, h, column, row, cells));
    harness.dungeon.exitCellX = 12;
    harness.dungeon.exitCellZ = 21;
    EXPECT_EQ(source.exitCellX(), 12);
    EXPECT_EQ(source.exitCellZ(), 21);
    Chr* player = characterList().spawnNamed("C00A", true);
    ASSERT_NE(player, nullptr);
    characterList().player = player;
    player->cell = &room.cells[3];
    player->cellColumn = 11;
    player->cellRow = 19;
    EXPECT_TRUE(source.hasPlayer());
    EXPECT_EQ(source.playerCell(), &room.cells[3]);
    EXPECT_EQ(source.playerCellX(), 11);
    EXPECT_EQ(source.playerCellZ(), 19);
    player->frame.forward = {0.6f, 0.0f, -0.8f};
    source.playerFacing(facing);
    EXPECT_EQ(facing.x, 0.6f);
    EXPECT_EQ(facing.z, -0.8f);
    // Idle: no action, or one whose name begins with "WT".
    EXPECT_TRUE(source.playerIdle()) << "no action";
    std::vector<data::ActAction> actions(2);
    actions[0].name = "WT01";
    actions[1].name = "MV01";
    player->runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
    for (const char* name : {"WT01", "MV01"}) {
        ASSERT_TRUE(player->runner.play(name));
        EXPECT_EQ(source.playerIdle(), name[0] == 'W') << name;
    }
    player->runner.stop();
    // Revealed by bit 20 of the floor's flags.
    for (const uint32_t flags : {1u << 20, 1u << 21}) {
        harness.dungeon.flags = flags;
        EXPECT_EQ(source.mapRevealed(), flags == 1u << 20) << flags;
    }
    setCurrentDungeon(nullptr);
}

TEST(MiniMap, NothingWithoutPlayerOrTexture) {
    MapRig rig;
    rig.source.player = false;
    rig.view.update(rig.source, rig.sprites);
    EXPECT_EQ(rig.sprites.uploads, 0);
    rig.view.draw(rig.sprites);  // closed
    EXPECT_TRUE(rig.sprites.sprites.empty());
    // Without its texture the map reveals nothing: the room stays unexplored for later.
    MapRig destroyed;
    destroyed.view.destroy(destroyed.sprites);
    destroyed.view.update(destroyed.source, destroyed.sprites);
    EXPECT_EQ(destroyed.sprites.uploads, 0);
    EXPECT_EQ(destroyed.source.roomCells[10] & MapView::kVisited, 0u);
}

}  // namespace
}  // namespace zimbrel::game
