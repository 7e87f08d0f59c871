/*
 * Checks which hook slots a fresh session fills by itself and which wait for hooksInstall. The
 * first test takes the same process-wide tables through three states: reset, installed with one
 * flag edit and no sound system, and reset again. References taken before the install are read
 * again after it, so they see the slots change in place. The second test runs one game tick after
 * a plain install, because the tools' step does its work only in a tick, and then installs again
 * with a picture path. Each test begins with a reset, since the tables outlive a single test.
 */
#include "host/hooks_install.h"

#include "host/setup_entry.h"

#include <gtest/gtest.h>

#include "alchemy/anim_clock.h"
#include "alchemy/scene_clock.h"
#include "game/ai/ai_seq.h"
#include "game/app/session_control.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/shooter_aim.h"
#include "game/combat/move_hooks.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/collision.h"
#include "game/hud/game_ui.h"
#include "game/menus/pc_page_base.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_data.h"
#include "game/player/player_control.h"
#include "game/progress/progress_hooks.h"
#include "game/shell/event_status.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_record.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/button_label.h"
#include "game/ui2d/display_layout.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_status.h"
#include "game/world/common_tick.h"
#include "game/world/game_view.h"
#include "game/world/point_triggers.h"
#include "host/command_line_flags.h"
#include "host/controls_config.h"
#include "host/main_options.h"
#include "host/port_settings.h"
#include "host/setup_entry.h"
#include "tools/boss_dev.h"
#include "tools/dev_tools_state.h"
#include "tools/tool_pad.h"

