// Player control over real ticks on a one-room floor: walking along the
// camera, the attack choice, the charge timing, the lock-on limits, the ticks
// in which control does nothing, and the item button's quick paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/player_control.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/world/game_view.h"
#include "player_rig.h"

namespace zimbrel::game {
namespace {

using zimbrel::test::PlayerRig;

TEST(PlayerControl, TheStickWalksThePlayerAwayFromTheCamera) {
    PlayerRig rig;
    ASSERT_NE(rig.player, nullptr);
    const GameCamera& camera = *rig.control->camera;
    const alchemy::Vec3 start = rig.player->frame.position;
    for (int i = 0; i < 10; ++i) rig.tickWith(0, 0.0f, -1.0f);  // stick fully up
    EXPECT_EQ(rig.action().substr(0, 4), "MV01");
    alchemy::Vec3 moved = rig.player->frame.position - start;
    moved.y = 0.0f;
    ASSERT_GT(alchemy::vec3Length(moved), 50.0f);
    alchemy::vec3Normalize(moved);
    // Up on the stick is away from the eye: against the camera's back axis.
    EXPECT_LT(moved.x * camera.direction.x + moved.z * camera.direction.z, -0.95f);
    EXPECT_TRUE(rig.control->flags & PlayerControl::kTurned);
    rig.idle(2);
    EXPECT_EQ(rig.action().substr(0, 4), "WT01");
    EXPECT_FALSE(rig.control->flags & PlayerControl::kTurned);
}

TEST(PlayerControl, AttackChoiceByButtonStanceAndBonus) {
    constexpr uint32_t kRingSt13 = 'S' | ('T' << 8) | ('1' << 16) | (uint32_t('3') << 24);
    struct Case {
        const char* name;
        uint32_t button;
        int stance;          // -2: no stance hook
        bool hasUses;        // the stance-3 weapon's counter
        int32_t bonus;       // attack bonus sum
        const char* action;  // "" when no attack starts
        uint32_t ring = 0;   // the worn ring's code
    };
    // clang-format off
    const Case cases[] = {
        {"normal",                 PlayerRig::kNormal, -2, false, 0,   "AT12_H1"},
        {"normal with the gun",    PlayerRig::kNormal,  3, true,  0,   ""},
        {"strong with the gun",    PlayerRig::kStrong,  3, true,  0,   "AT01_G1"},
        {"gun without uses",       PlayerRig::kStrong,  3, false, 0,   ""},
        {"strong, bonus 69",       PlayerRig::kStrong, -2, false, 69,  "AT18_H1"},
        {"strong, bonus 70",       PlayerRig::kStrong, -2, false, 70,  "AT13_H1"},
        {"strong, bonus 139",      PlayerRig::kStrong, -2, false, 139, "AT13_H1"},
        {"strong, bonus 140",      PlayerRig::kStrong, -2, false, 140, "AT06_H1"},
        {"sword, bonus 95",        PlayerRig::kStrong,  0, false, 95,  "AT18_S1"},
        {"sword, bonus 96",        PlayerRig::kStrong,  0, false, 96,  "AT13_S1"},
        {"sword, ring ST13",       PlayerRig::kStrong,  0, false, 0,   "AT13_S1", kRingSt13},
        {"sword, 96 and ST13",     PlayerRig::kStrong,  0, false, 96,  "AT06_S1", kRingSt13},
    };
    // clang-format on
    for (const Case& c : cases) {
        PlayerRig rig;
        MoveHooks& hooks = moveHooks();
        if (c.stance != -2) hooks.weaponStance = [s = c.stance] { return s; };
        hooks.weaponHasCounter = [uses = c.hasUses] { return uses; };
        rig.player->status.flagBonus[2] = c.bonus;
        rig.player->status.wornItem = c.ring;
        rig.tickWith(c.button);
        const std::string action = rig.action();
        if (*c.action == '\0')
            EXPECT_TRUE(action.empty() || action.substr(0, 2) != "AT") << c.name << ": " << action;
        else
            EXPECT_EQ(action, c.action) << c.name;
    }
    // Confused, a normal press is ignored and the tick goes on to walk.
    PlayerRig confused;
    confused.player->status.statusBits |= 2;
    confused.tickWith(PlayerRig::kNormal, 0.0f, -1.0f);
    EXPECT_EQ(confused.action().substr(0, 2), "MV");
    // A strong press passes only when the next draw of the game's random state is not negative.
    const auto draw = [](uint32_t state) { return static_cast<int32_t>(randomNext(state)); };
    for (const bool passes : {false, true}) {
        uint32_t seed = 0;
        while ((draw(++seed) >= 0) != passes) {
        }
        gameRandomState() = seed;
        confused.player->status.statusBits |= 2;
        confused.player->runner.stop();
        padState().held = padState().pressed = PlayerRig::kStrong;
        confused.control->update(*confused.player);
        EXPECT_EQ(confused.action().substr(0, 2) == "AT", passes) << confused.action();
    }
}

TEST(PlayerControl, HoldingTheStrongAttackChargesFromTheEighthTick) {
    PlayerRig rig;
    rig.tickWith(PlayerRig::kStrong);
    ASSERT_EQ(rig.action(), "AT18_H1");
    for (int i = 1; i <= 7; ++i) {
        rig.tickWith(PlayerRig::kStrong);
        EXPECT_EQ(rig.action(), "AT18_H1") << "tick " << i;
        EXPECT_EQ(rig.control->charge, static_cast<uint32_t>(i));
    }
    rig.tickWith(PlayerRig::kStrong);
    EXPECT_EQ(rig.action(), "AT05_H1") << "the count passed 7";
    // The charge action reaches its hold point (its pad window): from then on the held ticks count, up to 200.
    for (int i = 0; i < 260; ++i) rig.tickWith(PlayerRig::kStrong);
    EXPECT_EQ(rig.control->charge, PlayerControl::kChargeMax);
    rig.tickWith(0);
    EXPECT_EQ(rig.control->charge, PlayerControl::kChargeMax | PlayerControl::kChargeReleased);

    PlayerRig early;
    early.tickWith(PlayerRig::kStrong);
    early.tickWith(PlayerRig::kStrong);
    early.tickWith(0);
    EXPECT_EQ(early.control->charge, PlayerControl::kChargeRefused);
    // Held again in the same attack: the refused charge stays.
    for (int i = 0; i < 10; ++i) early.tickWith(PlayerRig::kStrong);
    EXPECT_EQ(early.control->charge, PlayerControl::kChargeRefused);
    EXPECT_NE(early.action(), "AT05_H1");
}

TEST(PlayerControl, LockOnTakesTheNearestWithin300AndPrefersNpcsOnTies) {
    {
        PlayerRig rig;
        Chr* enemy = rig.placeAt("E01", 300.0f);
        ASSERT_GT(rig.player->frame.forward.z, 0.999f);
        rig.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(rig.control->lockOnTarget, enemy);
        EXPECT_EQ(rig.control->lockOnActive, 1.0f);
        EXPECT_TRUE(rig.control->turnLock() && rig.control->menuLock());
        // The turn toward the target covers half the angle in a tick: from +z halfway to +x.
        EXPECT_NEAR(rig.player->frame.forward.x, std::sqrt(0.5f), 1e-3f) << "the player turns to the target";
        rig.tickWith(0);
        EXPECT_EQ(rig.control->lockOnTarget, nullptr) << "released with the button";
    }
    {
        // Held, the turn goes on each tick by half the angle left (67.5 degrees after the
        // second tick) until the player faces the target within the snap.
        PlayerRig rig;
        Chr* enemy = rig.placeAt("E01", 200.0f);
        rig.tickWith(PlayerRig::kLockOn);
        ASSERT_EQ(rig.control->lockOnTarget, enemy);
        EXPECT_NEAR(rig.player->frame.forward.x, std::sqrt(0.5f), 1e-3f);
        rig.tickWith(PlayerRig::kLockOn);
        EXPECT_NEAR(rig.player->frame.forward.x, std::sin(67.5f * 3.1415927f / 180.0f), 1e-3f);
        for (int i = 0; i < 4; ++i) rig.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(rig.control->lockOnTarget, enemy);
        EXPECT_EQ(rig.player->frame.forward.x, 1.0f) << "faces the target";
    }
    {
        PlayerRig rig;
        Chr* npc = rig.placeAt("C19", 300.0f);
        npc->kind = Chr::Npc;
        rig.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(rig.control->lockOnTarget, npc);
    }
    {
        PlayerRig rig;
        rig.placeAt("E01", 300.5f);
        rig.placeAt("C19", 300.5f)->kind = Chr::Npc;
        rig.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(rig.control->lockOnTarget, nullptr);
    }
    {
        PlayerRig rig;
        rig.placeAt("E01", 120.0f);
        Chr* npc = rig.placeAt("C19", 120.0f);
        npc->kind = Chr::Npc;
        rig.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(rig.control->lockOnTarget, npc);
    }
    {
        // Of two at the same distance the first in the list stays the nearest; a removed one is no candidate.
        PlayerRig enemies;
        Chr* first = enemies.placeAt("E01", 150.0f);
        enemies.placeAt("E01", 150.0f);
        enemies.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(enemies.control->lockOnTarget, first);
        PlayerRig npcs;
        Chr* firstNpc = npcs.placeAt("C19", 150.0f);
        firstNpc->kind = Chr::Npc;
        npcs.placeAt("C19", 150.0f)->kind = Chr::Npc;
        npcs.tickWith(PlayerRig::kLockOn);
        EXPECT_EQ(npcs.control->lockOnTarget, firstNpc);
        // Removed within this tick: still listed until the next purge.
        PlayerRig removed;
        removed.placeAt("E01", 100.0f)->flags |= Chr::kFlagRemoved;
        Chr* live = removed.placeAt("E01", 200.0f);
        padState().held = padState().pressed = PlayerRig::kLockOn;
        removed.control->update(*removed.player);
        EXPECT_EQ(removed.control->lockOnTarget, live);
    }
}

TEST(PlayerControl, AHeldTargetThatLeavesIsReplacedInTheSameTick) {
    PlayerRig rig;
    Chr* first = rig.placeAt("E01", 100.0f);
    Chr* second = rig.placeAt("E01", 200.0f);
    rig.tickWith(PlayerRig::kLockOn);
    ASSERT_EQ(rig.control->lockOnTarget, first);
    rig.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(rig.control->lockOnTarget, first) << "held while it stays";
    first->id += 1000;
    rig.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(rig.control->lockOnTargetId, first->id) << "a reused slot is dropped and taken afresh";
    first->frame.position.x += 1000.0f;
    rig.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(rig.control->lockOnTarget, second);
    first->frame.position.x -= 1000.0f;
    rig.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(rig.control->lockOnTarget, second) << "a nearer enemy does not take a held target's place";
    // Exactly 300 away (between ticks, before it settles) it is held still.
    const alchemy::Vec3 p = rig.player->frame.position;
    second->frame.position = {p.x + 300.0f + rig.player->body.radius + second->body.radius, p.y, p.z};
    ASSERT_EQ(chrSurfaceDistance(*rig.player, *second), 300.0f);
    padState().held = padState().pressed = PlayerRig::kLockOn;
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->lockOnTarget, second) << "held at exactly 300";
    first->frame.position.x += 1000.0f;
    second->status.hp = 0;
    rig.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(rig.control->lockOnTarget, nullptr) << "a dead target is dropped";
}

TEST(PlayerControl, NothingHappensDuringDamageEventsLocksAndDeath) {
    struct Case {
        const char* name;
        void (*arrange)(PlayerRig&);
    };
    // clang-format off
    const Case cases[] = {
        {"damage action", [](PlayerRig& r) { r.player->runner.play("DM01_H1"); }},
        {"throw action",  [](PlayerRig& r) { r.player->runner.play("TH00_H1"); }},
        {"event",         [](PlayerRig&)   { moveHooks().eventRunning = [] { return 1; }; }},
        {"locked",        [](PlayerRig& r) { r.control->flags |= PlayerControl::kLocked; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        PlayerRig rig;
        c.arrange(rig);
        const std::string before = rig.action();
        const alchemy::Vec3 start = rig.player->frame.position;
        for (int i = 0; i < 5; ++i) rig.tickWith(PlayerRig::kStrong, 0.0f, -1.0f);
        EXPECT_EQ(rig.action(), before) << c.name;
        alchemy::Vec3 moved = rig.player->frame.position - start;
        moved.y = 0.0f;
        EXPECT_LT(alchemy::vec3Length(moved), 1.0f) << c.name;
    }
    PlayerRig dead;
    dead.player->status.hp = 0;
    dead.player->reaction = ChrReaction{};
    dead.player->runner.stop();
    padState().held = padState().pressed = PlayerRig::kStrong;
    dead.control->update(*dead.player);
    EXPECT_EQ(dead.action(), "");
}

TEST(PlayerControl, AGunShotNeitherSteersNorCharges) {
    PlayerRig rig;
    moveHooks().weaponStance = [] { return 3; };
    moveHooks().weaponHasCounter = [] { return true; };
    rig.tickWith(PlayerRig::kStrong);
    ASSERT_EQ(rig.action(), "AT01_G1");
    const alchemy::Vec3 forward = rig.player->frame.forward;
    for (int i = 0; i < 12; ++i) rig.tickWith(PlayerRig::kStrong, 1.0f, 0.0f);
    EXPECT_EQ(rig.control->steerTicks, 0);
    EXPECT_EQ(rig.control->charge, 0u);
    EXPECT_EQ(rig.player->frame.forward.x, forward.x);
    EXPECT_EQ(rig.action(), "AT01_G1");
}

TEST(PlayerControl, AnAttackSteersForSixTicksThenNoMore) {
    PlayerRig rig;
    rig.tickWith(PlayerRig::kNormal);
    ASSERT_EQ(rig.action(), "AT12_H1");
    alchemy::Vec3 previous = rig.player->frame.forward;
    int turnedTicks = 0;
    for (int i = 0; i < 10; ++i) {
        rig.tickWith(0, 1.0f, 0.0f);
        if (std::fabs(rig.player->frame.forward.x - previous.x) > 1e-4f) ++turnedTicks;
        previous = rig.player->frame.forward;
    }
    EXPECT_EQ(rig.control->steerTicks, PlayerControl::kSteerTicks);
    EXPECT_GT(turnedTicks, 0);
    EXPECT_LE(turnedTicks, 6);
    EXPECT_EQ(rig.action(), "AT12_H1") << "steering turns without walking";

    // With a held target the steering ticks turn toward it by half the angle left, as
    // outside an attack, and snap onto it.
    PlayerRig locked;
    locked.placeAt("E01", 200.0f);
    locked.tickWith(PlayerRig::kLockOn | PlayerRig::kNormal);
    ASSERT_EQ(locked.action(), "AT12_H1");
    locked.tickWith(PlayerRig::kLockOn);
    EXPECT_NEAR(locked.player->frame.forward.x, std::sin(67.5f * 3.1415927f / 180.0f), 1e-3f);
    for (int i = 1; i < PlayerControl::kSteerTicks; ++i) locked.tickWith(PlayerRig::kLockOn);
    EXPECT_EQ(locked.player->frame.forward.x, 1.0f);
}

// With the orbit camera and camera-relative attacks an attack goes where the camera
// looked when it started; turning the camera afterwards and pushing the stick keeps
// it on that direction through the steering ticks. Outside an attack the stick walks
// along the camera as it is now.
TEST(PlayerControl, ACameraRelativeAttackSteersAlongItsDirectionWhileTheCameraTurns) {
    PlayerRig rig;
    gameViewSetSettings([] {
        GameViewSettings settings;
        settings.freeCameraEnabled = true;
        return settings;
    });
    playerAimHooks().settingsAssistLevel = [] { return 0; };
    playerAimHooks().settingsCameraAttacks = [] { return true; };
    rig.tickWith(0);
    FreeCameraState& orbit = freeCameraState();
    ASSERT_EQ(orbit.active, 1);
    const auto look = [](float yaw) { return alchemy::Vec3{-std::sin(yaw), 0.0f, -std::cos(yaw)}; };
    orbit.yaw = 2.0f;
    rig.tickWith(PlayerRig::kNormal);
    ASSERT_EQ(rig.action(), "AT12_H1");
    const alchemy::Vec3 attack = look(2.0f);
    EXPECT_NEAR(rig.player->frame.forward.x, attack.x, 1e-4f);
    EXPECT_NEAR(rig.player->frame.forward.z, attack.z, 1e-4f);
    orbit.yaw = 2.9f;  // the camera turns by about 52 degrees
    for (int i = 0; i < PlayerControl::kSteerTicks; ++i) {
        rig.tickWith(0, 0.0f, -1.0f);  // stick fully up: along the camera's new view
        EXPECT_NEAR(rig.player->frame.forward.x, attack.x, 1e-4f) << "steering tick " << i;
        EXPECT_NEAR(rig.player->frame.forward.z, attack.z, 1e-4f) << "steering tick " << i;
    }
    EXPECT_EQ(rig.control->steerTicks, PlayerControl::kSteerTicks);

    rig.player->runner.stop();
    rig.tickWith(0, 0.0f, -1.0f);
    alchemy::Vec3 walk = rig.player->body.extraVelocity;
    ASSERT_GT(alchemy::vec3Normalize(walk), 1.0f);
    EXPECT_NEAR(walk.x, look(2.9f).x, 1e-4f) << "a walk goes along the stick";
    EXPECT_NEAR(walk.z, look(2.9f).z, 1e-4f);
}

TEST(PlayerControl, CameraModeFollowsTheOptionAndStillMovesOnAnAttackTick) {
    PlayerRig rig;
    GameConfig::instance().optionBits |= 4;
    rig.tickWith(0);
    EXPECT_TRUE(rig.control->flags & PlayerControl::kCameraMode);
    EXPECT_EQ(rig.control->camera->preset.distance, kCameraPresetFirstPerson.distance);
    const alchemy::Vec3 start = rig.player->frame.position;
    rig.tickWith(PlayerRig::kNormal, 0.0f, -1.0f);
    EXPECT_EQ(rig.action(), "AT12_H1");
    rig.tickWith(0, 0.0f, -1.0f);
    EXPECT_GT(alchemy::vec3Length(rig.player->frame.position - start), 1.0f) << "the movement step ran";
    for (int i = 0; i < 8; ++i) rig.tickWith(0);
    EXPECT_EQ(rig.action(), "AT12_H1");
    EXPECT_EQ(rig.control->steerTicks, PlayerControl::kSteerTicks) << "counted up to 6 in camera mode too";
    GameConfig::instance().optionBits &= ~4u;
    rig.tickWith(0);
    EXPECT_FALSE(rig.control->flags & PlayerControl::kCameraMode);

    EXPECT_EQ(rig.control->camera->preset.distance, kCameraPresetStandard.distance);

    // In camera mode a held target turns the player toward it as outside it.
    PlayerRig locked;
    locked.placeAt("E01", 200.0f);
    GameConfig::instance().optionBits |= 4;
    locked.tickWith(PlayerRig::kLockOn);
    GameConfig::instance().optionBits &= ~4u;
    ASSERT_TRUE(locked.control->flags & PlayerControl::kCameraMode);
    EXPECT_NEAR(locked.player->frame.forward.x, std::sqrt(0.5f), 1e-3f);
}

TEST(PlayerControl, AnEmptyBagClearsTheCursorAndEndsTheThrowAim) {
    PlayerRig rig;
    int cursor = 3;
    int count = 1;
    MoveHooks& hooks = moveHooks();
    hooks.bagCount = [&count] { return count; };
    hooks.itemCursor = [&cursor] { return cursor; };
    hooks.setItemCursor = [&cursor](int c) { cursor = c; };
    hooks.equipSlotOf = [](int) { return -1; };
    rig.tickWith(PlayerRig::kItem);
    EXPECT_EQ(cursor, 0) << "clamped into the bag";
    EXPECT_EQ(rig.control->throwAiming, 1);
    count = 0;
    rig.tickWith(PlayerRig::kItem);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(rig.action(), "WT01_H1") << "the aim ended with the idle action";
    rig.tickWith(PlayerRig::kItem);
    EXPECT_EQ(rig.control->throwAiming, 0);
}

// Each rig starts a new session, so the bag slots are filled after it, in the session it made.
void twoBagItems(int equipSlot) {
    MoveHooks& hooks = moveHooks();
    hooks.bagCount = [] { return 2; };
    hooks.itemCursor = [] { return 0; };
    hooks.equipSlotOf = [equipSlot](int) { return equipSlot; };
}

TEST(PlayerControl, ReleasingTheItemButtonThrowsAndCancelWaitsForTheRelease) {
    {
        PlayerRig rig;
        twoBagItems(-1);
        rig.tickWith(PlayerRig::kItem);
        ASSERT_EQ(rig.control->throwAiming, 1);
        rig.tickWith(0);
        EXPECT_EQ(rig.player->reaction.requested, ChrReaction::ThrowFromHand) << "the character tick throws";
    }
    {
        // A reaction of some priority, current, requested or asked to end, refuses the throw and
        // is left as it was; with priority 0, or with nothing pending, the throw replaces it.
        const struct {
            ChrReaction before;
            bool refused;
        } cases[] = {{{.priority = 1, .current = ChrReaction::Flinch}, true},
                     {{.priority = 1, .requested = ChrReaction::Flinch}, true},
                     {{.priority = 1, .end = 1}, true},
                     {{.value = 5, .current = ChrReaction::Flinch, .end = 1}, false},
                     {{.value = 5, .priority = 1}, false}};
        for (const auto& [before, refused] : cases) {
            PlayerRig busy;
            twoBagItems(-1);
            busy.tickWith(PlayerRig::kItem);
            ASSERT_EQ(busy.control->throwAiming, 1);
            ChrReaction& r = busy.player->reaction;
            r = before;
            padState().held = padState().pressed = 0;
            busy.control->update(*busy.player);
            if (refused) {
                EXPECT_EQ(r.requested, before.requested);
                EXPECT_EQ(r.end, before.end);
            } else {
                EXPECT_EQ(r.requested, ChrReaction::ThrowFromHand);
                EXPECT_EQ(r.end, 0);
                EXPECT_EQ(r.value, 0);
                EXPECT_EQ(r.priority, 0);
            }
        }
    }
    {
        PlayerRig cancel;
        twoBagItems(-1);
        cancel.tickWith(PlayerRig::kItem);
        cancel.tickWith(PlayerRig::kItem | 0x20);
        EXPECT_TRUE(cancel.control->flags & PlayerControl::kAimCancelled);
        for (int i = 0; i < 3; ++i) cancel.tickWith(PlayerRig::kItem);
        EXPECT_EQ(cancel.control->throwAiming, 0) << "held on, the aim does not start again";
        cancel.tickWith(0);
        EXPECT_FALSE(cancel.control->flags & PlayerControl::kAimCancelled);
        EXPECT_EQ(cancel.player->reaction.requested, 0);
    }
    {
        PlayerRig equipped;
        twoBagItems(0);
        equipped.tickWith(PlayerRig::kItem | PlayerRig::kNormal);
        EXPECT_EQ(equipped.control->throwAiming, 0);
        EXPECT_EQ(equipped.action(), "AT12_H1") << "the attack step runs instead";
    }
}

// A new press of button map entry 6 steps the quick item back, else one of entry 4 forward;
// held on, nothing more; in camera mode the same.
TEST(PlayerControl, TheQuickItemButtonsStepBackOrForward) {
    const struct {
        std::vector<int> held, pressed;  // button map entries
        std::vector<bool> calls;
    } cases[] = {
        {{6}, {6}, {false}}, {{4}, {4}, {true}}, {{4, 6}, {4, 6}, {false}}, {{4, 6}, {}, {}}, {{5, 3}, {5, 3}, {}}};
    for (const bool cameraMode : {false, true}) {
        for (const auto& c : cases) {
            PlayerRig rig;
            twoBagItems(0);
            std::vector<bool> calls;
            moveHooks().cycleQuickItem = [&calls](bool forward) { calls.push_back(forward); };
            if (cameraMode) rig.control->flags |= PlayerControl::kCameraMode;
            const auto bits = [](const std::vector<int>& entries) {
                uint32_t b = 0;
                for (const int e : entries) b |= ButtonMap::instance().buttons[static_cast<size_t>(e)];
                return b;
            };
            padState().held = bits(c.held);
            padState().pressed = bits(c.pressed);
            rig.control->update(*rig.player);
            EXPECT_EQ(calls, c.calls) << "held " << padState().held << ", camera mode " << cameraMode;
        }
    }
}

// A flinch with nothing after it holds the item button off until the guard
// has counted down; the attack step still runs, in camera mode too.
TEST(PlayerControl, TheItemButtonWaitsTwoTicksAfterAFlinch) {
    PlayerRig rig;
    twoBagItems(-1);
    padState().held = PlayerRig::kItem;
    padState().pressed = 0;
    ChrReaction& r = rig.player->reaction;
    r.current = ChrReaction::Flinch;
    r.requested = ChrReaction::KnockBack;
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->itemGuard, 0) << "another reaction is on its way";
    EXPECT_EQ(rig.control->throwAiming, 1);
    rig.control->throwAiming = 0;
    r.requested = 0;
    r.end = 1;
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->itemGuard, 0) << "the flinch is asked to end";
    rig.control->throwAiming = 0;
    r.end = 0;
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->itemGuard, 2);
    EXPECT_EQ(rig.control->throwAiming, 0);
    r = ChrReaction{};
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->itemGuard, 1);
    EXPECT_EQ(rig.control->throwAiming, 0);
    rig.control->update(*rig.player);
    EXPECT_EQ(rig.control->itemGuard, 0);
    EXPECT_EQ(rig.control->throwAiming, 1);

    PlayerRig camera;
    twoBagItems(-1);
    camera.control->flags |= PlayerControl::kCameraMode;
    padState().held = PlayerRig::kItem;
    padState().pressed = 0;
    camera.control->update(*camera.player);
    EXPECT_EQ(camera.control->throwAiming, 1);
    // The aim's tick ends the tick: an attack pressed with it does not start.
    padState().held = PlayerRig::kItem | PlayerRig::kNormal;
    padState().pressed = PlayerRig::kNormal;
    camera.control->update(*camera.player);
    EXPECT_NE(camera.action().substr(0, 2), "AT");
    camera.control->itemGuard = 2;
    padState().held = padState().pressed = PlayerRig::kNormal;
    camera.control->update(*camera.player);
    EXPECT_EQ(camera.action(), "AT12_H1");
}

