// Tracks read at a time, and object nodes turned into vertices: placement,
// forward offset along the camera's third axis, distance fade, orientation
// modes, texture coordinates and colour bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "alchemy/table_trig.h"
#include "effects_fixture.h"

namespace zimbrel::game {
namespace {

using alchemy::Mat4;
using alchemy::Vec3;

// Keys 0..n-1 of one track, written into the tables.
class EffectTracks : public EffectsTest {
protected:
    data::ExiTrack track(int16_t type, std::vector<data::ExiKey> keys) {
        world().tables.keyframes = keys;
        return {type, static_cast<int16_t>(keys.size()), 0};
    }
};

TEST_F(EffectTracks, StepLinearAndConstantReadTheirKeys) {
    const data::ExiTrack linear = track(2, {{0.0f, 0}, {1.0f, 10}});
    struct Case {
        float t, expected;
    } linearCases[] = {{5, 0.5f}, {20, 1.0f}, {-3, 0.0f}, {10, 1.0f}, {2.5f, 0.25f}};
    for (const Case& c : linearCases) EXPECT_FLOAT_EQ(world().evalTrack(c.t, linear), c.expected) << c.t;
    // Three keys: each span runs from its own first key.
    const data::ExiTrack rising = track(2, {{2.0f, 0}, {4.0f, 10}, {10.0f, 20}});
    const Case risingCases[] = {{5, 3.0f}, {10, 4.0f}, {15, 7.0f}, {25, 10.0f}};
    for (const Case& c : risingCases) EXPECT_FLOAT_EQ(world().evalTrack(c.t, rising), c.expected) << c.t;

    const data::ExiTrack step = track(0, {{3.0f, 0}, {7.0f, 10}});
    EXPECT_EQ(world().evalTrack(-1.0f, step), 3.0f);  // before the first key: the first
    EXPECT_EQ(world().evalTrack(9.99f, step), 3.0f);
    EXPECT_EQ(world().evalTrack(10.0f, step), 7.0f);
    EXPECT_EQ(world().evalTrack(1e6f, step), 7.0f);

    data::ExiTrack constant = track(1, {{4.0f, 50}, {9.0f, 60}});
    EXPECT_EQ(world().evalTrack(100.0f, constant), 4.0f);
    constant.type = 7;
    EXPECT_EQ(world().evalTrack(0.0f, constant), 0.0f);  // unknown types read 0
    constant.firstKey = 5;
    constant.type = 1;
    EXPECT_EQ(world().evalTrack(0.0f, constant), 0.0f);  // a key past the table reads 0
}

TEST_F(EffectTracks, CubicMeetsItsKeysAndEndsOnTheLastTwo) {
    const data::ExiTrack cubic = track(3, {{0.0f, 0}, {2.0f, 10}, {3.0f, 20}});
    EXPECT_EQ(world().evalTrack(0.0f, cubic), 0.0f);
    EXPECT_FLOAT_EQ(world().evalTrack(10.0f, cubic), 2.0f);
    EXPECT_FLOAT_EQ(world().evalTrack(20.0f, cubic), 3.0f);
    EXPECT_EQ(world().evalTrack(25.0f, cubic), 3.0f);
    // Between the first two: p0 0, p1 2, p2 3 at s = 0.5.
    const float s = 0.5f, p0 = 0, p1 = 2, p2 = 3, m0 = p1 - p0, m1 = p2 - p1;
    const float expected =
        (2 * p0 - 2 * p1 + m0 + m1) * s * s * s + (3 * p1 - 3 * p0 - 2 * m0 - m1) * s * s + m0 * s + p0;
    EXPECT_FLOAT_EQ(world().evalTrack(5.0f, cubic), expected);
    // Between the last two the last key stands in for p2: p0 2, p1 3, p2 3.
    const float q0 = 2, q1 = 3, n0 = 1, n1 = 0;
    const float last = (2 * q0 - 2 * q1 + n0 + n1) * s * s * s + (3 * q1 - 3 * q0 - 2 * n0 - n1) * s * s + n0 * s + q0;
    EXPECT_FLOAT_EQ(world().evalTrack(15.0f, cubic), last);
}

// The quad object (object 0) as a sequence node drawn with an instance placement.
class ObjectVertices : public EffectsTest {
protected:
    EffectNode quadNode() {
        EffectNode n;
        n.type = kEffectNodeObject;
        n.target = 0;
        return n;
    }
    EffectViewParams params(float near = 5000.0f, float far = 10000.0f) {
        EffectViewParams p;
        p.fadeNear = near;
        p.fadeFar = far;
        return p;
    }
    // Builds the quad at the placement; false when faded out.
    bool build(const Mat4* placement, float forward = 0.0f, const EffectViewParams* p = nullptr) {
        const EffectViewParams fallback = params();
        return world().buildObjectVertices(forward, p ? *p : fallback, quadNode(), placement, out.data(), 4);
    }
    static Mat4 at(float x, float y, float z) {
        Mat4 m = alchemy::kMat4Identity;
        m[12] = x;
        m[13] = y;
        m[14] = z;
        return m;
    }
    // A constant track of the quad object.
    void setTrack(int track, float value) {
        std::vector<data::ExiKey>& keys = world().tables.keyframes;
        world().tables.objects[0].tracks[static_cast<size_t>(track)] = {1, 1, static_cast<uint32_t>(keys.size())};
        keys.push_back({value, 0});
    }
    // Every corner at position + x 2 axes[0] + y 3 axes[1] + z 4 axes[2].
    void expectAxes(const Vec3 (&axes)[3], Vec3 position) {
        for (size_t i = 0; i < 4; ++i) {
            const data::ExiVertex& v = world().tables.vertices[i];
            const float local[3] = {v.x * 2, v.y * 3, v.z * 4};
            Vec3 e = position;
            for (int a = 0; a < 3; ++a) {
                e.x += local[a] * axes[a].x;
                e.y += local[a] * axes[a].y;
                e.z += local[a] * axes[a].z;
            }
            EXPECT_NEAR(out[i].x, e.x, 1e-3) << "corner " << i;
            EXPECT_NEAR(out[i].y, e.y, 1e-3) << "corner " << i;
            EXPECT_NEAR(out[i].z, e.z, 1e-3) << "corner " << i;
        }
    }
    Vec3 centre() const { return {(out[0].x + out[3].x) / 2, (out[0].y + out[3].y) / 2, (out[0].z + out[3].z) / 2}; }
    std::array<EffectVertex, 4> out{};
};

TEST_F(ObjectVertices, QuadAtItsPlacementWithArchiveUvAndColour) {
    const Mat4 p = at(100, 50, -300);
    ASSERT_TRUE(build(&p));
    EXPECT_EQ(out[0].x, 90.0f);
    EXPECT_EQ(out[0].y, 40.0f);
    EXPECT_EQ(out[3].x, 110.0f);
    EXPECT_EQ(out[3].z, -300.0f);
    EXPECT_EQ(out[0].u, 0.0f);
    EXPECT_EQ(out[0].v, 1.0f);
    EXPECT_EQ(out[3].u, 1.0f);
    EXPECT_EQ(out[3].v, 0.0f);
    EXPECT_EQ(out[2].r, 128);
    EXPECT_EQ(out[2].a, 128);
    // Texture tracks: u = (0.25 + u) x 2, v = (0.5 + v) x 4.
    setTrack(kObjUvOffsetU, 0.25f);
    setTrack(kObjUvOffsetU + 1, 0.5f);
    setTrack(kObjUvScaleU, 2.0f);
    setTrack(kObjUvScaleU + 1, 4.0f);
    ASSERT_TRUE(build(&p));
    EXPECT_EQ(out[0].u, 0.5f);
    EXPECT_EQ(out[0].v, 6.0f);
    EXPECT_EQ(out[3].u, 2.5f);
    EXPECT_EQ(out[3].v, 2.0f);
    EXPECT_FALSE(world().buildObjectVertices(0, params(), quadNode(), &p, out.data(), 3));  // no room
}

TEST_F(ObjectVertices, ColourTracksAreEachCappedAtOne) {
    struct Case {
        float r, g, b;
        int bytes[3];
    } cases[] = {
        {1.5f, 0.5f, 0.25f, {128, 64, 32}}, {0.25f, 1.5f, 0.75f, {32, 128, 96}}, {0.75f, 0.25f, 1.5f, {96, 32, 128}}};
    const Mat4 p = at(0, 0, -100);
    for (const Case& c : cases) {
        setTrack(kObjColourR, c.r);
        setTrack(kObjColourR + 1, c.g);
        setTrack(kObjColourR + 2, c.b);
        ASSERT_TRUE(build(&p));
        EXPECT_EQ(out[1].r, c.bytes[0]) << c.r;
        EXPECT_EQ(out[1].g, c.bytes[1]) << c.g;
        EXPECT_EQ(out[1].b, c.bytes[2]) << c.b;
        EXPECT_EQ(out[1].a, 128);
    }
}

// The local matrix: rotation tracks in turns about x, y and z, each axis stretched
// by its own scale track, then the translation tracks. One corner stands off the
// quad's plane so that the third axis shows too.
TEST_F(ObjectVertices, RotationAndScaleTracksTurnAndStretchEachAxis) {
    const float turns[3] = {0.05f, 0.1f, 0.15f}, scale[3] = {2, 3, 4}, move[3] = {5, 6, 7};
    std::vector<data::ExiKey>& keys = world().tables.keyframes;
    data::ExiObject& object = world().tables.objects[0];
    for (int k = 0; k < 3; ++k) {
        const std::pair<int, float> tracks[] = {
            {kObjTranslateX + k, move[k]}, {kObjScaleX + k, scale[k]}, {kObjRotateX + k, turns[k]}};
        for (const auto& [track, value] : tracks) {
            object.tracks[static_cast<size_t>(track)] = {1, 1, static_cast<uint32_t>(keys.size())};
            keys.push_back({value, 0});
        }
    }
    world().tables.vertices[3].z = 10.0f;
    const Mat4 p = at(100, 50, -300);
    ASSERT_TRUE(build(&p));
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    Mat4 r;
    alchemy::mat4RotationTable(r, {turns[0] * twoPi, turns[1] * twoPi, turns[2] * twoPi});
    for (size_t i = 0; i < 4; ++i) {
        const data::ExiVertex& v = world().tables.vertices[i];
        const float local[3] = {v.x, v.y, v.z};
        float expected[3] = {100 + move[0], 50 + move[1], -300 + move[2]};
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 3; ++c) expected[c] += local[axis] * scale[axis] * r[static_cast<size_t>(axis * 4 + c)];
        EXPECT_NEAR(out[i].x, expected[0], 1e-3) << "corner " << i;
        EXPECT_NEAR(out[i].y, expected[1], 1e-3) << "corner " << i;
        EXPECT_NEAR(out[i].z, expected[2], 1e-3) << "corner " << i;
    }
}

TEST_F(ObjectVertices, ForwardOffsetFollowsTheCameraAxisNotTheInstance) {
    // The camera turned 90 degrees about y: its third axis is world x.
    alchemy::mat4RotationTableDegrees(world().camera, {0, 90, 0});
    Mat4 turned;
    alchemy::mat4RotationTableDegrees(turned, {0, 45, 0});
    turned[14] = -200.0f;
    // An offset of one unit moves it one unit, along that axis alone.
    ASSERT_TRUE(build(&turned, 1.0f));
    EXPECT_NEAR(centre().x, 1.0f, 1e-3);
    EXPECT_NEAR(centre().y, 0.0f, 1e-3);
    EXPECT_NEAR(centre().z, -200.0f, 1e-3);
    ASSERT_TRUE(build(&turned, 30.0f));
    const Vec3 pushed = centre();
    EXPECT_NEAR(pushed.x, 30.0f, 1e-3);
    EXPECT_NEAR(pushed.y, 0.0f, 1e-3);
    EXPECT_NEAR(pushed.z, -200.0f, 1e-3);
    // A negative offset pushes the same way, and turns the instance with the camera.
    ASSERT_TRUE(build(&turned, -30.0f));
    EXPECT_NEAR(centre().x, 30.0f, 1e-3);
    EXPECT_NEAR(centre().z, -200.0f, 1e-3);
    // quad x axis: instance turn 45 then camera turn 90
    Mat4 both;
    alchemy::mat4Multiply(both, turned, world().camera);
    EXPECT_NEAR(out[1].x - out[0].x, 20.0f * both[0], 1e-3);
    EXPECT_NEAR(out[1].z - out[0].z, 20.0f * both[2], 1e-3);
}

TEST_F(ObjectVertices, DistanceFadeAsATable) {
    // near 100, far 400: the fade ends at limit = 400 - 300 / 2.5 = 280.
    struct Case {
        float distance;
        bool drawn;
        int alpha;
    } cases[] = {{50, true, 128}, {100, true, 128}, {190, true, 64}, {279, true, 0}, {280, false, 0}, {500, false, 0}};
    const EffectViewParams p = params(100.0f, 400.0f);
    // The distance is measured from wherever the camera stands.
    world().camera[12] = 30.0f;
    world().camera[13] = -40.0f;
    world().camera[14] = 120.0f;
    for (const Case& c : cases) {
        const Mat4 m = at(30, -40, 120 - c.distance);
        EXPECT_EQ(build(&m, 0.0f, &p), c.drawn) << c.distance;
        if (c.drawn) {
            EXPECT_EQ(out[0].a, c.alpha) << c.distance;
        }
    }
}

TEST_F(ObjectVertices, OpacityTrackIsDoubledAndCappedAndZeroIsNotDrawn) {
    world().tables.keyframes.push_back({0.6f, 0});   // key 2
    world().tables.keyframes.push_back({0.25f, 0});  // key 3
    data::ExiTrack& opacity = world().tables.objects[0].tracks[kObjOpacity];
    opacity.firstKey = 2;
    const Mat4 p = at(0, 0, -100);
    ASSERT_TRUE(build(&p));
    EXPECT_EQ(out[0].a, 128);  // 0.6 x 1.9921875 capped at 1
    opacity.firstKey = 3;
    ASSERT_TRUE(build(&p));
    EXPECT_EQ(out[0].a, 63);  // trunc(0.498 x 128)
    opacity.firstKey = 0;
    EXPECT_FALSE(build(&p));
}

TEST_F(ObjectVertices, BillboardTurnsWithTheCameraAndKeepsWorldUp) {
    world().records.objects[0].orientation = static_cast<uint8_t>(EffectOrientation::Billboard);
    alchemy::mat4RotationTableDegrees(world().camera, {30, 90, 0});  // pitched and turned
    const Mat4 p = at(0, 0, -100);
    ASSERT_TRUE(build(&p));
    EXPECT_NEAR(out[2].y - out[0].y, 20.0f, 1e-3);  // y stays world up
    EXPECT_NEAR(out[2].x - out[0].x, 0.0f, 1e-3);
    EXPECT_NEAR(out[2].z - out[0].z, 0.0f, 1e-3);
    // x follows the camera's x axis
    EXPECT_NEAR(out[1].x - out[0].x, 20.0f * world().camera[0], 1e-3);
    EXPECT_NEAR(out[1].z - out[0].z, 20.0f * world().camera[2], 1e-3);
    EXPECT_NEAR(centre().z, -100.0f, 1e-3);

    // Turned and stretched by its tracks, one corner off its plane, its offset
    // turned with the camera: the turn is dropped, each axis keeps its stretch,
    // and with no translation track it stands at its placement.
    for (int k = 0; k < 3; ++k) {
        setTrack(kObjRotateX + k, 0.05f * static_cast<float>(k + 1));
        setTrack(kObjScaleX + k, static_cast<float>(k + 2));
    }
    world().tables.vertices[3].z = 10.0f;
    world().records.objects[0].turnedOffset = true;
    const Mat4 placed = at(40, 30, -100);
    ASSERT_TRUE(build(&placed));
    const Mat4& c = world().camera;
    const Vec3 axes[3] = {{c[0], c[1], c[2]}, {0, 1, 0}, {c[8], c[9], c[10]}};
    expectAxes(axes, {40, 30, -100});
}

TEST_F(ObjectVertices, FacingObjectTakesTheCameraAxes) {
    for (EffectOrientation mode : {EffectOrientation::Facing, EffectOrientation::FacingToo}) {
        SCOPED_TRACE(static_cast<int>(mode));
        world().records.objects[0].orientation = static_cast<uint8_t>(mode);
        alchemy::mat4RotationTableDegrees(world().camera, {30, 90, 0});
        const Mat4 p = at(0, 0, -100);
        ASSERT_TRUE(build(&p));
        const Mat4& c = world().camera;
        EXPECT_NEAR(out[1].x - out[0].x, 20.0f * c[0], 1e-3);
        EXPECT_NEAR(out[1].z - out[0].z, 20.0f * c[2], 1e-3);
        EXPECT_NEAR(out[2].y - out[0].y, 20.0f * c[5], 1e-3);
        EXPECT_NEAR(out[2].z - out[0].z, 20.0f * c[6], 1e-3);
    }
    // Stretched per axis, one corner off its plane, its offset turned with the
    // camera: each camera axis takes its own stretch, at the placement.
    for (int k = 0; k < 3; ++k) setTrack(kObjScaleX + k, static_cast<float>(k + 2));
    world().tables.vertices[3].z = 10.0f;
    world().records.objects[0].turnedOffset = true;
    const Mat4 placed = at(40, 30, -100);
    const Mat4& c = world().camera;
    const Vec3 axes[3] = {{c[0], c[1], c[2]}, {c[4], c[5], c[6]}, {c[8], c[9], c[10]}};
    ASSERT_TRUE(build(&placed));
    expectAxes(axes, {40, 30, -100});
    // Its own pitch or yaw is dropped: only a roll turns it.
    for (int k : {static_cast<int>(kObjRotateX), kObjRotateX + 1}) {
        setTrack(k, 0.1f);
        ASSERT_TRUE(build(&placed));
        expectAxes(axes, {40, 30, -100});
        setTrack(k, 0.0f);
    }
}

TEST_F(ObjectVertices, ScreenCopyAndSphereMapCoordinates) {
    EffectViewParams p = params();
    alchemy::mat4Perspective(p.clip, 60.0f, 512.0f / 448.0f, 10.0f, 1000.0f);
    world().records.objects[0].uvMode = static_cast<uint8_t>(EffectUvMode::ScreenCopy);
    const Mat4 m = at(0, 0, -100);
    ASSERT_TRUE(build(&m, 0.0f, &p));
    // The quad's centre projects to the middle of the 512 x 448 picture; the
    // normal (0, 0, 1) pushes 10 units toward the camera first.
    Vec3 q;
    alchemy::mat4TransformPointConsole(q, {10, 10, -90}, p.clip);
    EXPECT_NEAR(out[3].u, (512.0f * (q.x + 1) * 0.5f) / 512.0f, 1e-5);
    EXPECT_NEAR(out[3].v, (448.0f - (q.y + 1) * 448.0f * 0.5f) / 512.0f, 1e-5);
    const Mat4 far = at(5000, 5000, -100);  // off screen: clamped
    ASSERT_TRUE(build(&far, 0.0f, &p));
    EXPECT_EQ(out[0].u, 1.0f);
    EXPECT_EQ(out[0].v, 0.0f);
    // A slanted normal pushes along each of its axes; the viewport's corner shifts u and v.
    world().tables.vertices[7] = {3, -4, 2, 0};
    p.viewportX = 16;
    p.viewportY = 8;
    ASSERT_TRUE(build(&m, 0.0f, &p));
    alchemy::mat4TransformPointConsole(q, {10 + 30, 10 - 40, -100 + 20}, p.clip);
    EXPECT_NEAR(out[3].u, (512.0f * (q.x + 1) * 0.5f + 16) / 512.0f, 1e-5);
    EXPECT_NEAR(out[3].v, (448.0f - ((q.y + 1) * 448.0f * 0.5f + 8)) / 512.0f, 1e-5);
    world().tables.vertices[7] = {0, 0, 1, 0};

    world().records.objects[0].uvMode = static_cast<uint8_t>(EffectUvMode::SphereMap);
    ASSERT_TRUE(build(&m, 0.0f, &p));
    EXPECT_EQ(out[0].u, 0.125f);  // normal (0, 0, 1): u (0 + 1) / 8, v (1 - 0) / 16
    EXPECT_EQ(out[0].v, 0.0625f);
    world().tables.vertices[4] = {0, 0.6f, 0.8f, 0};  // tilted up: v (1 - 0.6) / 16
    ASSERT_TRUE(build(&m, 0.0f, &p));
    EXPECT_NEAR(out[0].u, 0.125f, 1e-6);
    EXPECT_NEAR(out[0].v, 0.025f, 1e-6);
}

TEST_F(ObjectVertices, YawOffsetTakesTheFirstAngleAsTheConsoleDoes) {
    Mat4 camera;
    alchemy::mat4FromEuler(camera, 0.01f, 0.0f, 0.0f);
    const Mat4 base = at(1, 2, 3);
    const Vec3 r = effectsYawOffset(camera, {10, 0, 0}, base);
    // 0.01 radians read as 0.5729578 and passed on as radians
    const float a = 0.01f * 57.29578f;
    EXPECT_NEAR(r.x, 10.0f * std::cos(a) + 1.0f, 1e-3);
    EXPECT_NEAR(r.z, -10.0f * std::sin(a) + 3.0f, 1e-3);
    EXPECT_NEAR(r.y, 2.0f, 1e-5);
}

}  // namespace
}  // namespace zimbrel::game
