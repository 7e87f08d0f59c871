#include "game/world/listener_hooks.h"

#include <gtest/gtest.h>

#include "audio/sound_system.h"
#include "game/events/event_mode.h"
#include "game/player/player_control.h"
#include "game/shell/game_session.h"
#include "game/world/game_camera.h"
#include "world_test_support.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

class ListenerHooks : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
    audio::SoundSystem system;
};

TEST_F(ListenerHooks, InstallFillsBothHooksAndNullIsIgnored) {
    soundInstallListenerHooks(nullptr);
    soundInstallListenerHooks(&system);
    EXPECT_TRUE(system.listenerHook && system.areaLookupHook);
}

TEST_F(ListenerHooks, ListenerFollowsTheEventOrTheCameraAndThePlayersRoom) {
    GameCamera camera;
    camera.world[0] = 0.0f;
    camera.world[2] = -1.0f;  // X axis (0, 0, -1)
    camera.world[12] = 10.0f;
    camera.world[13] = 20.0f;
    camera.world[14] = 30.0f;
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(system.listenerRight, (std::array<float, 3>{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(system.listenerArea, -1);  // no player: kept

    gameSession().eventMode.running = true;
    eventState().listenerPosition = {1.0f, 2.0f, 3.0f};
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerPosition, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));

    Chr* player = characterList().spawnNamed("C00A", true);
    characterList().player = player;
    uint32_t roomCell = 0x1003;
    player->cell = &roomCell;
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerArea, 3);
    uint32_t corridor = 0x2005;
    player->cell = &corridor;
    soundListenerUpdate(system);
    EXPECT_EQ(system.listenerArea, -1);
    setPlayerControl(nullptr);
}

TEST_F(ListenerHooks, PositionCellNeedsAFloorAndACell) {
    int32_t word = 0;
    const float inside[3] = {100.0f, 0.0f, 100.0f};
    EXPECT_FALSE(soundPositionCell(inside, word));
    test::DungeonHarness harness;
    harness.addRoom(1, 1, 1);
    setCurrentDungeon(&harness.dungeon);
    EXPECT_TRUE(soundPositionCell(inside, word));
    EXPECT_EQ(word, 0x1000);
    const float outside[3] = {-5000.0f, 0.0f, -5000.0f};
    EXPECT_FALSE(soundPositionCell(outside, word));
    setCurrentDungeon(nullptr);
}

}  // namespace
