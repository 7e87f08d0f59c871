// CPU skinning of scene meshes and their GPU vertex arrays and buffers.
#include "alchemy/igb_scene.h"
#include "alchemy/scene_live_counts.h"

#include "rlgl.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::alchemy {

namespace {

// Vertex attribute locations of the scene program.
constexpr unsigned kPositionLocation = 0;
constexpr unsigned kNormalLocation = 1;
constexpr unsigned kColorLocation = 2;
constexpr unsigned kTexCoordLocation = 3;

constexpr float kMinNormalLength = 1e-6f;


// Treats p as a row vector with w = 1: entries 0 to 10 turn and scale it, 12 to 14 move it. out
// must not overlap p, because p is still read after out[0] is written.
void transformPoint(const Mat4& m, const float* p, float* out) {
    out[0] = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    out[1] = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    out[2] = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
}

// Leaves out entries 12 to 14: a normal is a direction, so moving the mesh must not change it.
void transformNormal(const Mat4& m, const float* p, float* out) {
    out[0] = p[0] * m[0] + p[1] * m[4] + p[2] * m[8];
    out[1] = p[0] * m[1] + p[1] * m[5] + p[2] * m[9];
    out[2] = p[0] * m[2] + p[1] * m[6] + p[2] * m[10];
}

// A vector no longer than kMinNormalLength stays as it is, which avoids dividing by zero for an
// empty normal.
void normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > kMinNormalLength) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

Mat4 product(const Mat4& a, const Mat4& b) {
    Mat4 out;
    return mat4Multiply(out, a, b);
}

// Four floats handled by one instruction each (x, y, z and an unused lane). Lane by
// lane the operations and their order are those of the scalar forms above, with no
// fused multiply-add (the build forbids contraction), so the results are the same
// to the bit.
using Lanes = float __attribute__((vector_size(16)));

Lanes splat(float v) { return Lanes{v, v, v, v}; }  // keeps the sign of a zero, unlike 0 + v

// A palette matrix as what transforming a point or a normal reads: the three columns
// of the 3 x 3 block that multiply x, y and z, then the translation.
struct PaletteColumns {
    Lanes c[4];
};

PaletteColumns paletteColumns(const Mat4& a) {
    // Entries 3, 7, 11 and 15 are dropped, so the matrix is taken to be affine. The fourth lane
    // carries zeros and is never written to a mesh.
    return {{Lanes{a[0], a[1], a[2], 0}, Lanes{a[4], a[5], a[6], 0}, Lanes{a[8], a[9], a[10], 0},
             Lanes{a[12], a[13], a[14], 0}}};
}

