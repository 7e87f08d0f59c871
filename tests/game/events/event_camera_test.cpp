// The scripted camera between two keys: linear and eased paths, cuts, angle
// turning with and without the wrap flag, arcs, curves, and the matrix the
// presentation reads between ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "event_rig.h"
#include "game/events/event_camera.h"

namespace zimbrel::game {
namespace {

using alchemy::Vec3;

class EventCamera : public ::testing::Test {
protected:
    void TearDown() override { gameSessionReset(); }

    // A clean session first: the state lives in it.
    EventState& s = (gameSessionReset(), eventState());

    void keys(EventCameraKey a, EventCameraKey b) {
        s.keys[0] = a;
        s.keys[1] = b;
        s.keyIndex = 0;
        s.frame = a.frame;
        s.cameraEye = a.position;
        s.cameraAngles = a.angles;
        s.cameraTarget = a.target;
        s.startCameraSpan();
    }
    // The eye after each of `n` steps.
    std::vector<Vec3> run(int n) {
        std::vector<Vec3> eyes;
        for (int i = 0; i < n; ++i) {
            s.cameraStep(eventFrameSpan(s.keys[0].frame, s.keys[1].frame));
            s.frame += 1;
            eyes.push_back(s.cameraEye);
        }
        return eyes;
    }
    static EventCameraKey key(int32_t frame, Vec3 position, int32_t mode = 0) {
        EventCameraKey k;
        k.frame = frame;
        k.position = position;
        k.mode = mode;
        return k;
    }
    // A key that looks at (0, 0, targetZ).
    static EventCameraKey targeted(int32_t frame, Vec3 position, float targetZ) {
        EventCameraKey k = key(frame, position);
        k.targetFlag = 1;
        k.target = {0, 0, targetZ};
        return k;
    }
};

TEST_F(EventCamera, LinearAndEasedPathsBetweenTwoKeys) {
    keys(key(0, {0, 0, 0}, 0), key(10, {100, 0, 0}));
    const std::vector<Vec3> linear = run(10);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(linear[static_cast<size_t>(i)].x, 10.0f * (i + 1), 1e-3f);

    keys(key(0, {0, 0, 0}, 3), key(10, {100, 0, 0}));  // decelerate: twice the mean speed, down to rest
    const std::vector<Vec3> slowing = run(10);
    EXPECT_NEAR(slowing[0].x, 18.0f, 1e-3f);
    EXPECT_NEAR(slowing[9].x - slowing[8].x, 0.0f, 1e-3f);

    keys(key(0, {0, 0, 0}, 2), key(10, {100, 0, 0}));  // accelerate from rest
    const std::vector<Vec3> speeding = run(2);
    EXPECT_NEAR(speeding[0].x, 2.0f, 1e-3f);
    EXPECT_NEAR(speeding[1].x, 6.0f, 1e-3f);
    keys(key(0, {10, 0, 0}, 2), key(10, {110, 0, 0}));  // the same way from x 10
    EXPECT_NEAR(run(1)[0].x, 12.0f, 1e-3f);

    // Eased both ways: speeding up to the half-way frame, then slowing to rest on the key.
    keys(key(0, {0, 0, 0}, 1), key(10, {100, 0, 0}));
    const std::vector<Vec3> eased = run(10);
    EXPECT_NEAR(eased[4].x, 60.0f, 1e-3f);
    EXPECT_NEAR(eased[5].x, 76.0f, 1e-3f);
    EXPECT_NEAR(eased[8].x, 100.0f, 1e-3f);
    EXPECT_NEAR(eased[9].x, 100.0f, 1e-3f);
}

TEST_F(EventCamera, KeysOneFrameApartOrOutOfOrderAreCuts) {
    for (int32_t next : {1, 0, -5}) {
        EventCameraKey b = key(next, {500, 20, -30});
        b.angles = {10, 20, 30};
        keys(key(0, {0, 0, 0}), b);
        const int32_t cuts = s.cameraCut;
        run(1);
        EXPECT_EQ(s.cameraEye.x, 500.0f) << next;
        EXPECT_EQ(s.cameraAngles[1], 20.0f) << next;
        EXPECT_GT(s.cameraCut, cuts) << next;
        if (next == 1) EXPECT_EQ(s.cameraCut, cuts + 2);  // the eye and the angles each jump
        EXPECT_FALSE(std::isnan(s.cameraForward.x)) << next;
    }
    // One frame apart, both keys with a target: the target jumps with the eye.
    EventCameraKey a = targeted(0, {0, 0, 0}, 10);
    const EventCameraKey b = targeted(1, {0, 0, 100}, 50);
    keys(a, b);
    run(1);
    EXPECT_EQ(s.cameraTarget.z, 50.0f);
    // Only the next key with a target: the cut leaves the target where it is.
    a.targetFlag = 0;
    keys(a, b);
    run(1);
    EXPECT_EQ(s.cameraTarget.z, 10.0f);
}

// A script's frame words are any int32: keys at the two ends of that range are far
// apart (a slow glide), not out of order (a cut), and the step in between is a number.
TEST_F(EventCamera, KeysAtTheEndsOfTheFrameRangeAreFarApart) {
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(eventFrameSpan(kLowest, kHighest), 4294967295.0f);
    EXPECT_EQ(eventFrameSpan(kHighest, kLowest), -4294967295.0f);
    for (int32_t mode : {0, 1, 2, 3}) {
        keys(key(kLowest, {0, 0, 0}, mode), key(kHighest, {1000, 0, 0}));
        const int32_t cuts = s.cameraCut;
        run(1);
        EXPECT_EQ(s.cameraCut, cuts) << mode;
        EXPECT_LT(std::fabs(s.cameraEye.x), 1.0f) << mode;
        EXPECT_FALSE(std::isnan(s.cameraAngles[0])) << mode;
    }
}

TEST_F(EventCamera, AnglesTurnUpThroughZeroOrDownWithTheWrapFlag) {
    EventCameraKey a = key(0, {});
    a.angles = {0, 350, 0};
    EventCameraKey b = key(10, {});
    b.angles = {0, 10, 0};
    keys(a, b);
    run(1);
    EXPECT_NEAR(s.cameraAngles[1], 352.0f, 1e-3f);
    run(9);
    EXPECT_NEAR(s.cameraAngles[1], 10.0f, 1e-3f);

    a.wrapFlags = {0, 1, 0};
    keys(a, b);
    run(1);
    EXPECT_NEAR(s.cameraAngles[1], 316.0f, 1e-3f);  // 340 degrees down over 10 frames
    run(9);
    EXPECT_NEAR(s.cameraAngles[1], 10.0f, 1e-2f);

    // Upward from 10 to 350: straight up, or with the wrap flag down through 0.
    a.angles = {0, 10, 0};
    b.angles = {0, 350, 0};
    for (const int32_t wrap : {0, 1}) {
        a.wrapFlags = {0, wrap, 0};
        keys(a, b);
        run(1);
        EXPECT_NEAR(s.cameraAngles[1], wrap ? 8.0f : 44.0f, 1e-3f) << wrap;
        if (wrap == 0) continue;
        // Down through 0: 0 itself is kept, only below it the angle comes round.
        run(4);
        EXPECT_NEAR(s.cameraAngles[1], 0.0f, 1e-3f);
        run(1);
        EXPECT_NEAR(s.cameraAngles[1], 358.0f, 1e-3f);
    }
    // 360 itself is kept; only above it the angle comes round.
    a.angles = {0, 350, 0};
    b.angles = {0, 10, 0};
    a.wrapFlags = {};
    keys(a, b);
    run(5);
    EXPECT_NEAR(s.cameraAngles[1], 360.0f, 1e-3f);
    run(1);
    EXPECT_NEAR(s.cameraAngles[1], 2.0f, 1e-3f);
    // A slow turn (a tenth of a degree a frame) comes round past 360 all the same.
    a.angles = {0, 359.5f, 0};
    b.angles = {0, 0.5f, 0};
    keys(a, b);
    run(7);
    EXPECT_NEAR(s.cameraAngles[1], 0.2f, 1e-3f);
    // Equal angles below 0 do not turn, but come round to 0 .. 360; equal angles
    // above 360 stay; below 0 and turning up (slowly) they stay below 0.
    // Pitch and roll turn the same way as the yaw.
    a.angles = {0, 0, 0};
    b.angles = {100, 0, 50};
    keys(a, b);
    run(1);
    EXPECT_NEAR(s.cameraAngles[0], 10.0f, 1e-3f);
    EXPECT_NEAR(s.cameraAngles[2], 5.0f, 1e-3f);
    // clang-format off
    const struct { float from, to, after; } still[] = {{-30, -30, 330}, {370, 370, 370}, {-30, -29, -29.9f}};
    // clang-format on
    for (const auto& row : still) {
        a.angles = {0, row.from, 0};
        b.angles = {0, row.to, 0};
        keys(a, b);
        run(1);
        EXPECT_NEAR(s.cameraAngles[1], row.after, 1e-3f) << row.from << " " << row.to;
    }
}

// The angles follow the key's mode: linear, eased both ways, accelerating, decelerating.
TEST_F(EventCamera, AnglesFollowTheKeysMode) {
    // clang-format off
    const struct { int32_t mode; float after; int32_t span = 10; int steps = 2; } rows[] = {
        {0, 20.0f}, {1, 4.0f}, {2, 2.0f}, {3, 38.0f},
        {1, 64.0f, 20, 12},  // over 20 frames, d = 11 (0.55 of the way) already slows: 55 + 9
    };
    // clang-format on
    for (const auto& row : rows) {
        EventCameraKey a = key(0, {}, row.mode);
        EventCameraKey b = key(row.span, {});
        b.angles = {0, 100, 0};
        keys(a, b);
        run(row.steps);
        EXPECT_NEAR(s.cameraAngles[1], row.after, 1e-3f) << row.mode << " " << row.span;
        if (row.span != 10) continue;
        if (row.mode != 1) continue;
        run(8);  // eased both ways, the turn ends on the next key's angle
        EXPECT_NEAR(s.cameraAngles[1], 100.0f, 1e-3f);
    }
    // A roll turns the up axis about the view.
    s.basisFromAngles(0.0f, 0.0f, 90.0f);
    EXPECT_NEAR(s.cameraUp.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(s.cameraUp.x), 1.0f, 1e-5f);
}

TEST_F(EventCamera, ArcModesCircleTheMidpointInOppositeDirections) {
    std::array<float, 2> z{};
    for (int32_t mode : {1, 2}) {
        EventCameraKey a = key(0, {100, 0, 0});
        a.arcMode = mode;
        keys(a, key(10, {-100, 0, 0}));
        run(6);  // the sixth step is at d = 5: a quarter turn
        z[static_cast<size_t>(mode - 1)] = s.cameraEye.z;
        EXPECT_NEAR(s.cameraEye.x, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(z[0], 100.0f, 1e-3f);
    EXPECT_NEAR(z[1], -100.0f, 1e-3f);

    for (int32_t mode : {1, 2}) {
        const float turn = mode == 1 ? -1.0f : 1.0f;
        // Along z, at d = 2 (36 degrees): the eye leaves the line sideways.
        EventCameraKey a = key(0, {0, 0, 100});
        a.arcMode = mode;
        keys(a, key(10, {0, 0, -100}));
        run(3);
        EXPECT_NEAR(s.cameraEye.x, turn * 100.0f * std::sin(0.62831853f), 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.z, 100.0f * std::cos(0.62831853f), 1e-3f) << mode;
        // The vertical arc: x moves on the straight line, y circles.
        EventCameraKey v = key(0, {100, 0, 0});
        v.arcMode = mode;
        v.arcFlag = 1;
        keys(v, key(10, {-100, 0, 0}));
        run(6);
        EXPECT_NEAR(s.cameraEye.x, -20.0f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.y, turn * 100.0f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.z, 0.0f, 1e-3f) << mode;
        // Off the axes, at d = 2: half = (100, -20, 100) turns about the vertical while y
        // climbs its straight line; vertically, half = (100, 5, 5) circles in x and y and
        // z holds at b.z + 2 x half.z.
        EventCameraKey h = key(0, {100, 10, 100});
        h.arcMode = mode;
        keys(h, key(10, {-100, 50, -100}));
        run(3);
        EXPECT_NEAR(s.cameraEye.x, mode == 1 ? 22.1232f : 139.6802f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.z, mode == 1 ? 139.6802f : 22.1232f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.y, 22.0f, 1e-3f) << mode;
        v = key(0, {100, 20, 10});
        v.arcMode = mode;
        v.arcFlag = 1;
        keys(v, key(10, {-100, 10, 0}));
        run(3);
        EXPECT_NEAR(s.cameraEye.x, 40.0f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.y, mode == 1 ? -39.7334f : 77.8236f, 1e-3f) << mode;
        EXPECT_NEAR(s.cameraEye.z, 10.0f, 1e-3f) << mode;
    }
}

// The span's first frame bends nothing, wherever the span starts.
TEST_F(EventCamera, ACurvePushesTowardItsPointThenBack) {
    struct Row {
        int32_t start;
        float percent;
    };
    // A bend of 1 percent is a bend too: only 0 leaves the line straight.
    for (const Row& row : {Row{0, 100.0f}, Row{5, 100.0f}, Row{0, 1.0f}}) {
        const int32_t start = row.start;
        const float scale = row.percent / 100.0f;
        EventCameraKey a = key(start, {0, 0, 0});
        a.curvePoint = {50, 0, 100};
        a.curvePercent = row.percent;
        keys(a, key(start + 10, {100, 0, 0}));
        const std::vector<Vec3> eyes = run(10);
        EXPECT_EQ(eyes[0].z, 0.0f) << start;
        EXPECT_GT(eyes[1].z, 0.0f) << start;
        EXPECT_GT(eyes[4].z, 0.0f) << start;
        EXPECT_GT(eyes[2].z, eyes[1].z) << start;  // pushed out in the first half
        EXPECT_LT(eyes[9].z, eyes[5].z) << start;  // and back in the second
        EXPECT_NEAR(eyes[9].z, 0.0f, 1e-3f) << start;
        // The bend is toward the point from the keys' midpoint (50, 0, 0): straight out
        // in z, 2 x (5 - d) x percent / 100 a frame, and the line's x is left alone.
        EXPECT_NEAR(eyes[1].z, 8.0f * scale, 1e-4f) << start << " " << row.percent;
        EXPECT_NEAR(eyes[4].z, 20.0f * scale, 1e-4f) << start << " " << row.percent;
        for (size_t i = 0; i < eyes.size(); ++i) EXPECT_NEAR(eyes[i].x, 10.0f * (i + 1), 1e-3f) << start << " " << i;
    }
    // A span from before the event's frame 0 bends nothing up to frame 0.
    EventCameraKey a = key(-3, {0, 0, 0});
    a.curvePoint = {50, 0, 100};
    a.curvePercent = 100.0f;
    keys(a, key(7, {100, 0, 0}));
    EXPECT_EQ(run(4)[3].z, 0.0f);
}

// A key with a target hands it over one frame before its own frame when the key
// before it has none; the next key's span starts on its frame.
TEST_F(EventCamera, TheStepTakesTheNextKeysTargetOneFrameEarlyAndItsSpanOnItsFrame) {
    EventCameraKey a = key(0, {0, 0, 0});
    a.target = {0, 0, 10};
    EventCameraKey b = key(3, {0, 0, 0});
    b.targetFlag = 1;
    b.target = {0, 0, 50};
    keys(a, b);
    s.keys[2] = key(6, {0, 0, 0});
    s.entryLimit = 400;
    s.step();
    s.step();
    EXPECT_EQ(s.cameraTarget.z, 10.0f);
    EXPECT_EQ(s.keyIndex, 0);
    s.step();
    EXPECT_EQ(s.cameraTarget.z, 50.0f);
    EXPECT_EQ(s.keyIndex, 1);
    // Two keys with targets: the target moves a quarter of the way each frame and is
    // not handed over early.
    keys(targeted(0, {0, 0, 0}, 10), targeted(4, {0, 0, 0}, 50));
    const std::vector<float> expected{20.0f, 30.0f, 40.0f, 50.0f};
    for (size_t i = 0; i < expected.size(); ++i) {
        s.step();
        EXPECT_NEAR(s.cameraTarget.z, expected[i], 1e-4f) << i;
    }
}

TEST_F(EventCamera, ALookAtTargetBuildsTheBasisAndTheMatrixBlendsBetweenTicks) {
    EventCameraKey a = key(0, {0, 0, 100});
    a.targetFlag = 1;
    EventCameraKey b = key(10, {0, 0, 100});
    b.targetFlag = 1;
    keys(a, b);
    run(1);
    EXPECT_NEAR(s.cameraForward.z, 1.0f, 1e-5f);  // from the target toward the eye
    EXPECT_NEAR(s.cameraRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.cameraUp.y, 1.0f, 1e-5f);

    s.cameraTask = std::make_unique<EventCameraTask>();
    s.cameraTask->active = true;
    s.cameraMatrix = s.cameraTask.get();
    s.cameraTask->previous = alchemy::kMat4Identity;
    s.cameraTask->current = alchemy::kMat4Identity;
    s.cameraTask->current[12] = 10.0f;
    s.cameraTask->current[0] = 0.0f;
    alchemy::Mat4 m;
    ASSERT_TRUE(eventCameraMatrix(m, 0.5f));
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[0], 0.5f);  // not re-orthogonalised
    EXPECT_EQ(m[15], 1.0f);
    s.cameraTask->active = false;
    EXPECT_FALSE(eventCameraMatrix(m, 1.0f));

    // Each tick the task keeps the last matrix and takes the basis and eye as its rows.
    s.cameraRight = {1, 2, 3};
    s.cameraUp = {4, 5, 6};
    s.cameraForward = {7, 8, 9};
    s.cameraEye = {10, 11, 12};
    const alchemy::Mat4 before = s.cameraTask->current;
    s.cameraTask->run();
    const alchemy::Mat4 rows = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(s.cameraTask->current[i], rows[i]) << i;
        EXPECT_EQ(s.cameraTask->previous[i], before[i]) << i;
    }
}

// Yaw turns right and forward about the vertical, pitch then turns up and forward
// about that right axis, roll up and right about forward; one degree is enough to turn.
TEST_F(EventCamera, AnglesTurnTheBasisYawFirstThenPitch) {
    // clang-format off
    const struct { float x, y, z; Vec3 forward, up, right; } rows[] = {
        {30, 0, 0, {0, -0.5f, -0.8660254f}, {0, 0.8660254f, -0.5f}, {-1, 0, 0}},
        {1, 0, 0, {0, -0.0174524f, -0.9998477f}, {0, 0.9998477f, -0.0174524f}, {-1, 0, 0}},
        {0, 90, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {0, 1, 0, {0.0174524f, 0, -0.9998477f}, {0, 1, 0}, {-0.9998477f, 0, -0.0174524f}},
        {0, 0, 30, {0, 0, -1}, {0.5f, 0.8660254f, 0}, {-0.8660254f, 0.5f, 0}},
        {30, 90, 0, {0.8660254f, -0.5f, 0}, {0.5f, 0.8660254f, 0}, {0, 0, -1}},
        {0, 0, 1, {0, 0, -1}, {0.0174524f, 0.9998477f, 0}, {-0.9998477f, 0.0174524f, 0}},
    };
    // clang-format on
    for (const auto& row : rows) {
        s.basisFromAngles(row.x, row.y, row.z);
        const std::pair<Vec3, Vec3> axes[] = {
            {s.cameraForward, row.forward}, {s.cameraUp, row.up}, {s.cameraRight, row.right}};
        for (const auto& [got, want] : axes) {
            EXPECT_NEAR(got.x, want.x, 1e-5f) << row.x << " " << row.y << " " << row.z;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << row.x << " " << row.y << " " << row.z;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << row.x << " " << row.y << " " << row.z;
        }
    }
}

// Both keys with a target: the target moves a span's share of the way each frame.
// The look-at holds while a key with a target leads, until the frame before a key
// without one; a key without a target looks at the next key's target only on the
// frame before it; a target flag other than 0 or 1 always turns by the angles.
TEST_F(EventCamera, TheLookAtFollowsTheTargetFlagsOfBothKeys) {
    EventCameraKey a = key(0, {0, 0, 100});
    EventCameraKey b = key(10, {0, 0, 100});
    a.targetFlag = 1;
    b.targetFlag = 1;
    b.target = {0, 0, 50};
    keys(a, b);
    run(1);
    EXPECT_NEAR(s.cameraTarget.z, 5.0f, 1e-4f);
    // clang-format off
    const struct { int32_t from, to; int steps; bool lookAt; } rows[] = {
        {1, 1, 1, true}, {1, 0, 1, true}, {1, 0, 2, false}, {0, 1, 1, false}, {0, 1, 2, true},
        {2, 1, 2, false}, {0, 0, 2, false}, {2, 2, 1, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        a = key(0, {0, 0, 100});
        b = key(2, {0, 0, 100});
        a.targetFlag = row.from;
        b.targetFlag = row.to;
        a.target = {100, 0, 100};
        b.target = {100, 0, 100};
        keys(a, b);
        run(row.steps);
        // Looking at the target along +x; the angles (all 0) keep forward on z.
        EXPECT_NEAR(s.cameraForward.x, row.lookAt ? -1.0f : 0.0f, 1e-5f)
            << row.from << " " << row.to << " " << row.steps;
    }
}

}  // namespace
}  // namespace zimbrel::game
