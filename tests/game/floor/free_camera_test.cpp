#include "game/floor/free_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "alchemy/igb_scene.h"
#include "alchemy/scene_mesh.h"
#include "game/app/session_control.h"
#include "game/floor/map_scene.h"

namespace zimbrel::game {
namespace {

using alchemy::Mat4;
using alchemy::Vec3;

// A quad at z = wallZ across x -500..500 and y 0..400, as two triangles.
alchemy::SceneMesh wallMesh(float wallZ) {
    alchemy::SceneMesh mesh;
    mesh.positions = {-500, 0, wallZ, 500, 0, wallZ, -500, 400, wallZ, 500, 400, wallZ};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    return mesh;
}

struct GridRig {
    GridRig() { gameSessionReset(); }
    ~GridRig() { gameSessionReset(); }
    FloorMapScene map;
    std::vector<std::unique_ptr<alchemy::IgbScene>> scenes;

    alchemy::IgbScene& addEntry(const Mat4& world = alchemy::kMat4Identity) {
        scenes.push_back(std::make_unique<alchemy::IgbScene>());
        map.drawList.push_back({scenes.back().get(), world, {}});
        return *scenes.back();
    }
};

TEST(CameraGrid, SegmentTestFindsTheNearestHitAndListsIdsWithinTheSegment) {
    GridRig rig;
    rig.addEntry();  // entry 0: nothing
    alchemy::IgbScene& walls = rig.addEntry();
    alchemy::SceneMesh skinned = wallMesh(50.0f);
    skinned.skinned = true;
    alchemy::SceneMesh seeThrough = wallMesh(60.0f);
    seeThrough.drawState.blendingOn = true;
    seeThrough.drawState.depthWriteOn = false;
    alchemy::SceneMesh broken = wallMesh(70.0f);
    broken.indices = {0, 1, 9, 0, 1};  // one vertex out of range, then a trailing pair
    walls.meshes = {skinned, seeThrough, broken, wallMesh(100.0f), wallMesh(300.0f)};
    cameraGridBuild(&rig.map, 1);
    EXPECT_EQ(cameraGrid().ids.size(), 4u);  // two walls of two triangles
    EXPECT_EQ(cameraGrid().stamps.size(), 4u);

    std::vector<uint64_t> ids;
    float t = cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 200}, &ids);
    EXPECT_FLOAT_EQ(t, 0.5f);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], (uint64_t{1} << 32) | 3u);

    ids.clear();
    t = cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 80}, &ids);
    EXPECT_FLOAT_EQ(t, 1.25f);  // beyond the segment's end: reported, not listed
    EXPECT_TRUE(ids.empty());
    t = cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 96}, &ids);
    EXPECT_NEAR(t, 100.0f / 96.0f, 1e-6f);  // just beyond it
    EXPECT_TRUE(ids.empty());
    // Back to front works too, and a segment that misses gives 2.
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 400}, Vec3{0, 100, 0}, nullptr), 0.25f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 500, 0}, Vec3{0, 500, 400}, nullptr), 2.0f);
    // A segment crossing many cells lists a triangle once.
    ids.clear();
    cameraGridSegmentTest(Vec3{-490, 10, 0}, Vec3{300, 20, 200}, &ids);
    EXPECT_EQ(ids.size(), 1u);
    // Through both walls the nearer one counts, whichever cell is searched last; a segment
    // alongside a wall, in its plane, meets nothing.
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 400}, nullptr), 0.25f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{-100, 100, 100}, Vec3{100, 100, 100}, nullptr), 2.0f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 100}, Vec3{0, 100, 200}, nullptr), 0.0f);  // from the wall

    // Blending alone, or depth writes off alone, leaves a mesh in the grid.
    alchemy::SceneMesh blended = wallMesh(100.0f);
    blended.drawState.blendingOn = true;
    blended.drawState.depthWriteOn = true;
    alchemy::SceneMesh noDepth = wallMesh(300.0f);
    noDepth.drawState.blendingOn = false;
    noDepth.drawState.depthWriteOn = false;
    alchemy::SceneMesh hidden = wallMesh(200.0f);  // a switch's child it does not show
    hidden.switchConditions = {{7, 1}};
    walls.switches = {alchemy::SceneSwitch{7, "door", -1, 0b01u}};
    walls.meshes = {blended, noDepth, hidden};
    cameraGridBuild(&rig.map, 2);
    EXPECT_EQ(cameraGrid().ids.size(), 4u);
}

