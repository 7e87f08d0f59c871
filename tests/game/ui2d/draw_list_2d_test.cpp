/*
 * Fills the global sprite and primitive lists with small hand-made objects, builds a 2D draw list
 * from them and checks the commands and vertices that come out. The fixture's helpers take a
 * colour that doubles as the object's tag, so the drawing order can be read back from the vertices
 * even after neighbours have merged into one command. The window's shape comes in through a
 * replaceable layout function, which a scope object installs before the build and takes out
 * afterwards. Anchors work the same way, but their scope only has to be open while an object is
 * created.
 */
#include "game/ui2d/draw_list_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "game/ui2d/prim_list.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

// A 1024 x 768 window with 64 units of margin on each side of the picture.
DisplayLayout wideLayout(int, int) {
    DisplayLayout l;
    // The picture is 512 units wide, so 768 pixels make 1.5 pixels a unit. The viewport adds 64 x
    // 1.5 = 96 pixels on each side: it starts at 128 - 96 = 32 and is 768 + 192 = 960 wide.
    l.picture = {128, 0, 768, 768};
    l.viewport = {32, 0, 960, 768};
    l.sideMargin = 64;
    // Smaller than the side margin on purpose of the checks: an anchored object must move by 48,
    // and a shift by 64 would show up as a wrong vertex position.
    l.hudMargin = 48;
    return l;
}

// A window one pixel pair wider than 4:3: a margin of half a unit.
DisplayLayout nearlyClassicLayout(int, int) {
    DisplayLayout l;
    // At 1024 pixels for 512 units a unit is two pixels, so the single pixel column on each side
    // is the half unit given as the margin.
    l.picture = {1, 0, 1024, 768};
    l.viewport = {0, 0, 1026, 768};
    l.sideMargin = 0.5f;
    return l;
}

// Installs a layout function for the length of a scope. The destructor sets null and not the
// function that was there before, so these scopes must not be nested: the end of the inner one
// would also end the outer one's layout.
struct WideLayoutScope {
    explicit WideLayoutScope(DisplayLayoutFn fn = &wideLayout) { setDisplayLayoutFn(fn); }
    ~WideLayoutScope() { setDisplayLayoutFn(nullptr); }
};

class DrawListTest : public testing::Test {
protected:
    // Starts from a fresh list each time, so no batching choice or earlier commands carry over.
    // The default size is 4:3, which leaves no side margins under the default layout.
    DrawList2D build(int w = 640, int h = 480) {
        DrawList2D list;
        buildDrawList2D(w, h, list);
        return list;
    }
    // The sprite stays in the list's hands; the pointer is for adjusting it before the build.
    // Centre (100, 50) with half sizes 10 and 5 gives a quad from 90 to 110 across and 45 to 55
    // down, the numbers the position checks rely on.
    SpriteNode* sprite(int texture, int layer, float depth, uint32_t tag) {
        SpriteNode* s = SpriteList::instance().allocBlank(texture, layer);
        s->cx = 100;
        s->cy = 50;
        s->hw = 10;
        s->hh = 5;
        s->depth = depth;
        s->colour = tag;
        return s;
    }
    // Uses three of the four mesh vertices, so a test can raise the count to 4 and get the whole
    // square without setting another mesh.
    PrimObject* prim(int texture, int layer, float z, uint32_t tag) {
        PrimObject* p = PrimList::instance().create(texture, layer);
        p->z = z;
        p->setMesh(kTriangle, kUv, tag, 3, nullptr);
        // The mesh has one colour and no colour array. The flag says so; a primitive with neither
        // the flag nor an array is not drawn at all, as the test of unusable primitives shows.
        p->primFlags = primFlagSingleColour;
        return p;
    }
    static uint32_t tagOf(const Vertex2D& v) {
        // Puts the colour together again with r in the lowest byte. The alpha byte is widened to
        // unsigned first, because a byte promotes to int and 0x80 shifted up by 24 would land in
        // the sign bit.
        return static_cast<uint32_t>(v.r) | v.g << 8 | v.b << 16 | static_cast<uint32_t>(v.a) << 24;
    }
    static uint32_t tagOf(const DrawList2D& list, const DrawCommand2D& c) { return tagOf(list.vertices[c.first]); }
    // The objects in drawing order, told apart by their colours (one object may
    // share its command with the objects beside it).
    static std::vector<uint32_t> tags(const DrawList2D& list) {
        // Equal colours in a row collapse into one entry, so neighbouring objects need different
        // tags to be counted apart, and an object with a colour for each vertex gives several
        // entries.
        std::vector<uint32_t> out;
        for (const DrawCommand2D& c : list.commands)
            for (uint32_t i = c.first; i < c.first + c.count; ++i)
                if (out.empty() || out.back() != tagOf(list.vertices[i])) out.push_back(tagOf(list.vertices[i]));
        return out;
    }

