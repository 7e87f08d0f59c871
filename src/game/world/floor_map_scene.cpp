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
    placements.clear();
    collisionSets.clear();
    missing.clear();
    seen_.clear();

    if (floorIsOrdinary(dungeon.floor)) {
        for (int32_t i = 0; i < dungeon.roomCount; ++i) {
            const DungeonRoom& room = dungeon.rooms[i];
            if (!room.placed() || !room.collision) continue;
            collisionSets.push_back(collisionBuildSet(*room.collision));
            placements.push_back({collisionSets.back().get(), blockOrigin(room), 0});
        }
        std::map<int, CollisionSet*> pieceSets;
        for (const PieceInstance& instance : dungeon.pieceInstances) {
            if (instance.piece >= kPieceKinds || !dungeon.pieceSlots[instance.piece].collision) continue;
            CollisionSet*& set = pieceSets[instance.piece];
            if (set == nullptr) {
                collisionSets.push_back(collisionBuildSet(*dungeon.pieceSlots[instance.piece].collision));
                set = collisionSets.back().get();
            }
            placements.push_back({set, instance.position, 1});
        }
    } else if (dungeon.roomCount > 0 && dungeon.rooms[0].collision) {
        collisionSets.push_back(collisionBuildSet(*dungeon.rooms[0].collision));
        placements.push_back({collisionSets.back().get(), {0.0f, 0.0f, 0.0f}, 0});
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
    if (!seen_.emplace(path, true).second) return;
    if (!assets.resolve(path)) missing.push_back(path);
}

void FloorMapScene::setToggle(int) {}

}  // namespace zimbrel::game