// A segment through a triangle's edge or corner hits it; one just past it does not.
TEST(CameraGrid, ATrianglesEdgesAndCornersCount) {
    GridRig rig;
    alchemy::SceneMesh floor;
    floor.positions = {0, 0, 0, 10, 0, 0, 0, 0, 10};
    floor.indices = {0, 1, 2};
    rig.addEntry().meshes = {floor};
    cameraGridBuild(&rig.map, 1);
    struct Case {
        const char* name;
        float x;
        float z;
        float t;
    };
    const Case cases[] = {
        {"first edge", 5, 0, 0.5f}, {"second edge", 0, 5, 0.5f},         {"long edge", 5, 5, 0.5f},
        {"corner", 10, 0, 0.5f},    {"past the corner", 10.5f, 0, 2.0f}, {"past the long edge", 5.5f, 5, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{c.x, 1, c.z}, Vec3{c.x, -1, c.z}, nullptr), c.t) << c.name;
    }
}

// Triangles each within one cell, in cells apart, all stay searchable.
TEST(CameraGrid, TrianglesInSeparateCellsAllCount) {
    GridRig rig;
    alchemy::SceneMesh near;
    near.positions = {0, 0, 0, 10, 0, 0, 0, 0, 10};
    near.indices = {0, 1, 2};
    alchemy::SceneMesh far = near;
    far.positions = {600, 0, 600, 610, 0, 600, 600, 0, 610};
    rig.addEntry().meshes = {near, far};
    cameraGridBuild(&rig.map, 1);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{2, 1, 2}, Vec3{2, -1, 2}, nullptr), 0.5f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{602, 1, 602}, Vec3{602, -1, 602}, nullptr), 0.5f);
}

TEST(CameraGrid, EntryMatrixPlacesTheTrianglesAndForRebuildsPerFloorLoad) {
    GridRig rig;
    Mat4 world;
    alchemy::mat4Translation(world, 1000.0f, 0.0f, 0.0f);
    rig.addEntry(world).meshes = {wallMesh(100.0f)};
    EXPECT_FLOAT_EQ(cameraGridSegmentTestFor(&rig.map, 1, Vec3{0, 100, 0}, Vec3{0, 100, 200}, nullptr), 2.0f);
    EXPECT_TRUE(cameraGrid().built);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{1000, 100, 0}, Vec3{1000, 100, 200}, nullptr), 0.5f);
    // Negative cells are keyed apart from positive ones.
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{-1000, 100, 0}, Vec3{-1000, 100, 200}, nullptr), 2.0f);
    cameraGridClear();
    EXPECT_FALSE(cameraGrid().built);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{1000, 100, 0}, Vec3{1000, 100, 200}, nullptr), 2.0f);
}

// The next floor's map scene is often made where the last one was freed: the
// grid goes by the floor load, so a scene at the same address is built anew.
TEST(CameraGrid, ANewFloorLoadRebuildsFromAMapSceneAtTheSameAddress) {
    GridRig rig;
    alchemy::IgbScene& room = rig.addEntry();
    room.meshes = {wallMesh(100.0f)};
    const Vec3 a{0, 100, 0};
    const Vec3 b{0, 100, 200};
    EXPECT_FLOAT_EQ(cameraGridSegmentTestFor(&rig.map, 1, a, b, nullptr), 0.5f);
    room.meshes = {wallMesh(50.0f)};  // the next floor's room, at the same address
    EXPECT_FLOAT_EQ(cameraGridSegmentTestFor(&rig.map, 1, a, b, nullptr), 0.5f) << "the same load keeps its grid";
    EXPECT_FLOAT_EQ(cameraGridSegmentTestFor(&rig.map, 2, a, b, nullptr), 0.25f);
    room.meshes = {wallMesh(150.0f)};
    Mat4 m;
    freeCameraUpdate(&rig.map, 3, Vec3{0, -85, 0}, 185.0f, 300.0f, 0.0f, 1.0f / 60.0f, m);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(a, b, nullptr), 0.75f) << "the orbit camera's frame rebuilds it too";
}