    // In strip order: the first three points form one triangle and the last three the other half
    // of a 10 x 10 square.
    static constexpr PrimVertex kTriangle[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
    static constexpr float kUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    MemoryBank bank;
};

TEST_F(DrawListTest, OrderIsPrimitivesThenSpritesUnlayeredBeforeSortedLayered) {
    const int t = MemoryBank::bank().createDynamic(16, 16);
    prim(t, 0, 0, 1);   // unlayered textured
    prim(-1, 0, 0, 2);  // unlayered untextured: before the textured ones
    prim(-1, 1, 5, 3);  // layered, deeper bucket
    prim(-1, 1, 2, 4);  // layered
    prim(-1, 1, 2, 5);  // same key as 4, created later
    sprite(297, 0, 0, 6);
    sprite(t, 0, 0, 7);
    // This sprite and the two below all fall into bucket 31, so the layer is compared next and
    // then the texture.
    sprite(297, 2, 45, 8);  // depth 45 counts as 31
    sprite(297, 1, 31.9f, 9);
    sprite(t, 1, 31.5f, 10);
    const DrawList2D list = build();
    // Primitives newest first: 2, then 1; layered by depth: 4 and 5 (older first), then 3.
    // Sprites in export order: textured bucket (7), untextured (6); layered: layer 1 with
    // the lower texture id first (10 then 9), then layer 2 (8).
    EXPECT_EQ(tags(list), (std::vector<uint32_t>{2, 1, 4, 5, 3, 7, 6, 10, 9, 8}));
}

TEST_F(DrawListTest, SortKeysClampTheDepthAndBreakTiesByCreation) {
    // Negative depths and NaN go to bucket 0, fractions are cut off (7.9 gives 7), and everything
    // from 32 up shares the last bucket, 31.
    const std::vector<std::pair<float, int>> depths = {{-3, 0},     {std::numeric_limits<float>::quiet_NaN(), 0},
                                                       {0.99f, 0},  {7.9f, 7},
                                                       {31.9f, 31}, {32, 31},
                                                       {32.5f, 31}, {45, 31}};
    for (const auto& [depth, bucket] : depths) EXPECT_EQ(drawDepthBucket(depth), bucket) << depth;
    // Equal in bucket, layer and texture, so only the fourth value is left to decide. The larger
    // one goes first: 5 is the older item and 2 the newer, which fits lists that run from newest
    // to oldest.
    DrawItem2D older{3, nullptr, nullptr, 5, 1, 297};
    DrawItem2D newer{3, nullptr, nullptr, 2, 1, 297};
    EXPECT_TRUE(drawItemBefore(older, newer));
    EXPECT_FALSE(drawItemBefore(newer, older));
    // 3.5 is still bucket 3, so the lower layer wins although the raw depth is greater and the
    // fourth value is smaller.
    DrawItem2D lowLayer{3.5f, nullptr, nullptr, 0, -1, 297};
    EXPECT_TRUE(drawItemBefore(lowLayer, older));
}

// The largest centred 4:3 rectangle of a window, in whole pixels.
TEST(DisplayFit4x3, LargestCentredRectangle) {
    // clang-format off
    const std::vector<std::pair<std::pair<int, int>, DisplayRect>> cases = {
        {{640, 480}, {0, 0, 640, 480}},
        {{641, 480}, {0, 0, 641, 480}},  // 641 x 3 / 4 is 480: the height is not short of it
        {{800, 300}, {200, 0, 400, 300}},
        {{300, 800}, {0, 287, 300, 225}},
        {{301, 227}, {0, 1, 301, 225}},
        {{0, 0}, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const auto& [window, rect] : cases) {
        // For 300 x 800 the width is the limit: 300 x 3 / 4 = 225 high, and (800 - 225) / 2 =
        // 287.5 is cut to 287. For 800 x 300 the height is: 300 x 4 / 3 = 400 wide, starting at
        // 200.
        EXPECT_EQ(displayFit4x3(window.first, window.second), rect) << window.first << "x" << window.second;
        // The default layout never uses the space beside the picture: even at 800 x 300 the
        // viewport equals the fitted rectangle and both margins are 0.
        const DisplayLayout layout = displayLayoutDefault(window.first, window.second);
        EXPECT_EQ(layout.picture, rect);
        EXPECT_EQ(layout.viewport, rect);
        EXPECT_EQ(layout.sideMargin, 0);
        EXPECT_EQ(layout.hudMargin, 0);
    }
}

// All four sprites have the same depth and no texture, so the layer alone keeps them in separate
// commands and in this order.
TEST_F(DrawListTest, LayerChoosesBlendingAndDepthWrites) {
    sprite(297, 0, 1, 1);
    sprite(297, 1, 1, 2);
    sprite(297, 2, 1, 3);
    sprite(297, 3, 1, 4);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_TRUE(list.commands[0].depthWrite);
    EXPECT_EQ(list.commands[0].blend, Blend2D::Alpha);
    EXPECT_FALSE(list.commands[1].depthWrite);
    EXPECT_EQ(list.commands[1].blend, Blend2D::Alpha);
    EXPECT_EQ(list.commands[2].blend, Blend2D::Additive);
    EXPECT_FALSE(list.commands[2].depthWrite);
    EXPECT_EQ(list.commands[3].blend, Blend2D::Darken);
    for (const DrawCommand2D& c : list.commands) {
        EXPECT_FALSE(c.scissor);  // 4:3: nothing is scissored
        EXPECT_EQ(c.mode, 0);
        EXPECT_EQ(c.texture, 297);
    }
    // The range is still 512 units wide, moved by half a unit, so whole coordinates fall in the
    // middle of a unit and not on its edge.
    EXPECT_EQ(list.left, -0.5f);
    EXPECT_EQ(list.right, 511.5f);
    EXPECT_EQ(list.layout.viewport, list.layout.picture);
}

// The three sprites sit on layers 0, 1 and 2, which fixes their order and gives each a command of
// its own to look up.
TEST_F(DrawListTest, SpriteQuadCornersAndHalfTexelInsetOnMagnifiedSprites) {
    const int t = MemoryBank::bank().createDynamic(64, 32);
    SpriteNode* big = sprite(t, 0, 4, 0x80808080);  // 2 texels shown 20 wide, 1 texel 10 high
    big->uL = 0;
    big->uR = 2.0f / 64;
    big->vT = 0;
    big->vB = 1.0f / 32;
    SpriteNode* plain = sprite(t, 1, 4, 0x80808080);  // 20 texels shown 20 wide: no inset
    plain->uR = 20.0f / 64;
    plain->uL = 0;
    plain->vT = 0;
    plain->vB = 10.0f / 32;
    // The left coordinate is the greater one here. The inset has to go towards the middle of the
    // range, so it is subtracted on the left and added on the right.
    SpriteNode* mirrored = sprite(t, 2, 4, 0x80808080);
    mirrored->uL = 2.0f / 64;
    mirrored->uR = 0;
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 3u);
    const Vertex2D* q = &list.vertices[list.commands[0].first];
    EXPECT_EQ(list.commands[0].shape, Shape2D::Quads);
    EXPECT_EQ(list.commands[0].mode, 1);
    EXPECT_EQ(list.commands[0].texture, t);
    // Top-left, bottom-left, bottom-right, top-right.
    EXPECT_EQ(q[0].x, 90.0f);
    EXPECT_EQ(q[0].y, 45.0f);
    EXPECT_EQ(q[1].y, 55.0f);
    EXPECT_EQ(q[2].x, 110.0f);
    EXPECT_EQ(q[3].y, 45.0f);
    EXPECT_EQ(q[0].z, 4.0f);
    // Half a texel comes off each end of the range 0 to 2 texels, which leaves 0.5 to 1.5.
    EXPECT_FLOAT_EQ(q[0].u, 0.5f / 64);
    EXPECT_FLOAT_EQ(q[2].u, 1.5f / 64);
    // Half a texel from both ends of a one-texel range would leave nothing between them.
    EXPECT_EQ(q[0].v, 0.0f);  // one texel high: no inset in v
    const Vertex2D* p = &list.vertices[list.commands[1].first];
    EXPECT_EQ(p[0].u, 0.0f);
    EXPECT_EQ(p[2].u, 20.0f / 64);
    const Vertex2D* m = &list.vertices[list.commands[2].first];
    EXPECT_FLOAT_EQ(m[0].u, 1.5f / 64);
    EXPECT_FLOAT_EQ(m[2].u, 0.5f / 64);
}

// Creates six primitives of which three can be drawn. Too few vertices, no colour source and an
// unloaded texture each drop a primitive whole, while missing texture coordinates only cost it the
// texture.
TEST_F(DrawListTest, PrimitiveStripsBecomeTrianglesAndUnusableOnesAreSkipped) {
    const int t = MemoryBank::bank().createDynamic(8, 8);
    PrimObject* quad = prim(t, 0, 2, 0x80FFFFFF);
    quad->count = 4;
    quad->x = 100;
    quad->y = 10;
    // Each value fits in the red byte, so the red channel later tells which strip vertex each
    // triangle corner came from.
    const uint32_t colours[4] = {1, 2, 3, 4};
    PrimObject* coloured = PrimList::instance().create(-1, 0);
    coloured->setMeshColours(kTriangle, kUv, colours, 4, nullptr);
    PrimObject* tooFew = prim(-1, 0, 0, 9);
    tooFew->count = 2;
    PrimObject* noColour = PrimList::instance().create(-1, 0);
    noColour->setMesh(kTriangle, nullptr, 9, 3, nullptr);
    // The texture is valid at creation and goes away before the build, so it is the build that has
    // to notice.
    PrimObject* gone = prim(MemoryBank::bank().createDynamic(8, 8), 0, 0, 9);
    MemoryBank::bank().unload(gone->texture);
    PrimObject* noUv = prim(t, 0, 0, 0x80000000);
    noUv->texCoords = nullptr;

    const DrawList2D list = build();
    // Untextured ids first (coloured), then the others in list order: noUv drawn
    // untextured (so in the same command as coloured), quad.
    ASSERT_EQ(list.commands.size(), 2u);
    const DrawCommand2D& c = list.commands[0];
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.texture, 297);
    // A strip of n vertices becomes n - 2 separate triangles: four vertices give 6 corners and the
    // three of noUv give 3.
    ASSERT_EQ(c.count, 6u + 3u);
    EXPECT_EQ(tagOf(list.vertices[c.first + 6]), 0x80000000u);  // noUv
    std::vector<uint32_t> order;
    for (uint32_t i = c.first; i < c.first + 6; ++i) order.push_back(list.vertices[i].r);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 2, 3, 4}));
    EXPECT_EQ(list.vertices[c.first].u, 0.0f);  // untextured: no texture coordinates
    const DrawCommand2D& q = list.commands[1];
    EXPECT_EQ(q.shape, Shape2D::Triangles);
    EXPECT_EQ(q.mode, 1);
    // The sixth corner is the fourth strip vertex, (10, 10), moved by the primitive's position
    // (100, 10) to (110, 20). Its depth is the primitive's z, as the mesh itself is flat.
    const Vertex2D& last = list.vertices[q.first + 5];
    EXPECT_EQ(last.x, 110.0f);
    EXPECT_EQ(last.y, 20.0f);
    EXPECT_EQ(last.z, 2.0f);
    EXPECT_EQ(last.u, 1.0f);
    EXPECT_EQ(last.a, 0x80);
}

