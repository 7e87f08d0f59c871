// The item throw aim: the stick's turn and tilt limits, the hand point and
// tilted direction handed to the throw preview, the pose's sway, and the arc
// drawn off-screen with its own shader (read back under Xvfb), which also pins
// the matrix layout the shader multiplies by.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "alchemy/actor_anim.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/player/throw_aim.h"
#include "game/render/post/post_pixels.h"
#include "game/shell/frame_state.h"

namespace zimbrel::game {
namespace {

constexpr float kPiF = 3.14159265358979f;

struct AimDouble {
    AimDouble() { gameSessionReset(); }
    ~AimDouble() { gameSessionReset(); }
    void tick(float x, float y, float magnitude) {
        padState().leftStick = {x, y, magnitude};
        playerThrowAim(control, player, nullptr);
    }
    float facing() const { return std::atan2(player.frame.forward.x, player.frame.forward.z) * 180.0f / kPiF; }
    Chr player;
    PlayerControl control;
};

// An animation player over clips of the given names, each a second long, playing clip 0.
struct ClipRig {
    explicit ClipRig(std::initializer_list<const char*> names) : clips(names.size()) {
        std::size_t i = 0;
        for (const char* name : names) {
            clips[i].name = name;
            clips[i].duration = 1'000'000'000;
            ++i;
        }
        anim.init(&clips, nullptr);
        anim.play(0);
    }
    alchemy::AnimClipList clips;
    alchemy::ActorAnim anim;
};

TEST(ThrowAim, TheStickTurnsTenAndTiltsFiveDegreesPerTickWithinSixty) {
    struct Case {
        const char* name;
        float x, y, magnitude;
        bool cameraMode;
        int ticks;
        float facing;  // degrees after the ticks
        float pitch;
    };
    // clang-format off
    const Case cases[] = {
        {"full left",             -1.0f,  0.0f, 1.0f, false, 3,  30.0f,   0.0f},
        {"full right",             1.0f,  0.0f, 1.0f, false, 3, -30.0f,   0.0f},
        {"left and up turns only",-1.0f, -1.0f, 1.0f, false, 1,  10.0f,   0.0f},
        {"full up",                0.0f, -1.0f, 1.0f, false, 4,   0.0f,  20.0f},
        {"up stops at 60",         0.0f, -1.0f, 1.0f, false, 20,  0.0f,  60.0f},
        {"down stops at -60",      0.0f,  1.0f, 1.0f, false, 20,  0.0f, -60.0f},
        {"half deflection",        0.5f, -0.5f, 1.0f, false, 5,   0.0f,   0.0f},
        {"x on the dead zone tilts", 0.5f, -1.0f, 1.0f, false, 2,  0.0f,  10.0f},
        {"full left, half magnitude", -1.0f, 0.0f, 0.5f, false, 2, 10.0f,   0.0f},
        {"full up, half magnitude",  0.0f, -1.0f, 0.5f, false, 2,  0.0f,   5.0f},
        {"camera mode tilts only",-1.0f, -0.8f, 1.0f, true,  2,   0.0f,   6.0f},
        {"dead stick",            -1.0f,  0.0f, 0.0f, false, 2,   0.0f,   0.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        AimDouble aim;
        if (c.cameraMode) aim.control.flags |= PlayerControl::kCameraMode;
        for (int i = 0; i < c.ticks; ++i) aim.tick(c.x, c.y, c.magnitude);
        EXPECT_NEAR(aim.facing(), c.facing, 0.01f) << c.name;
        EXPECT_NEAR(aim.control.throwPitch, c.pitch, 1e-4f) << c.name;
        EXPECT_EQ(aim.control.throwAiming, 1) << c.name;
        EXPECT_EQ(aim.control.arcValid, 0) << c.name << ": no item, no arc";
    }
}

TEST(ThrowAim, ThePreviewGetsTheHandAndTheTiltedDirection) {
    AimDouble aim;
    aim.player.frame.position = {100.0f, 0.0f, 200.0f};
    int calls = 0;
    std::array<float, 3> start{}, direction{}, side{};
    moveHooks().throwPreview = [&](const void*, const MoveHooks::Point& s, const MoveHooks::Point& d,
                                   const MoveHooks::Point& w, float(*vertices)[3], unsigned* colours) {
        ++calls;
        start = s, direction = d, side = w;
        for (int k = 0; k < PlayerControl::kArcVertices; ++k) {
            vertices[k][0] = static_cast<float>(k);
            vertices[k][1] = 7.0f;
            colours[k] = 0x80000080u;
        }
    };
    const ItemInstance* item = reinterpret_cast<const ItemInstance*>(&calls);  // only handed through
    aim.control.throwPitch = 30.0f;
    aim.control.throwAiming = 1;
    playerThrowAimTick(aim.control, aim.player, item);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(aim.control.arcValid, 1);
    EXPECT_EQ(aim.control.arc[59].x, 59.0f);
    EXPECT_EQ(aim.control.arc[0].y, 7.0f);
    EXPECT_NEAR(start[0], 100.0f - 8.416f, 1e-3f);
    EXPECT_NEAR(start[1], 115.208f, 1e-3f);
    EXPECT_NEAR(start[2], 200.0f + 42.576f, 1e-3f);
    // The forward axis turned by the pitch about the right axis (the helpers' sense: positive toward -up).
    EXPECT_NEAR(direction[1], -0.5f, 1e-5f);
    EXPECT_NEAR(direction[2], std::sqrt(3.0f) / 2.0f, 1e-5f);
    EXPECT_EQ(side[0], 3.0f);
    EXPECT_EQ(aim.control.throwDirection.y, direction[1]) << "kept for the hand throw";
}

// The first tick blends to the pose "M079" (0.25, scale 0.5, start frame 4); an aim
// with no action running leaves the player's extra velocity alone.
TEST(ThrowAim, TheFirstTickBlendsToTheAimPose) {
    AimDouble aim;
    ClipRig rig{"WAIT", "M079"};
    alchemy::ActorAnim& anim = rig.anim;
    aim.player.runner.anim = &anim;
    aim.player.body.extraVelocity = {1.0f, 0.0f, 2.0f};
    aim.tick(0.0f, 0.0f, 0.0f);
    const alchemy::AnimTrack* track = anim.currentTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->clip, 1);
    EXPECT_EQ(track->fadeDuration, 250'000'000);
    EXPECT_EQ(track->startOffset, 4 * 33'333'333);
    EXPECT_EQ(aim.player.body.extraVelocity, (alchemy::Vec3{1.0f, 0.0f, 2.0f}));
    // The sway starts from rest: one step up.
    EXPECT_EQ(aim.control.swayState, 0);
    EXPECT_FLOAT_EQ(aim.control.swaySpeed, 0.05f);

    // Without "M079" the pose is clip 0.
    AimDouble other;
    ClipRig plain{"WAIT", "RUN0"};
    alchemy::ActorAnim& plainAnim = plain.anim;
    other.player.runner.anim = &plainAnim;
    other.tick(0.0f, 0.0f, 0.0f);
    ASSERT_NE(plainAnim.currentTrack(), nullptr);
    EXPECT_EQ(plainAnim.currentTrack()->clip, 0);
}

// The sway turns on the pose's whole frame (clip time / 33,333,333 ns, truncated):
// forward above 6.5, back below 6; the speed steps by 0.05 within 0.4 and becomes the
// pose's time scale.
TEST(ThrowAim, TheSwayTurnsOnThePosesFrame) {
    constexpr int64_t kFrame = 33'333'333;
    // clang-format off
    const struct { int32_t state; float speed; int64_t time; int32_t stateAfter; float speedAfter; } cases[] = {
        {0, 0.1f,   7 * kFrame,     1, 0.15f},
        {0, 0.1f,   7 * kFrame - 1, 0, 0.15f},
        {0, 0.38f,  0,              0, 0.4f},
        {1, 0.2f,   6 * kFrame,     1, 0.15f},
        {1, 0.2f,   6 * kFrame - 1, 0, 0.15f},
        {1, -0.38f, 6 * kFrame,     1, -0.4f},
    };
    // clang-format on
    for (const auto& c : cases) {
        AimDouble aim;
        ClipRig rig{"M079"};
        alchemy::ActorAnim& anim = rig.anim;
        aim.player.runner.anim = &anim;
        anim.currentTrack()->localTime = c.time;
        aim.control.throwAiming = 1;
        aim.control.swayState = c.state;
        aim.control.swaySpeed = c.speed;
        playerThrowAimTick(aim.control, aim.player, nullptr);
        EXPECT_EQ(aim.control.swayState, c.stateAfter) << c.state << " " << c.time;
        EXPECT_FLOAT_EQ(aim.control.swaySpeed, c.speedAfter) << c.state << " " << c.time;
        EXPECT_FLOAT_EQ(anim.currentTrack()->speed, c.speedAfter) << c.state << " " << c.time;
    }
}

TEST(ThrowAim, ThePoseSwaysWithinItsSpeedLimit) {
    AimDouble aim;
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        playerThrowAimTick(aim.control, aim.player, nullptr);
        lowest = std::min(lowest, aim.control.swaySpeed);
        highest = std::max(highest, aim.control.swaySpeed);
    }
    // Without a pose clip the frame stays 0: the sway only accelerates, up to its limit.
    EXPECT_FLOAT_EQ(highest, 0.4f);
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(aim.control.swayState, 0);
}

class ThrowArcPixels : public testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new test::post::PostGlWindow(); }
    static void TearDownTestSuite() {
        throwArcRelease();
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(window_->ready()) << "pixel tests need a display (run them through scripts/test)";
        gameSessionReset();
        setPlayerControl(&control);
        control.throwAiming = 1;
        control.arcValid = 1;
        // A zigzag strip along x from -0.9 to 0.5: the first half opaque red, the second half at alpha 2.
        for (int k = 0; k < PlayerControl::kArcVertices; ++k) {
            const float x = -0.9f + 1.4f * static_cast<float>(k) / 59.0f;
            control.arc[static_cast<size_t>(k)] = {x, (k % 2) != 0 ? 0.15f : -0.15f, -0.5f};
            control.arcColours[static_cast<size_t>(k)] = k < 30 ? 0x80000080u : 0x02000080u;
        }
    }
    void TearDown() override { gameSessionReset(); }
    // The frame's pixel at a clip-space x on the arc's middle line.
    static test::post::Rgba at(const test::post::Pixels& p, float x) {
        return p.at(static_cast<int>((x + 1.0f) * 0.5f * p.width()), p.height() / 2);
    }
    static bool red(const test::post::Rgba& c) { return c.r > 200 && c.g < 30 && c.b < 30; }

    PlayerControl control;