TEST(CameraGrid, StampWrapClearsTheStampsOnceAndKeepsSearching) {
    GridRig rig;
    rig.addEntry().meshes = {wallMesh(100.0f)};
    cameraGridBuild(&rig.map, 1);
    cameraGrid().stamp = -1;
    std::fill(cameraGrid().stamps.begin(), cameraGrid().stamps.end(), 1);  // would mask the search after the wrap
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 200}, nullptr), 0.5f);
    EXPECT_EQ(cameraGrid().stamp, 1);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 0}, Vec3{0, 100, 200}, nullptr), 0.5f);
    EXPECT_EQ(cameraGrid().stamp, 2);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The cells a span covers within the occupied cells -4..3: clamped there, never
// converted while out of int's range, none for NaN or a span beside them.
TEST(CameraGrid, CellSpanAtTheGridsEdges) {
    struct Row {
        float low, high;
        bool covers;
        int32_t first, last;
    };
    // clang-format off
    const Row rows[] = {
        {0.0f,      255.99f,   true,  0,  0},
        {-0.01f,    256.0f,    true,  -1, 1},   // floor, not truncation: just below 0 is cell -1
        {-1024.0f,  1023.9f,   true,  -4, 3},   // exactly the occupied cells
        {-1024.1f,  1024.0f,   true,  -4, 3},   // one beyond on each side: clamped
        {1024.0f,   5000.0f,   false, 0,  0},   // wholly past the last cell
        {-5000.0f,  -1024.01f, false, 0,  0},   // wholly before the first
        {-6.9e12f,  100.0f,    true,  -4, 0},   // a far-off end
        {-1e30f,    1e30f,     true,  -4, 3},
        {-kInf,     kInf,      true,  -4, 3},
        {kInf,      kInf,      false, 0,  0},
        {1e12f,     1e12f,     false, 0,  0},   // a far-out spawn
        {kNaN,      100.0f,    false, 0,  0},
        {100.0f,    kNaN,      false, 0,  0},
        {300.0f,    100.0f,    false, 0,  0},   // no span
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.low << " .. " << row.high);
        int32_t first = 0, last = 0;
        ASSERT_EQ(cameraGridCellSpan(row.low, row.high, -4, 3, first, last), row.covers);
        if (!row.covers) continue;
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
    int32_t first = 0, last = 0;
    EXPECT_FALSE(cameraGridCellSpan(-100.0f, 100.0f, 1, 0, first, last)) << "an empty grid occupies no cell";
}

// One far-out vertex (a flipped exponent bit), an infinity or NaN leaves its triangle
// out of the grid with one line naming the file; the floor's other triangles stay, and
// a camera anywhere tests only the occupied cells.
TEST(CameraGrid, TrianglesBeyondTheFloorAreLeftOutAndTheFileNamed) {
    const float values[] = {-6.9e12f, 1e9f, 1e30f, -1e30f, kInf, kNaN};
    for (float bad : values) {
        SCOPED_TRACE(bad);
        GridRig rig;
        alchemy::SceneMesh damaged = wallMesh(100.0f);
        damaged.positions[0] = bad;  // vertex 0's x: the first triangle's alone
        rig.addEntry().meshes = {damaged, damaged};
        rig.map.drawList.back().path = "DATA/MAP/M01/MR01_01.IGB";
        testing::internal::CaptureStderr();
        cameraGridBuild(&rig.map, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cameraGrid().ids.size(), 2u);  // each mesh's second triangle
        EXPECT_LE(cameraGrid().cells.size(), 8u);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("DATA/MAP/M01/MR01_01.IGB: 2 triangles"), std::string::npos) << log;
        // The kept triangle (the quad's upper right half) is still hit.
        EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{400, 300, 0}, Vec3{400, 300, 200}, nullptr), 0.5f);
        for (const Vec3& eye :
             {Vec3{1e30f, 100, 1e30f}, Vec3{-kInf, 300, 0}, Vec3{kNaN, 100, 0}, Vec3{1e12f, 0, 1e12f}})
            EXPECT_GE(cameraGridSegmentTest(eye, Vec3{0, 100, 0}, nullptr), 0.0f);
    }
}