TEST_F(DrawListTest, WorkVerticesWinOverTheSource) {
    // The primitive points at this array, so it must live until the list has been built.
    PrimVertex work[3];
    PrimObject* p = PrimList::instance().create(-1, 0);
    p->setMesh(kTriangle, nullptr, 0x80FFFFFF, 3, work);
    p->primFlags = primFlagSingleColour;
    // A quarter turn about z takes vertex 1 from (10, 0) to (0, 10). Read from the unturned
    // source, x would still be 10. The comparison allows a small error because the turn is
    // computed in floating point.
    const float quarter[3] = {0, 0, 90};
    p->rotate(quarter);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_NEAR(list.vertices[1].x, 0, 1e-5);
    EXPECT_NEAR(list.vertices[1].y, 10, 1e-5);
}

TEST_F(DrawListTest, WideWindowsShiftEdgeAnchorsAndScissorTheCentre) {
    WideLayoutScope wide;
    sprite(297, 0, 0, 1);
    {
        // Objects keep the anchor that was open when they were created: both scopes are closed
        // again before the build, and the shifts are still there.
        SpriteAnchorScope left(1);
        sprite(297, 1, 0, 2);
        prim(-1, 0, 0, 3);
    }
    {
        SpriteAnchorScope right(2);
        sprite(297, 2, 0, 4);
    }
    prim(-1, 0, 0, 5);
    const DrawList2D list = build(1024, 768);
    // The side margin widens the range at both ends: -0.5 - 64 and 511.5 + 64.
    EXPECT_EQ(list.left, -64.5f);
    EXPECT_EQ(list.right, 575.5f);
    ASSERT_EQ(tags(list), (std::vector<uint32_t>{5, 3, 1, 2, 4}));
    EXPECT_TRUE(list.commands[0].scissor);
    EXPECT_FALSE(list.commands[1].scissor);
    // Left-anchored objects move by the HUD margin of 48: the primitive from 0 to -48 and the
    // sprite from 90 to 42. The right-anchored sprite goes the other way, from 90 to 138. Centred
    // ones stay put and are scissored.
    EXPECT_EQ(list.vertices[list.commands[1].first].x, -48.0f);
    EXPECT_TRUE(list.commands[2].scissor);
    EXPECT_EQ(list.vertices[list.commands[2].first].x, 90.0f);
    EXPECT_FALSE(list.commands[3].scissor);
    EXPECT_EQ(list.vertices[list.commands[3].first].x, 42.0f);
    EXPECT_EQ(list.vertices[list.commands[4].first].x, 138.0f);
}

