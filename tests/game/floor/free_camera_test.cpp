#include "game/floor/free_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
        map.drawList.push_back({scenes.back().get(), world});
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
    // Back to front works too, and a segment that misses gives 2.
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 100, 400}, Vec3{0, 100, 0}, nullptr), 0.25f);
    EXPECT_FLOAT_EQ(cameraGridSegmentTest(Vec3{0, 500, 0}, Vec3{0, 500, 400}, nullptr), 2.0f);
    // A segment crossing many cells lists a triangle once.
    ids.clear();
    cameraGridSegmentTest(Vec3{-490, 10, 0}, Vec3{300, 20, 200}, &ids);
    EXPECT_EQ(ids.size(), 1u);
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
    nearer.drawList.push_back({&scene, alchemy::kMat4Identity});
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
    for (int i = 0; i < 5; ++i) freeCameraTurn(360.0f, 30.0f);
    EXPECT_LE(std::fabs(s.yaw), 6.2831855f);
    EXPECT_FLOAT_EQ(s.pitchOffset, 70.0f);
    freeCameraTurn(0.0f, -500.0f);
    EXPECT_FLOAT_EQ(s.pitchOffset, -35.0f);
}

}  // namespace
}  // namespace zimbrel::game
