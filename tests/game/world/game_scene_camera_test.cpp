// The game scene's cameras on the synthetic installation's floor: the follow
// camera stepped by the camera task and captured every tick, its collision
// ray, the mouse orbit camera's seeding and steering, the event camera taking
// the view, the crossfades of a snap and of the alternative look, and the
// player walked by the left stick along the camera's axes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "alchemy/vec3.h"
#include "fixtures/synthetic_install.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/menus/menu_host.h"
#include "game/render/present.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_scene_services.h"
#include "game/world/game_view.h"
#include "game_world_rig.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::GameWorldRig;

// The synthetic installation's floor: two rooms with flat floor collision. The
// rooms' models go: their meshes need a window, which these tests do without.
struct CameraRig : GameWorldRig {
    explicit CameraRig(bool orbit = false) {
        namespace fs = std::filesystem;
        zimbrel::test::writeSyntheticInstall(dir.path());
        const fs::path assets = dir.path() / "assets";
        for (const char* room : {"DATA/MAP/M01/MR01_01.IGB", "DATA/MAP/M01/MR01_02.IGB"}) fs::remove(assets / room);
        gameRuntime().assetsFolder = assets;
        gameViewSetSettings([orbit] {
            GameViewSettings settings;
            settings.freeCameraEnabled = orbit;
            return settings;
        });
        enterNewGame(101);
        for (int i = 0; i < 16; ++i) tick();  // the fade from black
    }
    Chr& player() { return *characterList().player; }
};

TEST(GameSceneCamera, TheFollowCameraStandsBehindThePlayerAndEveryTickIsCaptured) {
    CameraRig rig;
    const GameCamera& camera = *gameRuntime().camera;
    const alchemy::Vec3 eye{camera.matrix[12], camera.matrix[13], camera.matrix[14]};
    const alchemy::Vec3& p = rig.player().frame.position;
    const alchemy::Vec3& forward = rig.player().frame.forward;
    // Behind the player (against its forward axis) and above it, at about the preset's distance.
    const alchemy::Vec3 offset = eye - p;
    EXPECT_LT(offset.x * forward.x + offset.z * forward.z, -200.0f);
    EXPECT_GT(offset.y, 100.0f);
    EXPECT_GE(presentBuffer().captures, 2);
    const PresentCamera& captured = presentBuffer().newestSnapshot().camera;
    EXPECT_EQ(captured.serial, static_cast<uint32_t>(camera.serial));
    EXPECT_TRUE(captured.valid);
    EXPECT_EQ(captured.source, 0);
    EXPECT_TRUE(captured.followsLight) << "an ordinary floor: the light follows the view";
    gameRuntime().cameraTarget.ordinaryFloor = 0;  // as on the fixed floors
    capturePresentation(gameRuntime().camera.get(), gameRuntime().altLook);
    EXPECT_FALSE(presentBuffer().newestSnapshot().camera.followsLight);
}

TEST(GameSceneCamera, TheCameraRayHitsTheFloorCollision) {
    CameraRig rig;
    const CameraHooks hooks = GameScene::makeHooks();
    ASSERT_TRUE(hooks.castRay && hooks.turnTarget && hooks.viewDirection && hooks.unused);
    float distance = 0.0f;
    const float down[3] = {0.0f, -200.0f, 0.0f};
    const float above[3] = {700.0f, 100.0f, 700.0f};
    ASSERT_TRUE(hooks.castRay(above, down, 5.0f, &distance));
    EXPECT_NEAR(distance, 95.0f, 6.0f);
    const float outside[3] = {-9000.0f, 100.0f, -9000.0f};
    EXPECT_FALSE(hooks.castRay(outside, down, 5.0f, &distance));
    // The orbit camera's ray leaves the game rules' last contacts alone.
    collisionLastHits().count = 7;
    ASSERT_TRUE(freeCameraState().castRay);
    EXPECT_TRUE(freeCameraState().castRay(above, down, 5.0f, &distance));
    EXPECT_EQ(collisionLastHits().count, 7u);
}

