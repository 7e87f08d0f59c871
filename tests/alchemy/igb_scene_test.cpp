/*
 * Checks how an igb object graph becomes an IgbScene, by writing small files in memory and
 * comparing the result with values worked out by hand. Tests describe objects through an
 * IgbBuilder and link them by the integer slots it hands back, so a child is made before its
 * parent or the link is set afterwards. The fixture's build turns the builder into a BuiltScene
 * with the scene, its textures and the warnings. Tests then read the meshes, or drive the scene
 * through its time, switch and bone calls and read world matrices and skinned streams. A test that
 * replaces the scene clock must restore it, because the clock is shared by the whole process.
 */
#include "alchemy/igb_scene.h"
#include "alchemy/anim_clock.h"
#include "alchemy/scene_clock.h"
#include "fixtures/scene_build_fixture.h"
#include "fixtures/scene_dump.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// The test sequences last four units, so one, two and three units are exactly 1/4, 1/2 and 3/4 of
// them. The interpolated translations 2.5, 5 and 7.5 then carry no rounding and can be compared as
// text.
constexpr int64_t kSceneUnit = 262144;  // 2^18 ns: whole units keep sequence fractions exact

// Four corners of a unit quad in the xy plane, drawn as one strip.
IgbVertexDesc quadVertices() {
    IgbVertexDesc v;
    // The corners run (0,0), (1,0), (0,1), (1,1). A strip over them gives the triangles 0 1 2 and,
    // with the odd one flipped, 1 3 2; both run counter-clockwise seen from +z, the side the
    // normals point to.
    v.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    v.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Four bytes a vertex, with a different colour at each corner, so a stream read with the wrong
    // stride or offset shows up in the scene dump.
    v.colors = {128, 128, 128, 128, 255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 64};
    v.texCoords = {0, 0, 1, 0, 0, 1, 1, 1};
    return v;
}

// n vertices with distinct positions.
IgbVertexDesc lineOfVertices(uint32_t n) {
    IgbVertexDesc v;
    // Vertex i sits at (i, i mod 2, 0). The zigzag keeps three neighbours off a common line, and
    // no two positions are equal, so a triangle is dropped as degenerate only where a test makes
    // two positions equal on purpose.
    for (uint32_t i = 0; i < n; ++i) v.positions.insert(v.positions.end(), {float(i), float(i % 2), 0});
    return v;
}

// A geometry holding the attributes and then one geometry attribute over the vertices.
int geometryNode(IgbBuilder& b, const std::string& name, const IgbVertexDesc& v, std::vector<int> attributes = {},
                 const IgbGeometryAttrDesc& geometry = {}) {
    // The geometry attribute goes in last because attributes apply in list order: state listed
    // after it would not reach the mesh. The vector is taken by value, so the caller's list stays
    // as it was.
    attributes.push_back(igbGeometryAttr(b, igbVertexArray(b, v), geometry));
    return igbGeometry(b, name, attributes);
}

// Points are row vectors here: the result is x times row 0 plus y times row 1 plus z times row 2
// plus the translation in elements 12 to 14.
Vec3 transformed(const Mat4& m, float x, float y, float z) {
    Vec3 out;
    mat4TransformPoint(out, {x, y, z}, m);
    return out;
}

// Text with six decimals makes a failed comparison readable and hides differences below that.
// Negative zero still prints with its sign, so it would not match a plain zero.
std::string vec(const Vec3& v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// The streams are flat, three floats a vertex; v must be less than a third of the vector's size,
// as nothing checks it here.
Vec3 positionOf(const std::vector<float>& positions, size_t v) {
    return {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]};
}

// Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1): a quarter turn about z, exact in floats.
Mat4 quarterTurnZ() {
    // Elements 0 to 2 are the first row and 4 to 6 the second, so (1, 0, 0) goes to (0, 1, 0) and
    // (0, 1, 0) to (-1, 0, 0).
    Mat4 m = kMat4Identity;
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    return m;
}

// With row vectors the left matrix acts first: product(turn, move) turns a point about the origin
// and then moves it. Swapping the arguments would turn the offset as well.
Mat4 product(const Mat4& a, const Mat4& b) {
    Mat4 out;
    return mat4Multiply(out, a, b);
}

Mat4 translation(float x, float y, float z) {
    Mat4 out;
    return mat4Translation(out, x, y, z);
}

}  // namespace

// Adds nothing to the shared fixture; TEST_F takes the suite name from a class, and this gives the
// scene tests their own.
class IgbSceneBuild : public SceneBuildTest {};

// ---------------------------------------------------------------------------
// Meshes and draw state.

TEST_F(IgbSceneBuild, TexturedQuad) {
    IgbBuilder b;
    const int image = igbImage(b, {.name = "brick", .width = 2, .height = 2, .bitsDepth = 32,
                                   .pixels = std::vector<uint8_t>(16, 0x80)});
    // The bind attribute names the texture and a separate state attribute switches texturing on.
    // The two are independent, so both are needed for the "texturing 1" and the texture name in
    // the dump below.
    const int texture = igbTextureAttr(b, {.image = image, .magFilter = 0, .minFilter = 5, .wrapS = 0});
    const int bind = b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}});
    const int enable = b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}});
    const int material = b.object("igMaterialAttr", {{"_diffuse", igbVec4(0.5f, 0.25f, 1, 1)}});
    const int quad = geometryNode(b, "quad", quadVertices(), {bind, enable, material});
    // This transform has no sequence, so it is folded into the mesh's base matrix and leaves no
    // live transform behind: (10, 0, -2) appears in the last row of the dump's base matrix.
    igbSceneInfo(b, igbTransform(b, "place", igbTranslate(10, 0, -2), {quad}));

    BuiltScene s = build(b);
    EXPECT_TRUE(s.warnings.empty());
    ASSERT_EQ(s.textures->textures().size(), 1u);
    ASSERT_EQ(s.scene->meshes.size(), 1u);
    // Compares addresses: the mesh points at the very texture object the set owns, so the set has
    // to outlive the scene's use of it.
    EXPECT_EQ(s.scene->meshes[0].drawState.texture, s.textures->textures()[0].get());
    // The dump is compared whole, with node 15 and array 11 in it. Adding or reordering builder
    // calls above can shift those numbers without the scene being wrong, and a new field in the
    // dump has to be added here too.
    EXPECT_EQ(dumpScene(*s.scene),
              "mesh 0 \"quad\" node 15 array 11 prim 4 verts 4\n"
              "  positions 0 0 0 1 0 0 0 1 0 1 1 0\n"
              "  normals 0 0 1 0 0 1 0 0 1 0 0 1\n"
              "  colors 128 128 128 128 255 0 0 128 0 255 0 128 0 0 255 64\n"
              "  uvs 0 0 1 0 0 1 1 1\n"
              "  triangles 0 1 2 1 3 2\n"
              "  state texture \"brick\" name \"brick\" texturing 1 blend 0 4/5 alpha 0 7/0 depthwrite 1 cull 0/0\n"
              "  state color 1,1,1,1 texmatrix 0 identity textransform -1\n"
              // Fields the file holds as zeros are read as zeros; only absent fields keep their defaults.
              "  state material 0.5,0.25,1,1 0,0,0,0 0,0,0,0 mode 3 lit 1 mask 1111\n"
              "  base [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 10 0 -2 1 ]\n");
}

