#include "game/world/runtime_hooks.h"

#include <gtest/gtest.h>

#include "game/chr/act_runner.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/items/game_ui.h"
#include "game/player/player_control.h"
#include "game/shell/game_session.h"
#include "game/world/game_camera.h"

namespace {

using namespace zimbrel::game;

class RuntimeHooks : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
};

TEST_F(RuntimeHooks, PlayerSpawnFillsTheEventPlayersTwoSlots) {
    EXPECT_FALSE(eventBindings().holdPlayer);
    Chr* player = characterList().spawnNamed("C00A", true);
    ASSERT_TRUE(eventBindings().holdPlayer && eventBindings().statusVisual);
    characterList().player = player;
    player->reaction = ChrReaction{};
    eventStart(4);  // the event player holds the player
    EXPECT_EQ(player->reaction.requested, ChrReaction::PostEvent);

    player->status.owner = player;
    player->status.statusEffect[3] = 12;
    int ended = -1;
    chrRuntimeHooks().endEffect = [&](int id) { ended = id; };
    eventBindings().statusVisual(3, false);
    EXPECT_EQ(ended, 12);
    EXPECT_EQ(player->status.statusEffect[3], -1);
}

TEST_F(RuntimeHooks, ActionRunnerReachesTheButtonMapAndTheCounters) {
    EXPECT_FALSE(actRunnerHooks().actionButton);
    installRuntimeHooks();
    installRuntimeHooks();  // again: harmless
    const ActRunnerHooks& hooks = actRunnerHooks();
    ButtonMap::instance().buttons[2] = 0x8000;
    EXPECT_EQ(hooks.actionButton(10), 0x8000u);  // action AND 7
    GameCounters expected;
    expected.add(2, 3);
    hooks.addCounter(2, 3);
    EXPECT_EQ(GameCounters::instance().words, expected.words);
    EXPECT_EQ(hooks.playerControl(), nullptr);
    hooks.startEvent(17);
    EXPECT_EQ(eventState().lastStarted, 17);
}

TEST_F(RuntimeHooks, SceneHooksReachTheHudAndTheCamera) {
    installSceneRuntimeHooks();
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.hudHp(42);
    hooks.hudVt(17);
    EXPECT_EQ(itemsStatusHud().hpTarget, 42);
    EXPECT_EQ(itemsStatusHud().vtTarget, 17);
    EXPECT_EQ(hooks.cameraEye().y, 0.0f);  // no camera

    GameCamera camera;
    camera.world[13] = 250.0f;
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    EXPECT_EQ(hooks.cameraEye().y, 250.0f);
    setPlayerControl(nullptr);
}

}  // namespace