TEST(GameSceneCamera, TheOrbitCameraIsSeededAndTurnsOnlyWhileSteerable) {
    {
        CameraRig rig(false);
        EXPECT_EQ(freeCameraState().active, 0);
        EXPECT_EQ(freeCameraState().seeded, 0) << "a disabled orbit camera is seeded again when enabled";
        EXPECT_FALSE(freeCameraSteerable(gameRuntime()));
    }
    CameraRig rig(true);
    FreeCameraState& orbit = freeCameraState();
    const GameCamera& camera = *gameRuntime().camera;
    EXPECT_EQ(orbit.active, 1);
    EXPECT_EQ(orbit.seeded, 1);
    EXPECT_EQ(orbit.serial, camera.serial);
    EXPECT_FLOAT_EQ(orbit.yaw, std::atan2(camera.direction.x, camera.direction.z));
    const float yaw = orbit.yaw;
    gameCameraMouseLook(10.0f, 5.0f);
    EXPECT_NEAR(orbit.yaw, yaw - 10.0f * 0.017453292f, 1e-5f);
    EXPECT_FLOAT_EQ(orbit.pitchOffset, 5.0f);
    // The right stick turns it by its x times 4 and its y times 3, each times its magnitude.
    constexpr int32_t kRightX = kStickCentre + 110;
    constexpr int32_t kRightY = kStickCentre - 60;
    FrameState::instance().padSource = [] {
        PadRecord record;
        record.rightX = kRightX;
        record.rightY = kRightY;
        return record;
    };
    const StickReading stick = padStickReading(kRightX, kRightY);
    rig.tick();  // the pad read at the end of a tick steers the next one
    const float stickYaw = orbit.yaw;
    const float stickPitch = orbit.pitchOffset;
    rig.tick();
    EXPECT_NEAR(orbit.yaw, stickYaw - stick.x * 4.0f * stick.magnitude * 0.017453292f, 1e-5f);
    EXPECT_NEAR(orbit.pitchOffset, stickPitch + stick.y * 3.0f * stick.magnitude, 1e-4f);
    FrameState::instance().padSource = [] { return PadRecord{}; };
    rig.tick();
    rig.tick();
    const float pitch = orbit.pitchOffset;
    gameRuntime().playerControl.flags |= PlayerControl::kItemMenuOpen;
    gameCameraMouseLook(10.0f, 5.0f);
    EXPECT_FLOAT_EQ(orbit.pitchOffset, pitch) << "an open item menu blocks the turn";
    // Locked control keeps the stick from turning it too (the menu flag alone is cleared
    // by the next tick, as no menu is open).
    gameRuntime().playerControl.flags &= ~PlayerControl::kItemMenuOpen;
    gameRuntime().playerControl.flags |= PlayerControl::kLocked;
    const float blockedYaw = orbit.yaw;
    FrameState::instance().padSource = [] {
        PadRecord record;
        record.rightX = kRightX;
        return record;
    };
    rig.tick();
    rig.tick();
    EXPECT_FLOAT_EQ(orbit.yaw, blockedYaw);
}

