// Frames of a synthetic floor (one room whose model is a wide red wall ahead of
// the follow camera) drawn by the 3D view into an off-screen frame.
#include <gtest/gtest.h>

#include <memory>

#include "alchemy/scene_render.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/map_scene.h"
#include "game/player/player_control.h"
#include "game/player/throw_aim.h"
#include "game/render/post/post_pixels.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/present.h"
#include "game/world/game_view.h"
#include "view_test_support.h"

namespace zimbrel::game {
namespace {

using alchemy::Vec3;
using zimbrel::test::post::Frame;
using zimbrel::test::post::Pixels;
using zimbrel::test::post::Rgba;

class GameViewPixels : public zimbrel::test::ViewWindowTest {
protected:
    void SetUp() override {
        zimbrel::test::ViewWindowTest::SetUp();
        if (HasFatalFailure()) return;
        gameSessionReset();
        zimbrel::test::writeWall(h.dir.path(), "DATA/MAP/M00/ROOM.IGB");
        h.addRoom(1, 1, 1, 0, 0).modelPath = "DATA/MAP/M00/ROOM.IGB";
        map = std::make_unique<FloorMapScene>();
        map->build(h.dungeon, h.assets, true);
        target.position = {100.0f, 0.0f, 100.0f};
        camera = std::make_unique<GameCamera>(&target, &projection, CameraHooks{});
        for (int i = 0; i < 4; ++i) camera->update();
        source.sceneActive = true;
        source.floorLoaded = true;
        source.camera = camera.get();
        source.renderer = &renderer;
        source.rendererReady = &ready;
        source.mapScene = map.get();
        source.fogNear = 5000.0f;
        source.fogFar = 6000.0f;
        source.fogColor = {0.0f, 0.0f, 1.0f, 1.0f};
    }
    void TearDown() override {
        map.reset();
        gameSessionReset();
    }
    Pixels draw(const Frame& frame) {
        frame.clear(Rgba{0, 0, 0, 255});
        EXPECT_TRUE(gameRenderView(source, frame.width(), frame.height(), 1.0f));
        return frame.pixels();
    }
    static bool isWall(const Rgba& c) { return c.r > 60 && c.r > 2 * c.b && c.r > 2 * c.g; }

    zimbrel::test::DungeonHarness h{5};
    std::unique_ptr<FloorMapScene> map;
    CameraTarget target;
    CameraProjection projection;
    std::unique_ptr<GameCamera> camera;
    alchemy::SceneRenderer renderer;
    uint8_t ready = 0;
    GameViewSource source;
};

TEST_F(GameViewPixels, NoSnapshotNoPictureThenTheWallFillsTheView) {
    Frame frame(128, 112);
    frame.clear(Rgba{0, 0, 0, 255});
    EXPECT_FALSE(gameRenderView(source, 128, 112, 1.0f));  // nothing captured yet
    EXPECT_EQ(ready, 1);                                   // the program is compiled all the same
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    Pixels first = draw(frame);
    EXPECT_TRUE(isWall(first.atTop(64, 56))) << zimbrel::test::post::describe(first.atTop(64, 56));
    EXPECT_TRUE(isWall(first.atTop(0, 0)));
    // The same floor drawn again gives the same picture.
    Pixels second = draw(frame);
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 128; ++x) ASSERT_TRUE(zimbrel::test::post::rgbaNear(second.at(x, y), first.at(x, y), 0));
    }
    // With the map hidden only the fog colour is left.
    source.mapHidden = true;
    Pixels hidden = draw(frame);
    EXPECT_TRUE(zimbrel::test::post::rgbaNear(hidden.atTop(64, 56), Rgba{0, 0, 255, 255}, 0));
}

TEST_F(GameViewPixels, AWideWindowIsFilledSideToSide) {
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    Frame frame(344, 144);
    Pixels wide = draw(frame);
    EXPECT_TRUE(isWall(wide.atTop(0, 72))) << zimbrel::test::post::describe(wide.atTop(0, 72));
    EXPECT_TRUE(isWall(wide.atTop(343, 72)));
    EXPECT_TRUE(isWall(wide.atTop(172, 0)));
}

// The throw aim arc is drawn with the scene, before the depth of field: the
// screen copy the effects are given holds it.
TEST_F(GameViewPixels, TheAimArcIsInTheSceneThePostPassesSee) {
    ASSERT_TRUE(post::postShader().ready());
    PlayerControl control;
    control.throwAiming = 1;
    control.arcValid = 1;
    // A band across the view, halfway from the eye to the target.
    const alchemy::Mat4& m = camera->matrix;
    const Vec3 eye{m[12], m[13], m[14]};
    const Vec3 right{m[0], m[1], m[2]};
    const Vec3 up{m[4], m[5], m[6]};
    const Vec3 forward{-m[8], -m[9], -m[10]};
    const Vec3 toTarget = target.position - eye;
    const float d = 0.5f * alchemy::vec3Length(toTarget);
    const Vec3 centre = eye + forward * d;
    for (int k = 0; k < PlayerControl::kArcVertices; ++k) {
        const float across = -1.0f + 2.0f * static_cast<float>(k) / (PlayerControl::kArcVertices - 1);
        const float side = (k % 2) != 0 ? 0.1f : -0.1f;
        control.arc[static_cast<size_t>(k)] = centre + right * (across * d) + up * (side * d);
        control.arcColours[static_cast<size_t>(k)] = 0x80000080u;
    }
    setPlayerControl(&control);
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    Frame frame(128, 112);
    const Pixels shown = draw(frame);
    const Rgba middle = shown.atTop(64, 56);
    EXPECT_TRUE(middle.r > 200 && middle.g < 40 && middle.b < 40) << zimbrel::test::post::describe(middle);
    // The copy of the frame at 512 x 448 (row 0 at the bottom of the frame).
    const Pixels copy(post::postTargets().exiScreen);
    ASSERT_TRUE(copy.valid());
    const Rgba copied = copy.at(256, 224);
    EXPECT_TRUE(copied.r > 200 && copied.g < 40 && copied.b < 40) << zimbrel::test::post::describe(copied);
    setPlayerControl(nullptr);
    throwArcRelease();
}

TEST_F(GameViewPixels, SingularCameraDrawsNothing) {
    camera->matrix = alchemy::Mat4{};
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    Frame frame(64, 64);
    frame.clear(Rgba{0, 0, 0, 255});
    EXPECT_FALSE(gameRenderView(source, 64, 64, 1.0f));
}

}  // namespace
}  // namespace zimbrel::game
