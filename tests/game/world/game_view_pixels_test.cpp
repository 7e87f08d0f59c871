// Frames of a synthetic floor (one room whose model is a wide red wall ahead of
// the follow camera) drawn by the 3D view into an off-screen frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alchemy/scene_render.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/free_camera.h"
#include "game/floor/map_scene.h"
#include "game/player/player_control.h"
#include "game/player/throw_aim.h"
#include "game/render/post/post_pixels.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/present.h"
#include "game/ui2d/display_layout.h"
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
    // The aim arc as a strip halfway from the eye to the target, its vertices
    // `across` half-widths either side and alternately `side` below and above,
    // each in a colour chosen by where it lies (-1 .. 1 across, top or bottom).
    template <typename ColourOf>
    void placeArc(PlayerControl& control, float across, float side, ColourOf colourOf) {
        control.throwAiming = 1;
        control.arcValid = 1;
        const alchemy::Mat4& m = camera->matrix;
        const Vec3 eye{m[12], m[13], m[14]};
        const Vec3 right{m[0], m[1], m[2]};
        const Vec3 up{m[4], m[5], m[6]};
        const Vec3 forward{-m[8], -m[9], -m[10]};
        const float d = 0.5f * alchemy::vec3Length(target.position - eye);
        const Vec3 centre = eye + forward * d;
        for (int k = 0; k < PlayerControl::kArcVertices; ++k) {
            const float a = -1.0f + 2.0f * static_cast<float>(k) / (PlayerControl::kArcVertices - 1);
            const bool top = (k % 2) != 0;
            control.arc[static_cast<size_t>(k)] = centre + right * (a * across * d) + up * ((top ? side : -side) * d);
            control.arcColours[static_cast<size_t>(k)] = colourOf(a, top);
        }
        setPlayerControl(&control);
    }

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
    // A band across the view, halfway from the eye to the target.
    PlayerControl control;
    placeArc(control, 1.0f, 0.1f, [](float, bool) { return 0x80000080u; });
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

// The mouse orbit camera takes the game camera's frames, never an event camera's.
TEST_F(GameViewPixels, TheOrbitCameraTakesTheGameCamerasFramesButNotAnEvents) {
    Chr player;
    player.kind = Chr::Player;
    player.frame.position = target.position;
    characterList().player = &player;
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    Frame frame(128, 112);
    const Rgba fog{0, 0, 255, 255};
    EXPECT_TRUE(isWall(draw(frame).atTop(64, 56)));  // the follow camera faces the wall
    // The orbit eye on the wall's side of the player looks back, away from it.
    const alchemy::Mat4 follow = camera->matrix;
    FreeCameraState& orbit = freeCameraState();
    orbit.active = 1;
    orbit.yaw = std::atan2(-follow[8], -follow[10]);
    const Rgba turned = draw(frame).atTop(64, 56);
    EXPECT_TRUE(zimbrel::test::post::rgbaNear(turned, fog, 0)) << zimbrel::test::post::describe(turned);
    // An event camera standing where the follow camera stood keeps its frame.
    PresentCamera event;
    event.valid = true;
    event.source = 1;
    event.matrix = follow;
    capturePresent(presentBuffer(), event, 1);
    const Rgba eventView = draw(frame).atTop(64, 56);
    EXPECT_TRUE(isWall(eventView)) << zimbrel::test::post::describe(eventView);
    // The game camera again: the orbit camera takes it over.
    capturePresentation(camera.get(), altLook);
    EXPECT_TRUE(zimbrel::test::post::rgbaNear(draw(frame).atTop(64, 56), fog, 0));
    orbit.active = 0;
    EXPECT_TRUE(isWall(draw(frame).atTop(64, 56)));
    characterList().player = nullptr;
}

DisplayLayout gLayout;
DisplayLayout fixedLayout(int, int) { return gLayout; }