// The camera takes the pad (the right stick turns it) only while the player may act.
TEST(PlayerControl, TheCameraTakesThePadOnlyWhileThePlayerMayAct) {
    const struct {
        const char* name;
        bool locked, dead, noCamera;
        int event;  // what the running-event slot reports
        bool turns;
    } cases[] = {{"free", false, false, false, 0, true},
                 {"locked", true, false, false, 0, false},
                 {"dead", false, true, false, 0, false},
                 {"without a camera", false, false, true, 0, false},
                 {"an event", false, false, false, 2, false}};
    for (const auto& c : cases) {
        PlayerRig rig;
        GameCamera* camera = rig.control->camera;
        if (c.locked) rig.control->flags |= PlayerControl::kLocked;
        if (c.dead) rig.player->status.hp = 0;
        if (c.noCamera) rig.control->camera = nullptr;
        moveHooks().eventRunning = [e = c.event] { return e; };
        const float before = camera->yawInput;
        padState().held = padState().pressed = 0;
        padState().rightStick = {1.0f, 0.0f, 1.0f};
        rig.control->update(*rig.player);
        padState().rightStick = {};
        rig.control->camera = camera;
        // Fully to the right: 4 x the deflection x (1 - 0.5).
        EXPECT_FLOAT_EQ(camera->yawInput - before, c.turns ? 2.0f : 0.0f) << c.name;
    }
}

TEST(PlayerControl, SurfaceDistanceSubtractsBodiesOfCharactersOnly) {
    Chr a, b;
    a.kind = Chr::Player;
    a.body.radius = 20.0f;
    b.kind = Chr::Enemy;
    b.body.radius = 30.0f;
    b.frame.position = {100.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(chrSurfaceDistance(a, b), 50.0f);
    b.kind = Chr::Item;
    EXPECT_FLOAT_EQ(chrSurfaceDistance(a, b), 80.0f);
    b.frame.position = {0.0f, 60.0f, 80.0f};
    EXPECT_FLOAT_EQ(chrSurfaceDistance(a, b), 80.0f) << "height counts";
    b.kind = Chr::Enemy;
    b.frame.position = {10.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(chrSurfaceDistance(a, b), 0.0f);
}

}  // namespace
}  // namespace zimbrel::game