private:
    static inline test::post::PostGlWindow* window_ = nullptr;
};

TEST_F(ThrowArcPixels, TheArcIsDrawnWhereTheMatricesPutItAndFaintVerticesAreDiscarded) {
    test::post::Frame frame(64, 64);
    frame.clear(test::post::Rgba{0, 0, 64, 255});
    alchemy::Mat4 view = alchemy::kMat4Identity;
    view[12] = 0.3f;  // a row-vector translation: the arc moves right
    throwArcDraw(view, alchemy::kMat4Identity);
    const test::post::Pixels p = frame.pixels();
    ASSERT_TRUE(p.valid());
    EXPECT_TRUE(red(at(p, -0.5f))) << test::post::describe(at(p, -0.5f));
    EXPECT_TRUE(red(at(p, -0.2f))) << test::post::describe(at(p, -0.2f));
    EXPECT_FALSE(red(at(p, -0.75f))) << "left of the moved arc";
    EXPECT_EQ(at(p, 0.6f).b, 64) << "alpha 2 is discarded";
    EXPECT_EQ(at(p, 0.6f).r, 0);

    frame.clear(test::post::Rgba{0, 0, 64, 255});
    control.arcValid = 0;
    throwArcDraw(view, alchemy::kMat4Identity);
    EXPECT_FALSE(red(at(frame.pixels(), -0.5f))) << "nothing without a valid arc";
    control.arcValid = 1;
    control.throwAiming = 0;
    throwArcDraw(view, alchemy::kMat4Identity);
    EXPECT_FALSE(red(at(frame.pixels(), -0.5f))) << "nothing outside the aim";

    // A released program is built again for the next draw.
    throwArcRelease();
    control.throwAiming = 1;
    throwArcDraw(view, alchemy::kMat4Identity);
    EXPECT_TRUE(red(at(frame.pixels(), -0.5f))) << "drawn again";
}