// The floor's extent follows its entries' origins: a room far off but within the fixed
// limit keeps its triangles, an entry placed beyond the limit or a triangle stretching
// from the floor to the limit does not, and no triangle widens the occupied cells
// beyond the extent.
TEST(CameraGrid, TheFloorsExtentFollowsItsEntriesAndTheFixedLimit) {
    GridRig rig;
    Mat4 far;
    alchemy::mat4Translation(far, 200000.0f, 0.0f, -200000.0f);
    rig.addEntry(far).meshes = {wallMesh(100.0f)};
    Mat4 beyond;
    alchemy::mat4Translation(beyond, 1e12f, 0.0f, 1e12f);  // a placement read from a damaged room file
    rig.addEntry(beyond).meshes = {wallMesh(100.0f)};
    alchemy::SceneMesh stretched = wallMesh(100.0f);
    stretched.positions[0] = 200000.0f + FloorExtent::kModelReach + 300.0f;  // past the far room's reach
    rig.addEntry().meshes = {wallMesh(100.0f), stretched};
    testing::internal::CaptureStderr();
    cameraGridBuild(&rig.map, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cameraGrid().ids.size(), 5u) << log;  // the far room's two, the origin room's two and one
    EXPECT_LE(cameraGrid().cellHighX, static_cast<int32_t>((200000.0f + FloorExtent::kModelReach) / 256.0f));
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{200000, 100, -200000}, Vec3{200000, 100, -199800}, nullptr), 0.5f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{1e12f, 100, 1e12f}, Vec3{1e12f, 100, 1e12f + 200}, nullptr), 2.0f);
}

