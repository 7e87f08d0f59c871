// GPU side of scenes: textures with their mip chains, filters and wrap modes, mesh
// vertex arrays and buffers, and the release of all of them.
#include "alchemy/igb_image.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "fixtures/scene_build_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gl_api.h"

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// Checks what scene and texture loading leave in OpenGL by reading the objects back from the
// driver. Helpers query texture levels, buffer contents, usage hints and enabled attributes, so
// the tests compare GL's own state with the source data. Each test takes a snapshot of the live
// object counts, builds its content with IgbBuilder, and expects the counts to return to that
// snapshot once the owners are destroyed. Ids needed after destruction are copied beforehand,
// because the objects that held them are gone by then.
struct LiveCounts {
    int textures = 0;
    int meshes = 0;
    // Lets one EXPECT_EQ cover both counts, so a leak of either kind fails the check.
    bool operator==(const LiveCounts&) const = default;
};

// The tests compare two of these snapshots instead of expecting zero, so objects already alive
// when a test starts do not matter.
LiveCounts liveCounts() {
    LiveCounts c;
    sceneLiveCounts(c.textures, c.meshes);
    return c;
}

// Leaves texture 0 bound, not the texture that was bound before the call.
GLint textureParameter(uint32_t id, GLenum parameter) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

std::vector<uint8_t> textureLevel(uint32_t id, int level, int* width = nullptr, int* height = nullptr) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    // Four bytes per pixel to match the GL_RGBA, GL_UNSIGNED_BYTE read below; with a pack
    // alignment of 1 the rows follow each other without padding.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A level that was never defined reports a size of 0 and comes back as an empty vector.
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

// Reads a whole buffer through GL_COPY_READ_BUFFER. Unlike GL_ELEMENT_ARRAY_BUFFER, that binding
// point is not part of a vertex array's state, so even an index buffer can be read without
// disturbing one. T must match the stored element type, as the byte size is divided by its size.
template <typename T>
std::vector<T> bufferContents(uint32_t id) {
    GLint size = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, id);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<T> out(size_t(size) / sizeof(T));
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(out.size() * sizeof(T)), out.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

GLint bufferUsage(uint32_t id) {
    GLint usage = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, id);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return usage;
}

// One character per attribute slot from 0 to 3, so "1011" means that only slot 1 is disabled.
std::string enabledAttributes(uint32_t vertexArray) {
    glBindVertexArray(vertexArray);
    std::string out;
    for (GLuint i = 0; i < 4; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        out += enabled ? '1' : '0';
    }
    glBindVertexArray(0);
    return out;
}

// Every pixel differs from its neighbours, and the seed tells images apart: pixel 3 of gradient(4,
// 2, 10) is 13, 48, 252, 0x80. The channels wrap at 256.
std::vector<uint8_t> gradient(uint32_t w, uint32_t h, uint8_t seed) {
    std::vector<uint8_t> p;
    for (uint32_t i = 0; i < w * h; ++i) p.insert(p.end(), {uint8_t(seed + i), uint8_t(i * 16), uint8_t(255 - i), 0x80});
    return p;
}

}  // namespace

class SceneGpu : public SceneBuildTest {};