// Each case supplies attributes for one quad and a check on the draw state its mesh ends with. The
// first case pins the defaults, which gives the later ones their meaning: a value must differ from
// its default to prove that the attribute was read.
TEST_F(IgbSceneBuild, StateAttributes) {
    struct Case {
        const char* name;
        // Takes the builder instead of holding ready-made slots, because a slot number means
        // something only within the builder that made the object.
        std::function<std::vector<int>(IgbBuilder&)> attributes;
        std::function<void(const DrawState&)> check;
    };
    const Case cases[] = {
        {"no attributes",
         [](IgbBuilder&) { return std::vector<int>{}; },
         [](const DrawState& d) {
             EXPECT_FALSE(d.texturingOn);
             EXPECT_FALSE(d.blendingOn);
             EXPECT_EQ(d.blendSource, 4);
             EXPECT_EQ(d.blendDestination, 5);
             EXPECT_EQ(d.alphaFunction, 7);
             EXPECT_TRUE(d.depthWriteOn);
             EXPECT_EQ(d.diffuse, (Color4{0.8f, 0.8f, 0.8f, 1}));
             EXPECT_EQ(d.ambient, (Color4{0, 0, 0, 1}));
             EXPECT_EQ(d.materialMode, 3);
             EXPECT_TRUE(d.lightingOn);
         }},
        {"blend",
         [](IgbBuilder& b) {
             return std::vector<int>{b.object("igBlendStateAttr", {{"_enabled", igbBool(true)}}),
                                     b.object("igBlendFunctionAttr", {{"_src", igbEnum(1)}, {"_dst", igbEnum(6)}})};
         },
         [](const DrawState& d) {
             EXPECT_TRUE(d.blendingOn);
             EXPECT_EQ(d.blendSource, 1);
             EXPECT_EQ(d.blendDestination, 6);
         }},
        {"alpha, depth, cull",
         [](IgbBuilder& b) {
             // The values are chosen away from the defaults: the default alpha function is 7 and
             // depth writing starts switched on, so 4 and false can only come from these
             // attributes.
             return std::vector<int>{b.object("igAlphaStateAttr", {{"_enabled", igbBool(true)}}),
                                     b.object("igAlphaFunctionAttr", {{"_func", igbEnum(4)}, {"_refValue", igbFloat(0.5f)}}),
                                     b.object("igDepthWriteStateAttr", {{"_enabled", igbBool(false)}}),
                                     b.object("igCullFaceAttr", {{"_enabled", igbBool(true)}, {"_mode", igbEnum(1)}})};
         },
         [](const DrawState& d) {
             EXPECT_TRUE(d.alphaTestOn);
             EXPECT_EQ(d.alphaFunction, 4);
             EXPECT_EQ(d.alphaReference, 0.5f);
             EXPECT_FALSE(d.depthWriteOn);
             EXPECT_TRUE(d.cullingOn);
             EXPECT_EQ(d.cullMode, 1);
         }},
        {"colour, material, lighting, mask",
         [](IgbBuilder& b) {
             // The colour mask names only red and blue. Green and alpha are then held in the file
             // as zeros, which are read as false and not replaced by a default, hence the mask
             // true, false, true, false.
             return std::vector<int>{
                 b.object("igColorAttr", {{"_color", igbVec4(0.1f, 0.2f, 0.3f, 0.4f)}}),
                 b.object("igMaterialAttr", {{"_diffuse", igbVec4(1, 0, 0, 1)}, {"_ambient", igbVec4(0, 1, 0, 1)},
                                             {"_emission", igbVec4(0, 0, 1, 1)}}),
                 b.object("igMaterialModeAttr", {{"_mode", igbEnum(1)}}),
                 b.object("igLightingStateAttr", {{"_enabled", igbBool(false)}}),
                 b.object("igColorMaskAttr", {{"_red", igbBool(true)}, {"_blue", igbBool(true)}})};
         },
         [](const DrawState& d) {
             EXPECT_EQ(d.color, (Color4{0.1f, 0.2f, 0.3f, 0.4f}));
             EXPECT_EQ(d.diffuse, (Color4{1, 0, 0, 1}));
             EXPECT_EQ(d.ambient, (Color4{0, 1, 0, 1}));
             EXPECT_EQ(d.emission, (Color4{0, 0, 1, 1}));
             EXPECT_EQ(d.materialMode, 1);
             EXPECT_FALSE(d.lightingOn);
             EXPECT_EQ(d.colorMask, (std::array<bool, 4>{true, false, true, false}));
         }},
        {"texture matrix on unit 0",
         [](IgbBuilder& b) {
             // The translation lies in elements 12 to 14 of the matrix, so a shift of 0.5 along
             // the first texture axis is read back from element 12.
             return std::vector<int>{b.object("igTextureMatrixStateAttr", {{"_enabled", igbBool(true)}}),
                                     b.object("igTextureMatrixAttr", {{"_m", igbMatrix(igbTranslate(0.5f, 0, 0))}})};
         },
         [](const DrawState& d) {
             EXPECT_TRUE(d.textureMatrixOn);
             EXPECT_EQ(d.textureMatrix[12], 0.5f);
         }},
        {"unit 1 attributes change nothing",
         [](IgbBuilder& b) {
             const int image = igbImage(b, {.name = "t", .width = 1, .height = 1, .pixels = {1, 2, 3, 4}});
             const int texture = igbTextureAttr(b, {.image = image});
             // The same four kinds of attribute that do take effect on unit 0. A scene draws with
             // one texture unit, so an attribute for unit 1 must not overwrite what unit 0 holds.
             return std::vector<int>{
                 b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}, {"_unitID", igbInt(1)}}),
                 b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}, {"_unitID", igbInt(1)}}),
                 b.object("igTextureMatrixStateAttr", {{"_enabled", igbBool(true)}, {"_unitID", igbInt(1)}}),
                 b.object("igTextureMatrixAttr", {{"_m", igbMatrix(igbTranslate(0.5f, 0, 0))}, {"_unitID", igbInt(1)}})};
         },
         [](const DrawState& d) {
             EXPECT_EQ(d.texture, nullptr);
             EXPECT_EQ(d.textureName, "");
             EXPECT_FALSE(d.texturingOn);
             EXPECT_FALSE(d.textureMatrixOn);
             EXPECT_EQ(d.textureMatrix[12], 0.0f);
         }},
        {"texture state without _enabled switches texturing on",
         [](IgbBuilder& b) {
             // Redefining the class without fields makes _enabled absent from the file instead of
             // zero. It has to happen before the object is made; an absent field counts as on,
             // while a stored zero would count as off.
             b.defineClass({"igTextureStateAttr", "igVisualAttribute", {}});
             return std::vector<int>{b.object("igTextureStateAttr")};
         },
         [](const DrawState& d) { EXPECT_TRUE(d.texturingOn); }},
        {"vertex blend and fog state do not draw differently",
         [](IgbBuilder& b) {
             // Vertex blending is about bone weights and not about mixing with the frame, so it
             // must not be taken for the blend state that sets blendingOn.
             return std::vector<int>{b.object("igVertexBlendStateAttr", {{"_enabled", igbBool(true)}}),
                                     b.object("igFogStateAttr", {{"_enabled", igbBool(true)}})};
         },
         [](const DrawState& d) { EXPECT_FALSE(d.blendingOn); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgbBuilder b;
        // A fresh builder for each case keeps attributes from one case out of the next one's file.
        igbSceneInfo(b, geometryNode(b, "g", quadVertices(), c.attributes(b)));
        BuiltScene s = build(b);
        // ASSERT returns from the whole test function, which protects the index below but also
        // means that a case failing here keeps the later cases from running.
        ASSERT_EQ(s.scene->meshes.size(), 1u);
        c.check(s.scene->meshes[0].drawState);
    }
}

TEST_F(IgbSceneBuild, AttributesApplyInListOrder) {
    IgbBuilder b;
    const int array = igbVertexArray(b, quadVertices());
    const int blendOn = b.object("igBlendStateAttr", {{"_enabled", igbBool(true)}});
    // One geometry attribute is used three times: directly, in the drawn set and in the hidden
    // set. Unlike a shared node, which is built once, it yields a mesh at each place where it is
    // drawn.
    const int first = igbGeometryAttr(b, array);
    const int set = b.object("igGeometrySetAttr", {{"_geometryAttrList", igbRef(b.list("igGeometryAttrList", {first}))},
                                                   {"_drawState", igbBool(true)}});
    // A set whose _drawState is false contributes no mesh although its list is valid, which is why
    // two meshes come out of three uses.
    const int hidden = b.object("igGeometrySetAttr", {{"_geometryAttrList", igbRef(b.list("igGeometryAttrList", {first}))},
                                                      {"_drawState", igbBool(false)}});
    // The first geometry sees no blending; the set after the blend attribute does.
    const int node = igbGeometry(b, "", {first, blendOn, set, hidden});
    igbSceneInfo(b, node);
    BuiltScene s = build(b);
    ASSERT_EQ(s.scene->meshes.size(), 2u);
    EXPECT_FALSE(s.scene->meshes[0].drawState.blendingOn);
    EXPECT_TRUE(s.scene->meshes[1].drawState.blendingOn);
    // The geometry was given an empty name, so the mesh is called "geometry" followed by the
    // node's slot.
    EXPECT_EQ(s.scene->meshes[0].name, "geometry" + std::to_string(node));
    // State set on a node reaches its children, never its siblings.
    IgbBuilder c;
    const int blend = c.object("igBlendStateAttr", {{"_enabled", igbBool(true)}});
    const int inner = geometryNode(c, "inner", quadVertices());
    const int sibling = geometryNode(c, "sibling", quadVertices());
    // The attribute set with the blend state comes first among root's children. If its state were
    // not undone after the walk leaves it, the sibling visited next would have blending on.
    igbSceneInfo(c, igbNode(c, "igGroup", "root", {igbNode(c, "igAttrSet", "state", {inner}, {blend}), sibling}));
    BuiltScene t = build(c);
    ASSERT_EQ(t.scene->meshes.size(), 2u);
    EXPECT_TRUE(t.scene->meshes[0].drawState.blendingOn);
    EXPECT_FALSE(t.scene->meshes[1].drawState.blendingOn);
}

