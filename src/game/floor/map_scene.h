// The floor's static world: the render scenes of its rooms, connector pieces
// and extra room models, each with its world matrix, and the collision sets of
// the rooms and connector piece shapes with their placements. Built once per
// floor from the Dungeon; models and texture packs are cached by path for the
// record's life, so rooms that share a model share one loaded scene.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/mat4.h"

namespace zimbrel::alchemy {
class IgbFile;
class IgbScene;
class IgbTextureSet;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::data {
class AssetRoot;
struct ClsFile;
}  // namespace zimbrel::data

namespace zimbrel::game {

struct CollisionMesh;
struct CollisionSet;
class Dungeon;

// Set once at start-up (mapBlendDebugInit) when ZIMBREL_DEBUG_BLEND exists: print each loaded mesh's blend state.
extern bool mapBlendDebug;
void mapBlendDebugInit();

class FloorMapScene {
public:
    struct TexturePack {
        std::unique_ptr<alchemy::IgbFile> file;
        std::unique_ptr<alchemy::IgbTextureSet> set;
    };
    struct Model {
        std::unique_ptr<alchemy::IgbFile> file;
        std::unique_ptr<alchemy::IgbScene> scene;  // null: the path failed and is not tried again
    };
    struct DrawEntry {
        alchemy::IgbScene* scene = nullptr;  // owned by `models`
        alchemy::Mat4 world = alchemy::kMat4Identity;
        std::string path;  // the model's file, for the log
    };
    struct CollisionPlacement {
        CollisionMesh* set = nullptr;
        CollisionMesh* sameSet = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        uint8_t piece = 0;  // 1 connector piece
    };
    // Prepares one collision mesh for queries; the collision code's builder unless a test puts its own.
    using CollisionBuilder = std::function<std::shared_ptr<CollisionMesh>(const data::ClsFile&)>;

    FloorMapScene();
    ~FloorMapScene();
    FloorMapScene(const FloorMapScene&) = delete;
    FloorMapScene& operator=(const FloorMapScene&) = delete;

    // Rebuilds the draw list, the collision sets and the file faults; always true.
    bool build(Dungeon& dungeon, const data::AssetRoot& root, bool withRender);
    // The cached scene of the path, loading it on first use; null when it is missing or broken.
    alchemy::IgbScene* loadModel(const std::string& path, const data::AssetRoot& root,
                                 const alchemy::IgbTextureSet* extra);
    // Pass 0 opaque meshes, 1 blended, any other all.
    void draw(alchemy::SceneRenderer& renderer, int pass);
    void setToggle(int child);

    // One line per file of the last build that was missing or could not be loaded: "missing
    // PATH", or the path and why ("is a folder", what its reader found wrong).
    std::vector<std::string> fileFaults;
    std::map<std::string, TexturePack> texturePacks;
    std::unique_ptr<alchemy::IgbFile> floorTexturesFile;
    std::unique_ptr<alchemy::IgbTextureSet> floorTextures;
    std::map<std::string, Model> models;
    std::vector<DrawEntry> drawList;
    std::vector<std::shared_ptr<CollisionMesh>> collisionSets;
    std::vector<CollisionPlacement> placements;
    // The floor's collision: every placement as an instance of its mesh. The
    // floor loader fills its callbacks and makes it active.
    std::shared_ptr<CollisionSet> collision;
    CollisionBuilder buildCollisionSet;
    std::vector<TexturePack> retiredTextures;  // earlier floor sets that cached scenes still point into

private:
    void buildCollision(Dungeon& dungeon);
    // Loads a texture IGB into the file and set; a failure adds its line to the file faults.
    void loadTextures(const std::string& path, const data::AssetRoot& root, TexturePack& pack);
    // Loads an IGB file of the floor; a failure adds its line to the file faults.
    bool loadFile(const std::string& path, const data::AssetRoot& root, alchemy::IgbFile& file);
};

}  // namespace zimbrel::game
