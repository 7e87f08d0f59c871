// Aim assist and camera-relative attacks at the attack start: the override
// values, the target choice within the level's angle and range, the turn, the
// stored direction, and the cases in which the hook leaves the attack alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/floor/free_camera.h"
#include "game/player/aim_assist.h"
#include "game/player/player_control.h"

namespace zimbrel::game {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(AimAssist, OverrideValuesAreExactAndCaseSensitive) {
    struct Case {
        const char* value;
        int32_t assist;
        int32_t cameraAttacks;
    };
    // clang-format off
    const Case cases[] = {
        {"",       -1, -1},
        {"off",     0,  0},
        {"0",       0,  0},
        {"2",       2,  1},
        {"strong",  2,  1},
        {"Strong",  1,  1},
        {"OFF",     1,  1},
        {"yes",     1,  1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The two parsers read the same words differently: "strong" is level 2 for the assist but
        // just 1, switched on, for the camera attacks. "Strong" and "OFF" match no known word and
        // count as 1 in both.
        EXPECT_EQ(aimParseAssistOverride(c.value), c.assist) << "'" << c.value << "'";
        EXPECT_EQ(aimParseCameraAttacksOverride(c.value), c.cameraAttacks) << "'" << c.value << "'";
    }
}

// A player at the origin facing +z, the orbit camera active behind it, and enemies placed by bearing.
class AimRig {
public:
    // The reset comes first, because it would otherwise undo the hooks, player and camera set up
    // after it. The lambdas capture by value, as they are called long after the constructor's
    // arguments are gone.
    explicit AimRig(int32_t level, bool cameraAttacks = false) {
        gameSessionReset();
        PlayerAimHooks& hooks = playerAimHooks();
        hooks.settingsAssistLevel = [level] { return level; };
        hooks.settingsCameraAttacks = [cameraAttacks] { return cameraAttacks; };
        player = add(Chr::Player);
        characterList().player = player;
        FreeCameraState& orbit = freeCameraState();
        orbit.active = 1;
        orbit.yaw = kPi / 2.0f;  // the camera looks along -x
    }
    // The hooks, the character list and the camera are global, so they are reset for the next rig
    // as well.
    ~AimRig() { gameSessionReset(); }

    // Makes a character that is alive and active. The list takes ownership through adopt; the
    // pointer returned is only borrowed and must not be used after the session is reset.
    Chr* add(uint32_t kind) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->status.hp = 50;
        chr->state |= Chr::kStateActive;
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }
    // Bearings run from +z toward +x: 0 degrees is straight ahead of the player and 90 degrees
    // lies on +x. At -60 degrees and distance 100 the enemy stands at about x -86.6, z 50.
    Chr* enemyAt(float bearingDegrees, float distance, float dy = 0.0f) {
        Chr* e = add(Chr::Enemy);
        const float b = bearingDegrees * kPi / 180.0f;
        e->frame.position = {std::sin(b) * distance, dy, std::cos(b) * distance};
        return e;
    }
    // Uses the same convention as enemyAt, so a player turned fully toward an enemy reports that
    // enemy's bearing. A forward vector along -x gives -90.
    float facing() const { return std::atan2(player->frame.forward.x, player->frame.forward.z) * 180.0f / kPi; }
    void attack(int32_t stance) { aimAttackStart(control, *player, stance); }

