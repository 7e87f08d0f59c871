// The floor's static world: the render scenes of its rooms, connector pieces
// and extra room models, and its collision sets with their placements. For now
// the least the floor loading needs: the collision sets are built from the
// Dungeon, and the model and texture files are only looked up, so that the
// missing ones are listed; loading and drawing the models come with the 3D
// frame's issue.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/vec3.h"
#include "data/asset_paths.h"
#include "game/combat/collision.h"

namespace zimbrel::game {

class Dungeon;
struct CollBody;
struct Phys;

class FloorMapScene {
public:
    struct CollisionPlacement {
        CollisionSet* set = nullptr;
        std::array<float, 3> position{};
        uint8_t piece = 0;  // 1: a connector piece
    };

    // Rebuilds the collision sets and the list of missing files; always true.
    bool build(Dungeon& dungeon, data::AssetRoot& assets, bool withRender);
    // Switches the "Toggle" node of every model (child 1 or 0).
    void setToggle(int child);

    std::vector<std::string> missing;
    std::vector<std::unique_ptr<CollisionSet>> collisionSets;
    std::vector<CollisionPlacement> placements;

    // The floor collision's callbacks, filled by loadFloor.
    std::function<void(std::vector<CollBody>&)> bodyProvider;
    std::function<void()> unused;
    std::function<uint32_t*(const float* position)> cellLookup;
    std::function<bool(Phys&)> contactPush;
    const alchemy::Vec3* followPoint = nullptr;  // the player's position, null without a player

private:
    // A model or texture path looked up once per build.
    void lookUp(const std::string& path, data::AssetRoot& assets);
    std::map<std::string, bool> seen_;
};

}  // namespace zimbrel::game
