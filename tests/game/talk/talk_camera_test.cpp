// The talk camera: its placement per speaker, the talk button's toggle, the
// speakers that never get it, the light turned onto the face and back, and the
// camera task's snapshot one tick behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/tlk_writer.h"
#include "talk_test_support.h"

namespace zimbrel::game {
namespace {

using test::TalkTest;
using zimbrel::test::writeTlkFile;

class TalkCameraTest : public TalkTest {
protected:
    void SetUp() override {
        TalkTest::SetUp();
        world.add(Chr::Player, "C01A", {0, 0, 100});
        world.voice = 4;
    }
    // A voiced talk of `code`, standing at `at` facing +z, with the speaker in view.
    Chr& talkWith(const char* code, alchemy::Vec3 at = {10, 0, 20}) {
        Chr& chr = world.add(Chr::Npc, code, at);
        entries.put(500, code, "CAM", {0, -1, -1, -1});
        world.files["DATA/TALK_EN/CAM.TLK"] = writeTlkFile({"LOOK", {3, 9, 201}});
        talk().startByName("CAM");
        talk().speakerInView = 1;
        world.take();
        return chr;
    }
    void press() {
        world.pressed = world.button;
        talk().updateCamera();
        world.pressed = 0;
    }
    alchemy::Vec3 row(int r) {
        const auto& m = talk().camera.matrix;
        return {m[static_cast<size_t>(4 * r)], m[static_cast<size_t>(4 * r + 1)], m[static_cast<size_t>(4 * r + 2)]};
    }
};

void expectNear(const alchemy::Vec3& a, const alchemy::Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST_F(TalkCameraTest, PlacementByTheSpeakersRow) {
    // C23C: angle 0, so the eye lies straight along the facing at 250, height 155, looking at 105.
    talkWith("C23C");
    press();
    ASSERT_TRUE(talkCameraActive());
    expectNear(row(3), {10, 155, 270}, "eye");
    expectNear(talk().cameraTarget, {10, 105, 20}, "target");
    alchemy::Vec3 back{0, 50, 250};
    vec3Normalize(back);
    expectNear(row(2), back, "back");
    expectNear(row(0), {1, 0, 0}, "right");
    expectNear(row(1), vec3Cross(back, {1, 0, 0}), "up");
    float eye[3], target[3];
    ASSERT_TRUE(talkCameraEyeTarget(eye, target));
    EXPECT_FLOAT_EQ(eye[2], 270);
    EXPECT_FLOAT_EQ(target[1], 105);
}

TEST_F(TalkCameraTest, AnAngledRowAndSpeakersWithoutARow) {
    // C02A: distance 250, height 160, angle -5 degrees about the vertical.
    talkWith("C02A", {0, 0, 0});
    press();
    const float a = -5.0f * 0.017453292f;
    expectNear(row(3), {250 * std::sin(a), 160, 250 * std::cos(a)}, "angled eye");
    talk().releaseCamera();

    // A speaker outside the 52 codes stands the camera 300 in front at head height 170.
    talk().end();
    talkWith("C99Z", {0, 0, 0});
    talk().speakerNameIndex = -1;
    press();
    expectNear(row(3), {0, 170, 300}, "default eye");
    expectNear(talk().cameraTarget, {0, 170, 0}, "default target");
    talk().releaseCamera();

    // A row of zeros would put the eye on the look-at point: it takes the same default.
    talk().end();
    talkWith("C25A", {0, 0, 0});
    press();
    expectNear(row(3), {0, 170, 300}, "zero-row eye");
}

// Every speaker's row: the eye at (distance, height) in front of a speaker
// facing +z, turned by the row's angle about the vertical, looking at the
// target height. Rows of zeros take the camera 300 in front at height 170;
// C18A and C22A never get the camera.
TEST_F(TalkCameraTest, EverySpeakersRow) {
    // clang-format off
    const struct { const char* code; float distance, height, target, angle; } rows[] = {
        {"C00A", 0, 0, 0, 0},          {"C01A", 0, 0, 0, 0},          {"C02A", 250, 160, 125, -5},
        {"C03A", 250, 155, 115, 5},    {"C04A", 240, 160, 120, -10},  {"C04B", 180, 170, 160, 0},
        {"C04E", 240, 160, 120, -10},  {"C05A", 250, 165, 125, 2},    {"C05B", 250, 165, 125, -2},
        {"C05C", 250, 165, 125, 0},    {"C05D", 250, 165, 125, 2},    {"C05E", 250, 165, 125, -2},
        {"C05F", 250, 165, 125, 0},    {"C05G", 250, 165, 125, 2},    {"C05H", 250, 165, 125, -2},
        {"C05I", 250, 165, 125, 0},    {"C05J", 250, 165, 125, 2},    {"C05K", 250, 165, 125, -2},
        {"C06A", 300, 175, 140, -5},   {"C07A", 250, 150, 105, 10},   {"C08A", 250, 170, 120, 5},
        {"C08B", 250, 170, 120, -5},   {"C08C", 250, 170, 120, 10},   {"C09A", 250, 170, 120, 5},
        {"C10A", 240, 155, 150, 10},   {"C10B", 240, 155, 100, 10},   {"C11A", 250, 160, 105, 10},
        {"C12A", 250, 160, 125, -5},   {"C13A", 240, 160, 140, 10},   {"C13B", 240, 160, 90, -5},
        {"C13C", 240, 160, 90, 5},     {"C14A", 230, 155, 85, 15},    {"C14B", 230, 155, 85, -5},
        {"C15A", 250, 170, 110, -15},  {"C15B", 250, 155, 90, 10},    {"C16A", 0, 0, 0, 0},
        {"C17A", 250, 155, 105, -5},   {"C19A", 250, 155, 100, 15},   {"C20A", 250, 155, 115, 10},
        {"C21A", 250, 155, 115, -10},  {"C23A", 250, 155, 105, 10},   {"C23B", 250, 155, 105, 5},
        {"C23C", 250, 155, 105, 0},    {"C23D", 250, 155, 105, -5},   {"C24A", 250, 155, 105, 10},
        {"C25A", 0, 0, 0, 0},          {"C25B", 0, 0, 0, 0},          {"C26A", 0, 0, 0, 0},
        {"C26B", 0, 0, 0, 0},          {"C27A", 340, 185, 150, 5},
    };
    // clang-format on
    for (const auto& r : rows) {
        talk().end();
        talkWith(r.code, {0, 0, 0});
        press();
        ASSERT_TRUE(talkCameraActive()) << r.code;
        const float a = r.angle * 0.017453292f;
        const bool zero = r.distance == 0;
        const alchemy::Vec3 eye = zero ? alchemy::Vec3{0, 170, 300}
                                       : alchemy::Vec3{r.distance * std::sin(a), r.height, r.distance * std::cos(a)};
        expectNear(row(3), eye, r.code);
        expectNear(talk().cameraTarget, {0, zero ? 170.0f : r.target, 0}, r.code);
        talk().releaseCamera();
    }
    for (const char* code : {"C18A", "C22A"}) {
        talk().end();
        talkWith(code, {0, 0, 0});
        press();
        EXPECT_FALSE(talkCameraActive()) << code;
    }
}

TEST_F(TalkCameraTest, TheButtonTogglesOnItsPressOnly) {
    talkWith("C03A");
    world.light = {0, -1, 0};
    press();
    EXPECT_TRUE(talkCameraActive());
    EXPECT_EQ(world.take("crossfade").size(), 1u);
    // Held: no flicker.
    world.pressed = 0;
    for (int i = 0; i < 3; ++i) talk().updateCamera();
    EXPECT_TRUE(talkCameraActive());
    // The light falls on the speaker's face while it is on.
    talk().updateWindow();
    expectNear(world.light, {0, 0, -1}, "light on the face");
    press();
    EXPECT_FALSE(talkCameraActive());
    expectNear(world.light, {0, -1, 0}, "saved light");
    EXPECT_EQ(world.take("crossfade").size(), 1u);
    // Released, the light stays where it was put back.
    talk().updateWindow();
    expectNear(world.light, {0, -1, 0}, "light after the release");
}

TEST_F(TalkCameraTest, WhenTheCameraIsNotOffered) {
    struct Case {
        const char* what;
        const char* code;
        void (*change)(test::FakeTalkWorld& world, TalkManager& talk);
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"C18A",           "C18A", [](test::FakeTalkWorld&, TalkManager&) {}},
        {"C22A",           "C22A", [](test::FakeTalkWorld&, TalkManager&) {}},
        {"C22B",           "C22B", [](test::FakeTalkWorld&, TalkManager&) {}},
        {"out of view",    "C03A", [](test::FakeTalkWorld&, TalkManager& t) { t.speakerInView = 0; }},
        {"camera refused", "C03A", [](test::FakeTalkWorld&, TalkManager& t) { t.cameraAllowed = 0; }},
        {"fading",         "C03A", [](test::FakeTalkWorld& w, TalkManager&) { w.fading = true; }},
        {"option",         "C03A", [](test::FakeTalkWorld& w, TalkManager&) { w.option = true; }},
        {"item menu",      "C03A", [](test::FakeTalkWorld& w, TalkManager&) { w.itemMenu = true; }},
        {"silent",         "C03A", [](test::FakeTalkWorld&, TalkManager& t) { t.silent = 1; }},
        {"dead player",    "C03A", [](test::FakeTalkWorld& w, TalkManager&) { w.playerChr->status.hp = 0; }},
        {"paused",         "C03A", [](test::FakeTalkWorld& w, TalkManager&) { w.paused = true; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        talk().end();
        talkWith(c.code);
        c.change(world, talk());
        press();
        EXPECT_FALSE(talkCameraActive()) << c.what;
        world = test::FakeTalkWorld{};
        world.add(Chr::Player, "C01A", {0, 0, 100});
        world.voice = 4;
    }
}

TEST_F(TalkCameraTest, ReleasedWhenTheSpeakerLeavesViewOrTheTalkEnds) {
    talkWith("C03A");
    press();
    talk().speakerInView = 0;
    talk().updateCamera();
    EXPECT_FALSE(talkCameraActive());

    talk().speakerInView = 1;
    press();
    ASSERT_TRUE(talkCameraActive());
    talk().end();
    EXPECT_FALSE(talkCameraActive());
    float back[3], right[3];
    EXPECT_FALSE(talkCameraAxes(back, right));
}

TEST_F(TalkCameraTest, TheSnapshotFollowsOneCameraTaskTickBehind) {
    talkWith("C03A");
    float out[16];
    talkCameraTakeSnapshot();
    EXPECT_FALSE(talkCameraSnapshot(out));
    press();
    EXPECT_FALSE(talkCameraSnapshot(out));
    talkCameraTakeSnapshot();
    ASSERT_TRUE(talkCameraSnapshot(out));
    EXPECT_EQ(out[12], talk().camera.matrix[12]);
    EXPECT_EQ(out[14], talk().camera.matrix[14]);
    float back[3], right[3];
    ASSERT_TRUE(talkCameraAxes(back, right));
    EXPECT_EQ(back[2], talk().camera.matrix[10]);
    EXPECT_EQ(right[0], talk().camera.matrix[0]);
    talk().end();
    talkCameraTakeSnapshot();
    EXPECT_FALSE(talkCameraSnapshot(out));
}

}  // namespace
}  // namespace zimbrel::game
