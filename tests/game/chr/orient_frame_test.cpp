// Orientation frames and the player's gait.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "alchemy/ps2_float.h"
#include "game/chr/gait.h"
#include "game/chr/orient_frame.h"
#include "game/floor/phys.h"
#include "game/player/player_control.h"

namespace {

using namespace zimbrel::game;
using zimbrel::alchemy::Vec3;

// Checks how an orientation frame turns and faces, which animation and velocity the gait code
// picks, and that Ps2FloatScope puts the control word back. Angles are measured as the arccosine
// of a dot product, so both vectors must have unit length; the clamp keeps rounding from pushing
// the arccosine out of its domain. The gait tests pass a callback that stores the animation name
// and reuse the same state from one call to the next, so the order of their steps matters.
float angleDeg(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(vec3Dot(a, b), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

// Of the lengths, only that of right is checked: face may leave forward longer than 1, and such a
// frame must pass too.
void expectOrthonormal(const OrientFrame& f) {
    EXPECT_NEAR(vec3Dot(f.right, f.up), 0.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(f.right, f.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(f.up, f.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(f.right, f.right), 1.0f, 1e-5f);
}

TEST(OrientFrame, TurnTowardSnapsTurnsAndShrinksProportionally) {
    OrientFrame f;
    // The target is about 1.1 degrees away, within the limit of 10, so forward becomes the target
    // itself and the call reports arrival.
    EXPECT_TRUE(OrientFrame::turnToward(10.0f, f, Vec3{0.02f, 0.0f, 0.9998f}, false));
    EXPECT_EQ(f.forward.x, 0.02f);

    f.reset();
    const Vec3 side{1.0f, 0.0f, 0.0f};
    // With the last argument true the limit shrinks with the angle left to turn; the result is
    // false because 67.5 degrees remain.
    EXPECT_FALSE(OrientFrame::turnToward(45.0f, f, side, true));
    EXPECT_NEAR(angleDeg(f.forward, Vec3{0, 0, 1}), 22.5f, 0.3f);  // 45 x 90 / 180
    expectOrthonormal(f);

    f.reset();
    EXPECT_FALSE(OrientFrame::turnToward(30.0f, f, Vec3{0.0f, 0.0f, -1.0f}, false));
    EXPECT_NEAR(angleDeg(f.forward, Vec3{0, 0, 1}), 30.0f, 0.01f);
    EXPECT_GT(f.forward.x, 0.0f);  // d . right = 0 turns the positive way
}

// Limits and directions reach the frame from files: the axes stay unit length
// whatever they hold. A limit beyond half a turn turns as half a turn does.
TEST(OrientFrame, TurnTowardKeepsTheAxesWhateverTheLimitAndDirection) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float maxDegrees;
        Vec3 d;
        Vec3 forward;
    };
    // The limit of -3e38 acts as -180: 180 x 90 / 180 is a quarter turn away from the target. A
    // NaN limit, or a NaN or infinite direction, leaves forward where it was.
    const Case cases[] = {
        {3e38f, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // as 180: all the way, proportional
        {-3e38f, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, {nan, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {90.0f, {nan, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},    {90.0f, {0.0f, 0.0f, inf}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        OrientFrame f;
        OrientFrame::turnToward(c.maxDegrees, f, c.d, true);
        EXPECT_NEAR(f.forward.x, c.forward.x, 1e-5f) << c.maxDegrees << " " << c.d.x;
        EXPECT_NEAR(f.forward.z, c.forward.z, 1e-5f) << c.maxDegrees << " " << c.d.x;
        expectOrthonormal(f);
    }
}

// A turn about up by an angle, from any facing on the ground: the forward axis moves by
// that angle and stays on the ground, the frame stays upright.
TEST(OrientFrame, ATurnFromAnyFacingTurnsByItsAngle) {
    const struct {
        Vec3 facing;
        float angle;
    } cases[] = {{{0.6f, 0.0f, 0.8f}, 0.5f}, {{-0.8f, 0.0f, 0.6f}, 1.5f}, {{0.6f, 0.0f, -0.8f}, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing.x << " " << c.facing.z << " " << c.angle);
        OrientFrame f;
        f.face(c.facing);
        f.turn(c.angle);
        // The arccosine gives no sign, hence fabs; for 0.5 radians the expected angle is about
        // 28.6 degrees.
        EXPECT_NEAR(angleDeg(f.forward, c.facing), std::fabs(c.angle) * 180.0f / 3.14159265f, 0.05f);
        EXPECT_NEAR(f.forward.y, 0.0f, 1e-5f);
        EXPECT_NEAR(f.up.y, 1.0f, 1e-5f);
        expectOrthonormal(f);
    }
}

TEST(OrientFrame, FaceKeepsTheLengthOfForward) {
    OrientFrame f;
    f.face(Vec3{0.0f, 0.0f, 3.0f});
    // Forward keeps its length of 3, while right and up come out at unit length.
    EXPECT_EQ(f.forward.z, 3.0f);
    EXPECT_NEAR(vec3Dot(f.right, f.right), 1.0f, 1e-6f);
    EXPECT_NEAR(vec3Dot(f.up, f.up), 1.0f, 1e-6f);
    f.position = {1, 2, 3};
    f.turn(0.5f);
    f.rotate(0.3f, Vec3{1.0f, 0.0f, 0.0f});
    expectOrthonormal(f);
    // reset restores the axes but leaves the position, whose y is still 2.
    f.reset();
    EXPECT_EQ(f.forward.z, 1.0f);
    EXPECT_EQ(f.position.y, 2.0f);
}

TEST(Gait, SuffixesAndIdleChoice) {
    // Stance -1 shares the suffix of stance 4.
    const std::pair<int, const char*> suffixes[] = {{0, "_S1"}, {1, "_S2"}, {2, "_S3"},
                                                    {3, "_G1"}, {4, "_H1"}, {-1, "_H1"}};
    for (const auto& [stance, text] : suffixes) EXPECT_STREQ(weaponAnimSuffix(stance), text);
    std::string played;
    // The name comes as a view, so it is copied into a string that outlasts the call.
    const GaitPlay play = [&](std::string_view name) { played = name; };
    Phys body;
    body.extraVelocity = {1, 1, 1};
    MoveOutputs o;
    o.weaponStance = 1;
    o.maxHp = 100;
    o.hp = 30;  // exactly 30 %: not below
    chrPlayIdle(body, o, play);
    EXPECT_EQ(played, "WT01_S2");
    // Playing the idle also stops the extra velocity, which was 1 on each axis.
    EXPECT_EQ(body.extraVelocity.x, 0.0f);
    o.hp = 29;
    chrPlayIdle(body, o, play);
    EXPECT_EQ(played, "WT02_S2");
    // Health is still 29 of 100, so this status bit takes precedence over the low health
    // animation.
    o.statusBits = 1u << 5;
    chrPlayIdle(body, o, play);
    EXPECT_EQ(played, "WT03_S2");
}

TEST(Gait, StickRunsAndDpadStrafes) {
    std::string played;
    const GaitPlay play = [&](std::string_view name) { played = name; };
    PlayerControl pc;
    OrientFrame frame;
    Phys body;
    MoveOutputs o;
    o.cameraA = {0.0f, 0.5f, 1.0f};  // its height is dropped
    o.cameraB = {1.0f, 0.0f, 0.0f};
    o.weaponStance = 0;
    o.hp = o.maxHp = 10;
    o.stickY = 1.0f;
    o.stickMagnitude = 1.0f;
    uint32_t random = 0;
    playerMoveStep(pc, frame, body, o, play, random, false);
    EXPECT_EQ(played, "MV01_S1");
    EXPECT_NEAR(body.extraVelocity.z, 12.0f, 1e-5f);
    EXPECT_TRUE(pc.flags & PlayerControl::kCameraProbes);
    o.stickMagnitude = 0.5f;
    // A bonus of 255 adds a whole 1 to the stick's 0.5.
    o.moveSpeedBonus = 255;
    playerMoveStep(pc, frame, body, o, play, random, false);
    EXPECT_EQ(played, "MV02_S1");
    EXPECT_NEAR(body.extraVelocity.z, 4.5f, 1e-5f);  // (0.5 + 1) x 3
    // Stick and bonus are cleared so that the speed of 6 comes from the d-pad alone.
    o.stickMagnitude = 0.0f;
    o.moveSpeedBonus = 0;
    o.held = 0x2000;  // d-pad right: strafe along B
    playerMoveStep(pc, frame, body, o, play, random, false);
    EXPECT_EQ(played, "MV05_S1");
    EXPECT_NEAR(body.extraVelocity.x, 6.0f, 1e-5f);
    // Without the confusion bit no step has drawn a random number.
    EXPECT_EQ(random, 0u);
    // With neither stick nor d-pad the step falls back to the idle, here at full health.
    o.held = 0;
    playerMoveStep(pc, frame, body, o, play, random, false);
    EXPECT_EQ(played, "WT01_S1");
}

TEST(Gait, ConfusionDrawsEveryTenTicksAndAtOnceOnANewDpad) {
    PlayerControl pc;
    OrientFrame frame;
    Phys body;
    MoveOutputs o;
    // This status bit is what makes the steps draw random numbers.
    o.statusBits = 1u << 1;
    uint32_t random = 1;
    const GaitPlay none;
    uint32_t last = random;
    int draws = 0;
    for (int t = 0; t < 25; ++t) {
        playerMoveStep(pc, frame, body, o, none, random, false);
        // Counts ticks in which the state changed, not values drawn: three values in one tick
        // count once.
        if (random != last) ++draws;
        last = random;
    }
    EXPECT_EQ(draws, 3);  // ticks 0, 11 and 22 (three values each)
    // After tick 22 the next timed draw would fall on tick 33; this is tick 25, so a change must
    // come from the new press.
    o.held = 0x1000;
    playerMoveStep(pc, frame, body, o, none, random, false);
    EXPECT_NE(random, last);
}

TEST(Ps2FloatScope, RestoresTheModeWhenAnExceptionLeavesIt) {
    const uint32_t before = zimbrel::alchemy::ps2ControlWord();
    try {
        // Declared inside the try block, so unwinding destroys the scope before the handler runs.
        zimbrel::alchemy::Ps2FloatScope scope;
        // The mask limits the check to the mode bits; the other bits of the control word may hold
        // anything.
        EXPECT_EQ(zimbrel::alchemy::ps2ControlWord() & zimbrel::alchemy::Ps2FloatScope::kModeBits,
                  zimbrel::alchemy::Ps2FloatScope::kModeBits);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    // Here the whole word is compared, not just the mode bits.
    EXPECT_EQ(zimbrel::alchemy::ps2ControlWord(), before);
}

}  // namespace
