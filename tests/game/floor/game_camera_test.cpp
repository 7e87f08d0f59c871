#include "game/floor/game_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alchemy/mat4.h"
#include "platform/pad_state.h"

namespace zimbrel::game {
namespace {

using alchemy::Vec3;

// A camera over a target at the origin facing +z, with a ray cast that answers from a script.
struct CameraRig {
    struct Cast {
        Vec3 start;
        Vec3 vector;
        float radius;
    };
    CameraTarget target;
    CameraProjection projection;
    std::vector<Cast> casts;
    // Hit distance by call index within a tick; negative or missing: no hit.
    std::vector<float> answers;
    int snaps = 0;
    GameCamera camera{&target, &projection, hooks()};

    CameraHooks hooks() {
        CameraHooks h;
        h.castRay = [this](const float* s, const float* v, float radius, float* hit) {
            size_t i = casts.size();
            casts.push_back({{s[0], s[1], s[2]}, {v[0], v[1], v[2]}, radius});
            if (i >= answers.size() || answers[i] < 0.0f) return false;
            *hit = answers[i];
            return true;
        };
        h.afterSnap = [this] { ++snaps; };
        return h;
    }
    void tick(std::vector<float> hits = {}) {
        answers = std::move(hits);
        casts.clear();
        camera.update();
    }
    float eyeDistance() const {
        Vec3 d = camera.eye - camera.look;
        return alchemy::vec3Length(d);
    }
};

PadState stick(float x, float y, float magnitude, uint32_t pressed = 0) {
    PadState pad;
    pad.rightStick = {x, y, magnitude};
    pad.pressed = pressed;
    return pad;
}

TEST(GameCamera, SnapsBehindTheTargetWithThePreset) {
    CameraRig rig;
    GameCamera& c = rig.camera;
    EXPECT_EQ(c.serial, 1);
    EXPECT_FLOAT_EQ(c.look.y, 185.0f);
    EXPECT_FLOAT_EQ(c.eye.z, -300.0f);
    EXPECT_FLOAT_EQ(c.direction.z, -1.0f);
    EXPECT_FLOAT_EQ(c.pitch, -15.0f);
    // Wide preset: serial + 1, a new snap at 400 behind and 145 up.
    rig.target.position = {100.0f, 10.0f, 0.0f};
    rig.target.facing = {1.0f, 0.0f, 0.0f};
    c.setFollowParams(kCameraPresetWide);
    EXPECT_EQ(c.serial, 2);
    EXPECT_FLOAT_EQ(c.eye.x, -300.0f);
    EXPECT_FLOAT_EQ(c.eye.y, 155.0f);
    EXPECT_FLOAT_EQ(c.pitch, -6.0f);
    // X is horizontal and Y = Z x X.
    EXPECT_FLOAT_EQ(c.axisZ.x, -1.0f);
    EXPECT_FLOAT_EQ(c.axisX.z, 1.0f);
    EXPECT_FLOAT_EQ(c.axisY.y, 1.0f);
}

TEST(GameCamera, BlockedRayPullsTheEyeInAtOnceAndEasesOutOverFourTicks) {
    CameraRig rig;
    for (int i = 0; i < 4; ++i) rig.tick();
    EXPECT_NEAR(rig.eyeDistance(), 300.0f, 1e-3f);
    ASSERT_EQ(rig.casts.size(), 1u);  // no side probes without control flag 0x10
    EXPECT_FLOAT_EQ(rig.casts[0].radius, 5.0f);
    EXPECT_NEAR(alchemy::vec3Length(rig.casts[0].vector), 300.0f, 1e-3f);

    rig.tick({100.0f});
    EXPECT_NEAR(rig.eyeDistance(), 100.0f, 1e-3f);
    rig.tick({0.25f});  // raised to at least 1
    EXPECT_NEAR(rig.eyeDistance(), 1.0f, 1e-3f);
    const float expected[] = {(300 + 1 + 100 + 300) / 4.0f, (600 + 1 + 100) / 4.0f, (900 + 1) / 4.0f, 300.0f};
    for (float e : expected) {
        rig.tick();
        EXPECT_NEAR(rig.eyeDistance(), e, 1e-3f);
    }
}

TEST(GameCamera, EventRunningLeavesTheMatricesAsTheyWere) {
    CameraRig rig;
    rig.tick();
    alchemy::Mat4 before = rig.camera.matrix;
    alchemy::Mat4 viewBefore = rig.camera.view;
    rig.target.eventRunning = 1;
    rig.target.position = {500.0f, 0.0f, 500.0f};
    rig.tick();
    EXPECT_EQ(rig.camera.matrix.m, before.m);
    EXPECT_EQ(rig.camera.view.m, viewBefore.m);
    EXPECT_TRUE(rig.casts.empty());
}

TEST(GameCamera, LagLimitKeepsTheLookPointWithinReachOfTheTarget) {
    CameraRig rig;
    rig.tick();
    rig.target.position = {200.0f, 0.0f, 0.0f};
    rig.tick();
    EXPECT_NEAR(rig.camera.look.x, 150.0f, 1e-3f);  // 50 behind
    EXPECT_FLOAT_EQ(rig.camera.eye.y, 185.0f);      // the eye stays at the look point's height
}

TEST(GameCamera, FirstPersonLooksAheadOfTheTargetFromHeadHeight) {
    // Facing along z, and aslant so that both horizontal axes carry the look point.
    for (const Vec3 facing : {Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.6f, 0.0f, 0.8f}}) {
        CameraRig rig;
        rig.target.controlFlags = kCameraFirstPerson;
        rig.target.position = {40.0f, 0.0f, 60.0f};
        rig.target.facing = facing;
        rig.camera.setFollowParams(kCameraPresetFirstPerson);
        EXPECT_FLOAT_EQ(rig.camera.look.z, 60.0f);
        for (int i = 0; i < 5; ++i) rig.tick();
        // The look point starts 10 ahead of the target and the lag limit of 1 draws it back to 1 ahead;
        // the eye keeps the distance of 10 behind it, 120 up.
        EXPECT_NEAR(rig.camera.look.x, 40.0f + facing.x, 1e-3f) << facing.x;
        EXPECT_NEAR(rig.camera.look.z, 60.0f + facing.z, 1e-3f) << facing.x;
        EXPECT_NEAR(rig.camera.eye.x, 40.0f - 9.0f * facing.x, 1e-3f) << facing.x;
        EXPECT_NEAR(rig.camera.eye.z, 60.0f - 9.0f * facing.z, 1e-3f) << facing.x;
        EXPECT_FLOAT_EQ(rig.camera.eye.y, 120.0f);
        // Looking along the facing (tilted 2 degrees down).
        EXPECT_NEAR(rig.camera.axisZ.x, -facing.x, 1e-3f) << facing.x;
        EXPECT_NEAR(rig.camera.axisZ.z, -facing.z, 1e-3f) << facing.x;
    }
}

// In first person the stick's x turns the target by 8 x m x (|x| - 0.5) degrees unless the
// control state holds it, the view's yaw follows the target's facing, and the stick's y
// tilts the view.
TEST(GameCamera, FirstPersonStickTurnsTheTargetAndTheViewFollowsItsFacing) {
    for (const uint32_t controlState : {0u, 1u}) {
        CameraRig rig;
        rig.target.controlFlags = kCameraFirstPerson;
        rig.target.controlState = controlState;
        rig.camera.setFollowParams(kCameraPresetFirstPerson);
        std::vector<float> turns;
        rig.camera.hooks.turnTarget = [&turns](float radians) { turns.push_back(radians); };
        rig.camera.axisZ = {0.6f, 0.0f, 0.8f};
        rig.target.facing = {1.0f, 0.0f, 0.0f};
        const float pitch = rig.camera.pitch;
        rig.camera.applyPadInput(stick(0.8f, 0.6f, 0.5f));
        if (controlState == 0) {
            ASSERT_EQ(turns.size(), 1u);
            EXPECT_NEAR(turns[0], 8.0f * 0.5f * 0.3f * 3.14159265f / 180.0f, 1e-6f);
        } else {
            EXPECT_TRUE(turns.empty());
        }
        const float s = std::sin(-3.14159265f / 2.0f);
        const float c = std::cos(-3.14159265f / 2.0f);
        EXPECT_NEAR(rig.camera.yawInput, 0.8f * s + 0.6f * c, 1e-6f) << controlState;
        EXPECT_NEAR(rig.camera.pitch, pitch - 2.0f * 0.5f * 0.1f, 1e-5f) << controlState;
    }
    // Every term of the yaw input: Z turned a quarter against the facing, dotted with it.
    CameraRig tilted;
    tilted.target.controlFlags = kCameraFirstPerson;
    tilted.camera.setFollowParams(kCameraPresetFirstPerson);
    const Vec3 z{0.48f, 0.6f, 0.64f};
    const Vec3 f{0.36f, 0.48f, 0.8f};
    tilted.camera.axisZ = z;
    tilted.target.facing = f;
    tilted.camera.applyPadInput(stick(0.0f, 0.0f, 0.0f));
    const float s = std::sin(-3.14159265f / 2.0f);
    const float c = std::cos(-3.14159265f / 2.0f);
    EXPECT_NEAR(tilted.camera.yawInput, (z.z * s + z.x * c) * f.x + z.y * f.y + (z.z * c - z.x * s) * f.z, 1e-6f);
}

// The view matrix is the camera matrix's inverse, refreshed only while the camera is in
// control (not while the event or the talk camera has the view).
TEST(GameCamera, TheViewMatrixFollowsOnlyWhileInControl) {
    CameraRig rig;
    rig.camera.inControl = 0;
    rig.tick();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rig.camera.view[i], alchemy::kMat4Identity[i]) << i;
    rig.camera.inControl = 1;
    rig.tick();
    alchemy::Mat4 product;
    alchemy::mat4Multiply(product, rig.camera.matrix, rig.camera.view);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], alchemy::kMat4Identity[i], 1e-4f) << i;
}