// Blends each vertex over its k bone influences, reading the rest arrays and writing the skinned
// ones. The skinned arrays must already hold a copy of the rest data, because a vertex with no
// usable weight is skipped. Both template arguments are compile-time constants, so the inner loop
// has a fixed length and the normal code drops out where there is none.
template <size_t k, bool hasNormals>
void skinVertices(SceneMesh& mesh, const std::vector<PaletteColumns>& palette) {
    const size_t n = mesh.vertexCount();
    const float* positions = mesh.positions.data();
    const float* normals = mesh.normals.data();
    const float* weights = mesh.blendWeights.data();
    const uint8_t* indices = mesh.blendIndices.data();
    float* outPositions = mesh.skinnedPositions.data();
    float* outNormals = mesh.skinnedNormals.data();
    for (size_t v = 0; v < n; ++v) {
        const float* p = positions + v * 3;
        const Lanes x = splat(p[0]), y = splat(p[1]), z = splat(p[2]);
        Lanes qx{}, qy{}, qz{};
        // Without normals the pointer may come from an empty array, so it must not be read in that
        // case.
        if constexpr (hasNormals) {
            const float* q = normals + v * 3;
            qx = splat(q[0]);
            qy = splat(q[1]);
            qz = splat(q[2]);
        }
        Lanes point{}, normal{};
        float total = 0;
        for (size_t j = 0; j < k; ++j) {
            const float w = weights[v * k + j];
            // A zero weight adds nothing, so its index is not even looked up; unused influence
            // slots may hold any index.
            if (w == 0.0f) continue;
            const size_t index = indices[v * k + j];
            // An index beyond the palette drops that influence, and its weight stays out of total
            // as well.
            if (index >= palette.size()) continue;
            const Lanes* m = palette[index].c;
            const Lanes weight = splat(w);
            // Each influence adds its own transformed point times its weight. With weights 0.75
            // and 0.25 and transformed x values of 4 and 8, the sum is 3 + 2 = 5.
            point += (x * m[0] + y * m[1] + z * m[2] + m[3]) * weight;
            if constexpr (hasNormals) normal += (qx * m[0] + qy * m[1] + qz * m[2]) * weight;
            total += w;
        }
        if (total <= 0.0f) continue;  // keeps the rest position
        // The weights are not divided by their total: the console game does not either.
        float* out = outPositions + v * 3;
        // Weights that add up to 0.5 therefore put the vertex at half the averaged coordinates,
        // closer to the origin.
        out[0] = point[0];
        out[1] = point[1];
        out[2] = point[2];
        if constexpr (hasNormals) {
            const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            // Unlike positions, normals are brought back to unit length, so the sum of the weights
            // does not affect them.
            if (length > kMinNormalLength) normal /= splat(length);
            float* o = outNormals + v * 3;
            o[0] = normal[0];
            o[1] = normal[1];
            o[2] = normal[2];
        }
    }
}

void paletteSkin(const SceneSkeleton& skeleton, SceneMesh& mesh, std::span<const Mat4> bones) {
    // Every entry starts as identity. One whose joint or bone is out of range below keeps it, so
    // its influence uses the rest position instead of a stray matrix.
    std::vector<PaletteColumns> palette(mesh.bonePalette.size(), paletteColumns(kMat4Identity));
    for (size_t j = 0; j < palette.size(); ++j) {
        const int32_t joint = mesh.bonePalette[j];
        if (joint < 0 || size_t(joint) >= skeleton.inverseJoints.size()) continue;
        const int32_t bone = skeleton.jointToBone[size_t(joint)];
        if (bone < 0 || size_t(bone) >= bones.size()) continue;
        // The two matrices are combined once per palette entry, so the vertex loop needs just one
        // matrix per influence.
        palette[j] = paletteColumns(product(skeleton.inverseJoints[size_t(joint)], bones[size_t(bone)]));
    }

    // Normals are skinned only if there is one for each position. Otherwise the rest copy made by
    // skinMesh stays in skinnedNormals.
    const bool hasNormals = mesh.normals.size() == mesh.positions.size();
    // The weight count and the normals are fixed per mesh: one specialised loop each.
    switch (mesh.weightsPerVertex * 2 + (hasNormals ? 1 : 0)) {
    // The case number is twice the weight count, plus one with normals: three weights with normals
    // give 3 * 2 + 1 = 7, hence skinVertices<3, true>.
    case 2: skinVertices<1, false>(mesh, palette); break;
    case 3: skinVertices<1, true>(mesh, palette); break;
    case 4: skinVertices<2, false>(mesh, palette); break;
    case 5: skinVertices<2, true>(mesh, palette); break;
    case 6: skinVertices<3, false>(mesh, palette); break;
    case 7: skinVertices<3, true>(mesh, palette); break;
    case 8: skinVertices<4, false>(mesh, palette); break;
    case 9: skinVertices<4, true>(mesh, palette); break;
    // More than four weights per vertex has no loop here, and the mesh keeps its rest pose.
    default: break;
    }
}