    // Holds what the hook consults and leaves behind between calls: the lock-on target, the mode
    // flags and the stored direction.
    PlayerControl control;
    Chr* player = nullptr;
};

TEST(AimAssist, TheLevelDecidesTheAngleAndTheTurn) {
    struct Case {
        const char* name;
        int32_t level;
        int32_t stance;
        float bearing;   // of the enemy, degrees from the player's facing
        float distance;  // surface distance
        float facing;    // after the attack start
    };
    // clang-format off
    const Case cases[] = {
        {"strong sword, 40 degrees",       2, 0, 40.0f, 237.0f, 40.0f},
        {"strong sword, out of range",     2, 0, 40.0f, 238.0f,  0.0f},
        {"subtle sword, 40 degrees",       1, 0, 40.0f, 100.0f,  0.0f},
        {"subtle sword, turns at most 20", 1, 0, 29.5f, 100.0f, 20.0f},
        {"subtle sword, beyond 30",        1, 0, 30.5f, 100.0f,  0.0f},
        {"subtle gun, far",                1, 3, 10.0f, 1199.0f, 10.0f},
        {"no weapon, 110 units",           1, -1, 10.0f, 111.0f,  0.0f},
        {"off",                            0, 0, 10.0f, 100.0f,  0.0f},
        // Each stance's base range (190, 210, 170, 1200, else 110) x the level's factor (1, 1.25),
        // just inside and just outside.
        {"subtle sword, 189",              1, 0, 10.0f, 189.0f, 10.0f},
        {"subtle sword, 191",              1, 0, 10.0f, 191.0f,  0.0f},
        {"subtle stance 1, 209",           1, 1, 10.0f, 209.0f, 10.0f},
        {"subtle stance 1, 211",           1, 1, 10.0f, 211.0f,  0.0f},
        {"strong stance 1, 262 of 262.5",  2, 1, 10.0f, 262.0f, 10.0f},
        {"strong stance 1, 263",           2, 1, 10.0f, 263.0f,  0.0f},
        {"subtle stance 2, 169",           1, 2, 10.0f, 169.0f, 10.0f},
        {"subtle stance 2, 171",           1, 2, 10.0f, 171.0f,  0.0f},
        {"strong stance 2, 212 of 212.5",  2, 2, 10.0f, 212.0f, 10.0f},
        {"strong stance 2, 213",           2, 2, 10.0f, 213.0f,  0.0f},
        {"no weapon, 109 units",           1, -1, 10.0f, 109.0f, 10.0f},
        {"strong no weapon, 137 of 137.5", 2, -1, 10.0f, 137.0f, 10.0f},
        {"strong no weapon, 138",          2, -1, 10.0f, 138.0f,  0.0f},
        {"subtle gun, 1201",               1, 3, 10.0f, 1201.0f, 0.0f},
        {"strong gun, 1499 of 1500",       2, 3, 10.0f, 1499.0f, 10.0f},
        {"strong gun, 1501",               2, 3, 10.0f, 1501.0f, 0.0f},
        // Each level's angle and turn: sword 30 / 20 and 45 / 40, gun 12 / 12 and 25 / 25.
        {"strong sword, 44.5: turns 40",   2, 0, 44.5f, 100.0f, 40.0f},
        {"strong sword, 45.5",             2, 0, 45.5f, 100.0f,  0.0f},
        {"subtle sword, 19.5: all of it",  1, 0, 19.5f, 100.0f, 19.5f},
        {"subtle gun, 11.5: all of it",    1, 3, 11.5f, 100.0f, 11.5f},
        {"subtle gun, 12.5",               1, 3, 12.5f, 100.0f,  0.0f},
        {"strong gun, 24.5: all of it",    2, 3, 24.5f, 100.0f, 24.5f},
        {"strong gun, 25.5",               2, 3, 25.5f, 100.0f,  0.0f},
        {"strong, no weapon, 44.5: 40",    2, -1, 44.5f, 100.0f, 40.0f},
        // A level outside 0..2 in the settings reads as subtle.
        {"settings level 3",               3, 0, 29.5f, 100.0f, 20.0f},
        {"settings level -1",             -1, 0, 29.5f, 100.0f, 20.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new rig, because an attack turns the player and the next bearing would
        // be measured from there. The range is base times factor: a strong sword reaches 190 x
        // 1.25 = 237.5, so 237 is inside and 238 outside. The angle decides whether there is a
        // target, the turn limit how far the player goes: at 44.5 degrees it turns 40.
        AimRig rig(c.level);
        rig.enemyAt(c.bearing, c.distance);
        rig.attack(c.stance);
        EXPECT_NEAR(rig.facing(), c.facing, 0.05f) << c.name;
    }
}

// Only an enemy that is alive and not removed draws the attack; the others are passed over.
TEST(AimAssist, OnlyLivingEnemiesAreCandidates) {
    // clang-format off
    const struct { const char* name; uint32_t kind; int32_t hp; bool removed; float facing; } cases[] = {
        {"a living enemy",  Chr::Enemy, 50, false, 10.0f},
        {"an enemy at 1 HP", Chr::Enemy, 1, false, 10.0f},
        {"a dead enemy",    Chr::Enemy, 0,  false, 0.0f},
        {"a removed enemy", Chr::Enemy, 50, true,  0.0f},
        {"an NPC",          Chr::Npc,   50, false, 0.0f},
    };
    // clang-format on
    for (const auto& c : cases) {
        AimRig rig(2);
        Chr* e = rig.enemyAt(10.0f, 100.0f);
        // The enemy stands well within the strong sword's angle and range, so the one property
        // changed in each case alone decides whether the player turns.
        e->kind = c.kind;
        e->status.hp = c.hp;
        if (c.removed) e->flags |= Chr::kFlagRemoved;
        rig.attack(0);
        EXPECT_NEAR(rig.facing(), c.facing, 0.05f) << c.name;
    }
}

TEST(AimAssist, HeightTiesAndTheLogLine) {
    {
        AimRig rig(2);
        // Bearing 20 and distance 100 would pass for a strong sword; the height difference alone
        // rules this enemy out.
        rig.enemyAt(20.0f, 100.0f, 250.5f);
        rig.attack(0);
        EXPECT_NEAR(rig.facing(), 0.0f, 0.01f) << "250.5 above is no candidate";
    }
    {
        AimRig rig(2);
        Chr* first = rig.enemyAt(10.0f, 100.0f);
        // It mirrors the first enemy, so neither is better. A later candidate replaces an earlier
        // one only with a better score, which makes the order of adding decide.
        rig.enemyAt(-10.0f, 100.0f);  // the same score
        (void)first;
        rig.attack(0);
        EXPECT_NEAR(rig.facing(), 10.0f, 0.05f) << "the earlier one stays";
    }
}

TEST(AimAssist, CameraRelativeAttacksGoWhereTheCameraLooksAndSteerAlongIt) {
    // With the assist at level 0 the camera alone turns the player, by the full 90 degrees; the
    // assist's limit of 40 does not apply to this turn.
    AimRig rig(0, true);
    rig.attack(0);
    EXPECT_NEAR(rig.facing(), -90.0f, 0.05f) << "along the camera's view";
    alchemy::Vec3 stored;
    ASSERT_TRUE(aimStoredDirection(rig.control, *rig.player, stored));
    EXPECT_NEAR(stored.x, -1.0f, 1e-5f);
    EXPECT_NEAR(stored.z, 0.0f, 1e-5f);
    Chr other;
    EXPECT_FALSE(aimStoredDirection(rig.control, other, stored)) << "only for the same player";
    // A stored direction serves only while the orbit camera's attacks still apply.
    rig.control.lockOnTarget = rig.player;
    EXPECT_FALSE(aimStoredDirection(rig.control, *rig.player, stored)) << "a target taken since";
    rig.control.lockOnTarget = nullptr;
    // The setting is asked for at every query, not remembered from the attack. A refused query
    // does not erase the direction either: once the setting is back, the same one is returned.
    playerAimHooks().settingsCameraAttacks = [] { return false; };
    EXPECT_FALSE(aimStoredDirection(rig.control, *rig.player, stored)) << "camera attacks switched off since";
    playerAimHooks().settingsCameraAttacks = [] { return true; };
    EXPECT_TRUE(aimStoredDirection(rig.control, *rig.player, stored));
    // An attack start that does not store one (in camera mode) still forgets the last.
    rig.control.flags |= PlayerControl::kCameraMode;
    rig.attack(0);
    // Camera mode is lifted again before the query, so that the refusal can only come from the
    // direction having been forgotten.
    rig.control.flags &= ~PlayerControl::kCameraMode;
    EXPECT_FALSE(aimStoredDirection(rig.control, *rig.player, stored)) << "every attack start forgets it";

    // This rig resets the shared session and installs its own hooks, so the first rig is not used
    // from here on.
    AimRig withAssist(2, true);
    // The assist starts from the camera's direction, not from the player's old facing. From the
    // view at -90 the enemy is 30 degrees off, within the strong sword's 45; from the old facing
    // at 0 it would be 60 off and out of reach.
    withAssist.enemyAt(-60.0f, 100.0f);
    withAssist.attack(0);
    EXPECT_NEAR(withAssist.facing(), -60.0f, 0.05f) << "30 degrees off the view, turned toward it";
}

TEST(AimAssist, LockOnCameraModeTalkCameraAndGameCameraLeaveTheAttackAlone) {
    struct Case {
        const char* name;
        void (*arrange)(AimRig&);
    };
    // clang-format off
    const Case cases[] = {
        {"lock-on",     [](AimRig& r) { r.control.lockOnTarget = r.player; }},
        {"camera mode", [](AimRig& r) { r.control.flags |= PlayerControl::kCameraMode; }},
        {"talk camera", [](AimRig&)   { moveHooks().talkCamera = [](float*, float*) { return true; }; }},
        {"game camera", [](AimRig&)   { freeCameraState().active = 0; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        AimRig rig(2, true);
        // Both the assist and the camera attacks are on and would turn the player, so a facing
        // that stays at 0 means that neither acted.
        rig.enemyAt(30.0f, 100.0f);
        // Applied after the rig is built, since its constructor sets the camera active and resets
        // the session.
        c.arrange(rig);
        // An attack that is left alone must not write anything to the error output either.
        testing::internal::CaptureStderr();
        rig.attack(0);
        EXPECT_TRUE(testing::internal::GetCapturedStderr().empty()) << c.name;
        EXPECT_NEAR(rig.facing(), 0.0f, 1e-4f) << c.name;
        alchemy::Vec3 stored;
        EXPECT_FALSE(aimStoredDirection(rig.control, *rig.player, stored)) << c.name;
    }
}

TEST(AimAssist, FlattenNormalizeRefusesTinyVectors) {
    // The height is dropped before measuring: x 3 and z 4 give length 5, hence 0.6 and 0.8, and
    // the 7 has no influence.
    alchemy::Vec3 v{3.0f, 7.0f, 4.0f};
    EXPECT_TRUE(vec3FlattenNormalize(v));
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // The flat length is about 7e-5, too short to give a direction. On refusal x keeps its value
    // but y has already been set to 0, so callers do not get their vector back unchanged.
    alchemy::Vec3 tiny{5e-5f, 2.0f, 5e-5f};
    EXPECT_FALSE(vec3FlattenNormalize(tiny));
    EXPECT_EQ(tiny.x, 5e-5f);
    EXPECT_EQ(tiny.y, 0.0f);
}

}  // namespace
}  // namespace zimbrel::game