TEST(GameCamera, PitchLimits) {
    CameraRig rig;
    rig.camera.addPitch(-100.0f);
    EXPECT_FLOAT_EQ(rig.camera.pitch, -45.0f);
    rig.tick();  // steered this tick: no return toward the preset
    EXPECT_FLOAT_EQ(rig.camera.pitch, -45.0f);
    EXPECT_FLOAT_EQ(rig.camera.appliedPitch, -0.43633232f);
    rig.tick();
    EXPECT_FLOAT_EQ(rig.camera.pitch, -43.0f);  // 2 degrees back per tick
    CameraRig above;                            // and from above the preset's -15 too
    above.camera.pitch = 5.0f;
    above.tick();
    EXPECT_FLOAT_EQ(above.camera.pitch, 3.0f);
    // The camera matrix's fourth column is (0, 0, 0, 1).
    EXPECT_EQ(above.camera.matrix[3], 0.0f);
    EXPECT_EQ(above.camera.matrix[7], 0.0f);
    EXPECT_EQ(above.camera.matrix[11], 0.0f);
    EXPECT_EQ(above.camera.matrix[15], 1.0f);
    rig.camera.addPitch(100.0f);
    EXPECT_FLOAT_EQ(rig.camera.pitch, 5.0f);
    CameraRig near;  // just past each limit
    near.camera.addPitch(-32.0f);
    EXPECT_FLOAT_EQ(near.camera.pitch, -45.0f);
    near.camera.addPitch(50.5f);
    EXPECT_FLOAT_EQ(near.camera.pitch, 5.0f);
    // A negative pitch looks down: the viewing direction -Z gains a negative y.
    CameraRig down;
    down.tick();
    EXPECT_LT(-down.camera.axisZ.y, 0.0f);
    EXPECT_NEAR(down.camera.appliedPitch, -15.0f * 3.14159265f / 180.0f, 1e-6f);

    rig.target.controlFlags = kCameraFirstPerson;
    rig.camera.addPitch(-100.0f);
    EXPECT_FLOAT_EQ(rig.camera.pitch, -25.0f);
    rig.camera.addPitch(100.0f);
    EXPECT_FLOAT_EQ(rig.camera.pitch, 25.0f);
}