// Any margin at all scissors the centre, however narrow.
TEST_F(DrawListTest, AHalfUnitMarginScissorsTheCentreToo) {
    WideLayoutScope wide(&nearlyClassicLayout);
    sprite(297, 0, 0, 1);
    prim(-1, 0, 0, 2);
    const DrawList2D list = build(1026, 768);
    ASSERT_EQ(tags(list), (std::vector<uint32_t>{2, 1}));
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_TRUE(list.commands[0].scissor);
    EXPECT_TRUE(list.commands[1].scissor);
}

// Each byte of a colour reaches its own vertex channel.
TEST_F(DrawListTest, ColoursKeepTheirBytes) {
    sprite(297, 0, 0, 0x80402010);
    const DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 1u);
    const Vertex2D& v = list.vertices[list.commands[0].first];
    EXPECT_EQ(std::vector<int>({v.r, v.g, v.b, v.a}), (std::vector<int>{0x10, 0x20, 0x40, 0x80}));
}

// Two objects drawn one after the other share a command exactly when they draw
// with the same state: texture, shader mode, blending, depth writes, scissor
// and shape; their depth and anchor shift live in the vertices.
TEST_F(DrawListTest, ConsecutiveObjectsShareACommandOnlyWhenTheirStateIsTheSame) {
    constexpr int kA = -2, kB = -3, kNone = 297;  // two texture slots made below, and none
    struct Object {
        bool prim;
        int texture;
        int layer;
        float depth;
        int anchor;
    };
    // One pair of objects, drawn in the order given, and the number of commands they should end up
    // in: 1 if they merge, 2 if not.
    struct Case {
        const char* name;
        bool wide;
        Object first, second;
        size_t commands;
    };
    const Case cases[] = {
        {"one texture", false, {false, kA, 0, 1, 0}, {false, kA, 0, 2, 0}, 1},
        {"two textures", false, {false, kA, 0, 1, 0}, {false, kB, 0, 1, 0}, 2},
        {"textured and untextured", false, {false, kA, 1, 1, 0}, {false, kNone, 1, 2, 0}, 2},
        {"layered at two depths", false, {false, kA, 1, 1, 0}, {false, kA, 1, 9, 0}, 1},
        {"alpha and additive", false, {false, kNone, 1, 1, 0}, {false, kNone, 2, 1, 0}, 2},
        {"additive and darkening", false, {false, kNone, 2, 1, 0}, {false, kNone, 3, 1, 0}, 2},
        {"depth writes on and off", false, {false, kNone, 0, 1, 0}, {false, kNone, 1, 1, 0}, 2},
        {"scissored and not", true, {false, kNone, 1, 1, 0}, {false, kNone, 1, 2, 1}, 2},
        {"both edges, unscissored", true, {false, kNone, 1, 1, 1}, {false, kNone, 1, 2, 2}, 1},
        {"both centred, 4:3", false, {false, kNone, 1, 1, 1}, {false, kNone, 1, 2, 0}, 1},
        {"strip and quad", false, {true, -1, 1, 1, 0}, {false, kNone, 1, 1, 0}, 2},
        {"two strips", false, {true, kA, 0, 1, 0}, {true, kA, 0, 1, 0}, 1},
    };
    const int a = MemoryBank::bank().createDynamic(8, 8), b = MemoryBank::bank().createDynamic(8, 8);
    for (const Case& c : cases) {
        // Only the wide cases install the layout; it goes away at the end of each pass, so the
        // next case starts from the default again.
        std::optional<WideLayoutScope> wide;
        if (c.wide) wide.emplace();
        std::vector<SpriteNode*> sprites;
        std::vector<PrimObject*> prims;
        uint32_t tag = 0x80000001;
        for (const Object& o : {c.first, c.second}) {
            const int texture = o.texture == kA ? a : o.texture == kB ? b : o.texture;
            // Opened anew for each object, because the two halves of a pair can have different
            // anchors.
            SpriteAnchorScope anchor(o.anchor);
            if (o.prim)
                prims.push_back(prim(texture, o.layer, o.depth, tag++));
            else
                sprites.push_back(sprite(texture, o.layer, o.depth, tag++));
        }
        const DrawList2D list = build();
        EXPECT_EQ(list.commands.size(), c.commands) << c.name;
        // Merging must not lose an object: both tags have to be there even when there is a single
        // command.
        EXPECT_EQ(tags(list).size(), 2u) << c.name;
        // The lists are global, so objects left behind would be drawn in the next case as well.
        for (SpriteNode* n : sprites) SpriteList::instance().free(n);
        for (PrimObject* p : prims) PrimList::instance().destroy(p);
    }
}