// The extent bounds each axis on its own, from the entries' own coordinate on that axis:
// a triangle inside it on two axes but beyond it on the third, on either side, is left
// out and its first value outside named; one within every axis stays.
TEST(CameraGrid, TheExtentBoundsEveryAxisOnItsOwn) {
    constexpr float kReach = FloorExtent::kModelReach;
    constexpr float kFarZ = 100000.0f;  // the second entry's origin: z reaches to kFarZ + kReach
    struct Row {
        const char* name;
        Vec3 at;      // the triangle's first corner; the others lie 100 units on in x and in z
        float named;  // the value the line names; 0: the triangle is kept
    };
    const Row rows[] = {
        {"inside", {1000, 0, 1000}, 0},
        {"within the far entry's reach in z", {0, 0, kFarZ + kReach - 200}, 0},
        {"high y within reach", {0, kReach - 1, 0}, 0},
        {"beyond x", {kReach + 300, 0, 0}, kReach + 300},
        {"below x", {-kReach - 300, 0, 0}, -kReach - 300},
        {"at the far entry's z but beyond x", {kFarZ, 0, kFarZ}, kFarZ},
        {"beyond z", {0, 0, kFarZ + kReach + 300}, kFarZ + kReach + 300},
        {"below z", {0, 0, -kReach - 300}, -kReach - 300},
        {"beyond y", {0, kReach + 300, 0}, kReach + 300},
        {"below y", {0, -kReach - 300, 0}, -kReach - 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GridRig rig;
        alchemy::SceneMesh triangle;
        const Vec3& p = row.at;
        triangle.positions = {p.x, p.y, p.z, p.x + 100, p.y, p.z, p.x, p.y, p.z + 100};
        triangle.indices = {0, 1, 2};
        rig.addEntry().meshes = {triangle};
        rig.map.drawList.back().path = "DATA/MAP/M01/MR01_01.IGB";
        Mat4 far;
        alchemy::mat4Translation(far, 0.0f, 0.0f, kFarZ);
        rig.addEntry(far);  // no triangles of its own: it widens the extent
        testing::internal::CaptureStderr();
        cameraGridBuild(&rig.map, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        if (row.named == 0.0f) {
            EXPECT_EQ(cameraGrid().ids.size(), 1u) << log;
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(cameraGrid().ids.size(), 0u);
            EXPECT_EQ(log, "camera grid: DATA/MAP/M01/MR01_01.IGB: 1 triangles beyond the floor left out (first at " +
                               floorValueText(row.named) + ")\n");
        }
    }
}

// Triangles that would take the cell lists past their bound are left out, not listed.
TEST(CameraGrid, CellListsStopAtTheirBound) {
    GridRig rig;
    alchemy::SceneMesh wide;  // 32,000 units square: some 15,600 cells a triangle
    wide.positions = {-16000, 0, -16000, 16000, 0, -16000, -16000, 0, 16000};
    for (int i = 0; i < 80; ++i) wide.indices.insert(wide.indices.end(), {0, 1, 2});
    rig.addEntry().meshes = {wide};
    testing::internal::CaptureStderr();
    cameraGridBuild(&rig.map, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LE(cameraGrid().entries, CameraCollisionGrid::kMaxEntries);
    EXPECT_LT(cameraGrid().ids.size(), 80u);
    EXPECT_GT(cameraGrid().ids.size(), 0u);
    EXPECT_NE(log.find("a map model: "), std::string::npos) << log;
}

Vec3 eyeOf(const Mat4& m) { return {m[12], m[13], m[14]}; }

TEST(FreeCamera, WallBehindTheTargetPullsTheEyeInSmoothlyButNotBelowHalfTheDistance) {
    GridRig rig;
    rig.addEntry().meshes = {wallMesh(200.0f)};
    Mat4 m;
    const Vec3 target{0, 0, 0};
    freeCameraUpdate(&rig.map, 1, target, 185.0f, 300.0f, -15.0f, 1.0f / 60.0f, m);
    // The wall at 200: the first frame takes the clear distance (200 - 4) at once.
    EXPECT_NEAR(eyeOf(m).z, 196.0f, 1e-3f);
    EXPECT_FLOAT_EQ(eyeOf(m).y, 185.0f);

    // A wall at 100 is nearer than half the distance: the eye stops at 150, closing at rate 4.
    FloorMapScene nearer;
    alchemy::IgbScene scene;
    scene.meshes = {wallMesh(100.0f)};
    nearer.drawList.push_back({&scene, alchemy::kMat4Identity, {}});
    const float dt = 0.1f;
    freeCameraUpdate(&nearer, 2, target, 185.0f, 300.0f, -15.0f, dt, m);
    float expected = 196.0f + (1.0f - std::exp(-4.0f * dt)) * (150.0f - 196.0f);
    EXPECT_NEAR(eyeOf(m).z, expected, 1e-3f);
    for (int i = 0; i < 200; ++i) freeCameraUpdate(&nearer, 2, target, 185.0f, 300.0f, -15.0f, dt, m);
    EXPECT_NEAR(eyeOf(m).z, 150.0f, 1e-2f);

    // Moving out again uses rate 3, and never runs past the wanted distance by more than 0.4 x 300.
    freeCameraUpdate(nullptr, 3, target, 185.0f, 300.0f, -15.0f, dt, m);
    expected = 150.0f + (1.0f - std::exp(-3.0f * dt)) * (300.0f - 150.0f);
    EXPECT_NEAR(eyeOf(m).z, expected, 1e-3f);
    freeCameraState().smoothedDistance = 500.0f;
    freeCameraUpdate(&nearer, 4, target, 185.0f, 300.0f, -15.0f, 0.0f, m);
    EXPECT_NEAR(eyeOf(m).z, 150.0f + 120.0f, 1e-3f);
    cameraGridClear();
}

TEST(FreeCamera, LookingUpKeepsTheEyeTwentyAboveTheTarget) {
    GridRig rig;
    freeCameraState().pitchOffset = -35.0f;
    Mat4 m;
    freeCameraUpdate(nullptr, 1, Vec3{0, 50, 0}, 185.0f, 300.0f, -15.0f, 0.016f, m);
    EXPECT_NEAR(eyeOf(m).y, 50.0f + 20.0f, 1e-3f);
}

TEST(FreeCamera, CollisionRayLimitsTheDistanceAndTheMatrixLooksAtTheTarget) {
    GridRig rig;
    int casts = 0;
    freeCameraState().castRay = [&](const float* start, const float* vector, float radius, float* hit) {
        ++casts;
        EXPECT_FLOAT_EQ(start[1], 185.0f);
        EXPECT_FLOAT_EQ(radius, 5.0f);
        EXPECT_NEAR(std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]), 300.0f, 1e-3f);
        *hit = 254.0f;
        return true;
    };
    freeCameraState().yaw = 3.14159265f / 2.0f;  // eye toward +x
    Vec3 dir, right, up;
    EXPECT_FLOAT_EQ(freeCameraProbe(Vec3{0, 185, 0}, freeCameraState().yaw, 0.0f, 300.0f, dir, right, up), 250.0f);
    Mat4 m;
    freeCameraUpdate(nullptr, 1, Vec3{0, 0, 0}, 185.0f, 300.0f, -15.0f, 0.016f, m);
    EXPECT_EQ(casts, 2);
    EXPECT_NEAR(eyeOf(m).x, 250.0f, 1e-3f);
    // X is the right axis; Z points from a point below the look point toward the eye (tilted down view).
    EXPECT_NEAR(m[2], -1.0f, 1e-6f);
    EXPECT_GT(m[9], 0.0f);
    EXPECT_NEAR(m[8] * m[8] + m[9] * m[9] + m[10] * m[10], 1.0f, 1e-5f);
    EXPECT_NEAR(m[0] * m[8] + m[1] * m[9] + m[2] * m[10], 0.0f, 1e-5f);
    EXPECT_EQ(m[3], 0.0f);  // three axes and a point
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    // The ray is the whole distance along the direction, whichever way it points.
    EXPECT_FLOAT_EQ(freeCameraProbe(Vec3{0, 185, 0}, 0.5235988f, 20.0f, 300.0f, dir, right, up), 250.0f);
    EXPECT_EQ(casts, 3);
}

// Five probes leave from the pivot and from (10, 6), (-10, 6), (10, -6) and (-10, -6) along
// the right and up axes; a wall fragment that only one of them meets brings the eye in to
// 4 short of it. A fragment no probe meets changes nothing.
TEST(FreeCamera, EachOfTheFiveProbesFindsItsOwnWall) {
    const float offsets[][2] = {{0, 0}, {10, 6}, {-10, 6}, {10, -6}, {-10, -6}, {0, 6}, {10, 0}};
    for (const auto& offset : offsets) {
        GridRig rig;
        alchemy::SceneMesh fragment;  // a sliver at z 100 around the offset, 1 unit high
        const float x = offset[0];
        const float y = 185.0f + offset[1];
        fragment.positions = {x - 1, y - 0.5f, 100, x + 1, y - 0.5f, 100, x, y + 0.5f, 100};
        fragment.indices = {0, 1, 2};
        rig.addEntry().meshes = {fragment};
        cameraGridBuild(&rig.map, 1);
        Vec3 dir, right, up;
        const bool probed = (offset[0] == 0) == (offset[1] == 0);
        EXPECT_NEAR(freeCameraProbe(Vec3{0, 185, 0}, 0.0f, 0.0f, 300.0f, dir, right, up), probed ? 96.0f : 300.0f,
                    1e-3f)
            << offset[0] << ", " << offset[1];
    }
}

// A wall counts while its hit lies on the probe, its far end included: the eye stops 4 short
// of it. A wall just past the end (even one nearer than the end plus those 4) changes nothing.
// The quad's sides are powers of two, so the hit at the end is exactly 1.
TEST(FreeCamera, AWallCountsUpToTheProbesEndAndNotPastIt) {
    const float walls[][2] = {{256.0f, 252.0f}, {258.0f, 256.0f}};
    for (const auto& wall : walls) {
        GridRig rig;
        alchemy::SceneMesh quad;  // x -512..512, y 0..512 at z = wall
        const float z = wall[0];
        quad.positions = {-512, 0, z, 512, 0, z, -512, 512, z, 512, 512, z};
        quad.indices = {0, 1, 2, 2, 1, 3};
        rig.addEntry().meshes = {quad};
        cameraGridBuild(&rig.map, 1);
        Vec3 dir, right, up;
        EXPECT_FLOAT_EQ(freeCameraProbe(Vec3{0, 185, 0}, 0.0f, 0.0f, 256.0f, dir, right, up), wall[1]) << z;
    }
}

// The probe's direction leaves the pivot by the yaw and the pitch offset in degrees; right
// stays level; up is direction x right.
TEST(FreeCamera, TheProbeAxesFollowTheYawAndThePitchOffset) {
    GridRig rig;
    constexpr float kHalfPi = 1.5707963f;
    struct Case {
        float yaw;
        float pitch;
        Vec3 dir;
        Vec3 right;
        Vec3 up;
    };
    // clang-format off
    const Case cases[] = {
        {0.0f, 0.0f, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {kHalfPi, 30.0f, {0.8660254f, 0.5f, 0}, {0, 0, -1}, {-0.5f, 0.8660254f, 0}},
        {0.0f, -35.0f, {0, -0.5735764f, 0.8191520f}, {1, 0, 0}, {0, 0.8191520f, 0.5735764f}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Vec3 dir, right, up;
        EXPECT_FLOAT_EQ(freeCameraProbe(Vec3{0, 185, 0}, c.yaw, c.pitch, 300.0f, dir, right, up), 300.0f);
        const Vec3 got[3] = {dir, right, up};
        const Vec3 want[3] = {c.dir, c.right, c.up};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, 1e-5f) << c.yaw << " " << c.pitch << " axis " << k;
            EXPECT_NEAR(got[k].y, want[k].y, 1e-5f) << c.yaw << " " << c.pitch << " axis " << k;
            EXPECT_NEAR(got[k].z, want[k].z, 1e-5f) << c.yaw << " " << c.pitch << " axis " << k;
        }
    }
}

// The view's Z axis points from the look point, lowered by tan(-preset pitch) x distance
// when that pitch is negative, toward the eye; Y is Z x X.
TEST(FreeCamera, ThePresetPitchTiltsTheViewDown) {
    GridRig rig;
    struct Case {
        float presetPitch;
        float sinTilt;
        float cosTilt;
    };
    const Case cases[] = {
        {-15.0f, 0.2588190f, 0.9659258f}, {-30.0f, 0.5f, 0.8660254f}, {0.5f, 0.0f, 1.0f}, {10.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        freeCameraState().yaw = 0.0f;
        freeCameraState().pitchOffset = 0.0f;
        freeCameraState().smoothedDistance = -1.0f;
        Mat4 m;
        freeCameraUpdate(nullptr, 1, Vec3{0, 0, 0}, 185.0f, 300.0f, c.presetPitch, 0.016f, m);
        EXPECT_NEAR(m[12], 0.0f, 1e-3f);
        EXPECT_NEAR(m[13], 185.0f, 1e-3f);
        EXPECT_NEAR(m[14], 300.0f, 1e-3f);
        const float want[] = {1, 0, 0, 0, 0, c.cosTilt, -c.sinTilt, 0, 0, c.sinTilt, c.cosTilt, 0};
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(m[k], want[k], 1e-5f) << c.presetPitch << " [" << k << "]";
    }
}

TEST(FreeCamera, TurningSeedingAndLimits) {
    GridRig rig;
    FreeCameraState& s = freeCameraState();
    freeCameraSeed(1.0f, 0.0f, 7);
    EXPECT_NEAR(s.yaw, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_EQ(s.seeded, 1);
    EXPECT_FLOAT_EQ(s.smoothedDistance, -1.0f);
    s.pitchOffset = 10.0f;
    freeCameraSeed(0.0f, 1.0f, 7);  // same serial: kept
    EXPECT_FLOAT_EQ(s.pitchOffset, 10.0f);
    freeCameraSeed(0.0f, 0.0f, 8);  // no direction: the yaw stays
    EXPECT_NEAR(s.yaw, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.pitchOffset, 0.0f);
    freeCameraTurn(-90.0f, 0.0f);  // a degree a unit, to the left
    EXPECT_NEAR(s.yaw, 3.14159265f, 1e-5f);
    for (int i = 0; i < 5; ++i) freeCameraTurn(360.0f, 30.0f);
    EXPECT_LE(std::fabs(s.yaw), 6.2831855f);
    EXPECT_NEAR(s.yaw, -3.14159265f, 1e-4f);  // whole turns, brought back within one
    EXPECT_FLOAT_EQ(s.pitchOffset, 70.0f);
    freeCameraTurn(0.0f, -500.0f);
    EXPECT_FLOAT_EQ(s.pitchOffset, -35.0f);
}

}  // namespace
}  // namespace zimbrel::game
