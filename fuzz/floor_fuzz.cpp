// A whole floor from arbitrary files, as a floor load builds it: the floor table, a
// room file and a room collision (for both rooms the table names) and a room model
// (both rooms' map models), unpacked as fuzz_floor.h says. The floor is loaded, laid
// out and built; its map scene loads the models onto the GPU (the hidden window of
// fuzz_gl.h) and builds the collision set; the camera grid is built and searched by
// the orbit camera's frame and the see-through rays, from the player's start and from
// far off; the collision set is cast through; the mini-map is made, opened, updated
// and drawn. Never a fault, and never more memory than scripts/fuzz allows.
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "alchemy/mat4.h"
#include "data/asset_paths.h"
#include "fuzz_check.h"
#include "fuzz_floor.h"
#include "fuzz_gl.h"
#include "fuzz_world.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/free_camera.h"
#include "game/floor/map_scene.h"
#include "game/hud/mini_map.h"
#include "game/ui2d/ui_sprite.h"

namespace {

using namespace zimbrel;
using alchemy::Vec3;

std::size_t sizeAt(const std::uint8_t* data) {
    return std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16 | std::size_t{data[3]} << 24;
}

// The map's 2D service without a screen: textures are numbers, sprites go nowhere.
class NoSprites final : public game::Sprite2D {
public:
    void addSprite(int, float, float, float, float, float, float, float, float, float, uint32_t, int) override {}
    void drawText(const char*, float, float, float, float, float, uint32_t, bool) override {}
    float measureText(const char*, float, bool) override { return 0.0f; }
    int createTexture(int, int) override { return 1; }
    void updateTexture(int, const uint32_t*) override {}
    void releaseTexture(int) override {}
};

// The floor as the mini-map reads it, with the player standing at the floor's start.
class StartMapSource final : public game::Map2DSource {
public:
    StartMapSource(game::Dungeon& dungeon, const game::DungeonMapSource& rooms) : dungeon_(dungeon), rooms_(rooms) {
        float at[3] = {dungeon.playerStart.position[0], dungeon.playerStart.position[1],
                       dungeon.playerStart.position[2]};
        cell_ = dungeon.cellAt(at, cellX_, cellZ_);
    }
    bool hasPlayer() const override { return true; }
    int gridWidth() const override { return rooms_.gridWidth(); }
    int gridHeight() const override { return rooms_.gridHeight(); }
    uint32_t* cellAt(int x, int z) const override { return rooms_.cellAt(x, z); }
    uint32_t* playerCell() const override { return cell_; }
    int playerCellX() const override { return cellX_; }
    int playerCellZ() const override { return cellZ_; }
    void playerFacing(Vec3& out) const override { out = {0.0f, 0.0f, 1.0f}; }
    bool playerIdle() const override { return true; }
    bool roomInfo(int i, uint8_t& id, int& width, int& height, int& column, int& row, uint32_t*& cells) const override {
        return rooms_.roomInfo(i, id, width, height, column, row, cells);
    }
    bool mapRevealed() const override { return true; }
    int exitCellX() const override { return dungeon_.exitCellX; }
    int exitCellZ() const override { return dungeon_.exitCellZ; }

private:
    game::Dungeon& dungeon_;
    const game::DungeonMapSource& rooms_;
    uint32_t* cell_ = nullptr;
    int32_t cellX_ = 0;
    int32_t cellZ_ = 0;
};

// The orbit camera's frame and the see-through rays around `target`, as a drawn frame runs them.
void searchCameraGrid(const game::FloorMapScene& map, const Vec3& target) {
    alchemy::Mat4 camera;
    game::freeCameraUpdate(&map, 1, target, 185.0f, 300.0f, -15.0f, 1.0f / 60.0f, camera);
    const Vec3 eye{camera[12], camera[13], camera[14]};
    std::vector<uint64_t> ids;
    for (float h : {165.0f, 95.0f, 40.0f})
        game::cameraGridSegmentTestFor(&map, 1, eye, Vec3{target.x, target.y + h, target.z}, &ids);
    game::freeCameraTurn(90.0f, 40.0f);
    game::freeCameraUpdate(&map, 1, target, 185.0f, 300.0f, -15.0f, 1.0f / 60.0f, camera);
}

void castThrough(const Vec3& from) {
    for (const Vec3& motion : {Vec3{0, -400, 0}, Vec3{600, 0, 0}, Vec3{0, 0, -600}, Vec3{300, -300, 300}})
        game::collisionRayCast(from, motion, 10.0f, nullptr);
}

void showMiniMap(game::Dungeon& dungeon) {
    NoSprites sprites;
    StartMapSource source(dungeon, game::dungeonMapSource());
    game::MapView view;
    view.create(source, sprites);
    if (view.open(source, dungeon.floor)) {
        view.update(source, sprites);
        view.draw(sprites);
        view.close();
    }
    view.destroy(sprites);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::requireGlWindow("floor_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    const std::size_t fdtSize = std::min(sizeAt(data), size - 12);
    const std::size_t rdtSize = std::min(sizeAt(data + 4), size - 12 - fdtSize);
    const std::size_t clsSize = std::min(sizeAt(data + 8), size - 12 - fdtSize - rdtSize);
    const std::uint8_t* fdt = data + 12;
    const std::uint8_t* rdt = fdt + fdtSize;
    const std::uint8_t* cls = rdt + rdtSize;
    const std::uint8_t* igb = cls + clsSize;
    const std::size_t igbSize = size - 12 - fdtSize - rdtSize - clsSize;
    fuzz::putFloorFile("floor", "DATA/MAP/FLOOR/F105.FDT", fdt, fdtSize);
    for (const char* room : {"01", "02"}) {
        fuzz::putFloorFile("floor", std::string("DATA/MAP/ROOM/MR07_") + room + ".RDT", rdt, rdtSize);
        fuzz::putFloorFile("floor", std::string("DATA/MAP/M07/MR07_") + room + ".CLS", cls, clsSize);
        fuzz::putFloorFile("floor", std::string("DATA/MAP/M07/MR07_") + room + ".IGB", igb, igbSize);
    }

    static data::AssetRoot assets(fuzz::fuzzFloorAssets("floor"));
    std::uint32_t random = 1;
    game::Dungeon dungeon(assets, &random);
    std::deque<fuzz::FloorEntity> entities;
    if (!fuzz::buildFuzzFloor(dungeon, entities)) return 0;
    game::setCurrentDungeon(&dungeon);

    {
        game::FloorMapScene map;
        map.build(dungeon, assets, true);
        game::collisionSetActive(map.collision);
        game::cameraGridClear();
        const std::array<float, 3>& start = dungeon.playerStart.position;
        const Vec3 target{start[0], start[1], start[2]};
        searchCameraGrid(map, target);
        castThrough(target);
        // A camera far off or lost: no cell, no fault.
        constexpr float kInf = std::numeric_limits<float>::infinity();
        for (const Vec3& far : {Vec3{1e30f, 0, -1e30f}, Vec3{kInf, 0, 0}, Vec3{std::nanf(""), 0, 0}}) {
            searchCameraGrid(map, far);
            castThrough(far);
        }
        FUZZ_CHECK(game::cameraGrid().entries <= game::CameraCollisionGrid::kMaxEntries);
        game::collisionSetActive(nullptr);
        game::cameraGridClear();
    }
    showMiniMap(dungeon);
    game::setCurrentDungeon(nullptr);
    return 0;
}
