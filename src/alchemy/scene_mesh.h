// The render state a scene walk accumulates, and the mesh a geometry becomes.
#pragma once

#include "alchemy/mat4.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zimbrel::alchemy {

struct IgbTexture;

using Color4 = std::array<float, 4>;

// Render state inherited down the graph and copied into every mesh.
struct DrawState {
    const IgbTexture* texture = nullptr;  // not owned
    std::string textureName;
    bool texturingOn = false;
    bool blendingOn = false;
    int32_t blendSource = 4;       // IGB blend factor codes (blendFactorToGl)
    int32_t blendDestination = 5;
    bool alphaTestOn = false;
    int32_t alphaFunction = 7;  // 0 NEVER, 1 LESS, 2 EQUAL, 3 LEQUAL, 4 GREATER, 5 NOTEQUAL, 6 GEQUAL, 7 ALWAYS
    float alphaReference = 0.0f;  // 1.0 = console alpha 128
    bool depthWriteOn = true;
    bool cullingOn = false;
    int32_t cullMode = 0;  // 0 back faces, other front faces
    Color4 color{1, 1, 1, 1};  // vertex colour of meshes without colours
    bool textureMatrixOn = false;
    Mat4 textureMatrix = kMat4Identity;
    int32_t textureTransform = -1;  // index into the scene's transforms
    Color4 diffuse{0.8f, 0.8f, 0.8f, 1};
    Color4 ambient{0, 0, 0, 1};
    Color4 emission{0, 0, 0, 1};
    int32_t materialMode = 3;
    bool lightingOn = true;
    std::array<bool, 4> colorMask{true, true, true, true};
};

// (switch id, child position): the mesh shows only while that child is selected.
using SwitchCondition = std::pair<int32_t, int32_t>;

struct SceneMesh {
    std::string name;
    int32_t nodeIndex = -1;
    int32_t vertexArrayIndex = -1;
    int32_t primitiveType = 4;

    std::vector<float> positions;   // 3 per vertex
    std::vector<float> normals;     // 3 per vertex or empty
    std::vector<uint8_t> colors;    // 4 per vertex (128 = full) or empty
    std::vector<float> texCoords;   // 2 per vertex or empty
    std::vector<float> blendWeights;     // weightsPerVertex per vertex
    std::vector<uint8_t> blendIndices;   // positions in the bone palette
    int32_t weightsPerVertex = 0;        // 1 to 4, 0 when none
    std::vector<int32_t> bonePalette;    // joint indices
    std::vector<uint16_t> indices;       // 3 per triangle

    DrawState drawState;
    Mat4 baseMatrix = kMat4Identity;
    bool skinned = false;
    std::vector<SwitchCondition> switchConditions;
    int32_t transformIndex = -1;
    Mat4 localMatrix = kMat4Identity;   // applied before the animated transform
    Mat4 parentMatrix = kMat4Identity;  // applied after it
    int32_t boneIndex = -1;
    Mat4 boneOffset = kMat4Identity;

    // The GPU objects of the buffer set holding this mesh (owned by the scene's set,
    // shared with the other meshes of the set) and where the mesh lies in them.
    uint32_t vertexArray = 0;
    uint32_t positionBuffer = 0;
    uint32_t normalBuffer = 0;
    uint32_t colorBuffer = 0;
    uint32_t texCoordBuffer = 0;
    uint32_t indexBuffer = 0;
    int32_t bufferSet = -1;   // index into the scene's buffer sets
    int32_t baseVertex = 0;   // first vertex in the set's vertex buffers
    uint32_t firstIndex = 0;  // first index in the set's index buffer

    std::vector<float> skinnedPositions;  // what the GPU buffers hold
    std::vector<float> skinnedNormals;

    size_t vertexCount() const { return positions.size() / 3; }
};

// How a scene's meshes are put on the GPU.
enum class MeshBuffers : uint8_t {
    PerScene,  // meshes of the same streams share one vertex array and buffer set, drawn by offset
    PerMesh,   // a vertex array and buffers for every mesh (only to measure against)
};

// One vertex array with its buffers, owned by a scene; every buffer is tightly packed,
// the meshes of the set one after the other in mesh order.
struct SceneBufferSet {
    bool normals = false;
    bool colors = false;
    bool texCoords = false;
    bool dynamic = false;  // positions and normals rewritten after skinning
    uint32_t vertexArray = 0;
    uint32_t positionBuffer = 0;
    uint32_t normalBuffer = 0;
    uint32_t colorBuffer = 0;
    uint32_t texCoordBuffer = 0;
    uint32_t indexBuffer = 0;
    size_t vertexCount = 0;
    std::vector<uint32_t> meshes;  // mesh indices, in order
};

// The GL blend factor of an IGB blend code.
int blendFactorToGl(int32_t code);

}  // namespace zimbrel::alchemy
