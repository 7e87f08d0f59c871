// A renderable scene built from an IGB file: the graph walked once into a flat list
// of meshes with their draw states, plus what stays live after loading: animated
// transforms, switches and the skeleton.
#pragma once

#include "alchemy/mat4.h"
#include "alchemy/scene_mesh.h"
#include "alchemy/transform_sequence.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
class IgbObject;
class IgbTextureSet;

struct SceneBone {
    std::string name;
    int32_t parent = -1;
    int32_t jointIndex = -1;  // the bone's _bmIdx
    int32_t flags = 0;
    Vec3 translation;
};

struct SceneSkeleton {
    bool valid = false;  // at least one bone
    std::string name;
    std::vector<SceneBone> bones;
    std::vector<Mat4> inverseJoints;
    std::vector<Mat4> bindMatrices;  // model-space rest matrix per bone
    std::vector<int32_t> jointToBone;  // per inverse joint matrix, -1 where no bone names it
};

struct SceneSwitch {
    int32_t id = -1;  // object index of the igSwitch
    std::string name;
    int32_t selectedChild = -1;
    uint32_t childMask = 0xFFFFFFFFu;  // bit i set: child i visible
};

struct SceneTransform {
    int32_t node = -1;  // object index of the igTransform
    int32_t target = 0;
    Mat4 staticMatrix = kMat4Identity;
    std::vector<int32_t> graphPath;
    int32_t sequence = -1;  // index into sequences
    bool frozen = false;
    Mat4 current = kMat4Identity;
};

// The state carried down the graph; every child walks with its own copy.
struct GraphWalkState {
    Mat4 current = kMat4Identity;
    Mat4 actorMatrix = kMat4Identity;
    bool inActor = false;
    DrawState drawState;
    std::vector<int32_t> blendPalette;
    std::vector<SwitchCondition> switchConditions;
    std::vector<int32_t> graphPath;
    int32_t animatedTransform = -1;
    Mat4 parentMatrix = kMat4Identity;
    Mat4 localMatrix = kMat4Identity;
    int32_t boneSelect = -1;
    Mat4 boneSelectMatrix = kMat4Identity;
    int depth = 0;  // nesting below the walk's root
};

// A skeleton of more bones is refused (the scene keeps none): far beyond any model of
// the game (a few hundred bones), and the pose work per frame grows with the square of it.
inline constexpr size_t kMaxSkeletonBones = 1024;

class IgbScene {
public:
    // What one build may allocate for nodes, meshes and animated transforms: a file can
    // name the same vertex array, sequence or list from any number of places, and each
    // use becomes a copy or a walk of it. The console held a whole floor in its 32 MB;
    // four times that is more than any real scene builds to. Work on geometry that is
    // dropped, and the lists walked, count too. Once it is spent the build stops, with a
    // warning and a line in the log naming the file.
    static constexpr uint64_t kMaxBuildBytes = uint64_t{128} << 20;
    // What one entry of a list walked costs from that allowance: about what a copy of
    // the walk's state, or an attribute's class tests, take in time.
    static constexpr uint64_t kListEntryCost = 512;

    IgbScene() = default;
    // Releases every mesh's GPU objects; texture sets and the file are not touched.
    ~IgbScene();
    IgbScene(const IgbScene&) = delete;
    IgbScene& operator=(const IgbScene&) = delete;

    // Builds the scene from the file; the texture sets are searched in order and must
    // outlive the scene. Always true; problems become lines in warnings (when given).
    bool build(const IgbFile& file, std::vector<const IgbTextureSet*> textureSets,
               std::vector<std::string>* warnings);
    // Builds with the named skin in place of every actor's own; false when no skin
    // has that name or no mesh resulted.
    bool buildSkin(const IgbFile& file, std::string_view skinName, std::vector<const IgbTextureSet*> textureSets,
                   std::vector<std::string>* warnings);

    // Steering of a built scene.
    void freezeTransform(int index);
    int findTransform(std::span<const int32_t> path) const;
    void setTransformTranslation(int index, float x, float y, float z);
    int setSwitch(std::string_view name, int child);
    bool isMeshVisible(int meshIndex) const;
    Mat4 meshWorldMatrix(const SceneMesh& mesh) const;

    // Transforms at the scene's own time (sceneTime, or the scene clock when it is
    // negative); nothing is recomputed while that time stays the same.
    void evaluateTransforms();
    void evaluateTransformsAt(int64_t timeNs);

    // Skinning and the GPU buffers.
    void skinMesh(SceneMesh& mesh, std::span<const Mat4> boneMatrices) const;
    void applyBoneMatrices(std::span<const Mat4> boneMatrices);
    void skinToBind();
    void setSkeleton(const SceneSkeleton& other);
    // Puts every mesh on the GPU from its skinned data.
    void uploadMeshes(MeshBuffers layout = MeshBuffers::PerScene);

    std::vector<SceneMesh> meshes;
    std::vector<SceneBufferSet> bufferSets;
    SceneSkeleton skeleton;
    std::vector<std::string> missingTextures;
    std::vector<SceneSwitch> switches;
    std::vector<SceneTransform> transforms;
    std::vector<TransformSequence> sequences;
    int64_t lastTime = -1;
    int64_t sceneTime = -1;  // negative: the scene clock decides

private:
    void walkNode(const IgbObject* node, GraphWalkState state);
    void walkChild(const IgbObject* node, const GraphWalkState& state);
    void enterTransform(const IgbObject& node, GraphWalkState& state);
    void walkChildren(const IgbObject& node, const GraphWalkState& state);
    void walkActorAppearance(const IgbObject& actor, const GraphWalkState& state);
    // Walks each node of a list with the state, the list paid for first.
    void walkList(const std::vector<const IgbObject*>& nodes, const GraphWalkState& state, const char* what,
                  const IgbObject& owner);
    void readSkeleton(const IgbObject& skeletonObject);
    void applyAttribute(const IgbObject& attribute, GraphWalkState& state, const IgbObject& node);
    void addGeometry(const IgbObject& node, const IgbObject& attribute, const GraphWalkState& state);
    // The texture a texture-bind attribute's _texture slot names, with its name.
    std::pair<const IgbTexture*, std::string> findBoundTexture(int32_t slot) const;
    void uploadSet(SceneBufferSet& set);
    void updateSet(const SceneBufferSet& set);
    void releaseMeshes();
    void warn(std::string line);
    // Refusals for a limit also go to the log, naming the file: callers often keep no warnings.
    void warnLimit(std::string line);
    // Takes bytes from the build's allowance; false, with one warning per build, once it is spent.
    bool spend(uint64_t bytes, std::string_view what);
    const IgbObject* ref(const IgbObject& object, std::string_view field) const;
    std::vector<const IgbObject*> refEntries(const IgbObject* list) const;

    const IgbFile* source_ = nullptr;
    std::vector<const IgbTextureSet*> textureSets_;
    std::vector<std::string>* warnings_ = nullptr;
    std::vector<uint8_t> visited_;
    std::vector<uint8_t> onPath_;  // objects on the path being walked, to tell a cycle from a shared subgraph
    const IgbObject* selectedSkin_ = nullptr;
    std::vector<float> staging_;  // a set's skinned streams gathered for one upload
    uint64_t spent_ = 0;          // of kMaxBuildBytes, in this build
    bool allowanceSpent_ = false;
};

}  // namespace zimbrel::alchemy
