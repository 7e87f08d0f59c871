/*
 * Checks the hook tables through which progress, saving, point triggers, stage building and event
 * scripts reach the running game. Most tests prepare global state, such as the character list, the
 * runtime or the current dungeon, then call a hook and read the result back from that same state.
 * Since this state outlives a test, the fixture resets the session before and after every case.
 * Tests that hand a global the address of a local object must also take it back before that object
 * goes out of scope.
 */
#include "game/world/game_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "alchemy/anim_clip.h"
#include "fixtures/le_bytes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/events/event_bindings.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/game_camera.h"
#include "game/items/item_world_tables.h"
#include "game/items/items.h"
#include "game/objects/obj_data.h"
#include "game/player/player_control.h"
#include "game/progress/progress_hooks.h"
#include "game/render/post/screen_fx.h"
#include "game/render/post/shadow_pass.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_record.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::fourCC;

// Runs each test between two session resets, so no player, trigger or floor number carries over to
// the next one.
class GameHooks : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }

    // Registers the spawned character as the current player, which spawning alone is not relied on
    // to do. Tests of the no-player case therefore make their checks before calling this.
    Chr* spawnPlayer() {
        Chr* chr = characterList().spawnNamed("C00A", true);
        characterList().player = chr;
        return chr;
    }
};

// The argument is a byte offset, not an index: offset 8 gives maxVt (98) and 76 gives experience
// (333). Offsets with no value behind them, negative ones and ones that are not a multiple of
// four, such as 2, answer 0 instead of reading neighbouring memory.
TEST_F(GameHooks, PlayerStatReadsTheStatusWordsByConsoleOffset) {
    const ProgressHooks& progress = progressHooks();
    EXPECT_EQ(progress.playerStat(8), 0);  // no player
    Chr* chr = spawnPlayer();
    StatusBlock& s = chr->status;
    s.maxHp = 120;
    s.maxVt = 98;
    s.attackBase = 17;
    s.param1 = 7;
    s.level = 4;
    s.experience = 333;
    s.nextLevelExp = 444;
    // clang-format off
    const struct { int offset; int value; } cases[] = {
        {0, 120}, {8, 98}, {16, 17}, {44, 7}, {48, 0}, {72, 4}, {76, 333}, {80, 444}, {84, 0}, {-4, 0}, {2, 0},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(progress.playerStat(c.offset), c.value) << c.offset;
}

// The hooks that act on the player do nothing while there is none.
TEST_F(GameHooks, PlayerHooksDoNothingWithoutAPlayer) {
    const ProgressHooks& progress = progressHooks();
    ASSERT_EQ(characterList().player, nullptr);
    EXPECT_FALSE(progress.hasPlayer());
    // These four calls return nothing to compare; the test passes if they come back without
    // touching a player and without creating one.
    progress.playPlayerMotion("MV00");
    progress.resetPlayerStatus();
    progress.applyRunBonuses();
    progress.revivePlayer();
    EXPECT_EQ(characterList().player, nullptr);
}

// The progress code's motion request plays the player's clip of that name from its start;
// a name the model has no clip of changes nothing.
TEST_F(GameHooks, PlayerMotionPlaysTheClipOfThatName) {
    Chr* chr = spawnPlayer();
    zimbrel::alchemy::AnimClipList clips(2);
    clips[0].name = "WT00";
    clips[1].name = "MV00";
    chr->model.anim.clips = &clips;
    progressHooks().playPlayerMotion("MV00");
    EXPECT_EQ(chr->model.anim.currentClip, 1);
    progressHooks().playPlayerMotion("DM00");
    EXPECT_EQ(chr->model.anim.currentClip, 1);
    progressHooks().playPlayerMotion("WT00");  // the first clip is found too
    EXPECT_EQ(chr->model.anim.currentClip, 0);
    // The model holds only a raw pointer to the local clip list. The list is destroyed when the
    // test body ends, before TearDown resets the session, so the pointer has to be cleared here.
    chr->model.anim.clips = nullptr;
}

// The saved value comes from the live status: 0 with no player, 0 with hp 0, and 55 once hp is 55.
// zeroPlayerHp writes the other way, into the player's own status and not just into the saved
// copy.
TEST_F(GameHooks, SavedHpIsZeroForADeadOrMissingPlayerWhateverTheFloor) {
    const SaveHooks& save = SaveHooks::instance();
    EXPECT_EQ(save.playerHp(150), 0u);
    Chr* chr = spawnPlayer();
    chr->status.hp = 0;
    EXPECT_EQ(save.playerHp(150), 0u);
    chr->status.hp = 55;
    EXPECT_EQ(save.playerHp(3), 55u);
    save.zeroPlayerHp();
    EXPECT_EQ(chr->status.hp, 0);

    // 700 hours does not fit in a byte, so this value also proves that the hours travel through
    // the 16-bit output without being cut to 8 bits.
    gameRuntime().clockSeconds = 5;
    gameRuntime().clockMinutes = 6;
    gameRuntime().clockHours = 700;
    uint8_t seconds = 0, minutes = 0;
    uint16_t hours = 0;
    save.playClock(&seconds, &minutes, &hours);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(minutes, 6);
    EXPECT_EQ(hours, 700);
}

// gotoFloor leaves a request rather than a finished move: the target goes into nextFloor, and the
// scene manager is asked for the game scene.
TEST_F(GameHooks, PointTriggerHooksChangeTheFloorThroughRunProgress) {
    gameRuntime().currentFloor = 150;
    PointTriggerHooks& hooks = pointTriggerHooks();
    EXPECT_EQ(hooks.currentFloor(), 150);
    hooks.gotoFloor(151);
    EXPECT_EQ(gameRuntime().nextFloor, 151);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("Game...."));
    hooks.hideMap();
    EXPECT_EQ(gameRuntime().mapHidden, 1);
}