// The depths 1 to 4 fix the order a, b, a, a. The last two share a command of 8 vertices; the
// first cannot join them, since b is drawn in between.
TEST_F(DrawListTest, OnlyNeighboursMergeAndPerCommandBatchingKeepsEveryObjectApart) {
    const int a = MemoryBank::bank().createDynamic(8, 8), b = MemoryBank::bank().createDynamic(8, 8);
    sprite(a, 1, 1, 1);
    sprite(b, 1, 2, 2);
    sprite(a, 1, 3, 3);
    sprite(a, 1, 4, 4);
    DrawList2D list = build();
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[0].texture, a);
    EXPECT_EQ(list.commands[1].texture, b);
    EXPECT_EQ(list.commands[2].count, 8u);
    EXPECT_EQ(tags(list), (std::vector<uint32_t>{1, 2, 3, 4}));

    // The choice is read from the list passed in, and the same list is built again: four commands
    // and not seven show that the old ones are replaced.
    list.batching = Batching2D::PerCommand;
    buildDrawList2D(640, 480, list);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(tags(list), (std::vector<uint32_t>{1, 2, 3, 4}));
    for (const DrawCommand2D& c : list.commands) EXPECT_EQ(c.count, 4u);
}

// Unlike a primitive without coordinates, a sprite whose texture is gone is left out and not drawn
// untextured.
TEST_F(DrawListTest, UnloadedSpriteTexturesDisappearSilently) {
    const int t = MemoryBank::bank().createDynamic(8, 8);
    sprite(t, 0, 0, 1);
    sprite(297, 0, 0, 2);
    MemoryBank::bank().unload(t);
    const DrawList2D list = build();
    EXPECT_EQ(tags(list), (std::vector<uint32_t>{2}));
}

}  // namespace
}  // namespace zimbrel::game
