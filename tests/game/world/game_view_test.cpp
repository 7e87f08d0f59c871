// The 3D frame: occluder fades, the see-through pass, the alternative model's
// placement, the frame camera, and frames drawn from a synthetic floor.
#include "game/world/game_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "alchemy/fov43.h"
#include "alchemy/igb_scene.h"
#include "alchemy/scene_mesh.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/floor/map_scene.h"
#include "game/player/player_control.h"
#include "game/render/present.h"
#include "game/talk/talk_manager.h"

namespace zimbrel::game {
namespace {

using alchemy::Mat4;
using alchemy::Vec3;

// A level and its hold timer are stepped by hand at 0.1 s, so the expected values are closed
// forms: 1 - exp(-14 t) while occluding, a hold, then exp(-5 t). The step returns true as long as
// some fade is left.
TEST(GameView, FadeLevelRisesHoldsThenFalls) {
    float level = 0.0f;
    float timer = 0.0f;
    EXPECT_TRUE(fadeLevelStep(level, timer, true, 0.1f));
    EXPECT_NEAR(level, 1.0f - std::exp(-1.4f), 1e-6f);
    EXPECT_FLOAT_EQ(timer, 0.35f);
    // Four occluding steps in all give 1 - exp(-5.6) = 0.9963, past the snap at 0.995; after three
    // the level would still be 0.985.
    for (int i = 0; i < 3; ++i) fadeLevelStep(level, timer, true, 0.1f);
    EXPECT_FLOAT_EQ(level, 1.0f);  // above 0.995 snaps to 1
    // Not occluding: held for 0.35 s, then falling at rate 5.
    EXPECT_TRUE(fadeLevelStep(level, timer, false, 0.3f));
    EXPECT_FLOAT_EQ(level, 1.0f);
    // The hold has 0.35 - 0.3 = 0.05 s left, yet the step that uses it up falls for its whole 0.1
    // s: exp(-0.5), not exp(-0.25).
    EXPECT_TRUE(fadeLevelStep(level, timer, false, 0.1f));
    EXPECT_NEAR(level, std::exp(-0.5f), 1e-6f);
    // An exponential fall merely nears 0, so the loop ends through the step that sets the level to
    // exactly 0 and returns false.
    while (fadeLevelStep(level, timer, false, 0.1f)) {
    }
    EXPECT_FLOAT_EQ(level, 0.0f);
}

TEST(GameView, FrameCameraKeepsTheVerticalViewOfAFourThreeFrame) {
    CameraProjection projection{45.0f, 10.0f, 1500.0f};
    Mat4 camera;
    alchemy::mat4Translation(camera, 10.0f, 20.0f, 30.0f);
    CameraMatrices frame = frameCamera(projection, 755.0f, 1500.0f, camera, 21.0f / 9.0f);
    // The view is the inverse of the camera's placement, so the camera's x of 10 comes out as -10.
    EXPECT_FLOAT_EQ(frame.view[12], -10.0f);
    // The viewport stays 512 x 448 even at 21:9; the aspect goes into the projection alone.
    EXPECT_EQ(frame.viewportWidth, 512);
    EXPECT_EQ(frame.viewportHeight, 448);
    EXPECT_FLOAT_EQ(frame.fadeNear, 755.0f);
    Mat4 expected;
    alchemy::perspectiveFromFov43(expected, 45.0f, 10.0f, 1500.0f, 21.0f / 9.0f);
    EXPECT_EQ(frame.projection.m, expected.m);
    // An all-zero matrix has no inverse, and the view then falls back to the identity.
    Mat4 singular{};
    EXPECT_EQ(frameCamera(projection, 0, 0, singular, 1.0f).view.m, alchemy::kMat4Identity.m);
}

// A wall between an orbit camera at (0, 185, -300) and the player at the origin.
struct SeeThroughRig {
    SeeThroughRig() {
        // Fades live in global game state, so the rig resets it before use and again on
        // destruction; otherwise levels from one test would leak into the next.
        gameSessionReset();
        // With an empty first mesh here and an empty scene first in the draw list, the wall has
        // index 1 in both, so its fade id cannot be confused with a default of 0.
        wall.meshes.resize(2);  // mesh 0 stays empty
        alchemy::SceneMesh& mesh = wall.meshes[1];
        mesh.positions = {-500, 0, -150, 500, 0, -150, -500, 400, -150, 500, 400, -150};
        mesh.indices = {0, 1, 2, 2, 1, 3};
        map.drawList.push_back({&empty, alchemy::kMat4Identity, {}});
        map.drawList.push_back({&wall, alchemy::kMat4Identity, {}});
        source.renderer = &renderer;
        source.mapScene = &map;
        source.frameTime = 0.05f;
        alchemy::mat4Translation(camera, 0.0f, 185.0f, -300.0f);
        // Forward is the negated third axis, so -1 here looks along +z, towards the origin. The
        // first axis is flipped as well to keep the matrix a rotation, a half turn about y.
        camera[10] = -1.0f;  // looking along +z
        camera[0] = -1.0f;
        alchemy::mat4Inverse(view, camera);
        // The rig lends its own characters to the global list, so the reset in the destructor has
        // to run while they still exist.
        characterList().player = &player;
        player.kind = Chr::Player;
        player.id = 1;
        other.kind = Chr::Enemy;
        other.id = 2;
    }
    ~SeeThroughRig() { gameSessionReset(); }
    // One frame of the pass at the rig's frame time of 0.05 s. Levels and timers carry over
    // between calls, so the number of calls made before a check matters.
    const Chr* pass(const Vec3& target, int height = 600) {
        return seeThroughPass(source, camera, view, projection, true, target, objects, 800, height);
    }

