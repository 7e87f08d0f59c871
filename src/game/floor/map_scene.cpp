/*
 * Turns a generated dungeon floor into collision instances and a list of models to draw. build
 * clears the previous floor's lists, fills the collision side first and, when rendering is wanted,
 * loads the floor textures and then the models of rooms, pieces and room-model placements. Models
 * and extra texture packs are cached by path across builds; draw entries point into the model
 * cache, and scenes point into texture sets, so those must outlive them. File problems are
 * gathered in fileFaults while the build goes on. draw and setToggle then work on the loaded
 * scenes.
 */
#include "game/floor/map_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/portable_math.h"
#include "alchemy/scene_mesh.h"
#include "alchemy/scene_render.h"
#include "data/asset_paths.h"
#include "data/cls_file.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/shell/four_cc.h"
#include "os.h"

namespace zimbrel::game {

using alchemy::IgbFile;
using alchemy::IgbScene;
using alchemy::IgbTextureSet;
using alchemy::Mat4;

bool mapBlendDebug = false;

// Only the variable's presence counts, so a value of 0 also turns the output on. Call it before
// models load, because loadModel prints a model's lines just once, when it enters the cache.
void mapBlendDebugInit() { mapBlendDebug = std::getenv("ZIMBREL_DEBUG_BLEND") != nullptr; }

namespace {

// Piece numbers 0 to 18 can get collision; buildCollision passes over higher ones before looking
// at their slot.
constexpr uint8_t kPieceKindsWithCollision = 19;

// The extra texture set that a stage model of this code is drawn with; empty for none.
const char* extraTexturePath(uint32_t code) {
    if (code == fourCc("J024")) return "DATA/MAP/M54/M54_TEX.IGB";
    if (code == fourCc("J026")) return "DATA/MAP/M53/M53_TEX.IGB";
    return "";
}

void printBlendLines(const std::string& path, const IgbScene& scene) {
    for (const alchemy::SceneMesh& mesh : scene.meshes) {
        const alchemy::DrawState& s = mesh.drawState;
        char numbers[160];
        // Only the numbers go through the fixed buffer; the path and texture name are joined as
        // strings, so their length cannot cut the line short.
        std::snprintf(numbers, sizeof numbers,
                      " blend=%d (%d,%d) depthWrite=%d alphaTest=%d func=%d ref=%.2f tris=%zu\n", s.blendingOn ? 1 : 0,
                      s.blendSource, s.blendDestination, s.depthWriteOn ? 1 : 0, s.alphaTestOn ? 1 : 0, s.alphaFunction,
                      s.alphaReference, mesh.indices.size() / 3);
        os::writeStandardOutput("  " + path + " mesh tex=" + s.textureName + numbers);
    }
}

}  // namespace

// Installs the default mesh builder. With an empty builder buildCollision adds nothing, and a
// builder that returns null leaves that room or piece without collision.
FloorMapScene::FloorMapScene()
    : buildCollisionSet([](const data::ClsFile& cls) {
          auto mesh = std::make_shared<CollisionMesh>();
          collisionBuildSet(*mesh, cls);
          return mesh;
      }) {}
FloorMapScene::~FloorMapScene() {
    // The draw list points into the model cache, and scenes point into the texture sets.
    drawList.clear();
    models.clear();
}

// Placements hold bare pointers to meshes owned by collisionSets, so the two lists have to be
// cleared and filled together. Ordinary floors place rooms by grid column and row; any other floor
// uses the first room's collision alone, at the origin.
void FloorMapScene::buildCollision(Dungeon& dungeon) {
    if (!buildCollisionSet) return;
    if (floorIsOrdinary(dungeon.floor)) {
        for (int32_t i = 0; i < dungeon.roomCount; ++i) {
            const DungeonRoom& room = dungeon.rooms[static_cast<size_t>(i)];
            if (!room.placed() || !room.collision) continue;
            std::shared_ptr<CollisionMesh> set = buildCollisionSet(*room.collision);
            if (!set) continue;
            collisionSets.push_back(set);
            placements.push_back(
                {set.get(), set.get(), room.column * kBlockUnits + 100.0f, 0.0f, room.row * kBlockUnits + 100.0f, 0});
        }
        // Instances of the same piece number share one mesh and differ only in placement, whereas
        // each room gets a mesh of its own. A failed build leaves no entry, so the next instance
        // tries again.
        std::map<uint8_t, CollisionMesh*> pieceSets;
        for (const PieceInstance& piece : dungeon.pieceInstances) {
            if (piece.piece >= kPieceKindsWithCollision) continue;
            const auto& collision = dungeon.pieceSlots[piece.piece].collision;
            if (!collision) continue;
            auto found = pieceSets.find(piece.piece);
            if (found == pieceSets.end()) {
                std::shared_ptr<CollisionMesh> set = buildCollisionSet(*collision);
                if (!set) continue;
                collisionSets.push_back(set);
                found = pieceSets.emplace(piece.piece, set.get()).first;
            }
            placements.push_back(
                {found->second, found->second, piece.position[0], piece.position[1], piece.position[2], 1});
        }
        return;
    }
    if (dungeon.roomCount > 0 && dungeon.rooms[0].collision) {
        std::shared_ptr<CollisionMesh> set = buildCollisionSet(*dungeon.rooms[0].collision);
        if (!set) return;
        collisionSets.push_back(set);
        placements.push_back({set.get(), set.get(), 0.0f, 0.0f, 0.0f, 0});
    }
}

// Both kinds of failure, an unresolved path and an unreadable file, add one line to fileFaults and
// return false, which lets the caller skip the item.
bool FloorMapScene::loadFile(const std::string& path, const data::AssetRoot& root, IgbFile& file) {
    std::optional<std::filesystem::path> found = root.resolve(path);
    if (!found) {
        fileFaults.push_back(data::assetFileFault(path, root.unresolvedReason(path)));
        return false;
    }
    std::string error;
    if (!file.load(*found, &error)) {
        fileFaults.push_back(path + ": " + error);
        return false;
    }
    return true;
}

void FloorMapScene::loadTextures(const std::string& path, const data::AssetRoot& root, TexturePack& pack) {
    // On failure the pack keeps its allocated but unfilled set, so the pointers handed to scenes
    // stay valid.
    if (loadFile(path, root, *pack.file)) alchemy::igbLoadTextures(*pack.set, *pack.file, nullptr);
}

// Returns true even when files failed; fileFaults tells what went wrong. Without withRender the
// draw list stays empty, and the cached models and textures are left alone.
bool FloorMapScene::build(Dungeon& dungeon, const data::AssetRoot& root, bool withRender) {
    drawList.clear();
    placements.clear();
    collisionSets.clear();
    fileFaults.clear();
    buildCollision(dungeon);
    // A fresh set for each build, so a holder of the previous one keeps the old floor's collision
    // intact.
    collision = std::make_shared<CollisionSet>();
    for (const CollisionPlacement& placement : placements) {
        for (const std::shared_ptr<CollisionMesh>& mesh : collisionSets) {
            // Finds the shared owner behind the placement's bare pointer, so the instance itself
            // keeps its mesh alive.
            if (mesh.get() != placement.set) continue;
            collision->instances.push_back({mesh, {placement.x, placement.y, placement.z}});
            break;
        }
    }
    if (!withRender) return true;

    // Cached scenes point into the old set: it stays alive as long as they do.
    if (floorTextures && !models.empty()) {
        retiredTextures.push_back({std::move(floorTexturesFile), std::move(floorTextures)});
    }
    TexturePack floorPack{std::make_unique<IgbFile>(), std::make_unique<IgbTextureSet>()};
    // Has to come before the first loadModel, which hands the current floorTextures to the scenes
    // it builds.
    loadTextures(dungeon.texturePath(), root, floorPack);
    floorTexturesFile = std::move(floorPack.file);
    floorTextures = std::move(floorPack.set);

    for (int32_t i = 0; i < dungeon.roomCount; ++i) {
        const DungeonRoom& room = dungeon.rooms[static_cast<size_t>(i)];
        if (!room.placed() || room.modelPath.empty()) continue;
        IgbScene* scene = loadModel(room.modelPath, root, nullptr);
        if (scene == nullptr) continue;
        // Where the room's model stands; the camera grid reads the floor's extent off this list.
        const std::array<float, 3> origin = dungeon.roomOrigin(room);
        Mat4 world;
        // An entry's position in this list is the number draw passes as sceneIndex, so the order
        // of rooms, pieces and placements matters.
        drawList.push_back({scene, alchemy::mat4Translation(world, origin[0], origin[1], origin[2]), room.modelPath});
    }
    for (const PieceInstance& piece : dungeon.pieceInstances) {
        if (piece.modelPath.empty()) continue;
        IgbScene* scene = loadModel(piece.modelPath, root, nullptr);
        if (scene == nullptr) continue;
        float c = alchemy::portableCos(piece.yaw);
        float s = alchemy::portableSin(piece.yaw);
        // Rows for row vectors, turning the same way as vec3RotateY: a yaw of 90 degrees takes the
        // model's Z axis to world X.
        Mat4 world{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, piece.position[0], piece.position[1], piece.position[2], 1}};
        drawList.push_back({scene, world, piece.modelPath});
    }
    for (const Placement& placement : dungeon.placements) {
        // For this kind, note holds the path of the model file. Such models are moved into place
        // but not turned.
        if (placement.kind != PlacementKind::RoomModel || placement.note.empty()) continue;
        const std::string texturePath = extraTexturePath(placement.code);
        const IgbTextureSet* extra = nullptr;
        if (!texturePath.empty()) {
            TexturePack& pack = texturePacks[texturePath];
            // A pack is loaded once and kept for later floors. A failed load also leaves a set
            // behind, so it is not repeated.
            if (!pack.set) {
                pack.file = std::make_unique<IgbFile>();
                pack.set = std::make_unique<IgbTextureSet>();
                loadTextures(texturePath, root, pack);
            }
            extra = pack.set.get();
        }
        IgbScene* scene = loadModel(placement.note, root, extra);
        if (scene == nullptr) continue;
        Mat4 world;
        alchemy::mat4Translation(world, placement.position[0], placement.position[1], placement.position[2]);
        drawList.push_back({scene, world, placement.note});
    }
    return true;
}