namespace zimbrel {
namespace {

// A clean session is the whole game: every slot of a game rule is filled by
// the session's assembly. One install call adds what a run may lack: the host's
// input, settings and labels, the developer tools, and sound when a
// sound system runs.
TEST(HooksInstall, FillsWhatARunMayLackOnACleanSession) {
    // Whatever an earlier test installed has to go first. The checks up to the install then see
    // only what the session's own assembly fills.
    game::gameSessionReset();
    const game::UiStatusHooks& status = game::uiStatusHooks();
    EXPECT_TRUE(status.menuPageOpen && status.itemMenuOpen);
    const game::SystemMessageContext& message = game::systemMessageContext();
    EXPECT_TRUE(message.statusOwnerDown && message.floor && message.bagCount && message.fileSelectWaited);
    EXPECT_TRUE(message.miniMapShown && message.miniMapShow && message.miniMapHide);
    EXPECT_TRUE(game::eventStatusHooks().running && game::eventStatusHooks().modeOn);
    const game::ChrRuntimeHooks& wired = game::chrRuntimeHooks();
    EXPECT_TRUE(wired.startLeaveRoutine && wired.trapDamage && wired.itemCode && wired.talkSpeaker);
    EXPECT_TRUE(wired.loadActorSet && wired.releaseActorSet);
    EXPECT_TRUE(wired.maxHp && wired.equipModifiers && wired.attackRating && wired.steal && wired.defeat);
    EXPECT_TRUE(wired.showMessage && wired.hudSetHp && wired.cameraEye);
    const game::ObjWorldHooks& objects = game::objWorldHooks();
    EXPECT_TRUE(objects.crossfade && objects.mapToggle && objects.addTrigger);
    const game::ActRunnerHooks& act = game::actRunnerHooks();
    EXPECT_TRUE(act.spotNearTarget && act.bossLogLevel && act.unseenItemCode && act.launchProjectile);
    EXPECT_TRUE(act.playSe3D && act.trailStart && act.trailStop && act.trailRelease);
    const game::ChrItemHooks& throws = game::chrItemHooks();
    EXPECT_TRUE(throws.throwFromHand && throws.pendingThrow && throws.finishPendingThrow && throws.place);
    EXPECT_TRUE(game::SaveHooks::instance().packBag && game::SaveHooks::instance().packOptions);
    EXPECT_NE(game::talkWorld(), nullptr);
    EXPECT_TRUE(game::objAimHook() && game::collisionBodyProvider());
    EXPECT_TRUE(game::itemsGame().entityHooks && game::itemsGame().taskHooks);
    // What a run may lack waits for the install.
    alchemy::sceneSetClock(nullptr);
    game::FrameState& frame = game::FrameState::instance();
    EXPECT_FALSE(frame.padSource);
    // Without the host no button has a label, so the lookup answers null. The same call gives a
    // text once the install has run.
    EXPECT_EQ(game::uiButtonLabel(kPadSelect), nullptr);
    EXPECT_FALSE(game::ui::pcHostHooks().readPort);
    EXPECT_EQ(game::progressHooks().onGameEntered, nullptr);
    EXPECT_FALSE(game::playerAimHooks().settingsAssistLevel);

    MainOptions options;
    // One edit is enough to make the install fill onGameEntered, which is compared further down.
    options.flagEdits = {12};
    // No sound system is passed, so endOfTickHook must stay empty below while padSource and
    // frameHook are filled.
    hooksInstall(options, nullptr);
    // The scene clock was cleared before the install, so it can agree with the animation clock
    // only if the install connected the two. Advancing by 5 first compares them after a step, not
    // at rest.
    alchemy::animClockAdvance(5);

    EXPECT_EQ(alchemy::sceneClockNow(), static_cast<int64_t>(alchemy::animClockNow()));
    ASSERT_TRUE(frame.padSource);
    // The label is taken from the controls in force. Setting the defaults first keeps the expected
    // "M" independent of any configuration loaded earlier.
    setControlsConfig(defaultControlsConfig());
    EXPECT_STREQ(game::uiButtonLabel(kPadSelect), "M");
    // The game must lay out its picture as the host does: asked about the same 1920 by 1080
    // window, both calls have to give equal picture and viewport widths.
    const game::DisplayLayout ours = game::displayLayout(1920, 1080);
    const game::DisplayLayout port = portDisplayLayout(1920, 1080);
    EXPECT_EQ(ours.picture.w, port.picture.w);
    EXPECT_EQ(ours.viewport.w, port.viewport.w);
    EXPECT_TRUE(frame.frameHook);  // the developer tools' tick
    EXPECT_FALSE(frame.endOfTickHook);
    // No game has been entered yet, so the install itself applies the edits at once; they do not
    // wait for onGameEntered.
    EXPECT_TRUE(game::GameFlags::instance().test(12));
    EXPECT_TRUE(game::objAimHook());             // the C27A steers its bolts
    EXPECT_TRUE(game::collisionBodyProvider());  // doors, gates and walls block bodies
    // The aim settings come from controls.ini.
    EXPECT_TRUE(game::playerAimHooks().settingsAssistLevel && game::playerAimHooks().settingsSetCameraAttacks);
    // Compared by address, because a filled slot alone would not show whose function is in it.
    EXPECT_EQ(game::progressHooks().onGameEntered, &applyCommandLineFlags);
    EXPECT_TRUE(game::progressHooks().playerName && game::progressHooks().rankingBlock);
    // Slots such as packOptions and packBag were already filled before the install. They are read
    // again because the install has to add to the session's wiring without emptying it.
    const game::SaveHooks& save = game::SaveHooks::instance();
    EXPECT_TRUE(save.packOptions && save.unpackOptions && save.packRanking && save.unpackRanking &&
                save.packPlayerName && save.unpackPlayerName && save.timeStamp && save.resumeFloor &&
                save.rankingSound);
    EXPECT_TRUE(save.packBag && save.unpackBag && save.packStorage && save.unpackStorage);
    EXPECT_TRUE(game::progressHooks().itemWorldRunEnd);
    EXPECT_TRUE(game::chrRuntimeHooks().maxHp && game::chrRuntimeHooks().equipModifiers);
    EXPECT_TRUE(game::chrItemHooks().category && game::chrItemHooks().bagItem);
    EXPECT_TRUE(game::chrItemHooks().storageTake && game::chrItemHooks().transmute);
    EXPECT_TRUE(game::moveHooks().talkCamera);
    // The player's item slots reach the remembered bag cursor that the item menu shares.
    const game::MoveHooks& move = game::moveHooks();
    // Asserted and not just expected, since the next lines call these slots and an empty one
    // cannot be called.
    ASSERT_TRUE(move.itemCursor && move.setItemCursor && move.cycleQuickItem);
    move.setItemCursor(3);
    EXPECT_EQ(move.itemCursor(), 3);
    // Read past the hooks as well: a setter and getter with a private copy would agree on 3 and
    // still leave the menu's own cursor where it was.
    EXPECT_EQ(game::itemsMenu().cursor[0], 3);
    EXPECT_NE(game::talkWorld(), nullptr);
    EXPECT_TRUE(save.currentFloor && save.packPlayerStatus && save.unpackPlayerStatus);
    EXPECT_TRUE(game::progressHooks().hasPlayer && game::progressHooks().postRunScript);
    EXPECT_TRUE(game::pointTriggerHooks().gotoFloor && game::pointTriggerHooks().currentFloor);
    EXPECT_TRUE(game::GameFlagHooks::instance().currentFloor);
    EXPECT_TRUE(game::eventBindings().setProjection && game::eventBindings().roomGrid);
    EXPECT_TRUE(game::eventBindings().spawnEffect && game::eventBindings().purgeStoppedEffects);  // the effects
    // The expected value is computed, since whether the test program counts as a plain start
    // depends on how it is run.
    EXPECT_EQ(game::eventState().diagnostics, !isPlainStart());
    EXPECT_TRUE(game::actRunnerHooks().playSe3D && game::actRunnerHooks().addCounter);
    EXPECT_TRUE(game::actRunnerHooks().trailStart && game::actRunnerHooks().trailStop &&
                game::actRunnerHooks().trailRelease);
    EXPECT_TRUE(game::chrRuntimeHooks().spawnEffect);
    EXPECT_TRUE(game::chrItemHooks().place && game::chrItemHooks().launch && game::chrItemHooks().showAt);
    EXPECT_TRUE(game::chrItemHooks().placeShown && game::chrItemHooks().wake);
    EXPECT_TRUE(game::chrItemHooks().throwFromHand && game::chrItemHooks().pendingThrow &&
                game::chrItemHooks().finishPendingThrow);
    const game::ui::PcHostHooks& pc = game::ui::pcHostHooks();
    EXPECT_TRUE(pc.readPort && pc.savePort && pc.readControls && pc.saveControls && pc.keyNameFromCode);
    // The hook has to hand out the configuration in force; one field stands for the whole record.
    EXPECT_EQ(pc.readControls().sensitivityX, controlsConfig().sensitivityX);
    portSettings().seeThrough = SeeThrough::Silhouette;
    // No second install follows the change of setting, so the view settings must look up the
    // host's value when asked and not keep a copy from install time.
    EXPECT_TRUE(game::gameViewSettings().silhouette);
    EXPECT_TRUE(game::itemsGame().entityHooks && game::itemsGame().taskHooks);
    // The host's settings are shared by the whole process, so Silhouette must not stay behind for
    // later tests.
    portSettings().seeThrough = SeeThrough::Object;

    // The reset has to take the host's and the tools' slots out again, or a pad source or entry
    // hook of the old run would reach the next session. The slots checked for emptiness here were
    // all seen filled above.
    game::gameSessionReset();
    EXPECT_FALSE(game::FrameState::instance().padSource);
    EXPECT_EQ(game::progressHooks().onGameEntered, nullptr);
    EXPECT_FALSE(game::ui::pcHostHooks().readPort);
    EXPECT_FALSE(game::gameViewSettings().silhouette);
    EXPECT_FALSE(game::FrameState::instance().frameHook);
    // A new session is wired again.
    EXPECT_TRUE(game::SaveHooks::instance().packOptions && game::chrRuntimeHooks().maxHp);
    EXPECT_NE(game::talkWorld(), nullptr);
    EXPECT_NE(game::itemsGame().entityHooks, nullptr);
}

// Without any option the boss tools' step ends the AI's per-tick start and
// reads its (empty) options on the first tick; the item steal and the death
// drop stay the session's.
TEST(HooksInstall, TheToolsStepRunsFromTheFirstTickWithoutOptions) {
    game::gameSessionReset();
    // The tools keep state of their own, with a reset apart from the session's.
    tools::devToolsReset();
    hooksInstall(MainOptions{}, nullptr);
    // The install only puts the tools' step in place. It takes a tick to run it, and that is what
    // turns started true below.
    game::commonTick();
    EXPECT_TRUE(game::chrRuntimeHooks().steal);
    EXPECT_TRUE(game::chrRuntimeHooks().defeat);
    EXPECT_TRUE(game::aiState().tickEndHook);
    EXPECT_TRUE(tools::bossDevState().started);  // the boss tools ran their first tick
    EXPECT_FALSE(tools::devToolsState().shotRun);

    // The tools' shot run is the main program's, whichever option made it one.
    game::gameSessionReset();
    MainOptions shot;
    // A path that is not empty is all that marks a shot run: the default options above left
    // shotRun false.
    shot.shotPath = "x.png";
    hooksInstall(shot, nullptr);
    EXPECT_TRUE(tools::devToolsState().shotRun);
    EXPECT_TRUE(tools::toolPadHooks().forceButtons && tools::toolPadHooks().forceStick);
    game::gameSessionReset();
    // The session's reset does not stand in for this one: shotRun belongs to the tools and would
    // otherwise stay true for the tests that follow.
    tools::devToolsReset();
}

}  // namespace
}  // namespace zimbrel