    alchemy::IgbScene empty;
    alchemy::IgbScene wall;
    FloorMapScene map;
    alchemy::SceneRenderer renderer;
    GameViewSource source;
    Mat4 camera = alchemy::kMat4Identity;
    Mat4 view = alchemy::kMat4Identity;
    Mat4 projection = alchemy::kMat4Identity;
    Chr player;
    Chr other;
    std::vector<PresentedObject> objects;
};

TEST(GameView, SeeThroughFadesAWallBetweenTheOrbitCameraAndThePlayer) {
    SeeThroughRig rig;
    EXPECT_EQ(rig.pass(Vec3{0, 0, 0}, 1080), &rig.player);
    // The fade key packs two indices into 64 bits, one in each half: here draw list entry 1 and
    // mesh 1.
    const uint64_t id = (uint64_t{1} << 32) | 1u;
    // The renderer is given a pointer to the shared table, not a copy, so the levels checked below
    // are the ones it reads.
    ASSERT_EQ(rig.renderer.occluderFade, &gameViewState().rendererFade);
    ASSERT_EQ(gameViewState().rendererFade.count(id), 1u);
    // One pass of 0.05 s at the rising rate of 14 gives 1 - exp(-0.7), about 0.50.
    EXPECT_NEAR(gameViewState().rendererFade.at(id), 1.0f - std::exp(-0.7f), 1e-5f);
    const alchemy::SceneRenderer::CutParams& cut = rig.renderer.cut;
    EXPECT_TRUE(cut.on);
    EXPECT_FALSE(cut.silhouette);
    EXPECT_FLOAT_EQ(cut.dotPx, 2.0f);  // 1080 / 540 + 0.5 floored
    // The eye is 300 in front of the player along the view direction, and the cut depth stops 25
    // short of that.
    EXPECT_FLOAT_EQ(cut.depth, 300.0f - 25.0f);
    EXPECT_FLOAT_EQ(cut.floorY, 15.0f);
    EXPECT_FLOAT_EQ(cut.chrNear[1], 190.0f);
    EXPECT_EQ(cut.maskTexture, 0u);
    // Within about 0.3 s the wall is (nearly) gone.
    for (int i = 0; i < 5; ++i) rig.pass(Vec3{0, 0, 0});
    // Six passes make 0.3 s: 1 - exp(-4.2) = 0.985, still below the snap to 1.
    EXPECT_GT(gameViewState().rendererFade.at(id), 0.97f);
    // These passes used the default height: 600 / 540 + 0.5 = 1.61, floored to 1.
    EXPECT_FLOAT_EQ(rig.renderer.cut.dotPx, 1.0f);

    // The player steps out from behind the wall: held 0.35 s, then fading at rate 5.
    const Vec3 aside{3000, 0, 0};
    // The line from the eye to x = 3000 crosses the wall's plane at x = 1500, well past its edge
    // at 500. Six passes use 0.3 s of the hold, and the level must go on rising from 0.985 during
    // it to arrive at 1.
    for (int i = 0; i < 6; ++i) rig.pass(aside);
    EXPECT_FLOAT_EQ(gameViewState().rendererFade.at(id), 1.0f);
    // With 0.05 s of hold left, one longer frame of 0.1 s ends it and falls for the full 0.1 s.
    rig.source.frameTime = 0.1f;
    rig.pass(aside);
    EXPECT_NEAR(gameViewState().rendererFade.at(id), std::exp(-0.5f), 1e-5f);
    // Four more seconds take the level to 0, after which the wall's entry is erased instead of
    // staying in the table at 0.
    for (int i = 0; i < 40; ++i) rig.pass(aside);
    EXPECT_EQ(gameViewState().rendererFade.count(id), 0u);
    EXPECT_TRUE(gameViewState().meshFade.empty());

    // Inactive: every table empties and the parameters go off.
    rig.pass(Vec3{0, 0, 0});
    // The pass just before made the wall an occluder again, so there is something to clear.
    // Switching off skips both the hold and the fall.
    seeThroughPass(rig.source, rig.camera, rig.view, rig.projection, false, Vec3{}, rig.objects, 800, 600);
    EXPECT_TRUE(gameViewState().meshFade.empty());
    EXPECT_FALSE(rig.renderer.cut.on);
    EXPECT_EQ(rig.renderer.occluderFade, nullptr);
    EXPECT_FLOAT_EQ(gameViewState().global.level, 0.0f);
}

TEST(GameView, SeeThroughListsCharactersInFrontOfThePlayerButNotThePlayer) {
    SeeThroughRig rig;
    // Without map geometry, whatever fades in this test comes from the characters.
    rig.map.drawList.clear();
    PresentedObject self;
    self.chr = &rig.player;
    self.world = alchemy::kMat4Identity;
    PresentedObject front;
    front.chr = &rig.other;
    // At z = -100 this character is between the eye at z = -300 and the player at 0; the one at z
    // = 200 is beyond the player and must not be listed.
    alchemy::mat4Translation(front.world, 20.0f, 0.0f, -100.0f);
    PresentedObject behind;
    Chr far;
    far.id = 3;
    behind.chr = &far;
    alchemy::mat4Translation(behind.world, 0.0f, 0.0f, 200.0f);
    rig.objects = {self, front, behind};
    rig.pass(Vec3{0, 0, 0});
    ASSERT_EQ(gameViewState().chrFade.size(), 1u);
    EXPECT_EQ(gameViewState().chrFade[0].first, rig.other.id);
    // The global level rises for a character in the way too, although no mesh has an entry.
    EXPECT_GT(gameViewState().global.level, 0.0f);
    EXPECT_TRUE(gameViewState().rendererFade.empty());
}

TEST(GameView, ACharacterTakingAFreedCharactersPlaceStartsItsOwnFade) {
    SeeThroughRig rig;
    rig.map.drawList.clear();
    PresentedObject front;
    front.chr = &rig.other;
    alchemy::mat4Translation(front.world, 20.0f, 0.0f, -100.0f);
    rig.objects = {front};
    for (int i = 0; i < 6; ++i) rig.pass(Vec3{0, 0, 0});
    // The character is freed and the next one is made in the same memory.
    rig.other.id = 7;
    rig.pass(Vec3{0, 0, 0});
    const auto& fades = gameViewState().chrFade;
    // The old id is no longer among the objects but is still within its hold, so both entries
    // exist for now.
    ASSERT_EQ(fades.size(), 2u);
    // An id without an entry yields -1, which fails either check below instead of passing as a
    // level of 0.
    const auto levelOf = [&fades](int32_t id) {
        const auto it = std::find_if(fades.begin(), fades.end(), [id](const auto& f) { return f.first == id; });
        return it == fades.end() ? -1.0f : it->second.level;
    };
    EXPECT_GT(levelOf(2), 0.97f);
    EXPECT_NEAR(levelOf(7), 1.0f - std::exp(-0.7f), 1e-5f);
}

TEST(GameView, AltModelPlacementNormalisesTheAxes) {
    gameSessionReset();
    Chr chr;
    chr.kind = Chr::Enemy;
    PresentedObject object;
    object.chr = &chr;
    // The axes have lengths 2, 3 and 0, and the second points down, so one matrix covers scaling,
    // flipping and the zero axis that must not be divided by its length.
    object.world = {{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0, 0, 10, 20, 30, 1}};
    Mat4 camera = alchemy::kMat4Identity;
    Mat4 out;
    EXPECT_FALSE(altModelPlacement(object, camera, 1500.0f, out));  // no model part
    chr.model.parts.emplace_back();
    chr.model.parts[0].scene = std::make_unique<alchemy::IgbScene>();
    ASSERT_TRUE(altModelPlacement(object, camera, 1500.0f, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[5], 1.0f);   // y of the second axis made non-negative
    EXPECT_FLOAT_EQ(out[10], 0.0f);  // a zero axis stays zero
    EXPECT_FLOAT_EQ(out[14], 30.0f);
    EXPECT_FALSE(altModelPlacement(object, camera, -80.0f, out));  // beyond the far plane + 100
    object.world[12] = object.world[13] = 0.0f;
    object.world[14] = 300.0f;
    // The limit is exclusive: the object is 300 away and 200 + 100 = 300 is refused, while 200.5 +
    // 100 lets it through.
    EXPECT_FALSE(altModelPlacement(object, camera, 200.0f, out));  // just at the far plane + 100
    EXPECT_TRUE(altModelPlacement(object, camera, 200.5f, out));
    chr.model.parts[0].visible = 0;
    EXPECT_FALSE(altModelPlacement(object, camera, 1500.0f, out));
    chr.model.parts[0].visible = 1;
    chr.kind = Chr::WorldObject;
    EXPECT_FALSE(altModelPlacement(object, camera, 1500.0f, out));
}

// The first-person player is kept out of its own view, unless an event or a
// talk camera looks at it from elsewhere.
TEST(GameView, TheFirstPersonPlayerTakesTheAltModelOnlyUnderAnEventOrTalkCamera) {
    // clang-format off
    const struct { bool firstPerson, event, talkCamera, placed; } cases[] = {
        {false, false, false, true},
        {true,  false, false, false},
        {true,  true,  false, true},
        {true,  false, true,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each row starts from a fresh session, so the player and the flags of the row before
        // cannot decide this one.
        gameSessionReset();
        Chr* player = characterList().spawnNamed("C00A", true);
        ASSERT_NE(player, nullptr);
        characterList().player = player;
        player->model.parts.emplace_back();
        player->model.parts[0].scene = std::make_unique<alchemy::IgbScene>();
        PlayerControl control;
        control.flags = c.firstPerson ? kCameraFirstPerson : 0u;
        setPlayerControl(&control);
        eventState().running = c.event ? 1 : 0;
        talkManager().active = c.talkCamera ? 1 : 0;
        talkManager().camera.active = c.talkCamera ? 1 : 0;
        PresentedObject object;
        object.chr = player;
        object.world = alchemy::kMat4Identity;
        Mat4 out;
        EXPECT_EQ(altModelPlacement(object, alchemy::kMat4Identity, 1500.0f, out), c.placed)
            << c.firstPerson << c.event << c.talkCamera;
        // The control block is a local of this iteration, so the global pointer to it has to be
        // cleared before the block goes out of scope.
        eventState().running = 0;
        talkManager().active = 0;
        setPlayerControl(nullptr);
    }
    gameSessionReset();
}

TEST(GameView, NothingIsDrawnBeforeTheFloorAndTheFirstSnapshot) {
    gameSessionReset();
    GameViewSource source;
    // The source has been given neither camera nor renderer yet, so the call has to refuse before
    // it needs them.
    EXPECT_FALSE(gameRenderView(source, 64, 64, 0.5f));
    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    alchemy::SceneRenderer renderer;
    source.camera = &camera;
    source.renderer = &renderer;
    source.sceneActive = true;
    EXPECT_FALSE(gameRenderView(source, 64, 64, 0.5f));  // a floor that failed to load stays black
}

}  // namespace
}  // namespace zimbrel::game