TEST_F(IgbSceneBuild, TrianglesFromListsAndStrips) {
    struct Case {
        const char* name;
        IgbVertexDesc vertices;
        IgbGeometryAttrDesc geometry;
        std::vector<uint16_t> triangles;
    };
    // Vertex 2 moves from (2, 0, 0) onto vertex 0, so triangle 0 1 2 has two equal corners and is
    // dropped. The next one still comes out flipped as 1 3 2: winding follows the place in the
    // strip, not the number of triangles kept.
    IgbVertexDesc stitched = lineOfVertices(5);
    stitched.positions[6] = 0;  // vertex 2 repeats vertex 0
    stitched.positions[7] = 0;
    IgbVertexDesc nan = lineOfVertices(3);
    // Vertices 0 and 2 get the same contents, (NaN, 5, 0). Compared as floats they differ, since
    // NaN is unequal to itself, and the triangle stays; a bytewise comparison would drop it.
    nan.positions[0] = nan.positions[6] = std::numeric_limits<float>::quiet_NaN();
    nan.positions[1] = nan.positions[7] = 5;
    // Without strip lengths, the vertices from the offset on form one strip. With lengths, strips
    // follow one another: {2, 3} from offset 2 spends vertices 2 and 3 without a triangle and then
    // gives 4 5 6. A length beyond the remaining vertices is cut to them, so 0xFFFFFFFF takes all
    // five and leaves none for the strip after it. Type 3 is a list, where a tail of fewer than
    // three vertices is dropped.
    const Case cases[] = {
        {"strip of 5", lineOfVertices(5), {}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {"degenerate stitch", stitched, {}, {1, 3, 2, 2, 3, 4}},
        {"strip lengths 4 and 3", lineOfVertices(7), {.strips = {4, 3}}, {0, 1, 2, 1, 3, 2, 4, 5, 6}},
        {"strip of 2 and one of 3 from offset 2", lineOfVertices(7), {.offset = 2, .strips = {2, 3}},
         {4, 5, 6}},
        {"strip running past the range", lineOfVertices(5), {.strips = {0xFFFFFFFF, 3}},
         {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {"strip from an offset past the range", lineOfVertices(5), {.offset = 9}, {}},
        {"strip from an offset", lineOfVertices(5), {.offset = 2}, {2, 3, 4}},
        {"list of 7", lineOfVertices(7), {.primType = 3}, {0, 1, 2, 3, 4, 5}},
        {"list from offset 1", lineOfVertices(7), {.primType = 3, .offset = 1}, {1, 2, 3, 4, 5, 6}},
        {"NaN positions never count as equal", nan, {.primType = 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgbBuilder b;
        igbSceneInfo(b, geometryNode(b, "g", c.vertices, {}, c.geometry));
        BuiltScene s = build(b);
        EXPECT_TRUE(s.warnings.empty());
        // Even the case whose offset lies past the range must give a mesh; it simply has no
        // indices, and no warning is due.
        ASSERT_EQ(s.scene->meshes.size(), 1u);
        EXPECT_EQ(s.scene->meshes[0].indices, c.triangles);
    }
}

TEST_F(IgbSceneBuild, GeometryThatCannotBeDrawnIsSkippedWithAWarning) {
    IgbBuilder b;
    const int array = igbVertexArray(b, lineOfVertices(3));
    // What the index array holds does not matter here: a reference to one is enough for the
    // geometry to be refused, so a bare igObject will do.
    const int indexed = igbGeometryAttr(b, array, {.indexArray = b.object("igObject")});
    const int fan = igbGeometryAttr(b, array, {.primType = 5});
    const int big = igbGeometryAttr(b, igbVertexArray(b, lineOfVertices(65536)));
    // The largest array that is kept, next to the smallest one refused. As a triangle list its
    // 65535 vertices make exactly 21845 triangles, so the index count equals the vertex count and
    // the last index is 65534.
    const int biggestKept = igbGeometryAttr(b, igbVertexArray(b, lineOfVertices(65535)), {.primType = 3});
    igbSceneInfo(b, igbGeometry(b, "g", {indexed, fan, big, biggestKept}));
    BuiltScene s = build(b);
    // The warnings come in the order of the attribute list, and a refused attribute does not stop
    // the ones after it: the mesh that is kept is the last of the four.
    EXPECT_EQ(s.warnings, (std::vector<std::string>{
                              "indexed geometry (igGeometryAttr._indexArray) not supported, slot " + std::to_string(indexed),
                              "unsupported primitive type 5",
                              "vertex array too large for 16-bit indices: 65536",
                          }));
    ASSERT_EQ(s.scene->meshes.size(), 1u);
    EXPECT_EQ(s.scene->meshes[0].vertexCount(), 65535u);
    EXPECT_EQ(s.scene->meshes[0].indices.size(), 65535u);
    EXPECT_EQ(s.scene->meshes[0].indices.back(), 65534);
}

// The file does not state how many weights a vertex has; it follows from the stream length. With
// two vertices, four weights mean two each. Zero to the right of the palette flag means that the
// streams were rejected: lengths that disagree, more than four a vertex, or a count such as 3 that
// two vertices cannot share.
TEST_F(IgbSceneBuild, BlendWeightStreams) {
    struct Case {
        const char* name;
        std::vector<float> weights;
        std::vector<uint8_t> indices;
        bool withPalette;
        int perVertex;
        bool skinned;
    };
    const Case cases[] = {
        {"two per vertex, palette", {1, 0, 0.5f, 0.5f}, {0, 1, 0, 1}, true, 2, true},
        {"two per vertex, no palette", {1, 0, 0.5f, 0.5f}, {0, 1, 0, 1}, false, 2, false},
        {"one per vertex", {1, 1}, {0, 1}, true, 1, true},
        {"four per vertex", {0.25f, 0.25f, 0.25f, 0.25f, 1, 0, 0, 0}, {0, 1, 0, 1, 1, 0, 0, 0}, true, 4, true},
        {"counts disagree", {1, 0, 0.5f, 0.5f}, {0, 1}, true, 0, false},
        {"five per vertex", std::vector<float>(10, 0.2f), std::vector<uint8_t>(10, 0), true, 0, false},
        {"not whole vertices", {1, 0, 1}, {0, 1, 0}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgbBuilder b;
        IgbVertexDesc v = lineOfVertices(2);
        v.blendWeights = c.weights;
        v.blendIndices = c.indices;
        const int geometry = geometryNode(b, "g", v);
        int root = geometry;
        if (c.withPalette) {
            // The palette belongs to a node above the geometry and reaches the mesh on the way
            // down, as state does.
            root = igbNode(b, "igBlendMatrixSelect", "palette", {geometry});
            b.set(root, "_blendMatrixIndices", igbRef(igbIntList(b, {3, 4})));
        }
        igbSceneInfo(b, root);
        BuiltScene s = build(b);
        ASSERT_EQ(s.scene->meshes.size(), 1u);
        const SceneMesh& m = s.scene->meshes[0];
        EXPECT_EQ(m.weightsPerVertex, c.perVertex);
        EXPECT_EQ(m.skinned, c.skinned);
        // Rejected streams leave an empty weight vector and not a partial one, so weightsPerVertex
        // and the vector's size always agree. The palette is stored regardless, as the check after
        // this one shows.
        EXPECT_EQ(m.blendWeights.size(), size_t(c.perVertex) * 2);
        EXPECT_EQ(m.bonePalette, (c.withPalette ? std::vector<int32_t>{3, 4} : std::vector<int32_t>{}));
    }
}

// ---------------------------------------------------------------------------
// Switches.

TEST_F(IgbSceneBuild, SwitchSelectsChildrenInPairs) {
    IgbBuilder b;
    std::vector<int> children;
    for (const char* name : {"a", "b", "c", "d"}) children.push_back(geometryNode(b, name, quadVertices()));
    const int door = igbSwitch(b, "door", children, 0b0101);
    const int lamp = igbSwitch(b, "lamp", {geometryNode(b, "e", quadVertices())});
    igbSceneInfo(b, igbNode(b, "igGroup", "root", {door, lamp}));
    BuiltScene s = build(b);
    IgbScene& scene = *s.scene;
    ASSERT_EQ(scene.meshes.size(), 5u);
    // A condition pairs the switch's slot with the child's position under it. The mesh is visible
    // while the bit at that position is set in the switch's mask.
    EXPECT_EQ(scene.meshes[2].switchConditions, (std::vector<SwitchCondition>{{door, 2}}));
    EXPECT_EQ(scene.meshes[4].switchConditions, (std::vector<SwitchCondition>{{lamp, 0}}));
    EXPECT_EQ(scene.transforms.size(), 0u);

    // One digit a mesh, in build order: a, b, c and d under the door, then e under the lamp.
    auto visible = [&] {
        std::string v;
        for (int i = 0; i < 5; ++i) v += scene.isMeshVisible(i) ? '1' : '0';
        return v;
    };
    EXPECT_EQ(visible(), "10101");  // a switch without _childMask shows everything
    // Child 2 is already shown and its partner 3 already hidden, so the mask stays 0101. Selecting
    // 1 afterwards sets bit 1 and clears bit 0 while bits 2 and 3 stand, which gives 0110.
    EXPECT_EQ(scene.setSwitch("door", 2), 1);
    EXPECT_EQ(scene.switches[0].childMask, 0b0101u);
    EXPECT_EQ(scene.setSwitch("door", 1), 1);
    EXPECT_EQ(scene.switches[0].childMask, 0b0110u);
    EXPECT_EQ(visible(), "01101");
    EXPECT_EQ(scene.switches[0].selectedChild, 1);
    EXPECT_EQ(scene.setSwitch("door", -1), 1);
    EXPECT_EQ(scene.switches[0].childMask, 0xFFFFFFFFu);
    // The lamp has one child, at position 0. Selecting 1 names a child that does not exist but
    // still hides the partner, so e disappears while the door, reset to -1, shows its four.
    EXPECT_EQ(scene.setSwitch("lamp", 1), 1);
    EXPECT_EQ(visible(), "11110");
    // An unknown name changes nothing and is reported by the return value 0.
    EXPECT_EQ(scene.setSwitch("nothing", 0), 0);
    EXPECT_FALSE(scene.isMeshVisible(5));
    EXPECT_FALSE(scene.isMeshVisible(-1));

    // A child at position 32 or beyond has no bit in the mask: it is never hidden.
    IgbBuilder wide;
    // The spacer is made once and its slot repeated 32 times, which puts the quad at position 32.
    std::vector<int> many(32, igbNode(wide, "igGroup", "spacer"));
    many.push_back(geometryNode(wide, "far", quadVertices()));
    // Bit 0 is clear on purpose. A shift by 32 is undefined in C++, and on processors that take
    // the count modulo 32 it would read bit 0 and hide the mesh.
    igbSceneInfo(wide, igbSwitch(wide, "wide", many, 0xFFFFFFFEu));
    BuiltScene w = build(wide);
    ASSERT_EQ(w.scene->meshes.size(), 1u);
    EXPECT_EQ(w.scene->meshes[0].switchConditions.at(0).second, 32);
    EXPECT_TRUE(w.scene->isMeshVisible(0));
}

// ---------------------------------------------------------------------------
// Transforms.

TEST_F(IgbSceneBuild, AnimatedTransformFollowsItsSequence) {
    // The graph is root, spin, lift, box, and only spin has a sequence. What lies below it is
    // folded into the mesh's local matrix and what lies above into its parent matrix, so a world
    // position is local, then the live transform, then parent.
    IgbBuilder b;
    IgbSequenceDesc slide;
    slide.translations = {{0, 0, 0}, {10, 0, 0}};
    slide.times = {0, 4 * kSceneUnit};
    slide.duration = 4 * kSceneUnit;
    slide.playMode = 1;
    const int box = geometryNode(b, "box", quadVertices());
    const int lift = igbTransform(b, "lift", igbTranslate(0, 0, 1), {box});
    const int spin = igbTransform(b, "spin", igbTranslate(0, 5, 0), {lift}, 0, igbTransformSequence(b, slide));
    igbSceneInfo(b, igbTransform(b, "root", igbTranslate(100, 0, 0), {spin}));
    BuiltScene s = build(b);
    IgbScene& scene = *s.scene;
    // The static transforms root and lift do not appear in this list; only spin needs a value that
    // can change.
    ASSERT_EQ(scene.transforms.size(), 1u);
    ASSERT_EQ(scene.sequences.size(), 1u);
    const SceneMesh& mesh = scene.meshes.at(0);
    EXPECT_EQ(mesh.transformIndex, 0);
    EXPECT_EQ(dumpMatrix(mesh.localMatrix), dumpMatrix(translation(0, 0, 1)));
    EXPECT_EQ(dumpMatrix(mesh.parentMatrix), dumpMatrix(translation(100, 0, 0)));
    // The path holds child positions from the walk's root: spin is child 0 of root. The empty path
    // would be root itself, which is not a live transform, so looking it up gives -1.
    EXPECT_EQ(scene.transforms[0].graphPath, std::vector<int32_t>{0});
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{0}), 0);
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{}), -1);
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{0, 0}), -1);

    auto world = [&] { return vec(transformed(scene.meshWorldMatrix(mesh), 0, 0, 0)); };
    EXPECT_EQ(world(), vec({100, 5, 1}));  // before any evaluation: the static matrix
    scene.evaluateTransformsAt(2 * kSceneUnit);
    // The sequence replaces the static matrix and is not added to it: halfway it gives (5, 0, 0),
    // and spin's own y of 5 is gone from the world position.
    EXPECT_EQ(world(), vec({105, 0, 1}));
    scene.evaluateTransformsAt(40 * kSceneUnit);  // held at the last key
    EXPECT_EQ(world(), vec({110, 0, 1}));

    // One evaluation per distinct time.
    scene.transforms[0].current[13] = 77;
    // The value 77 was written by hand over the evaluated one. Asking for the same time again must
    // leave it there; a second computation would put 0 back.
    scene.evaluateTransformsAt(40 * kSceneUnit);
    EXPECT_EQ(scene.transforms[0].current[13], 77.0f);

    // The scene's own time, else the clock, else 0.
    scene.sceneTime = 1 * kSceneUnit;
    scene.evaluateTransforms();
    // One unit of four along a slide of 10 gives 2.5, on top of root's 100.
    EXPECT_EQ(world(), vec({102.5f, 0, 1}));
    scene.sceneTime = -1;
    // A negative sceneTime hands the choice to the clock, and with no clock either the time is 0.
    // The clock is one setting for the process, so it has to be restored before the test ends or
    // later tests would see it.
    sceneSetClock(nullptr);
    scene.evaluateTransforms();
    EXPECT_EQ(world(), vec({100, 0, 1}));
    sceneSetClock([] { return 3 * kSceneUnit; });
    scene.evaluateTransforms();
    // Back to the process default, the animation clock.
    sceneSetClock([] { return int64_t(animClockNow()); });
    EXPECT_EQ(world(), vec({107.5f, 0, 1}));

    // Moving a transform that follows its sequence changes its static matrix only:
    // the sequence's value stands until the next evaluation.
    scene.setTransformTranslation(0, 7, 8, 9);
    // 107.5 is the position from clock time 3: 10 times 3/4, plus 100. The new static matrix is
    // stored but not yet used for drawing.
    EXPECT_EQ(world(), vec({107.5f, 0, 1}));
    scene.setTransformTranslation(0, 0, 5, 0);
    // A scene time of 0 is the scene's own: the clock (at 3) is not asked.
    sceneSetClock([] { return 3 * kSceneUnit; });
    scene.sceneTime = 0;
    scene.evaluateTransforms();
    EXPECT_EQ(world(), vec({100, 0, 1}));
    scene.sceneTime = -1;
    sceneSetClock([] { return int64_t(animClockNow()); });

    // Freezing drops the sequence's value and goes back to the static matrix, which is why the
    // translation was set to (0, 5, 0) again above. From here on evaluation leaves the transform
    // alone.
    scene.freezeTransform(0);
    EXPECT_EQ(world(), vec({100, 5, 1}));
    scene.evaluateTransformsAt(2 * kSceneUnit);
    EXPECT_EQ(world(), vec({100, 5, 1}));
    // With no sequence to follow, a new translation takes effect at once: 100 + 7, 8, and 9 + 1
    // from lift.
    scene.setTransformTranslation(0, 7, 8, 9);
    EXPECT_EQ(world(), vec({107, 8, 10}));
    // Out of range: ignored.
    scene.freezeTransform(5);
    // The scene has one transform, so -1 and 1 are the nearest indices on either side of the valid
    // range.
    scene.setTransformTranslation(-1, 0, 0, 0);
    scene.setTransformTranslation(1, 0, 0, 0);
    EXPECT_EQ(world(), vec({107, 8, 10}));
    scene.evaluateTransformsAt(4 * kSceneUnit);  // still frozen
    EXPECT_EQ(world(), vec({107, 8, 10}));
}