// The orbit camera is steered only while the game runs with a living player in control:
// not while paused, in event mode or an event, with the item menu open or control locked,
// or with the player dead (HP 0 and kind 0).
TEST(GameSceneCamera, TheOrbitCameraIsSteerableOnlyInPlay) {
    CameraRig rig(true);
    GameRuntime& rt = gameRuntime();
    ASSERT_TRUE(freeCameraSteerable(rt));
    EXPECT_EQ(rt.cameraTarget.paused, 0) << "the camera task tells the camera the game runs";
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"paused", [] { FrameState::instance().flags |= FrameState::kFlagPause; },
         [] { FrameState::instance().flags &= ~FrameState::kFlagPause; }},
        {"event mode", [] { eventSetMode(1); }, [] { eventSetMode(0); }},
        {"event running", [] { eventState().running = 1; }, [] { eventState().running = 0; }},
        {"item menu flag", [&rt] { rt.playerControl.flags |= PlayerControl::kItemMenuOpen; },
         [&rt] { rt.playerControl.flags &= ~PlayerControl::kItemMenuOpen; }},
        {"control locked", [&rt] { rt.playerControl.flags |= PlayerControl::kLocked; },
         [&rt] { rt.playerControl.flags &= ~PlayerControl::kLocked; }},
        {"player dead", [&rig] { rig.player().status.hp = 0; }, [&rig] { rig.player().status.hp = 10; }},
        {"menu page", [] { ui::menuHost().open = 1; }, [] { ui::menuHost().open = 0; }},
        {"system message", [] { SystemMessage::instance().isOpen = 1; }, [] { SystemMessage::instance().isOpen = 0; }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_FALSE(freeCameraSteerable(rt)) << c.name;
        c.undo();
        EXPECT_TRUE(freeCameraSteerable(rt)) << c.name;
    }
}

TEST(GameSceneCamera, TheEventCameraTakesTheViewWhileItRuns) {
    CameraRig rig;
    EventState& s = eventState();
    s.cameraTask = std::make_unique<EventCameraTask>();  // not in the task list: its matrix stays put
    s.cameraTask->current[12] = 1234.0f;
    s.cameraTask->previous = s.cameraTask->current;
    s.cameraTask->active = true;
    s.cameraMatrix = s.cameraTask.get();
    s.cameraCut = 7;
    rig.tick();
    const PresentCamera& during = presentBuffer().newestSnapshot().camera;
    EXPECT_EQ(during.source, 1);
    EXPECT_EQ(during.serial, 7u);
    EXPECT_EQ(during.matrix[12], 1234.0f);
    EXPECT_EQ(gameRuntime().camera->inControl, 0) << "the player does not steer during the event";

    s.cameraTask->active = false;
    s.cameraMatrix = nullptr;
    rig.tick();
    const PresentCamera& after = presentBuffer().newestSnapshot().camera;
    EXPECT_EQ(after.source, 0);
    EXPECT_EQ(after.serial, static_cast<uint32_t>(gameRuntime().camera->serial));
    EXPECT_EQ(gameRuntime().camera->inControl, 1);
}

TEST(GameSceneCamera, ASnapAndTheAlternativeLookStartACrossfade) {
    CameraRig rig;
    const ViewCrossfade& fade = gameRuntime().crossfade;
    const uint32_t serial = fade.serial;
    GameScene::makeHooks().afterSnap();
    std::vector<float> levels;
    for (int i = 0; i < 4; ++i) {
        rig.tick();
        levels.push_back(fade.level);
        EXPECT_EQ(fade.offset, 0.0f) << "the last picture is shown as it was, not grown";
    }
    EXPECT_EQ(fade.serial, serial + 1) << "one new picture is captured";
    EXPECT_EQ(levels, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.0f}));

    rig.player().status.statusBits |= 0x10u;
    rig.tick();
    EXPECT_EQ(gameRuntime().altLook, 1);
    rig.tick();
    EXPECT_EQ(fade.serial, serial + 2);
    EXPECT_EQ(eventState().crossfadeFrames, 5);
}

TEST(GameSceneCamera, TheLeftStickWalksThePlayerAwayFromTheCamera) {
    CameraRig rig;
    FrameState::instance().padSource = [] {
        PadRecord record;
        record.leftY = 0;  // pushed up
        return record;
    };
    const alchemy::Vec3 start = rig.player().frame.position;
    const GameCamera& camera = *gameRuntime().camera;
    const alchemy::Vec3 away{-camera.matrix[8], 0.0f, -camera.matrix[10]};
    for (int i = 0; i < 20; ++i) rig.tick();
    const alchemy::Vec3 moved = rig.player().frame.position - start;
    EXPECT_GT(moved.x * away.x + moved.z * away.z, 100.0f);
}

}  // namespace