// Outside first person the stick's x adds 4 x m x (|x| - 0.5) to the yaw input and,
// when x is within 0.5, its y tilts by -2 x m x (|y| - 0.5) degrees; a little past
// 0.5 already counts. In first person a little past 0.5 turns the target too.
TEST(GameCamera, TheStickTurnsAndTiltsByItsMagnitudePastAHalf) {
    const struct {
        float x, y, m, yaw, tilt;
    } rows[] = {
        {0.8f, 0.0f, 0.5f, 4.0f * 0.5f * 0.3f, 0.0f},
        {0.52f, 0.0f, 1.0f, 4.0f * 0.02f, 0.0f},
        {0.3f, 0.8f, 0.5f, 0.0f, -2.0f * 0.5f * 0.3f},
        {0.0f, 0.52f, 1.0f, 0.0f, -2.0f * 0.02f},
    };
    for (const auto& r : rows) {
        CameraRig rig;
        const float pitch = rig.camera.pitch;
        rig.camera.applyPadInput(stick(r.x, r.y, r.m));
        EXPECT_NEAR(rig.camera.yawInput, r.yaw, 1e-6f) << r.x << " " << r.y;
        EXPECT_NEAR(rig.camera.pitch - pitch, r.tilt, 1e-5f) << r.x << " " << r.y;
    }
    CameraRig first;
    first.target.controlFlags = kCameraFirstPerson;
    first.camera.setFollowParams(kCameraPresetFirstPerson);
    std::vector<float> turns;
    first.camera.hooks.turnTarget = [&turns](float radians) { turns.push_back(radians); };
    first.camera.applyPadInput(stick(0.52f, 0.0f, 1.0f));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_NEAR(turns[0], 8.0f * 0.02f * 3.14159265f / 180.0f, 1e-6f);
}