TEST_F(IgbSceneBuild, NestedAndTextureTransforms) {
    IgbBuilder b;
    IgbSequenceDesc slide;
    slide.translations = {{0, 0, 0}, {10, 0, 0}};
    slide.times = {0, 4 * kSceneUnit};
    slide.duration = 4 * kSceneUnit;
    const int outerSequence = igbTransformSequence(b, slide);
    const int innerSequence = igbTransformSequence(b, slide);
    const int inner = geometryNode(b, "inner", quadVertices());
    const int innerLive = igbTransform(b, "innerLive", igbTranslate(0, 1, 0), {inner}, 0, innerSequence);
    const int scrolled = geometryNode(b, "scrolled", quadVertices());
    // The 9 makes this a texture transform: it is stored as the transform's target and moves
    // texture coordinates in place of geometry.
    const int uvScroll = igbTransform(b, "uv", igbTranslate(0.5f, 0, 0), {scrolled}, 9);
    // The input is an object of a kind that cannot animate. The transform is still listed as live,
    // with sequence -1, so callers can move it by hand.
    const int badInput = igbTransform(b, "bad", igbTranslate(0, 0, 3), {}, 0, b.object("igTransform"));
    const int outer = igbTransform(b, "outer", igbTranslate(0, 0, 2), {innerLive, uvScroll, badInput}, 0, outerSequence);
    igbSceneInfo(b, outer);
    BuiltScene s = build(b);
    IgbScene& scene = *s.scene;
    EXPECT_EQ(s.warnings, std::vector<std::string>{"transform input igTransform not supported"});
    ASSERT_EQ(scene.transforms.size(), 4u);
    // Here the walk's root is itself a live transform, so the empty path finds it. Indices follow
    // the order of the walk: outer 0, then its children 1 to 3.
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{}), 0);  // the walk's root
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{0}), 1);
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{1}), 2);
    EXPECT_EQ(scene.findTransform(std::vector<int32_t>{2}), 3);
    EXPECT_EQ(scene.transforms[2].target, 9);
    EXPECT_EQ(scene.transforms[3].sequence, -1);

    scene.evaluateTransformsAt(2 * kSceneUnit);
    // The inner mesh follows the inner animation; the outer one enters only through
    // the parent matrix captured at build time, with its static value.
    const SceneMesh& innerMesh = scene.meshes.at(0);
    EXPECT_EQ(innerMesh.transformIndex, 1);
    // The inner slide gives x 5 and the outer transform adds its static z of 2. Had the outer
    // slide counted as well, the result would be (10, 0, 0).
    EXPECT_EQ(vec(transformed(scene.meshWorldMatrix(innerMesh), 0, 0, 0)), vec({5, 0, 2}));
    // A texture transform drives the texture matrix and leaves the geometry where it is.
    const SceneMesh& scrolledMesh = scene.meshes.at(1);
    EXPECT_EQ(scrolledMesh.drawState.textureTransform, 2);
    // The geometry below a texture transform stays attached to the nearest geometry transform
    // above it, the outer one, whose slide puts it at (5, 0, 0).
    EXPECT_EQ(scrolledMesh.transformIndex, 0);
    EXPECT_EQ(vec(transformed(scene.meshWorldMatrix(scrolledMesh), 0, 0, 0)), vec({5, 0, 0}));
    // With no sequence, evaluation leaves the static value in place as the current one.
    EXPECT_EQ(scene.transforms[2].current[12], 0.5f);
    // A live transform without a sequence moves at once when its translation is set.
    scene.setTransformTranslation(3, 1, 2, 3);
    EXPECT_EQ(vec({scene.transforms[3].current[12], scene.transforms[3].current[13], scene.transforms[3].current[14]}),
              vec({1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Skeletons and skinning.

TEST_F(IgbSceneBuild, SkeletonBindMatrices) {
    IgbBuilder b;
    // All zeros, so it has no inverse; the bone whose joint uses it must end up with an identity
    // bind matrix instead of infinities or NaN.
    IgbMatrix singular{};
    const int skeleton = igbSkeleton(b, "body",
                                     {
                                         {"root", -1, 0, {0, 0, 0}},
                                         {"arm", 0, -1, {0, 2, 0}},
                                         {"hand", 3, -1, {0, 1, 0}},  // listed before its parent
                                         {"elbow", 1, -1, {0, 0, 3}},
                                         {"loopA", 5, -1, {1, 1, 1}},
                                         {"loopB", 4, -1, {1, 1, 1}},
                                         {"self", 6, -1, {1, 1, 1}},
                                         {"orphan", 99, -1, {4, 0, 0}},
                                         {"singular", -1, 1, {0, 0, 0}},
                                         {"underLoop", 4, -1, {1, 1, 1}},
                                         {"pastTheEnd", 11, -1, {0, 0, 5}},  // parent one past the last bone
                                     },
                                     {igbTranslate(-1, 0, 0), singular});
    igbAnimationDatabase(b, {skeleton}, {});
    igbSceneInfo(b, geometryNode(b, "g", quadVertices()));
    BuiltScene s = build(b);
    const std::string dump = dumpScene(*s.scene);
    // A bone with a joint takes the inverse of its inverse joint matrix, so the root lands at x =
    // 1 although its own translation is 0. A bone without one adds its translation to its parent's
    // bind: elbow is (1, 2, 3) and hand, listed earlier, (1, 3, 3). Bones in or under a parent
    // loop get the identity, and a parent index outside the list, such as 99 or 11 for bones 0 to
    // 10, counts as no parent.
    EXPECT_NE(dump.find("skeleton \"body\" joints 2 joint-to-bone [0 8]\n"
                        "  bone 0 \"root\" parent -1 joint 0 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 1 0 0 1 ]\n"
                        "  bone 1 \"arm\" parent 0 joint -1 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 1 2 0 1 ]\n"
                        "  bone 2 \"hand\" parent 3 joint -1 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 1 3 3 1 ]\n"
                        "  bone 3 \"elbow\" parent 1 joint -1 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 1 2 3 1 ]\n"
                        "  bone 4 \"loopA\" parent 5 joint -1 bind identity\n"
                        "  bone 5 \"loopB\" parent 4 joint -1 bind identity\n"
                        "  bone 6 \"self\" parent 6 joint -1 bind identity\n"
                        "  bone 7 \"orphan\" parent 99 joint -1 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 4 0 0 1 ]\n"
                        "  bone 8 \"singular\" parent -1 joint 1 bind identity\n"
                        "  bone 9 \"underLoop\" parent 4 joint -1 bind identity\n"
                        "  bone 10 \"pastTheEnd\" parent 11 joint -1 bind [ 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 5 1 ]\n"),
              std::string::npos)
        << dump;
    EXPECT_TRUE(s.scene->skeleton.valid);

    // A skeleton is valid from one bone on; one without bones is read all the same.
    for (const auto& [bones, valid] : {std::pair{std::vector<IgbBoneDesc>{}, false},
                                       {std::vector<IgbBoneDesc>{{"root", -1, -1, {0, 0, 0}}}, true}}) {
        // Neither variant has joints, so validity here depends on the bone count alone, and the
        // name is read even for the empty skeleton.
        IgbBuilder few;
        igbAnimationDatabase(few, {igbSkeleton(few, "few", bones, {})}, {});
        igbSceneInfo(few, geometryNode(few, "g", quadVertices()));
        BuiltScene built = build(few);
        EXPECT_EQ(built.scene->skeleton.name, "few");
        EXPECT_EQ(built.scene->skeleton.valid, valid) << bones.size();
    }
}

namespace {

// A strip of three rungs up the y axis over two bones: the hip at the origin and
// the knee at y = 2. The bottom rung follows the hip, the top rung the knee, the
// middle rung both by halves.
IgbBuilder twoBoneStrip(int* paletteNode = nullptr) {
    IgbBuilder b;
    // Each inverse joint matrix undoes the bone's rest place: the hip needs nothing, the knee a
    // move by -2 in y. The products with the rest matrices are then the identity and the rest pose
    // leaves the strip unchanged.
    const int skeleton = igbSkeleton(b, "legs", {{"hip", -1, 0, {0, 0, 0}}, {"knee", 0, 1, {0, 2, 0}}},
                                     {igbIdentity(), igbTranslate(0, -2, 0)});
    igbAnimationDatabase(b, {skeleton}, {});
    IgbVertexDesc v;
    v.positions = {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0, 0, 4, 0, 1, 4, 0};
    v.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Two weights a vertex and two vertices a rung: (1, 0) at the bottom, halves in the middle,
    // (0, 1) at the top. Each vertex names both palette entries, so the weights alone decide which
    // bone it follows.
    v.blendWeights = {1, 0, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 1};
    v.blendIndices = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    const int palette = igbNode(b, "igBlendMatrixSelect", "palette", {geometryNode(b, "strip", v)});
    // Palette entries are joint numbers, which the skeleton then maps to bones. Here both steps
    // are one to one, so blend index 1 means the knee.
    b.set(palette, "_blendMatrixIndices", igbRef(igbIntList(b, {0, 1})));
    if (paletteNode) *paletteNode = palette;
    igbSceneInfo(b, palette);
    return b;
}

// The knee bent a quarter turn about z: the knee's rest matrix after a local turn.
std::vector<Mat4> bentKnee() { return {kMat4Identity, product(quarterTurnZ(), translation(0, 2, 0))}; }

}  // namespace

TEST_F(IgbSceneBuild, TwoBoneSkinnedStrip) {
    BuiltScene s = build(twoBoneStrip());
    IgbScene& scene = *s.scene;
    ASSERT_EQ(scene.meshes.size(), 1u);
    SceneMesh& mesh = scene.meshes[0];
    EXPECT_TRUE(mesh.skinned);
    EXPECT_EQ(mesh.skinnedPositions, mesh.positions);  // built in the rest pose

    scene.applyBoneMatrices(bentKnee());
    // Vertex 5 rests at (1, 4, 0): less the knee's rest place (1, 2, 0), turned (-2, 1, 0), moved
    // back (-2, 3, 0). Vertex 3 at (1, 2, 0) stays under the hip and goes to (0, 3, 0) under the
    // knee, and the halves meet at (0.5, 2.5, 0).
    const char* expected[] = {"0,0,0", "1,0,0", "0,2,0", "0.5,2.5,0", "-2,2,0", "-2,3,0"};
    for (size_t v = 0; v < 6; ++v) {
        const Vec3 p = positionOf(mesh.skinnedPositions, v);
        char text[64];
        std::snprintf(text, sizeof text, "%g,%g,%g", double(p.x), double(p.y), double(p.z));
        EXPECT_EQ(std::string(text), expected[v]) << "vertex " << v;
    }
    // The knee turns about z, so a normal along z must come through unchanged.
    EXPECT_EQ(positionOf(mesh.skinnedNormals, 5).z, 1.0f);

    scene.skinToBind();
    EXPECT_EQ(mesh.skinnedPositions, mesh.positions);
}

TEST_F(IgbSceneBuild, SkinningWeightRules) {
    BuiltScene s = build(twoBoneStrip());
    const IgbScene& scene = *s.scene;
    // The hip moves by 10 in z and the knee by 5 in x from its rest place. As neither stands
    // still, a vertex that ends at its rest position was truly left alone or given the identity,
    // not carried by a bone that happened not to move.
    const std::vector<Mat4> bones = {translation(0, 0, 10), translation(5, 2, 0)};  // both bones moved
    struct Case {
        const char* name;
        std::vector<float> weights;
        std::vector<uint8_t> indices;
        std::vector<int32_t> palette;
        Vec3 top;  // where vertex 4, at (0, 4, 0), ends
    };
    // Vertex 4 wholly on the knee ends at (5, 4, 0). Two weights of 0.6 sum to 1.2 and scale that
    // to (6, 4.8, 0). An entry past the palette adds nothing, while a palette joint outside the
    // inverse joints adds the rest position itself. A weight sum of 0 keeps the rest position,
    // where a plain sum would collapse to the origin.
    const Case cases[] = {
        {"all weights 0 keep the rest position", {0, 0}, {0, 1}, {0, 1}, {0, 4, 0}},
        {"halves on one entry move as a whole", {0.5f, 0.5f}, {1, 1}, {0, 1}, {5, 4, 0}},
        {"weights are not renormalised", {0.6f, 0.6f}, {1, 1}, {0, 1}, {6, 4.8f, 0}},
        {"an index beyond the palette is ignored", {1, 1}, {1, 7}, {0, 1}, {5, 4, 0}},
        {"a joint beyond the inverse joints stays at the identity", {1, 0}, {0, 1}, {5, 1}, {0, 4, 0}},
        {"the joint just past the inverse joints stays at the identity", {1, 0}, {0, 1}, {2, 1}, {0, 4, 0}},
        {"a negative joint stays at the identity", {1, 0}, {0, 1}, {-3, 1}, {0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that one case's weights and palette do not leak into the next.
        // skinMesh reads the skeleton from the scene but writes to the mesh it is given.
        SceneMesh mesh = scene.meshes[0];
        mesh.bonePalette = c.palette;
        for (size_t j = 0; j < 2; ++j) {
            // Vertex 4 starts at 4 times 2 in both streams, as this strip holds two weights a
            // vertex.
            mesh.blendWeights[4 * 2 + j] = c.weights[j];
            mesh.blendIndices[4 * 2 + j] = c.indices[j];
        }
        scene.skinMesh(mesh, bones);
        const Vec3 p = positionOf(mesh.skinnedPositions, 4);
        EXPECT_NEAR(p.x, c.top.x, 1e-5);
        EXPECT_NEAR(p.y, c.top.y, 1e-5);
        EXPECT_NEAR(p.z, c.top.z, 1e-5);
    }
    // One to four weights a vertex, with normals and without: each vertex whole on the knee,
    // turned about every axis.
    Mat4 turned;
    mat4FromEuler(turned, 0.3f, -0.7f, 1.1f);
    mat4SetTranslation(turned, {1, 4, -2});
    const std::vector<Mat4> pose = {kMat4Identity, turned};
    for (int32_t k = 1; k <= 4; ++k) {
        for (bool normals : {true, false}) {
            SCOPED_TRACE(std::to_string(k) + (normals ? " weights with normals" : " weights without normals"));
            SceneMesh mesh = scene.meshes[0];
            mesh.weightsPerVertex = k;
            // The streams are resized with weightsPerVertex, 6 vertices times k entries, because
            // the two must agree. Only the first entry of a vertex carries weight; the rest are
            // zeros on palette entry 0, so reading with a wrong stride would pull vertices off the
            // knee.
            mesh.blendWeights.assign(size_t(6 * k), 0.0f);
            mesh.blendIndices.assign(size_t(6 * k), 0);
            for (size_t v = 0; v < 6; ++v) {
                mesh.blendWeights[v * size_t(k)] = 1;
                mesh.blendIndices[v * size_t(k)] = 1;
            }
            if (!normals) {  // no storage left behind that a stray write could use
                // Swapping with an empty vector gives the memory back, which clear() need not do.
                std::vector<float>().swap(mesh.normals);
                std::vector<float>().swap(mesh.skinnedNormals);
            }
            scene.skinMesh(mesh, pose);
            for (size_t v = 0; v < 6; ++v) {
                // The knee's rest place (y 2) undone, then the turned knee's rows.
                const float q[3] = {mesh.positions[v * 3], mesh.positions[v * 3 + 1] - 2, mesh.positions[v * 3 + 2]};
                for (size_t c = 0; c < 3; ++c) {
                    EXPECT_NEAR(mesh.skinnedPositions[v * 3 + c],
                                q[0] * turned[c] + q[1] * turned[4 + c] + q[2] * turned[8 + c] + turned[12 + c], 1e-5)
                        << v;
                    if (normals) {
                        // A rest normal of (0, 0, 1) picks out the third row of the turn, and
                        // neither the translation nor the rest offset has a part in it.
                        EXPECT_NEAR(mesh.skinnedNormals[v * 3 + c], turned[8 + c], 1e-5) << v;  // from +z
                    }
                }
            }
            EXPECT_EQ(mesh.skinnedNormals.size(), normals ? 18u : 0u);
        }
    }
}

// Skinning rounds as float sums taken in their written order, to the bit: a
// reordering or a fused multiply-add changes the last bits and shows here.
TEST_F(IgbSceneBuild, SkinningRoundsAsOrderedFloatSums) {
    BuiltScene s = build(twoBoneStrip());
    const IgbScene& scene = *s.scene;
    SceneMesh mesh = scene.meshes[0];
    // The edited elements are x of vertex 0, y of vertex 1 and z of vertex 2, so that a signed
    // zero, a tiny value and an inexact one pass through different columns of the sums.
    mesh.positions[0] = -0.0f;  // a negative zero stays one through the sums
    mesh.positions[4] = 1e-30f;
    mesh.positions[8] = 3.3f;
    mesh.normals[6] = 0.1f;
    for (size_t i = 0; i < mesh.blendWeights.size(); i += 2) {
        // Neither 0.3 nor 0.7 has an exact float form, so the weighted sums round. The halves and
        // ones of the original strip would hide a change in the order of operations.
        mesh.blendWeights[i] = 0.3f;
        mesh.blendWeights[i + 1] = 0.7f;
    }
    Mat4 odd = kMat4Identity;
    // Fills the matrix with uneven, mostly inexact values and leaves element 15 at 1. It is not a
    // rotation, so the transformed normals need a real normalisation.
    for (size_t i = 0; i < 15; ++i) odd[i] = 1.0f / float(i + 3) - 0.1f;
    const std::vector<Mat4> bones = {odd, product(odd, translation(0.7f, 1.9f, -0.3f))};
    scene.skinMesh(mesh, bones);

    std::vector<float> positions(mesh.positions.size()), normals(mesh.normals.size());
    for (size_t v = 0; v < mesh.vertexCount(); ++v) {
        float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        const float* x = &mesh.positions[v * 3];
        const float* q = &mesh.normals[v * 3];
        for (size_t j = 0; j < 2; ++j) {
            const int32_t joint = mesh.bonePalette[mesh.blendIndices[v * 2 + j]];
            // From blend index to palette to joint, then the inverse joint matrix before the
            // matrix of the joint's bone: the first undoes the rest place, the second puts the
            // vertex into the pose.
            const Mat4 m = product(scene.skeleton.inverseJoints[size_t(joint)],
                                   bones[size_t(scene.skeleton.jointToBone[size_t(joint)])]);
            const float w = mesh.blendWeights[v * 2 + j];
            for (size_t c = 0; c < 3; ++c) {
                // The reference for the rounding: x, y, z and translation are added from left to
                // right, the sum is multiplied by the weight and then added to the total. This
                // loop must itself be compiled without fused multiply-adds, or it would not round
                // as written.
                p[c] += (x[0] * m[c] + x[1] * m[4 + c] + x[2] * m[8 + c] + m[12 + c]) * w;
                n[c] += (q[0] * m[c] + q[1] * m[4 + c] + q[2] * m[8 + c]) * w;
            }
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (size_t c = 0; c < 3; ++c) {
            positions[v * 3 + c] = p[c];
            // Divides each component by the length. Multiplying by a reciprocal would round twice
            // and could differ in the last bit.
            normals[v * 3 + c] = n[c] / length;
        }
    }
    // Compares bit patterns, since == would accept a positive zero where a negative one is
    // expected.
    EXPECT_TRUE(zimbrel::test::sameBits(mesh.skinnedPositions, positions));
    EXPECT_TRUE(zimbrel::test::sameBits(mesh.skinnedNormals, normals));
}

TEST_F(IgbSceneBuild, GeometryAttachedToOneBone) {
    IgbBuilder b;
    const int skeleton = igbSkeleton(b, "legs", {{"hip", -1, 0, {0, 0, 0}}, {"knee", 0, 1, {0, 2, 0}}},
                                     {igbIdentity(), igbTranslate(0, -2, 0)});
    igbAnimationDatabase(b, {skeleton}, {});
    IgbVertexDesc v = quadVertices();
    const int select = igbNode(b, "igModelViewMatrixBoneSelect", "kneeCap", {geometryNode(b, "cap", v)});
    // This node ties the whole geometry below it to one bone by number, with no weights or palette
    // involved.
    b.set(select, "_matrixIndex", igbInt(1));
    const int badSelect = igbNode(b, "igModelViewMatrixBoneSelect", "nowhere", {geometryNode(b, "loose", v)});
    b.set(badSelect, "_matrixIndex", igbInt(99));
    const int pastSelect = igbNode(b, "igModelViewMatrixBoneSelect", "pastTheLast", {geometryNode(b, "past", v)});
    b.set(pastSelect, "_matrixIndex", igbInt(2));  // the bone count: out of range too
    const int hipSelect = igbNode(b, "igModelViewMatrixBoneSelect", "hipPad", {geometryNode(b, "pad", v)});
    b.set(hipSelect, "_matrixIndex", igbInt(0));
    const int actor = igbNode(b, "igActor", "actor", {select, badSelect, pastSelect, hipSelect});
    b.set(actor, "_transform", igbMatrix(igbTranslate(0, 0, 7)));
    igbSceneInfo(b, actor);
    BuiltScene s = build(b);
    IgbScene& scene = *s.scene;
    ASSERT_EQ(scene.meshes.size(), 4u);
    SceneMesh& cap = scene.meshes[0];
    EXPECT_EQ(cap.boneIndex, 1);
    // The base matrix is the knee's bind place (0, 2, 0) followed by the actor's move of 7 in z.
    // The vertices therefore stay in the bone's own space, and skinning must not add the rest
    // place again.
    EXPECT_EQ(dumpMatrix(cap.baseMatrix), dumpMatrix(translation(0, 2, 7)));
    EXPECT_EQ(dumpMatrix(cap.boneOffset), "identity");
    // Both an index far outside and one equal to the bone count leave the mesh without a bone,
    // under the actor's transform alone.
    for (const SceneMesh* outside : {&scene.meshes[1], &scene.meshes[2]}) {
        EXPECT_EQ(outside->boneIndex, -1) << outside->name;
        EXPECT_EQ(dumpMatrix(outside->baseMatrix), dumpMatrix(translation(0, 0, 7))) << outside->name;
    }

    // At the bind pose the cap stays where it was built; with the knee bent it turns
    // with the knee: its corner (1, 0, 0) ends at (0, 1, 0) before the base matrix.
    scene.skinToBind();
    EXPECT_EQ(cap.skinnedPositions, cap.positions);
    // A bone-bound mesh has its positions rewritten by the pose like a weighted one, while its
    // base matrix stays fixed.
    scene.applyBoneMatrices(bentKnee());
    EXPECT_EQ(vec(positionOf(cap.skinnedPositions, 1)), vec({0, 1, 0}));
    EXPECT_EQ(vec(transformed(cap.baseMatrix, 0, 1, 0)), vec({0, 3, 7}));

    // A turn about every axis: a point off all three axes moves by the knee's rows, and
    // undoes the knee's rest place (y 2); its normal turns by the rows alone.
    std::copy_n(std::array<float, 3>{0.5f, -1.5f, 2.5f}.data(), 3, cap.positions.begin() + 3);
    // The normal has length 1, as 0.2304 + 0.36 + 0.4096 = 1, so the expected value below needs no
    // normalising.
    std::copy_n(std::array<float, 3>{0.48f, 0.6f, 0.64f}.data(), 3, cap.normals.begin() + 3);
    Mat4 knee;
    mat4FromEuler(knee, 0.3f, -0.7f, 1.1f);
    mat4SetTranslation(knee, {1, 4, -2});
    scene.applyBoneMatrices(std::vector<Mat4>{kMat4Identity, knee});
    const float p[3] = {0.5f, -1.5f, 2.5f}, n[3] = {0.48f, 0.6f, 0.64f};
    for (int c = 0; c < 3; ++c) {
        // The 2 comes off y after the turn because the base matrix, with the knee's bind place in
        // it, is applied later and adds it again.
        const float moved = p[0] * knee[c] + p[1] * knee[4 + c] + p[2] * knee[8 + c] + knee[12 + c] - (c == 1 ? 2 : 0);
        EXPECT_NEAR(cap.skinnedPositions[3 + size_t(c)], moved, 1e-5f) << c;
        EXPECT_NEAR(cap.skinnedNormals[3 + size_t(c)], n[0] * knee[c] + n[1] * knee[4 + c] + n[2] * knee[8 + c], 1e-5f)
            << c;
    }
    // Fewer matrices than the cap's bone: it keeps its rest place.
    scene.applyBoneMatrices(std::vector<Mat4>{kMat4Identity});
    // The pose holds one matrix and the cap needs the one at index 1. The previous pose is cleared
    // as well: the cap returns to rest and does not keep its last turned shape.
    EXPECT_EQ(cap.skinnedPositions, cap.positions);

    // The first bone holds geometry like any other: the pad on the hip rises with it.
    const SceneMesh& pad = scene.meshes[3];
    // Index 0 is a real bone and -1 marks none, so a test such as "boneIndex > 0" would leave this
    // pad behind.
    EXPECT_EQ(pad.boneIndex, 0);
    EXPECT_EQ(dumpMatrix(pad.baseMatrix), dumpMatrix(translation(0, 0, 7)));
    scene.applyBoneMatrices(std::vector<Mat4>{translation(0, 5, 0), kMat4Identity});
    EXPECT_EQ(vec(positionOf(pad.skinnedPositions, 1)), vec({1, 5, 0}));
}

TEST_F(IgbSceneBuild, SkeletonIsSharedBetweenScenes) {
    BuiltScene body = build(twoBoneStrip());
    IgbBuilder b;
    igbSceneInfo(b, geometryNode(b, "sword", quadVertices()));
    BuiltScene sword = build(b);
    EXPECT_FALSE(sword.scene->skeleton.valid);
    // The sword's file has no skeleton of its own and takes over the body's, together with its
    // joint mapping.
    sword.scene->setSkeleton(body.scene->skeleton);
    EXPECT_TRUE(sword.scene->skeleton.valid);
    EXPECT_EQ(sword.scene->skeleton.name, "legs");
    EXPECT_EQ(sword.scene->skeleton.jointToBone, (std::vector<int32_t>{0, 1}));
    // The pose applies without harm to a quad with neither weights nor a bone: its skinned stream
    // still equals its rest positions.
    sword.scene->applyBoneMatrices(bentKnee());  // meshes without weights or bone keep their rest data
    EXPECT_EQ(sword.scene->meshes[0].skinnedPositions, sword.scene->meshes[0].positions);
}

// ---------------------------------------------------------------------------
// Where the walk starts.

TEST_F(IgbSceneBuild, RootsWithoutASceneInfo) {
    {
        IgbBuilder b;
        const int skinA = igbSkin(b, "a", geometryNode(b, "fromA", quadVertices()));
        const int skinB = igbSkin(b, "b", geometryNode(b, "fromB", quadVertices()));
        // With no scene info to start from, the skins of the animation database serve as roots, in
        // the order they are listed.
        igbAnimationDatabase(b, {}, {skinA, skinB});
        BuiltScene s = build(b);
        ASSERT_EQ(s.scene->meshes.size(), 2u);
        EXPECT_EQ(s.scene->meshes[0].name, "fromA");
        EXPECT_EQ(s.scene->meshes[1].name, "fromB");
    }
    {
        IgbBuilder b;
        const int blend = b.object("igBlendStateAttr", {{"_enabled", igbBool(true)}});
        // Neither a scene info nor a database here, so the geometry nodes are built one by one as
        // they stand in the file. The attribute set has no children and its blend state must not
        // reach them.
        igbNode(b, "igAttrSet", "unused", {}, {blend});
        geometryNode(b, "one", quadVertices());
        geometryNode(b, "two", quadVertices());
        BuiltScene s = build(b);
        ASSERT_EQ(s.scene->meshes.size(), 2u);
        EXPECT_EQ(s.scene->meshes[1].name, "two");
        EXPECT_FALSE(s.scene->meshes[1].drawState.blendingOn);  // each in the default state
    }
}

TEST_F(IgbSceneBuild, SharedSubgraphIsBuiltOnceUnderItsFirstParent) {
    IgbBuilder b;
    const int shared = geometryNode(b, "shared", quadVertices());
    const int first = igbTransform(b, "first", igbTranslate(1, 0, 0), {shared});
    const int second = igbTransform(b, "second", igbTranslate(2, 0, 0), {shared});
    // Both transforms are roots in one scene graph list and share a child. The first visit builds
    // it at x = 1; the second passes over it, and this sharing is legal, so no warning appears.
    const int list = b.list("igNodeList", {first, second});
    b.object("igSceneInfo", {{"_sceneGraphList", igbRef(list)}});
    BuiltScene s = build(b);
    ASSERT_EQ(s.scene->meshes.size(), 1u);
    EXPECT_EQ(s.scene->meshes[0].baseMatrix[12], 1.0f);
    EXPECT_TRUE(s.warnings.empty());
}

TEST_F(IgbSceneBuild, ActorSkinsAndNamedSkins) {
    IgbBuilder b;
    const int bodySkin = igbSkin(b, "body", geometryNode(b, "bodyMesh", quadVertices()));
    const int armorSkin = igbSkin(b, "armor", geometryNode(b, "armorMesh", quadVertices()));
    const int hat = geometryNode(b, "hat", quadVertices());
    // An appearance names one skin and a list of graphs attached to it. The armour is in the
    // database only, so a normal build, which starts at the actor, does not reach it.
    const int appearance = b.object("igAppearance", {{"_skin", igbRef(bodySkin)},
                                                     {"_attachedGraphs", igbRef(b.list("igNodeList", {hat}))}});
    const int actor = igbNode(b, "igActor", "hero");
    b.set(actor, "_appearance", igbRef(appearance));
    b.set(actor, "_transform", igbMatrix(igbTranslate(0, 3, 0)));
    igbAnimationDatabase(b, {}, {bodySkin, armorSkin});
    igbSceneInfo(b, actor);

    auto names = [](const IgbScene& scene) {
        std::string out;
        for (const SceneMesh& m : scene.meshes) out += m.name + " ";
        return out;
    };
    BuiltScene s = build(b);
    EXPECT_EQ(names(*s.scene), "bodyMesh hat ");
    EXPECT_EQ(s.scene->meshes[0].baseMatrix[13], 3.0f);

    const auto file = parseIgb(b);
    IgbScene armored;
    // Building a named skin still walks the actor but puts that skin where the appearance's own
    // one was, so the attached hat stays. Null is accepted for the warnings.
    EXPECT_TRUE(armored.buildSkin(*file, "armor", {}, nullptr));
    EXPECT_EQ(names(armored), "armorMesh hat ");
    IgbScene none;
    // "armo" is a prefix of an existing name: the name has to match in full, and a failed call
    // leaves the scene without meshes.
    EXPECT_FALSE(none.buildSkin(*file, "armo", {}, nullptr));
    EXPECT_TRUE(none.meshes.empty());
}

TEST_F(IgbSceneBuild, StaticGraphWalksItsTransformGraph) {
    IgbBuilder b;
    const int blend = b.object("igBlendStateAttr", {{"_enabled", igbBool(true)}});
    // A static graph keeps its content under _transformGraph and not in the child list, which is
    // empty here. Its own attributes apply to that content all the same.
    const int graph = igbNode(b, "igStaticGraph", "static", {}, {blend});
    b.set(graph, "_transformGraph", igbRef(geometryNode(b, "baked", quadVertices())));
    igbSceneInfo(b, graph);
    BuiltScene s = build(b);
    ASSERT_EQ(s.scene->meshes.size(), 1u);
    EXPECT_TRUE(s.scene->meshes[0].drawState.blendingOn);
}

// ---------------------------------------------------------------------------
// Textures a scene binds.

TEST_F(IgbSceneBuild, TexturesFoundByObjectOrByNameAcrossSets) {
    // The floor's shared texture file.
    IgbBuilder shared;
    igbTextureAttr(shared, {.image = igbImage(shared, {.name = "stone", .width = 1, .height = 1, .pixels = {1, 2, 3, 4}})});
    const auto sharedFile = parseIgb(shared, "maps/shared.igb");
    IgbTextureSet sharedSet;
    EXPECT_EQ(igbLoadTextures(sharedSet, *sharedFile, nullptr), 1);

    IgbBuilder b;
    auto bound = [&](int slot) { return b.object("igTextureBindAttr", {{"_texture", igbRef(slot)}}); };
    // An external reference carries the texture's name followed by more text after a space or a
    // tab. Only the part before it counts, so these two look for "stone" and "moss".
    const int stone = b.externalInfo("stone 12", "textures");
    const int moss = b.externalInfo("moss\tx", "textures");
    // The image announces 4 x 4 texels, 64 bytes at 32 bits, and holds one byte. It fails to
    // decode, but its name stays known for the mesh and for the list of missing textures.
    const int broken = igbTextureAttr(b, {.image = igbImage(b, {.name = "cracked", .width = 4, .height = 4, .pixels = {1}})});
    const int attrs[] = {bound(stone), bound(moss), bound(broken), bound(moss)};
    std::vector<int> meshes;
    for (int attr : attrs) meshes.push_back(geometryNode(b, "", quadVertices(), {attr}));
    igbSceneInfo(b, igbNode(b, "igGroup", "root", meshes));

    const auto file = parseIgb(b, "maps/piece.igb");
    IgbTextureSet own;
    std::vector<std::string> warnings;
    EXPECT_EQ(igbLoadTextures(own, *file, &warnings), 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"igTextureAttr#" + std::to_string(broken) + ": 32-bit image data too small"});
    IgbScene scene;
    // The file's own set is given first and the shared one second. Stone is not in the first and
    // is found by name in the second.
    scene.build(*file, {&own, &sharedSet}, &warnings);
    ASSERT_EQ(scene.meshes.size(), 4u);
    EXPECT_EQ(scene.meshes[0].drawState.texture, sharedSet.findByName("stone"));
    EXPECT_EQ(scene.meshes[0].drawState.textureName, "stone");
    EXPECT_EQ(scene.meshes[1].drawState.texture, nullptr);
    EXPECT_EQ(scene.meshes[2].drawState.textureName, "cracked");
    // Moss is bound by two meshes and listed once, in the order in which the names were first
    // missed.
    EXPECT_EQ(scene.missingTextures, (std::vector<std::string>{"moss", "cracked"}));
}

// ---------------------------------------------------------------------------
// Crafted files.

TEST_F(IgbSceneBuild, CyclesAndDeepChainsEndTheWalkWithAWarning) {
    {
        IgbBuilder b;
        const int quad = geometryNode(b, "quad", quadVertices());
        const int a = igbNode(b, "igGroup", "a", {quad});
        const int bNode = igbNode(b, "igGroup", "b", {a});
        // The list is replaced after b exists, as b's slot was not known when a was made. The quad
        // stands first, so it is built before either cycle is met.
        b.set(a, "_childList", igbRef(b.list("igNodeList", {quad, bNode, a})));  // a -> b -> a, and a -> a
        igbSceneInfo(b, a);
        BuiltScene s = build(b);
        EXPECT_EQ(s.scene->meshes.size(), 1u);
        // Two ways lead back to a, one through b and one directly, and each is reported. The walk
        // skips the repeated node and goes on with the rest.
        EXPECT_EQ(s.warnings, (std::vector<std::string>{"scene graph cycle at slot " + std::to_string(a) + " skipped",
                                                        "scene graph cycle at slot " + std::to_string(a) + " skipped"}));
    }
    {
        IgbBuilder b;
        int node = geometryNode(b, "bottom", quadVertices());
        for (int i = 0; i < 3000; ++i) node = igbNode(b, "igGroup", "", {node});
        igbSceneInfo(b, node);
        BuiltScene s = build(b);
        // The graph gave no mesh, so the geometry it never reached is built as a loose one.
        ASSERT_EQ(s.scene->meshes.size(), 1u);
        EXPECT_EQ(dumpMatrix(s.scene->meshes[0].baseMatrix), "identity");
        ASSERT_EQ(s.warnings.size(), 1u);
        EXPECT_NE(s.warnings[0].find("scene graph deeper than 512 levels at slot"), std::string::npos);
    }
}

TEST_F(IgbSceneBuild, CountsLargerThanTheirBuffersAreRefused) {
    IgbBuilder b;
    std::vector<int> nodes;
    // A vertex count far beyond its streams: nothing is read or allocated for it.
    IgbVertexDesc huge = quadVertices();
    // Only the announced count is changed; the streams still hold four vertices. A size computed
    // in 32 bits from this count would overflow, so the check has to be made in a wider type.
    huge.numVerts = 0xFFFFFFFF;
    const int hugeArray = igbVertexArray(b, huge);
    nodes.push_back(igbGeometry(b, "huge", {igbGeometryAttr(b, hugeArray)}));
    // A normal stream shorter than the positions: the mesh is kept without normals.
    IgbVertexDesc shortNormals = quadVertices();
    // Six floats are 24 bytes, two normals for four vertices. A normal stream can be done without,
    // while positions cannot, so this mesh is kept and the one above is dropped.
    shortNormals.normals.resize(6);
    const int shortArray = igbVertexArray(b, shortNormals);
    nodes.push_back(igbGeometry(b, "shortNormals", {igbGeometryAttr(b, shortArray)}));
    // A stream table naming slots that do not exist.
    const int badTable = b.memory(igbIntBytes({99999, -7, 123456}));
    const int badArray = b.object("igVertexArray1_1", {{"_vdata", igbRef(badTable)}, {"_numVerts", igbUInt(3)}});
    nodes.push_back(igbGeometry(b, "badTable", {igbGeometryAttr(b, badArray)}));
    // More strips than the length block holds.
    const int lengths = b.memory(igbIntBytes({3}));
    // The block holds a single length, 3, so one strip is read and the mesh gets the triangle 0 1
    // 2 from its five vertices.
    const int strips = b.object("igPrimLengthArray", {{"_lengthData", igbRef(lengths)}, {"_numStrips", igbUInt(1000000)}});
    const int stripAttr = igbGeometryAttr(b, igbVertexArray(b, lineOfVertices(5)));
    b.set(stripAttr, "_stripLengths", igbRef(strips));
    nodes.push_back(igbGeometry(b, "strips", {stripAttr}));
    // A palette list whose count runs past its block, a short switch mask.
    const int palette = igbNode(b, "igBlendMatrixSelect", "palette", {});
    b.set(palette, "_blendMatrixIndices",
          igbRef(b.object("igIntList", {{"_count", igbInt(1 << 30)}, {"_data", igbRef(b.memory(igbIntBytes({2, 3})))}})));
    b.set(palette, "_childList", igbRef(b.list("igNodeList", {geometryNode(b, "palette", quadVertices())})));
    nodes.push_back(palette);
    const int sw = igbSwitch(b, "sw", {});
    // Three bytes cannot hold a 32-bit mask, so the switch behaves as if it had none and shows
    // everything.
    b.set(sw, "_childMask", igbRef(b.object("igUnsignedIntList", {{"_data", igbRef(b.memory({1, 2, 3}))}})));
    nodes.push_back(sw);
    // A skeleton whose joint count is far beyond its block.
    const int skeleton = igbSkeleton(b, "s", {{"only", -1, 0, {1, 2, 3}}}, {igbIdentity()});
    // The block holds one matrix. The joint matrices are then given up altogether, and the bone's
    // bind matrix comes from its own translation (1, 2, 3) instead of the identity its joint would
    // have given.
    b.set(skeleton, "_jointCount", igbInt(0x7FFFFFFF));
    igbAnimationDatabase(b, {skeleton}, {});
    igbSceneInfo(b, igbNode(b, "igGroup", "root", nodes));

    BuiltScene s = build(b);
    const std::string hugeLabel = "vertex array slot " + std::to_string(hugeArray);
    const std::string shortLabel = "vertex array slot " + std::to_string(shortArray);
    // The streams of the huge array are reported one by one with their real sizes: 12 floats of
    // position or normal are 48 bytes, 4 colours 16 bytes, 8 texture coordinates 32. The bad
    // stream table, the strip count, the palette, the mask and the joint count are handled without
    // a warning.
    EXPECT_EQ(s.warnings, (std::vector<std::string>{
                              hugeLabel + ": position block of 48 bytes is too short for 4294967295 vertices",
                              hugeLabel + ": normal block of 48 bytes is too short for 4294967295 vertices",
                              hugeLabel + ": colour block of 16 bytes is too short for 4294967295 vertices",
                              hugeLabel + ": texture coordinate block of 32 bytes is too short for 4294967295 vertices",
                              shortLabel + ": normal block of 24 bytes is too short for 4 vertices",
                          }));
    ASSERT_EQ(s.scene->meshes.size(), 3u);
    EXPECT_EQ(s.scene->meshes[0].name, "shortNormals");
    EXPECT_TRUE(s.scene->meshes[0].normals.empty());
    EXPECT_EQ(s.scene->meshes[1].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(s.scene->meshes[2].bonePalette, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(s.scene->switches.at(0).childMask, 0xFFFFFFFFu);
    EXPECT_TRUE(s.scene->skeleton.inverseJoints.empty());
    EXPECT_EQ(dumpMatrix(s.scene->skeleton.bindMatrices.at(0)), dumpMatrix(translation(1, 2, 3)));
}

// Damaged files that name one piece of data from many places, or announce sizes no
// model has: each use is paid for from the build's allowance, and what a limit
// refuses is named in the warnings and, with the file, in the log.
TEST_F(IgbSceneBuild, DamagedSizesAndSharedDataStayWithinTheBuildLimits) {
    struct Case {
        const char* name;
        std::function<void(IgbBuilder&)> make;
        const char* warning;  // the last warning begins with it; empty: none expected
        std::function<void(const BuiltScene&)> check;
    };
    // The cases keep bare pointers into these strings, so the strings must be declared before the
    // table, outlive it and stay unmodified.
    const std::string allowance =
        "the build's allowance of " + std::to_string(IgbScene::kMaxBuildBytes) + " bytes is spent at ";
    const std::string childList = allowance + "child list of slot";
    const std::string geometry = allowance + "geometry slot";
    const std::string graphList = allowance + "scene graph list of slot";
    const Case cases[] = {
        {"one long child list walked from many nodes",
         [](IgbBuilder& b) {
             const int quad = geometryNode(b, "quad", quadVertices());
             // Each walk of the list costs 32 MiB of the allowance.
             const int shared = b.list("igNodeList", std::vector<int32_t>(1 << 16, quad));
             std::vector<int> groups;
             // Six walks at 32 MiB ask for 192 MiB, more than the allowance. The quad was built on
             // the first walk, so running out costs the scene nothing here.
             for (int i = 0; i < 6; ++i) {
                 groups.push_back(igbNode(b, "igGroup", "g", {}));
                 b.set(groups.back(), "_childList", igbRef(shared));
             }
             igbSceneInfo(b, igbNode(b, "igGroup", "root", groups));
         },
         childList.c_str(), [](const BuiltScene& s) { EXPECT_EQ(s.scene->meshes.size(), 1u); }},
        {"one long scene graph list named by many scene infos",
         [](IgbBuilder& b) {
             const int quad = geometryNode(b, "quad", quadVertices());
             const int shared = b.list("igNodeList", std::vector<int32_t>(1 << 16, quad));
             for (int i = 0; i < 6; ++i) b.object("igSceneInfo", {{"_sceneGraphList", igbRef(shared)}});
         },
         graphList.c_str(), [](const BuiltScene& s) { EXPECT_EQ(s.scene->meshes.size(), 1u); }},
        {"one vertex array drawn by a hundred attributes",
         [](IgbBuilder& b) {
             // Each use reads the 65 535 vertices again before the fan type drops the mesh.
             const int fan = igbGeometryAttr(b, igbVertexArray(b, lineOfVertices(65535)), {.primType = 5});
             // One attribute listed a hundred times. The charge falls on each use and not on each
             // distinct array, as the work of reading is repeated too.
             igbSceneInfo(b, igbGeometry(b, "g", std::vector<int>(100, fan)));
         },
         geometry.c_str(), [](const BuiltScene& s) { EXPECT_TRUE(s.scene->meshes.empty()); }},
        {"skeleton of 1025 bones",
         [](IgbBuilder& b) {
             std::vector<IgbBoneDesc> bones(1025);
             // Makes one chain of 1025 bones, each the child of the one before. The refusal
             // concerns the skeleton alone; the quad is still built.
             for (size_t i = 1; i < bones.size(); ++i) bones[i].parent = int32_t(i) - 1;
             igbAnimationDatabase(b, {igbSkeleton(b, "deep", bones, {})}, {});
             igbSceneInfo(b, geometryNode(b, "quad", quadVertices()));
         },
         "skeleton deep of 1025 bones refused: more than 1024",
         [](const BuiltScene& s) {
             EXPECT_FALSE(s.scene->skeleton.valid);
             EXPECT_EQ(s.scene->meshes.size(), 1u);
         }},
        {"skeleton of 1024 bones",
         [](IgbBuilder& b) {
             igbAnimationDatabase(b, {igbSkeleton(b, "full", std::vector<IgbBoneDesc>(1024), {})}, {});
             igbSceneInfo(b, geometryNode(b, "quad", quadVertices()));
         },
         "", [](const BuiltScene& s) { EXPECT_EQ(s.scene->skeleton.bones.size(), 1024u); }},
        {"palette longer than a byte index reaches",
         [](IgbBuilder& b) {
             const int palette =
                 igbNode(b, "igBlendMatrixSelect", "palette", {geometryNode(b, "quad", quadVertices())});
             // A blend index is one byte and reaches entries 0 to 255, so the 300 entries are cut
             // to 256 without a warning.
             b.set(palette, "_blendMatrixIndices", igbRef(igbIntList(b, std::vector<int32_t>(300, 7))));
             igbSceneInfo(b, palette);
         },
         "",
         [](const BuiltScene& s) {
             ASSERT_EQ(s.scene->meshes.size(), 1u);
             EXPECT_EQ(s.scene->meshes[0].bonePalette, std::vector<int32_t>(256, 7));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgbBuilder b;
        c.make(b);
        // Only the build runs between starting and reading the capture, so no failure can leave
        // the test with stderr still redirected.
        testing::internal::CaptureStderr();
        BuiltScene s = build(b);
        const std::string log = testing::internal::GetCapturedStderr();
        c.check(s);
        if (*c.warning == '\0') {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
            continue;
        }
        ASSERT_FALSE(s.warnings.empty());
        // rfind with position 0 can match at the very start only, which makes this a test for the
        // beginning of the message. The end is left open because it names a slot.
        EXPECT_EQ(s.warnings.back().rfind(c.warning, 0), 0u) << s.warnings.back();
        EXPECT_NE(log.find("scene models/test.igb: " + std::string(c.warning)), std::string::npos) << log;
    }
}

// Texture attributes and mip lists that share one image each decode it: past the
// file's allowance the rest are refused before anything is decoded, and the first
// refusal is logged with the file.
TEST_F(IgbSceneBuild, TexturesOfOneFileDecodeWithinTheirAllowance) {
    IgbBuilder b;
    // 4096 x 4096 announced over a single byte: each decode fails at once, but is paid for.
    const int image = igbImage(b, {.width = 4096, .height = 4096, .bitsDepth = 32, .pixels = {0}});
    // Three of them fit beside its own image; the fourth is refused.
    const int mipped = igbTextureAttr(b, {.image = igbImage(b, {.width = 1, .height = 1, .pixels = {1, 2, 3, 4}}),
                                          .mipImages = std::vector<int32_t>(5, image)});
    const int later = igbTextureAttr(b, {.image = image});
    testing::internal::CaptureStderr();
    BuiltScene s = build(b);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string refused =
        ": image of 4096 x 4096 texels refused: with it the file's textures would decode to "
        "more than " +
        std::to_string(kMaxIgbTextureBytes) + " bytes";
    auto label = [](int slot) { return "igTextureAttr#" + std::to_string(slot); };
    // Of the five mips the fourth and fifth do not fit, yet the attribute is named once. The later
    // attribute shares the same spent allowance and gets its own warning, though only the first
    // refusal reaches the log.
    EXPECT_EQ(s.warnings, (std::vector<std::string>{label(mipped) + refused, label(later) + refused}));
    EXPECT_NE(log.find("textures models/test.igb: " + label(mipped) + refused), std::string::npos) << log;
    EXPECT_EQ(log.find(label(later)), std::string::npos) << "one line in the log per file";
    EXPECT_NE(s.textures->findBySource(*s.file, mipped), nullptr) << "its own image still loads";
}

// An image the decoder refuses for one side alone takes nothing from the allowance: four
// of 4097 x 4096 texels would pay more than all of it, and each still fails for its size.
TEST_F(IgbSceneBuild, ImagesRefusedForTheirSizeTakeNothingFromTheAllowance) {
    IgbBuilder b;
    std::vector<std::string> expected;
    for (int k = 0; k < 4; ++k) {
        const std::array<uint32_t, 2> side =
            k % 2 ? std::array<uint32_t, 2>{4096, 4097} : std::array<uint32_t, 2>{4097, 4096};
        const int attr = igbTextureAttr(
            b, {.image = igbImage(b, {.width = side[0], .height = side[1], .bitsDepth = 32, .pixels = {0}})});
        expected.push_back("igTextureAttr#" + std::to_string(attr) + ": image of " + std::to_string(side[0]) + " x " +
                           std::to_string(side[1]) + " texels, more than 4096 a side");
    }
    // The lists must match exactly: if the images had been charged first, one of the four would be
    // refused for the allowance and carry the other message.
    EXPECT_EQ(build(b).warnings, expected);
}