// With a player (a death on a floor) and without one (the ending's movies ended the
// run): either way the trigger asks the no-save question, the only way on.
TEST_F(GameHooks, RunScriptCreatesATriggerThatOffersNoSave) {
    for (const bool withPlayer : {true, false}) {
        // The second pass needs its own reset: otherwise the first pass's player would still be
        // there, and its trigger would make the expected count of 1 wrong.
        gameSessionReset();
        if (withPlayer) spawnPlayer();
        progressHooks().postRunScript("PT99");
        ASSERT_EQ(pointTriggerCount(), 1) << withPlayer;
        const PointTrigger& t = *pointTriggerAt(0);
        EXPECT_EQ(t.code, fourCC("PT99"));
        EXPECT_EQ(t.state, 13);
        EXPECT_EQ(SystemMessage::instance().kind, 59);
        EXPECT_EQ(gameRuntime().mapHidden, 1);
    }
}

// The count is both input and output. It starts at 3 and ends at 5, so the probe adds to the
// caller's number instead of starting from zero, and with no objects it leaves both outputs alone.
TEST_F(GameHooks, ProbeCountsOpenObjectsUntilOneIsNotDone) {
    int32_t count = 3;
    bool found = false;
    GameFlagHooks::instance().probe(&count, &found);
    EXPECT_EQ(count, 3);  // no object characters: unchanged
    EXPECT_FALSE(found);

    // The flags argument goes into the object data, while the removed mark below is set on the
    // character itself; the two words are separate. The list takes ownership in adopt, so the
    // returned pointer is only borrowed.
    auto addObject = [](const char(&tag)[5], uint32_t flags) {
        auto chr = std::make_unique<Chr>();
        chr->tag = fourCC(tag);
        chr->object = std::make_shared<ObjData>();
        chr->object->flags = flags;
        Chr* raw = characterList().adopt(std::move(chr));
        characterList().activate(raw);
        return raw;
    };
    addObject("O01A", 1);
    addObject("X05A", 1);                              // not starting with 'O'
    addObject("O06A", 1)->flags |= Chr::kFlagRemoved;  // gone from the floor
    addObject("O02B", 0);                              // not ending in 'A'
    addObject("O03A", 0);
    addObject("O04A", 0);
    GameFlagHooks::instance().probe(&count, &found);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(found);
}

