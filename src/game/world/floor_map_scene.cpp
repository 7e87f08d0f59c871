/*
 * Turns a laid-out Dungeon into collision instances and a list of asset paths that do not resolve.
 * build starts from a new collision set and cleared lists, places the meshes, and with withRender
 * also passes the texture and model paths through lookUp. The Dungeon must hold its rooms, pieces
 * and placements before build runs.
 */
#include "game/world/floor_map_scene.h"

#include <map>

#include "game/world/dungeon.h"
#include "game/world/floor_rules.h"

namespace zimbrel::game {

namespace {

std::array<float, 3> blockOrigin(const DungeonRoom& room) {
    return {room.column * kBlockUnits + 100.0f, 0.0f, room.row * kBlockUnits + 100.0f};
}

}  // namespace

bool FloorMapScene::build(Dungeon& dungeon, data::AssetRoot& assets, bool withRender) {
    collision = std::make_shared<CollisionSet>();
    missing.clear();
    seen_.clear();

    auto place = [&](const data::ClsFile& cls, const std::array<float, 3>& at) {
        auto mesh = std::make_shared<CollisionMesh>();
        collisionBuildSet(*mesh, cls);
        collision->instances.push_back({mesh, {at[0], at[1], at[2]}});
        return mesh;
    };
    if (floorIsOrdinary(dungeon.floor)) {
        for (int32_t i = 0; i < dungeon.roomCount; ++i) {
            const DungeonRoom& room = dungeon.rooms[i];
            if (room.placed() && room.collision) place(*room.collision, blockOrigin(room));
        }
        // One mesh per connector piece kind, placed at every instance of it.
        std::map<int, std::shared_ptr<CollisionMesh>> pieceMeshes;
        for (const PieceInstance& instance : dungeon.pieceInstances) {
            // The range test comes first because the piece kind indexes pieceSlots.
            if (instance.piece >= kPieceKinds || !dungeon.pieceSlots[instance.piece].collision) continue;
            std::shared_ptr<CollisionMesh>& mesh = pieceMeshes[instance.piece];
            const std::array<float, 3>& at = instance.position;
            // The first instance of a kind builds its mesh and later ones share it: three pieces
            // of one kind give one mesh and three instances.
            if (mesh == nullptr)
                mesh = place(*dungeon.pieceSlots[instance.piece].collision, at);
            else
                collision->instances.push_back({mesh, {at[0], at[1], at[2]}});
        }
    } else if (dungeon.roomCount > 0 && dungeon.rooms[0].collision) {
        // Other floors use room 0's mesh alone, at the world origin.
        place(*dungeon.rooms[0].collision, {0.0f, 0.0f, 0.0f});
    }
    if (!withRender) return true;

    lookUp(dungeon.texturePath(), assets);
    for (int32_t i = 0; i < dungeon.roomCount; ++i) {
        const DungeonRoom& room = dungeon.rooms[i];
        if (room.placed() && !room.modelPath.empty()) lookUp(room.modelPath, assets);
    }
    for (const PieceInstance& instance : dungeon.pieceInstances)
        if (!instance.modelPath.empty()) lookUp(instance.modelPath, assets);
    for (const Placement& placement : dungeon.placements)
        if (placement.kind == PlacementKind::RoomModel && !placement.note.empty()) lookUp(placement.note, assets);
    return true;
}

void FloorMapScene::lookUp(const std::string& path, data::AssetRoot& assets) {
    // emplace tells whether the path is new, so a model used by several rooms is resolved, and
    // listed if missing, once per build.
    if (!seen_.emplace(path, true).second) return;
    if (!assets.resolve(path)) missing.push_back(path);
}

void FloorMapScene::setToggle(int) {}

}  // namespace zimbrel::game
