// The floor's static world: the render scenes of its rooms, connector pieces
// and extra room models, and its collision set (one mesh per room and per
// connector piece kind, placed where they lie). For now the least the floor
// loading needs: the collision set is built from the Dungeon, and the model and texture files are only looked up, so
// that the missing ones are listed; loading and drawing the models come with the 3D frame's issue.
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

class FloorMapScene {
public:
    // Rebuilds the collision set and the list of missing files; always true.
    bool build(Dungeon& dungeon, data::AssetRoot& assets, bool withRender);
    // Switches the "Toggle" node of every model (child 1 or 0).
    void setToggle(int child);

    std::vector<std::string> missing;
    // The floor's collision; loadFloor fills its callbacks and makes it active.
    std::shared_ptr<CollisionSet> collision;

private:
    // A model or texture path looked up once per build.
    void lookUp(const std::string& path, data::AssetRoot& assets);
    std::map<std::string, bool> seen_;
};

}  // namespace zimbrel::game