// Moves a whole mesh with one bone. The caller has already checked boneIndex against both the bone
// matrices and the bind matrices.
void rigidSkin(const SceneSkeleton& skeleton, SceneMesh& mesh, std::span<const Mat4> bones) {
    const size_t b = size_t(mesh.boneIndex);
    Mat4 inverseBind, inverseOffset;
    // A bind or offset matrix without an inverse leaves the mesh in its rest pose.
    if (!mat4Inverse(inverseBind, skeleton.bindMatrices[b]) || !mat4Inverse(inverseOffset, mesh.boneOffset)) return;
    // When bones[b] equals the bind matrix, the bone and inverse bind cancel, then the offset and
    // its inverse, so the product is identity up to rounding and the mesh stays at rest.
    const Mat4 m = product(product(product(mesh.boneOffset, bones[b]), inverseBind), inverseOffset);
    const size_t n = mesh.vertexCount();
    for (size_t v = 0; v < n; ++v) transformPoint(m, &mesh.positions[v * 3], &mesh.skinnedPositions[v * 3]);
    // Counts by the normals' own size, since a mesh may have none or a number that differs from
    // its vertices.
    for (size_t v = 0; v < mesh.normals.size() / 3; ++v) {
        transformNormal(m, &mesh.normals[v * 3], &mesh.skinnedNormals[v * 3]);
        normalise(&mesh.skinnedNormals[v * 3]);
    }
}

}  // namespace

// Starts from the rest pose on each call, so poses never build up on one another. Palette skinning
// is tried first, then the single bone; a mesh that fits neither stays at rest.
void IgbScene::skinMesh(SceneMesh& mesh, std::span<const Mat4> boneMatrices) const {
    mesh.skinnedPositions = mesh.positions;  // reuses the arrays' storage after the first time
    mesh.skinnedNormals = mesh.normals;
    const size_t n = mesh.vertexCount();
    const size_t k = size_t(mesh.weightsPerVertex);
    // The vertex loop reads n * k weights and indices without checking, so shorter streams must be
    // turned away here.
    if (mesh.skinned && k > 0 && mesh.blendWeights.size() >= n * k && mesh.blendIndices.size() >= n * k) {
        paletteSkin(skeleton, mesh, boneMatrices);
    } else if (mesh.boneIndex >= 0 && size_t(mesh.boneIndex) < boneMatrices.size() &&
               size_t(mesh.boneIndex) < skeleton.bindMatrices.size()) {
        rigidSkin(skeleton, mesh, boneMatrices);
    }
}

// Poses all meshes on the CPU first, then refreshes the GPU buffers. Before uploadMeshes there are
// no buffer sets, and only the CPU arrays change.
void IgbScene::applyBoneMatrices(std::span<const Mat4> boneMatrices) {
    for (SceneMesh& mesh : meshes) skinMesh(mesh, boneMatrices);
    for (const SceneBufferSet& set : bufferSets) updateSet(set);
}

void IgbScene::skinToBind() { applyBoneMatrices(skeleton.bindMatrices); }

// The inverse joints and bind matrices have changed, so the skinned arrays are rebuilt at once to
// match the new skeleton.
void IgbScene::setSkeleton(const SceneSkeleton& other) {
    skeleton = other;
    skinToBind();
}

namespace {

// The streams a mesh brings to its buffer set.
struct MeshStreams {
    bool normals, colors, texCoords, dynamic;
    // Meshes may share a set only when all four flags agree, because a set has one attribute
    // layout and one update policy.
    bool operator==(const MeshStreams&) const = default;
};

MeshStreams streamsOf(const SceneMesh& mesh) {
    // A mesh counts as dynamic when bones can move it, through either a palette or a single bone.
    return {!mesh.normals.empty(), !mesh.colors.empty(), !mesh.texCoords.empty(), mesh.skinned || mesh.boneIndex >= 0};
}

// Appends exactly count elements of a mesh's stream: a stream shorter than its
// vertex count would otherwise shift every mesh after it in the set.
template <typename T>
void appendStream(std::vector<T>& out, const std::vector<T>& stream, size_t count) {
    // With count 12 and a stream of 9 values, 9 are copied and three zeros follow; a longer stream
    // is cut at 12.
    const size_t taken = std::min(count, stream.size());
    out.insert(out.end(), stream.begin(), stream.begin() + std::ptrdiff_t(taken));
    out.resize(out.size() + (count - taken), T{});
}

// Needs the set's vertex array bound: the attribute setup is recorded there and refers to the
// buffer just loaded. A stride of 0 means tightly packed elements.
template <typename T>
uint32_t loadStream(const std::vector<T>& data, bool dynamic, unsigned location, int components, int type,
                    bool normalised) {
    const uint32_t id = rlLoadVertexBuffer(data.data(), int(data.size() * sizeof(T)), dynamic);
    rlSetVertexAttribute(location, components, type, normalised, 0, 0);
    rlEnableVertexAttribute(location);
    return id;
}

}  // namespace