// The path alone is the cache key: a model keeps the texture sets of its first load, and extra is
// ignored when it is found again.
IgbScene* FloorMapScene::loadModel(const std::string& path, const data::AssetRoot& root, const IgbTextureSet* extra) {
    auto cached = models.find(path);
    if (cached != models.end()) return cached->second.scene.get();
    // Entered before loading, so a failed file stays as an entry without a scene: later calls
    // return null without reading it or noting the fault again.
    Model& model = models[path];
    auto igb = std::make_unique<IgbFile>();
    if (!loadFile(path, root, *igb)) return nullptr;
    std::vector<const IgbTextureSet*> sets;
    if (extra != nullptr) sets.push_back(extra);
    if (floorTextures) sets.push_back(floorTextures.get());
    auto scene = std::make_unique<IgbScene>();
    scene->build(*igb, sets, nullptr);
    if (mapBlendDebug) printBlendLines(path, *scene);
    model.file = std::move(igb);
    model.scene = std::move(scene);
    return model.scene.get();
}

// Passes 0 and 1 draw the part of each scene that the renderer's filter selects; any other value
// draws whole scenes.
void FloorMapScene::draw(alchemy::SceneRenderer& renderer, int pass) {
    for (size_t i = 0; i < drawList.size(); ++i) {
        renderer.sceneIndex = static_cast<int32_t>(i);
        DrawEntry& entry = drawList[i];
        if (pass == 0 || pass == 1) {
            renderer.drawFiltered(*entry.scene, entry.world, pass);
        } else {
            renderer.draw(*entry.scene, entry.world);
        }
    }
    // Keeps later draws outside this list from being counted as its last entry.
    renderer.sceneIndex = -1;
}

// Reaches every cached scene, including models the current floor does not draw. Models loaded
// afterwards are not affected, so call it after build.
void FloorMapScene::setToggle(int child) {
    for (auto& [path, model] : models) {
        if (model.scene) model.scene->setSwitch("Toggle", child);
    }
}

}  // namespace zimbrel::game