TEST(GameCamera, ResetButtonSnapsOnlyAfterATurnOrSteering) {
    CameraRig rig;
    rig.camera.applyPadInput(stick(0, 0, 0));  // no button: no snap
    EXPECT_EQ(rig.camera.serial, 1);
    rig.projection.nearZ = 3.0f;
    rig.camera.applyPadInput(stick(0, 0, 0, kPadR3));  // the remembered facing starts at 0: differs
    EXPECT_EQ(rig.camera.serial, 2);
    EXPECT_EQ(rig.snaps, 1);
    EXPECT_FLOAT_EQ(rig.projection.nearZ, 10.0f);
    rig.camera.applyPadInput(stick(0, 0, 0, kPadR3));
    EXPECT_EQ(rig.camera.serial, 2);  // facing unchanged
    rig.camera.applyPadInput(stick(1.0f, 0, 1.0f));
    EXPECT_FLOAT_EQ(rig.camera.yawInput, 2.0f);  // 4 x 1 x (1 - 0.5)
    rig.camera.applyPadInput(stick(0, 0, 0, kPadR3));
    EXPECT_EQ(rig.camera.serial, 3);
    EXPECT_FLOAT_EQ(rig.camera.yawInput, 0.0f);
    EXPECT_EQ(rig.snaps, 2);
    rig.camera.applyPadInput(stick(0, -1.0f, 1.0f));  // stick up raises the pitch
    EXPECT_FLOAT_EQ(rig.camera.pitch, -14.0f);
}