// A half-transparent arc (colour bytes against 128 as full) blends each of its 58
// triangles once over the scene and leaves the frame's alpha as it was; afterwards
// every channel may be written again.
TEST_F(ThrowArcPixels, EachTriangleBlendsOnceAndAlphaIsNotWritten) {
    for (uint32_t& c : control.arcColours) c = 0x40102040u;  // red 64, green 32, blue 16, alpha 64 of 128
    test::post::Frame frame(64, 64);
    frame.clear(test::post::Rgba{0, 0, 64, 0});
    throwArcDraw(alchemy::kMat4Identity, alchemy::kMat4Identity);
    const test::post::Pixels p = frame.pixels();
    ASSERT_TRUE(p.valid());
    // Every pixel the strip covers is blended once, from its first triangle (the column
    // whose centre lies at x = -0.891) to its last (x = 0.484).
    int first = p.width(), last = -1;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const test::post::Rgba c = p.at(x, y);
            if (c.r == 0 && c.g == 0 && c.b == 64) continue;
            first = std::min(first, x);
            last = std::max(last, x);
            EXPECT_NEAR(c.r, 64, 2) << x << "," << y << ": " << test::post::describe(c);
            EXPECT_NEAR(c.b, 48, 2) << x << "," << y << ": " << test::post::describe(c);
        }
    }
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 47);
    // Every pixel on the strip's middle line from x = -0.85 to 0.45.
    for (int x = static_cast<int>(0.075f * p.width()) + 1; x < static_cast<int>(0.725f * p.width()); ++x) {
        const test::post::Rgba c = p.at(x, p.height() / 2);
        EXPECT_NEAR(c.r, 64, 2) << x << ": " << test::post::describe(c);
        EXPECT_NEAR(c.g, 32, 2) << x << ": " << test::post::describe(c);
        EXPECT_NEAR(c.b, 48, 2) << x << ": " << test::post::describe(c);
        EXPECT_EQ(c.a, 0) << x;
    }
    frame.bind();
    rlClearColor(10, 20, 30, 40);
    rlClearScreenBuffers();
    const test::post::Rgba after = frame.pixels().at(p.width() / 2, p.height() / 2);
    EXPECT_EQ(after.r, 10);
    EXPECT_EQ(after.g, 20);
    EXPECT_EQ(after.b, 30);
    EXPECT_EQ(after.a, 40);
}

}  // namespace
}  // namespace zimbrel::game