// Sorts the meshes into buffer sets, then uploads each set. The skinned arrays must be filled
// beforehand, since they supply the positions and normals; an empty one would be padded with
// zeros. Under PerScene, meshes with streams A, B, A give two sets, holding meshes 0 and 2, and
// mesh 1.
void IgbScene::uploadMeshes(MeshBuffers layout) {
    releaseMeshes();
    for (size_t i = 0; i < meshes.size(); ++i) {
        const MeshStreams streams = streamsOf(meshes[i]);
        // Valid for this pass of the loop only, as emplace_back may move the sets in memory.
        SceneBufferSet* set = nullptr;
        if (layout == MeshBuffers::PerScene) {
            for (SceneBufferSet& s : bufferSets)
                if (MeshStreams{s.normals, s.colors, s.texCoords, s.dynamic} == streams) set = &s;
        }
        if (set == nullptr) {
            set = &bufferSets.emplace_back();
            set->normals = streams.normals;
            set->colors = streams.colors;
            set->texCoords = streams.texCoords;
            set->dynamic = streams.dynamic;
        }
        set->meshes.push_back(uint32_t(i));
    }
    // Uploading waits until the list of sets is complete, because uploadSet stores each set's
    // index in its meshes.
    for (SceneBufferSet& set : bufferSets) uploadSet(set);
}

void IgbScene::uploadSet(SceneBufferSet& set) {
    std::vector<float> positions, normals, texCoords;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    for (uint32_t m : set.meshes) {
        SceneMesh& mesh = meshes[m];
        const size_t n = mesh.vertexCount();
        // Where the mesh's vertices begin in the shared buffers: after a mesh of 100 vertices the
        // next one gets 100. It must be taken before vertexCount grows.
        mesh.baseVertex = int32_t(set.vertexCount);
        mesh.firstIndex = uint32_t(indices.size());
        appendStream(positions, mesh.skinnedPositions, n * 3);
        if (set.normals) appendStream(normals, mesh.skinnedNormals, n * 3);
        if (set.colors) appendStream(colors, mesh.colors, n * 4);
        if (set.texCoords) appendStream(texCoords, mesh.texCoords, n * 2);
        // Indices are copied unchanged and still count from the mesh's own first vertex, so a draw
        // has to add baseVertex. This also lets a set hold more vertices than 16 bits can number.
        indices.insert(indices.end(), mesh.indices.begin(), mesh.indices.end());
        set.vertexCount += n;
    }

    set.vertexArray = rlLoadVertexArray();
    rlEnableVertexArray(set.vertexArray);
    set.positionBuffer = loadStream(positions, set.dynamic, kPositionLocation, 3, RL_FLOAT, false);
    if (set.normals)
        set.normalBuffer = loadStream(normals, set.dynamic, kNormalLocation, 3, RL_FLOAT, false);
    else
        rlDisableVertexAttribute(kNormalLocation);
    // Colours and texture coordinates are loaded as static, since updateSet rewrites positions and
    // normals only. Normalised bytes reach the shader as 0 to 1.
    if (set.colors)
        set.colorBuffer = loadStream(colors, false, kColorLocation, 4, RL_UNSIGNED_BYTE, true);
    else
        rlDisableVertexAttribute(kColorLocation);
    if (set.texCoords)
        set.texCoordBuffer = loadStream(texCoords, false, kTexCoordLocation, 2, RL_FLOAT, false);
    else
        rlDisableVertexAttribute(kTexCoordLocation);
    // Loaded while the vertex array is still bound, because the array remembers its index buffer.
    set.indexBuffer = rlLoadVertexBufferElement(indices.data(), int(indices.size() * sizeof(uint16_t)), false);
    rlDisableVertexArray();

    // Found from the address, so set must be an element of bufferSets and not a copy.
    const int32_t setIndex = int32_t(&set - bufferSets.data());
    for (uint32_t m : set.meshes) {
        SceneMesh& mesh = meshes[m];
        mesh.bufferSet = setIndex;
        // Meshes of one set receive the same handles. These are copies for drawing; the set
        // remains the owner and releaseMeshes unloads them through it.
        mesh.vertexArray = set.vertexArray;
        mesh.positionBuffer = set.positionBuffer;
        mesh.normalBuffer = set.normalBuffer;
        mesh.colorBuffer = set.colorBuffer;
        mesh.texCoordBuffer = set.texCoordBuffer;
        mesh.indexBuffer = set.indexBuffer;
        if (set.vertexArray) sceneLiveMeshAdd(1);
    }
}