TEST(GameCamera, YawInputTurnsTheDirectionAndDecays) {
    CameraRig rig;
    rig.camera.yawInput = 2.0f;
    rig.tick();
    float angle = 0.0175f * 2.0f / 4.0f;
    EXPECT_NEAR(rig.camera.direction.x, -std::sin(angle), 1e-5f);
    EXPECT_FLOAT_EQ(rig.camera.yawInput, 2.0f / 1.5f);
    EXPECT_FLOAT_EQ(rig.camera.yawHistory[0], 2.0f);
    rig.target.paused = 1;
    rig.tick();
    EXPECT_FLOAT_EQ(rig.camera.yawInput, 2.0f / 1.5f);  // paused: no decay
    // A remainder below 0.075 is dropped, one above it kept.
    for (const auto& [before, after] : {std::pair{0.1f, 0.0f}, std::pair{0.12f, 0.12f / 1.5f}}) {
        CameraRig small;
        small.camera.yawInput = before;
        small.tick();
        EXPECT_FLOAT_EQ(small.camera.yawInput, after) << before;
    }

    // The assist turns by its speed and its last three speeds added together.
    CameraRig assisted;
    assisted.camera.assistHistory = {1.0f, 2.0f, 4.0f};
    assisted.tick();
    EXPECT_NEAR(assisted.camera.direction.x, -std::sin(0.015f * 7.0f / 4.0f), 1e-6f);
    EXPECT_FLOAT_EQ(assisted.camera.assistHistory[0], 0.0f);
    EXPECT_FLOAT_EQ(assisted.camera.assistHistory[2], 2.0f);

    // The yaw input's last three values count alike.
    CameraRig turned;
    turned.camera.yawHistory = {1.0f, 2.0f, 4.0f};
    turned.tick();
    EXPECT_NEAR(turned.camera.direction.x, -std::sin(0.0175f * 7.0f / 4.0f), 1e-6f);

    // A camera facing aside keeps its eye behind the target along the facing.
    CameraRig aside;
    aside.target.facing = {0.6f, 0.0f, 0.8f};
    aside.camera.reset();
    for (int i = 0; i < 4; ++i) aside.tick();  // the distance history fills
    EXPECT_NEAR(aside.camera.eye.x - aside.camera.look.x, -0.6f * 300.0f, 1e-2f);
    EXPECT_NEAR(aside.camera.eye.z - aside.camera.look.z, -0.8f * 300.0f, 1e-2f);
}

TEST(GameCamera, SideProbesSwingTowardTheSideWithMoreRoom) {
    // clang-format off
    struct Case { std::vector<float> hits; float assist; };
    const Case cases[] = {
        {{-1.0f, 0.0f, 0.0f}, 0.0f},       // the short probe is free
        {{10.0f, 100.0f, 300.0f}, -0.5f},  // d3 > d2
        {{10.0f, 300.0f, 100.0f}, 0.5f},
        {{10.0f, 100.0f, 120.0f}, 0.0f},   // within 50 of each other
        {{10.0f, 100.0f, -1.0f}, -0.5f},   // only probe 2 hits
        {{10.0f, -1.0f, 100.0f}, 0.5f},
        {{10.0f, -1.0f, -1.0f}, 0.0f},     // neither side probe hits
        {{10.0f, 100.0f, 150.0f}, -0.5f},  // 50 apart is not within 50
    };
    // clang-format on
    CameraRig plain;  // no probes
    plain.tick();
    for (const Case& c : cases) {
        CameraRig rig;
        rig.target.controlFlags = kCameraSideProbes;
        rig.target.position = {1000.0f, 0.0f, 500.0f};  // away from the origin
        rig.camera.reset();
        std::vector<float> hits = c.hits;
        hits.push_back(-1.0f);  // the eye ray
        rig.tick(hits);
        EXPECT_FLOAT_EQ(rig.camera.assistSpeed, c.assist);
        ASSERT_GE(rig.casts.size(), 2u);
        for (size_t k = 0; k + 1 < rig.casts.size(); ++k) EXPECT_FLOAT_EQ(rig.casts[k].radius, 20.0f) << k;
        EXPECT_FLOAT_EQ(rig.casts[0].start.y, 205.0f);  // 20 above the eye
        EXPECT_NEAR(alchemy::vec3Length(rig.casts[0].vector), 200.0f, 1e-3f);
        if (c.hits[0] >= 0.0f) {  // probes 2 and 3 swing the ray 30 degrees each way
            ASSERT_GE(rig.casts.size(), 3u);
            const auto turn = [&](const Vec3& v) {
                const Vec3& from = rig.casts[0].vector;
                return std::remainder(std::atan2(v.x, v.z) - std::atan2(from.x, from.z), 6.2831853f);
            };
            EXPECT_NEAR(turn(rig.casts[1].vector), 0.52359879f, 1e-5f);
            EXPECT_NEAR(turn(rig.casts[2].vector), -0.52359879f, 1e-5f);
        }
        // The probes keep the direction level: without an assist the axes are the plain ones.
        EXPECT_FLOAT_EQ(rig.camera.direction.y, 0.0f);
        if (c.assist == 0.0f) {
            for (int k = 0; k < 12; ++k) EXPECT_NEAR(rig.camera.matrix[k], plain.camera.matrix[k], 1e-4f) << k;
        }
    }
}

