/*
 * Checks how the sound listener gets its position, right axis and area, and how a world position
 * becomes a cell word. The fixture holds a camera whose eye is at (10, 20, 30) and a control
 * record pointing to it, but leaves registering that record to the tests. A test calls
 * setPlayerControl, changes the event, character or orbit state, then runs soundListenerUpdate and
 * reads the result from its own SoundSystem.
 */
#include "game/world/listener_hooks.h"

#include <gtest/gtest.h>

#include "audio/sound_system.h"
#include "game/app/session_control.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/player_control.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

class ListenerHooks : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        camera.matrix[12] = 10.0f;  // the eye
        camera.matrix[13] = 20.0f;
        camera.matrix[14] = 30.0f;
        control.camera = &camera;
    }
    void TearDown() override {
        // The registered record may be a fixture member, so the global pointer is cleared before
        // the fixture is destroyed.
        setPlayerControl(nullptr);
        gameSessionReset();
    }
    audio::SoundSystem system;
    CameraTarget target;
    CameraProjection projection;
    // Takes the addresses of target and projection, which are declared first so that they outlive
    // the camera.
    GameCamera camera{&target, &projection, {}};
    PlayerControl control;
};

TEST_F(ListenerHooks, InstallFillsBothHooksAndNullIsIgnored) {
    soundInstallListenerHooks(nullptr);
    soundInstallListenerHooks(&system);
    EXPECT_TRUE(system.listenerHook && system.areaLookupHook);
}

TEST_F(ListenerHooks, ListenerFollowsTheEventOrTheCameraAndThePlayersRoom) {
    camera.matrix[0] = 0.0f;
    camera.matrix[2] = -1.0f;  // X axis (0, 0, -1)
    setPlayerControl(&control);
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(system.listenerRight, (std::array<float, 3>{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(system.listenerArea, -1);  // no player: kept

    eventState().running = true;
    eventState().listenerPosition = {1.0f, 2.0f, 3.0f};
    // The control and its camera are still registered here, so this shows that a running event's
    // position wins over the eye.
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));

    Chr* player = characterList().spawnNamed("C00A", true);
    characterList().player = player;
    uint32_t roomCell = 0x1003;
    player->cell = &roomCell;
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerArea, 3);
    // The low digits hold 5, yet the area becomes -1: only the 0x1000 kind of cell, as in 0x1003
    // giving 3, names an area.
    uint32_t corridor = 0x2005;
    player->cell = &corridor;
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerArea, -1);
    setPlayerControl(nullptr);

    // Without the player's control record, or without its camera, the listener stays put.
    eventState().running = false;
    // The value differs from both the eye and the event position, so one check at the end catches
    // a write by either update.
    system.listenerPosition = {7.0f, 7.0f, 7.0f};
    soundListenerUpdate(system);
    PlayerControl cameraless;
    setPlayerControl(&cameraless);
    soundListenerUpdate(system);
    setPlayerControl(nullptr);
    EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{7.0f, 7.0f, 7.0f}));
}

// While the mouse orbit camera is on, the listener keeps the game camera's eye
// but takes the orbit camera's right axis (cos yaw, 0, -sin yaw).
TEST_F(ListenerHooks, TheOrbitCameraTurnsTheListenerButLeavesItAtTheEye) {
    setPlayerControl(&control);
    FreeCameraState& orbit = freeCameraState();
    // clang-format off
    const struct { uint8_t active; float yaw; std::array<float, 3> right; } cases[] = {
        {0, 1.0f, {1.0f, 0.0f, 0.0f}},  // off: the game camera's X axis
        {1, 0.0f, {1.0f, 0.0f, 0.0f}},
        {1, 3.14159265f / 2.0f, {0.0f, 0.0f, -1.0f}},
        {1, 3.14159265f, {-1.0f, 0.0f, 0.0f}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // In the first row a yaw of 1 would give about (0.54, 0, -0.84), so the expected (1, 0, 0)
        // proves the yaw is ignored while inactive.
        orbit.active = c.active;
        orbit.yaw = c.yaw;
        soundListenerUpdate(system);
        EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{10.0f, 20.0f, 30.0f})) << c.yaw;
        // Compared with a tolerance because the float cosine of a quarter turn is not exactly 0.
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(system.listenerRight[k], c.right[k], 1e-6f) << c.yaw;
    }
}

TEST_F(ListenerHooks, PositionCellNeedsAFloorAndACell) {
    int32_t word = 0;
    const float inside[3] = {100.0f, 0.0f, 100.0f};
    // No dungeon is set yet, so even a position that later succeeds is refused.
    EXPECT_FALSE(soundPositionCell(inside, word));
    zimbrel::test::DungeonHarness harness;
    harness.addRoom(1, 1, 1);
    setCurrentDungeon(&harness.dungeon);
    EXPECT_TRUE(soundPositionCell(inside, word));
    EXPECT_EQ(word, 0x1000);
    const float outside[3] = {-5000.0f, 0.0f, -5000.0f};
    EXPECT_FALSE(soundPositionCell(outside, word));
    // The harness is local to this test, so its dungeon must be unset before it goes out of scope.
    setCurrentDungeon(nullptr);
}

}  // namespace