TEST_F(SceneGpu, TexturesWithMipChainsFiltersAndWrapModes) {
    const LiveCounts before = liveCounts();
    IgbBuilder b;
    // The chain halves each side and stops at 1: 4 x 2, then 2 x 1, then 1 x 1.
    const int base = igbImage(b, {.name = "wall", .width = 4, .height = 2, .pixels = gradient(4, 2, 10)});
    const int mip1 = igbImage(b, {.width = 2, .height = 1, .pixels = gradient(2, 1, 100)});
    const int mip2 = igbImage(b, {.width = 1, .height = 1, .pixels = gradient(1, 1, 200)});
    // Level 1 of a 4 x 2 base must be 2 x 1, so this width of 3 cannot continue the chain.
    const int wrongSize = igbImage(b, {.width = 3, .height = 1, .pixels = gradient(3, 1, 50)});
    const int walled = igbTextureAttr(b, {.image = base, .magFilter = 0, .minFilter = 5, .wrapS = 0, .wrapT = 1,
                                          .mipImages = {mip1, mip2}});
    // Shares the base image, and so the name, with the attribute above. Its second mip would fit
    // level 2, but it comes after the wrong one and must not be used either.
    const int stopped = igbTextureAttr(b, {.image = base, .magFilter = 3, .minFilter = 5, .wrapS = 2, .wrapT = 7,
                                           .mipImages = {wrongSize, mip2}});
    // An attribute without an image is skipped with a warning and does not stop the other textures
    // from loading.
    const int noImage = b.object("igTextureAttr");
    const auto file = parseIgb(b);

    // Held by pointer so that the test can destroy the set at a chosen point and then look for
    // leftovers.
    auto set = std::make_unique<IgbTextureSet>();
    std::vector<std::string> warnings;
    EXPECT_EQ(igbLoadTextures(*set, *file, &warnings), 2);
    EXPECT_EQ(warnings, std::vector<std::string>{"igTextureAttr#" + std::to_string(noImage) + " without _image"});
    EXPECT_EQ(liveCounts().textures, before.textures + 2);

    const IgbTexture* first = set->findBySource(*file, walled);
    const IgbTexture* second = set->findBySource(*file, stopped);
    // Both pointers are dereferenced from here on, so the test has to stop if either lookup fails.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(set->findByName("wall"), first);  // the first texture of a name keeps it
    EXPECT_EQ(set->findBySource(*file, noImage), nullptr);
    EXPECT_EQ(first->sourcePath, "models/test.igb");
    EXPECT_EQ(igbTextureSourceKey(*file, walled), "models/test.igb#" + std::to_string(walled));

    EXPECT_EQ(first->levelCount, 3);
    EXPECT_EQ(first->width, 4u);
    EXPECT_EQ(first->height, 2u);
    EXPECT_TRUE(glIsTexture(first->id));
    EXPECT_EQ(textureParameter(first->id, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(first->id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(first->id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(first->id, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // The highest level index is one less than levelCount.
    EXPECT_EQ(textureParameter(first->id, GL_TEXTURE_MAX_LEVEL), 2);
    std::string error;
    // The expected pixels come from the decoder, so these checks concern only the upload and not
    // how an image is decoded.
    const auto decodedBase = igbDecodeImage(*file->objectAt(base), &error);
    const auto decodedMip = igbDecodeImage(*file->objectAt(mip1), &error);
    int w = 0, h = 0;
    EXPECT_EQ(textureLevel(first->id, 0, &w, &h), decodedBase->pixels);  // rows as stored, not flipped
    EXPECT_EQ(w, 4);
    EXPECT_EQ(textureLevel(first->id, 1, &w, &h), decodedMip->pixels);
    EXPECT_EQ(h, 1);
    // The 1 x 1 image was made with seed 200, which is its first byte; this shows that the last
    // level holds the right image.
    EXPECT_EQ(textureLevel(first->id, 2)[0], 200);

    // A mip image of the wrong size ends the chain: no mips, so the mip filter falls back.
    EXPECT_EQ(second->levelCount, 1);
    EXPECT_EQ(textureParameter(second->id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(second->id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(second->id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(second->id, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // Copied now because first and second point into the set and dangle once it is reset.
    const uint32_t ids[] = {first->id, second->id};
    set.reset();
    EXPECT_EQ(liveCounts(), before);
    for (uint32_t id : ids) EXPECT_FALSE(glIsTexture(id));
}

TEST_F(SceneGpu, MeshBuffersFollowTheSkinningAndAreReleased) {
    const LiveCounts before = liveCounts();
    IgbBuilder b;
    // The knee stands 2 above the hip, and its second matrix moves points down by 2, into the
    // knee's own space.
    const int skeleton = igbSkeleton(b, "legs", {{"hip", -1, 0, {0, 0, 0}}, {"knee", 0, 1, {0, 2, 0}}},
                                     {igbIdentity(), igbTranslate(0, -2, 0)});
    igbAnimationDatabase(b, {skeleton}, {});
    IgbVertexDesc strip;
    strip.positions = {0, 0, 0, 1, 0, 0, 0, 4, 0, 1, 4, 0};
    strip.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Two weights per vertex, matched with the index pairs below: the two lower vertices follow
    // only the hip, the two upper ones only the knee.
    strip.blendWeights = {1, 0, 1, 0, 0, 1, 0, 1};
    strip.blendIndices = {0, 1, 0, 1, 0, 1, 0, 1};
    const int skinned = igbGeometry(b, "strip", {igbGeometryAttr(b, igbVertexArray(b, strip))});
    const int palette = igbNode(b, "igBlendMatrixSelect", "palette", {skinned});
    b.set(palette, "_blendMatrixIndices", igbRef(igbIntList(b, {0, 1})));
    IgbVertexDesc quad;
    quad.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    quad.colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    quad.texCoords = {0, 0, 1, 0, 0, 1, 1, 1};
    const int plain = igbGeometry(b, "quad", {igbGeometryAttr(b, igbVertexArray(b, quad))});
    // The offset of 50 lies beyond the four vertices, so this mesh ends up without triangles, yet
    // it still gets its place in the buffers.
    const int noTriangles = igbGeometry(b, "empty", {igbGeometryAttr(b, igbVertexArray(b, quad), {.offset = 50})});
    igbSceneInfo(b, igbNode(b, "igGroup", "root", {palette, plain, noTriangles}));

    BuiltScene s = build(b);
    ASSERT_EQ(s.scene->meshes.size(), 3u);
    EXPECT_EQ(liveCounts().meshes, before.meshes + 3);
    // These references are used again after the second upload, so uploadMeshes must refill the
    // existing meshes and not replace the vector's elements.
    const SceneMesh& legs = s.scene->meshes[0];
    const SceneMesh& flat = s.scene->meshes[1];
    const SceneMesh& empty = s.scene->meshes[2];
    for (const SceneMesh* m : {&legs, &flat}) {
        EXPECT_TRUE(glIsVertexArray(m->vertexArray));
        EXPECT_TRUE(glIsBuffer(m->positionBuffer));
        EXPECT_TRUE(glIsBuffer(m->indexBuffer));
    }
    // The two static meshes with the same streams share a set, one after the other.
    ASSERT_EQ(s.scene->bufferSets.size(), 2u);
    EXPECT_NE(legs.vertexArray, flat.vertexArray);
    EXPECT_EQ(empty.vertexArray, flat.vertexArray);
    EXPECT_EQ(empty.positionBuffer, flat.positionBuffer);
    EXPECT_EQ(flat.baseVertex, 0);
    // The quad before it has four vertices, so this mesh's vertices start at 4.
    EXPECT_EQ(empty.baseVertex, 4);
    EXPECT_EQ(empty.firstIndex, uint32_t(flat.indices.size()));
    // The strip has positions and normals; the quad has colours and texture coordinates but no
    // normals, so slot 1 is off.
    EXPECT_EQ(enabledAttributes(legs.vertexArray), "1100");
    EXPECT_EQ(enabledAttributes(flat.vertexArray), "1011");
    // A stream the mesh lacks has buffer id 0.
    EXPECT_EQ(legs.colorBuffer, 0u);
    EXPECT_EQ(flat.normalBuffer, 0u);
    // Skinning rewrites positions and normals for new bone matrices, hence the dynamic hint;
    // streams of static meshes are written once per upload.
    EXPECT_EQ(bufferUsage(legs.positionBuffer), GL_DYNAMIC_DRAW);
    EXPECT_EQ(bufferUsage(legs.normalBuffer), GL_DYNAMIC_DRAW);
    EXPECT_EQ(bufferUsage(flat.positionBuffer), GL_STATIC_DRAW);
    EXPECT_EQ(bufferUsage(flat.colorBuffer), GL_STATIC_DRAW);
    EXPECT_EQ(bufferUsage(flat.texCoordBuffer), GL_STATIC_DRAW);
    // Both static meshes were built from the same quad, so each shared buffer must hold that
    // stream two times in a row.
    auto twice = []<typename T>(std::vector<T> v) {
        v.insert(v.end(), v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(bufferContents<float>(flat.positionBuffer), twice(quad.positions));
    EXPECT_EQ(bufferContents<uint8_t>(flat.colorBuffer), twice(quad.colors));
    EXPECT_EQ(bufferContents<float>(flat.texCoordBuffer), twice(quad.texCoords));
    // Only the quad contributes indices, and they stay relative to its own vertices; baseVertex
    // does the shifting.
    EXPECT_EQ(bufferContents<uint16_t>(flat.indexBuffer), flat.indices);
    EXPECT_EQ(bufferContents<float>(legs.positionBuffer), strip.positions);
    EXPECT_TRUE(empty.indices.empty());

    // New bone matrices reach the buffers: the knee bent a quarter turn about z.
    Mat4 bent = kMat4Identity;
    // Points are row vectors: x turns into +y, y turns into -x, and element 13 puts the result
    // back at the knee's height of 2.
    bent[0] = 0;
    bent[1] = 1;
    bent[4] = -1;
    bent[5] = 0;
    bent[13] = 2;
    const std::vector<Mat4> bones = {kMat4Identity, bent};
    s.scene->applyBoneMatrices(bones);
    // The upper right vertex (1, 4, 0) is (1, 2, 0) seen from the knee, turns to (-2, 1, 0), and
    // is raised by 2 to (-2, 3, 0). The lower two follow the hip and stay put.
    EXPECT_EQ(bufferContents<float>(legs.positionBuffer), (std::vector<float>{0, 0, 0, 1, 0, 0, -2, 2, 0, -2, 3, 0}));
    EXPECT_EQ(bufferContents<float>(legs.positionBuffer), legs.skinnedPositions);
    EXPECT_EQ(bufferContents<float>(legs.normalBuffer), legs.skinnedNormals);

    std::vector<uint32_t> arrays, buffers;
    // Run once before and once after the second upload, so the final checks cover the ids of both
    // layouts. Ids of 0 stand for absent streams and are left out.
    const auto collect = [&] {
        for (const SceneMesh& m : s.scene->meshes) {
            arrays.push_back(m.vertexArray);
            for (uint32_t id : {m.positionBuffer, m.normalBuffer, m.colorBuffer, m.texCoordBuffer, m.indexBuffer})
                if (id) buffers.push_back(id);
        }
    };
    collect();
    // Uploading again, a set per mesh, releases the shared sets first.
    s.scene->uploadMeshes(MeshBuffers::PerMesh);
    // The count must not grow: a second upload replaces the GL objects of the same three meshes.
    EXPECT_EQ(liveCounts().meshes, before.meshes + 3);
    EXPECT_EQ(s.scene->bufferSets.size(), 3u);
    // With a set of its own, the mesh starts at vertex 0 again instead of 4.
    EXPECT_EQ(empty.baseVertex, 0);
    EXPECT_EQ(bufferContents<float>(flat.positionBuffer), quad.positions);
    collect();
    // Scene and textures have separate owners, and both must go before the counts can match the
    // first snapshot.
    s.scene.reset();
    s.textures.reset();
    EXPECT_EQ(liveCounts(), before);
    for (uint32_t id : arrays) EXPECT_FALSE(glIsVertexArray(id));
    for (uint32_t id : buffers) EXPECT_FALSE(glIsBuffer(id));
}

TEST_F(SceneGpu, ATexturedSceneReleasesEverythingItMade) {
    const LiveCounts before = liveCounts();
    // Repeating the build shows a leak as a growing count: each round expects the same totals,
    // which holds only if the round before released everything at the end of its scope.
    for (int round = 0; round < 3; ++round) {
        IgbBuilder b;
        const int image = igbImage(b, {.name = "skin", .width = 2, .height = 2, .pixels = gradient(2, 2, 1)});
        const int bind = b.object("igTextureBindAttr", {{"_texture", igbRef(igbTextureAttr(b, {.image = image}))}});
        IgbVertexDesc v;
        v.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<int> nodes;
        // All four geometries refer to the same bind attribute, so the scene has four meshes but
        // only one texture.
        for (int i = 0; i < 4; ++i) nodes.push_back(igbGeometry(b, "", {bind, igbGeometryAttr(b, igbVertexArray(b, v))}));
        igbSceneInfo(b, igbNode(b, "igGroup", "root", nodes));
        BuiltScene s = build(b);
        EXPECT_EQ(liveCounts(), (LiveCounts{before.textures + 1, before.meshes + 4}));
    }
    EXPECT_EQ(liveCounts(), before);
}