// The assist steps by 0.5 a tick up to 4 either way, starts again from 0 when the side
// turns around, and while the yaw input turns the view no probe is cast and it decays.
TEST(GameCamera, AssistSpeedStepsByHalvesUpToFour) {
    CameraRig rig;
    rig.target.controlFlags = kCameraSideProbes;
    const std::vector<float> left{10.0f, 100.0f, -1.0f, -1.0f};  // only probe 2 hits
    const std::vector<float> right{10.0f, -1.0f, 100.0f, -1.0f};
    for (int i = 0; i < 10; ++i) rig.tick(left);
    EXPECT_FLOAT_EQ(rig.camera.assistSpeed, -4.0f);
    rig.tick(right);
    EXPECT_FLOAT_EQ(rig.camera.assistSpeed, 0.5f);
    for (int i = 0; i < 9; ++i) rig.tick(right);
    EXPECT_FLOAT_EQ(rig.camera.assistSpeed, 4.0f);
    rig.tick(left);
    EXPECT_FLOAT_EQ(rig.camera.assistSpeed, -0.5f);
    rig.camera.yawInput = 1.0f;
    rig.tick(left);
    EXPECT_FLOAT_EQ(rig.camera.assistSpeed, -0.5f / 1.5f);
    // The probes wait while the yaw input turns the view by 0.01 or more either way.
    for (const float yaw : {0.01f, -0.01f}) {
        CameraRig turning;
        turning.target.controlFlags = kCameraSideProbes;
        turning.camera.yawInput = yaw;
        turning.tick(left);
        EXPECT_EQ(turning.casts.size(), 1u) << yaw << ": the eye ray alone";
    }
    // A speed of exactly 0 keeps the history: only a speed turning around clears it.
    CameraRig still;
    still.target.controlFlags = kCameraSideProbes;
    still.camera.assistHistory = {1.0f, 2.0f, 4.0f};
    still.tick(left);
    EXPECT_FLOAT_EQ(still.camera.assistSpeed, -0.5f);
    EXPECT_FLOAT_EQ(still.camera.assistHistory[1], 1.0f);
    still.camera.assistSpeed = 0.5f;  // any speed the other way turns around at once
    still.tick(left);
    EXPECT_FLOAT_EQ(still.camera.assistSpeed, -0.5f);
    EXPECT_FLOAT_EQ(still.camera.assistHistory[1], 0.0f);
    CameraRig stillRight;  // the same to the right
    stillRight.target.controlFlags = kCameraSideProbes;
    stillRight.camera.assistHistory = {1.0f, 2.0f, 4.0f};
    stillRight.tick(right);
    EXPECT_FLOAT_EQ(stillRight.camera.assistSpeed, 0.5f);
    EXPECT_FLOAT_EQ(stillRight.camera.assistHistory[1], 1.0f);
}