// Rewrites a set's positions and normals from its meshes' skinned data, each stream in
// one update.
void IgbScene::updateSet(const SceneBufferSet& set) {
    if (set.vertexCount == 0) return;
    const auto upload = [&](uint32_t buffer, const std::vector<float> SceneMesh::*stream) {
        // A zero handle means the set lacks this stream, as with normals on meshes that have none.
        if (buffer == 0) return;
        // A set of one mesh can send its array directly, without the copy through staging_. Data
        // that is too short takes the longer way, where it is padded.
        if (set.meshes.size() == 1) {
            const std::vector<float>& data = meshes[set.meshes[0]].*stream;
            if (data.size() >= set.vertexCount * 3) {
                rlUpdateVertexBuffer(buffer, data.data(), int(set.vertexCount * 3 * sizeof(float)), 0);
                return;
            }
        }
        // clear keeps the capacity, so repeated updates seldom allocate.
        staging_.clear();
        // Same mesh order and same padding as in uploadSet, so every vertex lands where baseVertex
        // says and the size matches the buffer.
        for (uint32_t m : set.meshes) appendStream(staging_, meshes[m].*stream, meshes[m].vertexCount() * 3);
        rlUpdateVertexBuffer(buffer, staging_.data(), int(staging_.size() * sizeof(float)), 0);
    };
    upload(set.positionBuffer, &SceneMesh::skinnedPositions);
    upload(set.normalBuffer, &SceneMesh::skinnedNormals);
}

void IgbScene::releaseMeshes() {
    for (SceneMesh& mesh : meshes) {
        // Tested before the handle is cleared below, so each mesh counted in uploadSet is taken
        // off exactly once.
        if (mesh.vertexArray) sceneLiveMeshAdd(-1);
        mesh.vertexArray = mesh.positionBuffer = mesh.normalBuffer = mesh.colorBuffer = mesh.texCoordBuffer =
            mesh.indexBuffer = 0;
        mesh.bufferSet = -1;
        mesh.baseVertex = 0;
        mesh.firstIndex = 0;
    }
    // Buffers are unloaded per set, not per mesh, because several meshes can hold the same handle.
    for (SceneBufferSet& set : bufferSets) {
        if (set.vertexArray) rlUnloadVertexArray(set.vertexArray);
        for (uint32_t buffer :
             {set.positionBuffer, set.normalBuffer, set.colorBuffer, set.texCoordBuffer, set.indexBuffer})
            if (buffer) rlUnloadVertexBuffer(buffer);
    }
    bufferSets.clear();
}

// Makes graphics calls if meshes are uploaded, so the scene must go before the graphics context
// does.
IgbScene::~IgbScene() { releaseMeshes(); }

}  // namespace zimbrel::alchemy