// Spawned entities are handed around as void pointers to two unrelated types. A code of 0 marks a
// trigger, while a character answers with its tag, so each cast below is valid only for the code
// that was spawned.
TEST_F(GameHooks, EntityHooksTellTriggersFromCharacters) {
    EntityHooks hooks = entityHooks();
    void* trigger = hooks.spawn(fourCC("PT10"));
    void* enemy = hooks.spawn(fourCC("E01A"));
    ASSERT_TRUE(trigger && enemy);
    EXPECT_EQ(stageTriggers().size(), 1u);
    EXPECT_EQ(hooks.code(trigger), 0u);
    EXPECT_EQ(hooks.code(enemy), fourCC("E01A"));

    const float at[3] = {10.0f, 20.0f, 30.0f};
    hooks.setPosition(trigger, at);
    hooks.setPosition(enemy, at);
    EXPECT_EQ(static_cast<PointTrigger*>(trigger)->z, 30.0f);
    const Chr* chr = static_cast<Chr*>(enemy);
    EXPECT_EQ(chr->frame.position.z, 30.0f);
    // Placement writes the previous position along with the current one, so the jump does not show
    // up as a distance travelled.
    EXPECT_EQ(chr->previousPosition.x, 10.0f);
    // Turning a trigger leaves it as it was (it has no facing) and turns no character.
    const PointTrigger before = *static_cast<PointTrigger*>(trigger);
    // The facing and the earlier trigger state are copied by value, whereas chr and after refer to
    // the live objects. With references on both sides the comparisons would check each object
    // against itself.
    const zimbrel::alchemy::Vec3 facing = chr->frame.forward;
    hooks.turn(trigger, 1.0f);
    const PointTrigger& after = *static_cast<PointTrigger*>(trigger);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.code, before.code);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(chr->frame.forward.x, facing.x);
    EXPECT_EQ(chr->frame.forward.z, facing.z);
    // A spawn's facing turns it about the world's vertical: it stays upright.
    hooks.resetFacing(enemy);
    // After the reset, forward is (0, 0, 1). One radian about the vertical gives (sin 1, 0, cos
    // 1), about (0.84, 0, 0.54), and up stays (0, 1, 0).
    hooks.rotate(enemy, 1.0f);
    EXPECT_NEAR(chr->frame.forward.x, std::sin(1.0f), 1e-5f);
    EXPECT_NEAR(chr->frame.forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(chr->frame.forward.z, std::cos(1.0f), 1e-5f);
    EXPECT_NEAR(chr->frame.up.x, 0.0f, 1e-5f);
    EXPECT_NEAR(chr->frame.up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(chr->frame.up.z, 0.0f, 1e-5f);

    // Asking for the hooks is not a plain read: it empties the stage's trigger list. It has to
    // come before the spawns of a build, not between them.
    entityHooks();
    EXPECT_TRUE(stageTriggers().empty());
}

// The item an item entity carries follows where the floor's build puts it: it
// takes the entity's place and axes, and settles there when the entity is
// turned or dropped. Flipping lays it upside down and back (its tilt bit
// follows), and its flag word is read and written through the entity.
TEST_F(GameHooks, EntityHooksCarryTheItemAnEntityHolds) {
    itemRulesInit();
    EntityHooks hooks = entityHooks();
    // hooks is a local copy of the table, so filling this slot affects this test alone.
    hooks.dropItem = &entityDropItem;
    const float at[3] = {300.0f, 20.0f, 500.0f};
    const struct {
        const char* slot;
        std::function<void(void*)> call;
    } settles[] = {
        {"rotate", [&](void* e) { hooks.rotate(e, 1.0f); }},
        {"turn", [&](void* e) { hooks.turn(e, 1.0f); }},
        {"dropItem", [&](void* e) { hooks.dropItem(e); }},
    };
    // Each way of settling gets a newly spawned entity, because an item already settled by the
    // previous case would pass the checks without the call doing anything.
    for (const auto& c : settles) {
        Chr* chr = static_cast<Chr*>(hooks.spawn(fourCC("SD01")));
        ASSERT_NE(chr, nullptr) << c.slot;
        ItemInstance* item = chr->itemLink;
        ASSERT_NE(item, nullptr) << c.slot;
        EXPECT_EQ(hooks.code(chr), fourCC("SD01"));
        // Writing the frame directly does not move the item; it catches up at the next hook call.
        // setPosition therefore brings over both the new place and this forward axis, and
        // resetFacing then turns the item to z.
        chr->frame.forward = {1.0f, 0.0f, 0.0f};
        hooks.setPosition(chr, at);
        EXPECT_EQ(item->position.z, 500.0f) << c.slot;
        EXPECT_EQ(item->forward.x, 1.0f) << c.slot;
        hooks.resetFacing(chr);
        EXPECT_EQ(item->forward.z, 1.0f) << c.slot;
        EXPECT_EQ(item->nextWorldState, 0) << c.slot << ": not yet settled";

        // Settling sets the dropped-in-place state and queues Falling as the next world state,
        // while the item stays at the x it was given.
        c.call(chr);
        EXPECT_TRUE(item->hasState(item_state::kDroppedInPlace)) << c.slot;
        EXPECT_EQ(item->nextWorldState, static_cast<int32_t>(ItemWorldState::Falling)) << c.slot;
        EXPECT_EQ(item->position.x, 300.0f) << c.slot;
        EXPECT_EQ(chr->previousPosition.z, 500.0f) << c.slot;
    }

    Chr* trap = static_cast<Chr*>(hooks.spawn(fourCC("TP01")));
    ASSERT_TRUE(trap && trap->itemLink);
    ItemInstance& item = *trap->itemLink;
    // The current word is read and combined with the new bit, so flags that were already set are
    // passed back as well.
    hooks.setItemFlags(trap, hooks.itemFlags(trap) | item_state::kMarked);
    EXPECT_TRUE(item.hasState(item_state::kMarked));
    // The first flip turns up.y negative and sets the bit; the second restores both. The entity's
    // own up axis has to match the item's after each one.
    for (const bool upsideDown : {true, false}) {
        hooks.flipItem(trap);
        EXPECT_EQ((hooks.itemFlags(trap) & item_state::kUpsideDown) != 0, upsideDown);
        EXPECT_EQ(item.up.y < 0.0f, upsideDown);
        EXPECT_EQ(trap->frame.up.y, item.up.y);
    }

    // Nothing to carry: no flags, nothing flipped or dropped.
    void* trigger = hooks.spawn(fourCC("PT10"));
    Chr* enemy = static_cast<Chr*>(hooks.spawn(fourCC("E01A")));
    ASSERT_TRUE(trigger && enemy);
    // A trigger and a character without an item take the same path: the 0xFF written is dropped,
    // so the flags read back as 0. The enemy's upright frame below shows that flipping does not
    // fall back to turning the entity itself.
    for (void* entity : {trigger, static_cast<void*>(enemy)}) {
        hooks.setItemFlags(entity, 0xFFu);
        EXPECT_EQ(hooks.itemFlags(entity), 0u);
        hooks.flipItem(entity);
        hooks.dropItem(entity);
    }
    EXPECT_EQ(enemy->frame.up.y, 1.0f);
}

TEST_F(GameHooks, PlayerPlacementAbsoluteOrRelative) {
    Chr* chr = spawnPlayer();
    chr->frame.position = {500.0f, 5.0f, 700.0f};
    chr->body.speed = 3.0f;
    PlayerStart start;
    start.valid = 1;
    start.position = {100.0f, 0.0f, 200.0f};
    // A quarter turn puts forward on the x axis. The check takes the absolute value, so it holds
    // for either sense of rotation.
    start.yaw = 1.5707964f;
    entityPlacePlayer(start);
    EXPECT_EQ(chr->frame.position.x, 100.0f);
    EXPECT_NEAR(std::fabs(chr->frame.forward.x), 1.0f, 1e-5f);  // turned a quarter
    EXPECT_EQ(chr->previousPosition.z, 200.0f);
    EXPECT_EQ(chr->body.speed, 0.0f);

    // start still holds (100, 0, 200) and the quarter yaw, yet the player ends at the origin
    // facing z: in relative mode neither is applied to the frame.
    start.relative = 1;
    entityPlacePlayer(start);
    EXPECT_EQ(chr->frame.position.x, 0.0f);
    EXPECT_EQ(chr->frame.position.z, 0.0f);
    EXPECT_NEAR(chr->frame.forward.z, 1.0f, 1e-5f);  // axes reset, no turn

    // relative is still 1 here, so x staying at 1 instead of going to 0 shows that an invalid
    // start is rejected before the mode matters.
    start.valid = 0;
    chr->frame.position = {1.0f, 2.0f, 3.0f};
    entityPlacePlayer(start);
    EXPECT_EQ(chr->frame.position.x, 1.0f);
}

TEST_F(GameHooks, EventBindingsReachTheRuntimeAndTheDungeon) {
    EventBindings& b = eventBindings();
    // A field of view of -1 means leave it as it is, so only the far plane changes.
    b.setProjection(3000.0f, -1.0f);
    EXPECT_EQ(b.fieldOfView(), 48.0f);  // kept
    EXPECT_EQ(b.farPlane(), 3000.0f);
    b.setFogRange(100.0f, 200.0f);
    float near = 0.0f, far = 0.0f;
    b.fogRange(&near, &far);
    EXPECT_EQ(near, 100.0f);
    EXPECT_EQ(far, 200.0f);
    float matrix[16] = {};
    // No player control has been set, so there is no camera to copy from and the slot answers
    // false.
    EXPECT_FALSE(b.cameraMatrix(matrix));

    EXPECT_EQ(b.roomCount(), 0);
    EXPECT_EQ(b.roomGrid(0, 0), 0);
    zimbrel::test::DungeonHarness harness;
    harness.addRoom(7, 1, 1, 3, 4);
    setCurrentDungeon(&harness.dungeon);
    EXPECT_EQ(b.roomCount(), 1);
    EXPECT_EQ(b.roomId(0), 7);
    EXPECT_EQ(b.roomId(1), 0);  // outside the rooms
    // The second argument picks the half of the cell: 0 gives the column (3), and a non-zero
    // value, here 2, gives the row (4).
    EXPECT_EQ(b.roomGrid(0, 0), 3);
    EXPECT_EQ(b.roomGrid(0, 2), 4);
    // The harness is a local, so the global dungeon pointer must be cleared before it is
    // destroyed.
    setCurrentDungeon(nullptr);

    gameRuntime().currentFloor = 93;
    EXPECT_FALSE(b.ordinaryFloor());
    gameRuntime().currentFloor = 91;
    EXPECT_FALSE(b.ordinaryFloor());
    gameRuntime().currentFloor = 120;
    EXPECT_TRUE(b.ordinaryFloor());
}

// The screen-effect slots pass their arguments through in order; the projection
// slot sets the near plane 10 and the field of view unless given -1; a room's
// column and row read back signed, and no room lies before the first.
TEST_F(GameHooks, EventBindingsSetTheScreenEffectsProjectionAndRoomCells) {
    EventBindings& b = eventBindings();
    game::post::ScreenFxState& fx = game::post::screenFx();
    // The gain and strength differ, so swapped arguments would fail the checks. Each of these
    // calls stores a target and a tick count and marks the effect active.
    b.bloomTo(0.2f, 0.9f, 8);
    EXPECT_EQ(fx.bloom.gainTarget, 0.2f);
    EXPECT_EQ(fx.bloom.strengthTarget, 0.9f);
    EXPECT_EQ(fx.bloom.ticksLeft, 8);
    b.overlayTo(0.7f, 6);
    EXPECT_EQ(fx.overlay.levelTarget, 0.7f);
    EXPECT_EQ(fx.overlay.ticksLeft, 6);
    b.depthOfFieldTo(300.0f, 4);
    EXPECT_EQ(fx.dof.distanceTarget, 300.0f);
    EXPECT_EQ(fx.dof.ticksLeft, 4);
    EXPECT_NE(fx.bloom.flags & game::post::ScreenFxState::kActive, 0u);
    EXPECT_NE(fx.overlay.flags & game::post::ScreenFxState::kActive, 0u);
    EXPECT_NE(fx.dof.flags & game::post::ScreenFxState::kActive, 0u);
    // Although a count of 5 is passed, the active flag is already clear when the call returns,
    // with no ticks run in between.
    b.bloomOff(5);
    b.overlayOff(5);
    b.depthOfFieldOff(5);
    EXPECT_EQ(fx.bloom.flags & game::post::ScreenFxState::kActive, 0u);
    EXPECT_EQ(fx.overlay.flags & game::post::ScreenFxState::kActive, 0u);
    EXPECT_EQ(fx.dof.flags & game::post::ScreenFxState::kActive, 0u);
    b.shadowPass(false);
    EXPECT_FALSE(game::post::shadowPass().enabled);
    b.shadowPass(true);
    EXPECT_TRUE(game::post::shadowPass().enabled);

    // Starts from a near plane other than 10, so the value checked below can only come from
    // setProjection.
    gameRuntime().projection.nearZ = 1.0f;
    b.setProjection(2000.0f, 60.0f);
    EXPECT_EQ(b.fieldOfView(), 60.0f);
    EXPECT_EQ(b.farPlane(), 2000.0f);
    EXPECT_EQ(gameRuntime().projection.nearZ, 10.0f);

    // With a game camera the matrix slot copies its 16 values and answers true.
    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    // Sixteen different values make a shifted or transposed copy show up.
    for (int i = 0; i < 16; ++i) camera.matrix.data()[i] = static_cast<float>(i + 1);
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    float matrix[16] = {};
    EXPECT_TRUE(b.cameraMatrix(matrix));
    // The control and its camera are locals; they are detached as soon as the matrix has been
    // copied, ahead of the checks.
    setPlayerControl(nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], static_cast<float>(i + 1)) << i;

    zimbrel::test::DungeonHarness harness;
    harness.addRoom(7, 1, 1, -2, -3);
    harness.addRoom(9, 1, 1, 5, 6);
    setCurrentDungeon(&harness.dungeon);
    EXPECT_EQ(b.roomId(-1), 0);
    EXPECT_EQ(b.roomId(1), 9);
    EXPECT_EQ(b.roomId(2), 0);
    // Indices before the first room and past the last both give 0. A real cell can also be 0, so a
    // caller needs roomCount to tell the two apart.
    EXPECT_EQ(b.roomGrid(-1, 0), 0);
    EXPECT_EQ(b.roomGrid(0, 0), -2);
    EXPECT_EQ(b.roomGrid(0, 1), -3);
    EXPECT_EQ(b.roomGrid(1, 1), 6);
    EXPECT_EQ(b.roomGrid(2, 0), 0);
    setCurrentDungeon(nullptr);
}

}  // namespace