// The two rotation helpers other parts use: vec3RotateY turns about y (x' = z sin a +
// x cos a, z' = z cos a - x sin a); axisAngleMatrix3 is the rotation about a unit axis
// for row vectors, with c = cos a, s = sin a, t = 1 - c.
TEST(GameCamera, RotationHelpersFollowTheirFormulas) {
    const float a = 0.5f;
    Vec3 v{1.0f, 2.0f, 3.0f};
    vec3RotateY(a, v);
    EXPECT_NEAR(v.x, 3.0f * std::sin(a) + 1.0f * std::cos(a), 1e-6f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_NEAR(v.z, 3.0f * std::cos(a) - 1.0f * std::sin(a), 1e-6f);

    const float n = std::sqrt(14.0f);
    const Vec3 u{1.0f / n, 2.0f / n, 3.0f / n};
    const float angle = 0.7f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float rows[3][3] = {
        {t * u.x * u.x + c, t * u.x * u.y + u.z * s, t * u.x * u.z - u.y * s},
        {t * u.y * u.x - u.z * s, t * u.y * u.y + c, t * u.y * u.z + u.x * s},
        {t * u.z * u.x + u.y * s, t * u.z * u.y - u.x * s, t * u.z * u.z + c},
    };
    const alchemy::Mat4 r = axisAngleMatrix3(angle, u);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(r[row * 4 + col], rows[row][col], 1e-6f) << row << col;
        EXPECT_EQ(r[row * 4 + 3], 0.0f) << row;
    }
    EXPECT_EQ(r[15], 1.0f);
}

TEST(GameCamera, SingularMatrixKeepsTheLastView) {
    CameraRig rig;
    rig.tick();
    alchemy::Mat4 view = rig.camera.view;
    rig.target.facing = {0.0f, 1.0f, 0.0f};  // straight up: no horizontal direction
    rig.camera.reset();
    EXPECT_FLOAT_EQ(alchemy::vec3Length(rig.camera.direction), 0.0f);
    rig.tick();
    EXPECT_EQ(rig.camera.view.m, view.m);
}

TEST(GameCamera, ViewDirectionGoesToTheLightsOnOrdinaryFloors) {
    CameraRig rig;
    Vec3 seen{};
    rig.camera.hooks.viewDirection = [&](const float* d) { seen = {d[0], d[1], d[2]}; };
    rig.tick();
    EXPECT_FLOAT_EQ(seen.z, 0.0f);
    rig.target.ordinaryFloor = 1;
    rig.tick();
    EXPECT_NEAR(seen.z, -rig.camera.axisZ.z, 1e-6f);
    EXPECT_GT(seen.z, 0.5f);
}

TEST(GameCamera, ProjectionAndHelpers) {
    CameraProjection p;
    p.nearZ = 3.0f;
    cameraSetProjection(p, 70000.0f, -1.0f);
    EXPECT_FLOAT_EQ(p.fov, 48.0f);
    EXPECT_FLOAT_EQ(p.nearZ, 10.0f);
    EXPECT_FLOAT_EQ(p.farZ, 70000.0f);
    cameraSetProjection(p, 1500.0f, 45.0f);
    EXPECT_FLOAT_EQ(p.fov, 45.0f);

    Vec3 v{1.0f, 0.0f, 0.0f};
    vec3RotateY(3.14159265f / 2.0f, v);
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);
    alchemy::Mat4 r = axisAngleMatrix3(0.5f, Vec3{0.0f, 1.0f, 0.0f});
    Vec3 x{1.0f, 0.0f, 0.0f};
    alchemy::mat4RotateVector(x, x, r);
    EXPECT_NEAR(x.x, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(x.z, -std::sin(0.5f), 1e-6f);
}

}  // namespace
}  // namespace zimbrel::game