// 2D drawing in window pixels, y down, as the frame renderer sets it up.
void windowOrtho(int width, int height) {
    rlDrawRenderBatchActive();
    rlMatrixMode(RL_PROJECTION);
    rlLoadIdentity();
    rlOrtho(0, width, height, 0, 0, 1);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
}

// A crossfade's first frame captures the window's 2D viewport (the whole window
// when the viewport does not lie inside it) at 256 x 256, nearest texel. The next
// frames draw that picture over the view into the picture rectangle widened by
// the side margin m and the offset o (virtual units, 512 x 448 to the picture):
// left -m - o / 2 + 0.75, top 0.5 - o / 2, right 512 + m + o + 0.75, bottom
// 448 + o + 0.5, at the level's alpha.
TEST_F(GameViewPixels, ACrossfadeCapturesTheViewportAndDrawsItGrownByTheOffset) {
    // Red in stripes across, green growing upwards, blue growing to the right.
    PlayerControl control;
    int vertex = 0;
    placeArc(control, 1.2f, 0.7f, [&vertex](float a, bool top) {
        const uint32_t red = (vertex++ / 2) % 2 != 0 ? 0x78u : 0x08u;
        const auto blue = static_cast<uint32_t>(64.0f + 56.0f * a);
        return 0x80000000u | (blue << 16) | (top ? 0x7800u : 0x0800u) | red;
    });
    uint8_t altLook = 0;
    capturePresentation(camera.get(), altLook);
    const int w = 192, h = 120;
    Frame frame(w, h);
    const Rgba fog{0, 0, 255, 255};
    setDisplayLayoutFn(&fixedLayout);
    uint32_t serial = 0;
    struct Shown {
        DisplayRect viewport, picture;
        float margin, offset, level;
    };
    // Captures the arc's picture through the layout's viewport, then shows it at
    // the level over the fog alone and checks every pixel that lies clear of a
    // texel's edge.
    auto check = [&](const Shown& c) {
        SCOPED_TRACE(std::to_string(c.viewport.x) + "," + std::to_string(c.viewport.y) + " " +
                     std::to_string(c.viewport.w) + "x" + std::to_string(c.viewport.h) + " offset " +
                     std::to_string(c.offset));
        gLayout = DisplayLayout{c.viewport, c.picture, c.margin, 0.0f};
        source.mapHidden = false;
        setPlayerControl(&control);
        source.crossfadeSerial = ++serial;
        source.crossfadeLevel = 0.0f;
        windowOrtho(w, h);
        const Pixels captured = draw(frame);
        source.mapHidden = true;
        setPlayerControl(nullptr);
        source.crossfadeLevel = c.level;
        source.crossfadeOffset = c.offset;
        windowOrtho(w, h);
        const Pixels shown = draw(frame);
        const bool inside = c.viewport.w > 0 && c.viewport.h > 0 && c.viewport.x >= 0 && c.viewport.y >= 0 &&
                            c.viewport.x + c.viewport.w <= w && c.viewport.y + c.viewport.h <= h;
        const DisplayRect crop = inside ? c.viewport : DisplayRect{0, 0, w, h};
        const double sx = c.picture.w / 512.0, sy = c.picture.h / 448.0;
        const double left = c.picture.x + (-c.margin - c.offset / 2 + 0.75) * sx;
        const double right = c.picture.x + (512 + c.margin + c.offset + 0.75) * sx;
        const double top = c.picture.y + (0.5 - c.offset / 2) * sy;
        const double bottom = c.picture.y + (448 + c.offset + 0.5) * sy;
        const int alpha = static_cast<int>(std::min(255.0f, c.level * 255.0f));
        int checked = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double u = (x + 0.5 - left) / (right - left) * 256, v = (y + 0.5 - top) / (bottom - top) * 256;
                auto clear = [](double t) { return t - std::floor(t) > 0.06 && t - std::floor(t) < 0.94; };
                if (!clear(u) || !clear(v)) continue;
                Rgba expected = fog;
                if (u > 0 && u < 256 && v > 0 && v < 256) {
                    const Rgba texel = captured.atTop(crop.x + static_cast<int>(u) * crop.w / 256,
                                                      crop.y + static_cast<int>(v) * crop.h / 256);
                    auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
                    expected = Rgba{mix(texel.r, fog.r), mix(texel.g, fog.g), mix(texel.b, fog.b), 255};
                }
                // Copied texels are exact; a half level rounds its blend.
                ASSERT_TRUE(zimbrel::test::post::rgbaNear(shown.atTop(x, y), expected, alpha == 255 ? 0 : 1, false))
                    << x << "," << y << " " << zimbrel::test::post::describe(shown.atTop(x, y)) << " vs "
                    << zimbrel::test::post::describe(expected);
                ++checked;
            }
        }
        EXPECT_GT(checked, w * h / 2);
    };
    const DisplayRect window{0, 0, w, h};
    const DisplayRect centre{16, 0, 160, 120};  // the 4:3 picture, 51.2 virtual units of margin each side
    const Shown shown[] = {
        {window, centre, 51.2f, 0.0f, 1.0f},
        {window, centre, 51.2f, 48.0f, 1.0f},
        {window, window, 0.0f, 0.0f, 0.5f},
        // Viewports inside the window, from its corner and to its far corner.
        {{0, 0, 150, 100}, window, 0.0f, 0.0f, 1.0f},
        {{42, 20, 150, 100}, window, 0.0f, 0.0f, 1.0f},
        // Viewports that are empty or leave the window on one side.
        {{0, 0, 0, 120}, window, 0.0f, 0.0f, 1.0f},
        {{0, 0, 192, 0}, window, 0.0f, 0.0f, 1.0f},
        {{-8, 0, 150, 120}, window, 0.0f, 0.0f, 1.0f},
        {{0, -8, 192, 100}, window, 0.0f, 0.0f, 1.0f},
        {{50, 0, 150, 120}, window, 0.0f, 0.0f, 1.0f},
        {{0, 30, 192, 100}, window, 0.0f, 0.0f, 1.0f},
    };
    for (const Shown& c : shown) check(c);
    setDisplayLayoutFn(nullptr);
    setPlayerControl(nullptr);
    throwArcRelease();
}

// In silhouette mode the player mask is drawn once a wall stands between the
// eye and the player: a window-sized texture cleared to (0, 0, 0, 0).
TEST_F(GameViewPixels, TheSilhouetteMaskIsDrawnOnlyBehindAnOccluderAndClearedTransparent) {
    source.silhouette = true;
    source.frameTime = 0.05f;
    const alchemy::Mat4& m = camera->matrix;
    alchemy::Mat4 view;
    ASSERT_TRUE(alchemy::mat4Inverse(view, m));
    const Vec3 eye{m[12], m[13], m[14]};
    const Vec3 forward{-m[8], 0.0f, -m[10]};
    const std::vector<PresentedObject> none;
    // The player where the follow camera's target is: nothing in between.
    seeThroughPass(source, m, view, alchemy::kMat4Identity, true, target.position, none, 96, 64);
    EXPECT_EQ(renderer.cut.maskTexture, 0u);
    // The player far beyond the wall.
    const Vec3 behind = eye + forward * (4.0f * alchemy::vec3Length(target.position - eye));
    seeThroughPass(source, m, view, alchemy::kMat4Identity, true, behind, none, 96, 64);
    ASSERT_NE(renderer.cut.maskTexture, 0u);
    EXPECT_EQ(renderer.cut.maskSize[0], 96.0f);
    EXPECT_EQ(renderer.cut.maskSize[1], 64.0f);
    const Pixels mask(renderer.cut.maskTexture, 96, 64);
    ASSERT_TRUE(mask.valid());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{48, 32}, std::pair{95, 63}})
        EXPECT_TRUE(zimbrel::test::post::rgbaNear(mask.at(x, y), Rgba{0, 0, 0, 0}, 0)) << x << "," << y;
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
