// Gun aim: the launch solution's limits, the ray against each volume shape,
// the aim point with nothing in the way, and the assisted pick near the ray.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/combat/move_hooks.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/aim_assist.h"
#include "game/player/gun_aim.h"
#include "game/player/player_control.h"

namespace zimbrel::game {
namespace {

using alchemy::Vec3;

// Multiply degrees by this to get radians and divide radians by it to get degrees. The tables
// below are written in degrees, while the launch code returns its pitch in radians.
constexpr float kDeg = 3.14159265358979f / 180.0f;

TEST(GunAim, LaunchDirectionKeepsTheShotWithinItsLimits) {
    struct Case {
        const char* name;
        Vec3 aim;          // the spawn is at the origin, the facing +z
        float dirDegrees;  // of the direction, from +z toward +x
        float pitchDegrees;
        bool clamped;
        // Defaults to the origin, so a row gives a spawn only when it differs. The last row's aim
        // less its spawn is (0, 10, 100), the same offset as in the row before it, so both must
        // give the same 5.71 degrees.
        Vec3 spawn = {};
    };
    // The steep row expects the arctangent of sin 25 = 0.4226, which is 22.9 degrees, not the flat
    // 25 that the targets 4 ahead or behind get. Keep the two expectations apart when changing the
    // pitch limit.
    const float steep = std::atan(std::sin(25.0f * kDeg)) / kDeg;  // 22.9
    // clang-format off
    const Case cases[] = {
        {"4 ahead, above",      {0, 10, 4},      0.0f,  25.0f, true},
        {"4 ahead, below",      {0, -10, 4},     0.0f, -25.0f, true},
        {"4 ahead, level",      {0, 0, 4},       0.0f,   0.0f, true},
        {"behind",              {0, 5, -100},    0.0f,  25.0f, true},
        {"45 to the right",     {100, 0, 100},  30.0f,   0.0f, true},
        {"45 to the left",      {-100, 0, 100}, -30.0f,  0.0f, true},
        {"steep",               {0, 500, 100},   0.0f,  steep, true},
        {"straight, rising",    {0, 10, 100},    0.0f, std::atan(0.1f) / kDeg, false},
        {"from a spawn aside",  {50, 20, 120},   0.0f, std::atan(0.1f) / kDeg, false, {50, 10, 20}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Vec3 dir;
        float pitch = 0.0f;
        // The return value says whether a limit was applied, while dir and pitch are written
        // through references. The level target 4 ahead must count as clamped even though its
        // direction and pitch come out as 0.
        const bool clamped = gunAimLaunchDirection(c.spawn, c.aim, {0, 0, 1}, dir, pitch);
        EXPECT_EQ(clamped, c.clamped) << c.name;
        // Taking atan2 of x over z measures the angle from +z toward +x, the convention of the
        // dirDegrees column. A target at (100, 0, 100) lies at 45 degrees and must be held at 30.
        EXPECT_NEAR(std::atan2(dir.x, dir.z) / kDeg, c.dirDegrees, 0.01f) << c.name;
        // The direction stays horizontal; the rise or fall of the shot is carried by pitch alone.
        EXPECT_EQ(dir.y, 0.0f) << c.name;
        EXPECT_NEAR(pitch / kDeg, c.pitchDegrees, 0.01f) << c.name;
    }
    // Turned to +x, the side limits follow the facing: 30 degrees either side of 90.
    for (const auto& [aim, degrees] : {std::pair{Vec3{100, 0, -100}, 120.0f}, std::pair{Vec3{100, 0, 100}, 60.0f}}) {
        // With the facing at 90 degrees, the aim (100, 0, -100) lies at 135 and is held at 120,
        // and (100, 0, 100) lies at 45 and is held at 60.
        Vec3 dir;
        float pitch = 0.0f;
        EXPECT_TRUE(gunAimLaunchDirection({0, 0, 0}, aim, {1, 0, 0}, dir, pitch)) << degrees;
        EXPECT_NEAR(std::atan2(dir.x, dir.z) / kDeg, degrees, 0.01f);
    }
}

// Hit volumes of characters the test owns; none of them the shooter.
class VolumeRig {
public:
    // The reset comes before anything is added, because the character list, attack table and hooks
    // are reached through shared accessors. The destructor resets again, so what one rig installs
    // does not reach the next test.
    VolumeRig() { gameSessionReset(); }
    ~VolumeRig() { gameSessionReset(); }
    // Makes a character with 10 hit points that is active and stands at the given place. Ownership
    // moves into the character list, so the returned pointer is only borrowed and must not be
    // deleted by the test.
    Chr* owner(const Vec3& at, uint32_t kind = Chr::Enemy) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->status.hp = 10;
        chr->state |= Chr::kStateActive;
        chr->frame.position = at;
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }
    // The slot must be one that the attack table's add calls returned. Callers keep the reference
    // while adding further volumes, so the tests rely on the table's elements staying in place.
    HitVolume& volume(int32_t slot) { return attackTable().hitVolumes[static_cast<size_t>(slot)]; }
};

// Entry is the distance along the ray to the volume's surface: 0 when the ray starts inside, -1
// when it meets nothing up to far. The sphere of radius 10 at z 100 is entered at 90; inflating it
// by 5 gives 85, and a far of 80 gives -1.
TEST(GunAim, RayEntryIntoSphereCylinderAndBox) {
    VolumeRig rig;
    AttackTable& table = attackTable();
    HitVolume& sphere = rig.volume(table.addSphereVolume(10.0f, rig.owner({0, 0, 100})));
    // The cylinder stands on its owner's position and reaches y 50. Rays running exactly along its
    // foot or its top miss. The slanted ray from (0, 60, 92) falls 0.6 per unit, so it meets the
    // top after 10 / 0.6 = 16.6667, at z 105.33, still within the radius.
    HitVolume& cylinder = rig.volume(table.addCylinderVolume(10.0f, 50.0f, rig.owner({0, 0, 100})));
    // The last two sizes are half extents: the ray along z enters at 100 - 5 = 95 and the one
    // along x, starting at -100, at -20, which is 80 on. Rays sliding along the sides at x 20 and
    // -20 count as misses.
    HitVolume& box = rig.volume(table.addBoxVolume(50.0f, 20.0f, 5.0f, rig.owner({0, 0, 100})));
    // Without height the cylinder gives the ray nothing to enter, even straight through its
    // centre. The assisted pick tests use such volumes, so that only the pick can find the enemy.
    HitVolume& flat = rig.volume(table.addCylinderVolume(10.0f, 0.0f, rig.owner({0, 0, 100})));
    struct Case {
        const char* name;
        const HitVolume* volume;
        Vec3 origin, direction;
        float inflate, far, entry;
    };
    // clang-format off
    const Case cases[] = {
        {"sphere ahead",         &sphere,   {0, 0, 0},   {0, 0, 1}, 0, 1000,  90},
        {"sphere, inflated",     &sphere,   {0, 0, 0},   {0, 0, 1}, 5, 1000,  85},
        {"sphere beyond far",    &sphere,   {0, 0, 0},   {0, 0, 1}, 0, 80,    -1},
        {"sphere behind",        &sphere,   {0, 0, 200}, {0, 0, 1}, 0, 1000,  -1},
        {"inside the sphere",    &sphere,   {0, 0, 100}, {0, 0, 1}, 0, 1000,   0},
        {"by its far side",      &sphere,   {0, 0, 109.5f}, {0, 0, 1}, 0, 1000, 0},
        {"cylinder at its foot", &cylinder, {0, 0, 0},   {0, 0, 1}, 0, 1000,  -1},
        {"down into its top",    &cylinder, {0, 60, 92}, {0, -0.6f, 0.8f}, 0, 1000, 16.6667f},
        {"a flat cylinder",      &flat,     {0, 0, 0},   {0, 0, 1}, 0, 1000,  -1},
        {"cylinder at height",   &cylinder, {0, 25, 0},  {0, 0, 1}, 0, 1000,  90},
        {"over the cylinder",    &cylinder, {0, 60, 0},  {0, 0, 1}, 0, 1000,  -1},
        {"cylinder from above",  &cylinder, {0, 200, 100}, {0, -1, 0}, 0, 1000, 150},
        {"above, off its axis",  &cylinder, {6, 200, 106}, {0, -1, 0}, 0, 1000, 150},
        {"above, beside it",     &cylinder, {8, 200, 108}, {0, -1, 0}, 0, 1000,  -1},
        {"cylinder, inflated",   &cylinder, {0, 52, 0},  {0, 0, 1}, 5, 1000,  85},
        {"box, its depth",       &box,      {0, 25, 0},  {0, 0, 1}, 0, 1000,  95},
        {"box, its width",       &box,      {-100, 25, 100}, {1, 0, 0}, 0, 1000, 80},
        {"beside the box",       &box,      {30, 25, 0}, {0, 0, 1}, 0, 1000,  -1},
        {"inside the box",       &box,      {0, 25, 100}, {0, 0, 1}, 0, 1000,  0},
        {"along the box's side", &box,      {20, 25, 0}, {0, 0, 1}, 0, 1000,  -1},
        {"along its other side", &box,      {-20, 25, 0}, {0, 0, 1}, 0, 1000, -1},
        {"level with its top",   &cylinder, {0, 50, 0},  {0, 0, 1}, 0, 1000,  -1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_NEAR(gunAimRayVolume(*c.volume, c.origin, c.direction, c.inflate, c.far), c.entry, 1e-3f) << c.name;
}

// The player with a game camera behind it and the orbit camera active, looking along -z from +z.
class AimCameraRig : public VolumeRig {
public:
    // The base constructor has already reset the session, so the player, camera and orbit set here
    // are what the aim code sees. The shooter has the Player kind and is also registered as the
    // list's player.
    AimCameraRig() {
        shooter = owner({0, 0, 0}, Chr::Player);
        characterList().player = shooter;
        camera = std::make_unique<GameCamera>(&target, &projection, CameraHooks{});
        control.camera = camera.get();
        setPlayerControl(&control);
        FreeCameraState& orbit = freeCameraState();
        orbit.active = 1;
        orbit.yaw = 0.0f;
        // A negative smoothed distance leaves the preset's own distance in force; zero or more
        // replaces it. In the ray cases below, -1 with a preset of 300 puts the eye at z 300,
        // while 250 overrides a preset of 400.
        orbit.smoothedDistance = -1.0f;
    }
    Chr* shooter = nullptr;
    // The camera is built with the addresses of target and projection, so both are declared before
    // it and are destroyed after it.
    CameraTarget target;
    CameraProjection projection;
    std::unique_ptr<GameCamera> camera;
    PlayerControl control;
};

TEST(GunAim, WithNothingInTheWayTheAimLies8000AlongTheRay) {
    AimCameraRig rig;
    GunAimRay ray;
    ASSERT_TRUE(gunAimCameraRay({0, 0, 0}, ray));
    EXPECT_NEAR(alchemy::vec3Length(ray.direction), 1.0f, 1e-5f);
    EXPECT_LT(ray.direction.z, -0.9f) << "forward, away from the eye";
    // The back vector points against the view, so -back.y is the view's own vertical part. A
    // larger y in the ray means that it was tilted upward from the view.
    EXPECT_GT(ray.direction.y, -ray.back.y) << "tilted above the view";
    Vec3 aim;
    // Starts as true so that the check below proves the search writes false when it finds nothing.
    bool isEnemy = true;
    ASSERT_TRUE(gunAimFindTarget(*rig.shooter, {0, 0, 0}, aim, isEnemy));
    EXPECT_FALSE(isEnemy);
    EXPECT_NEAR(alchemy::vec3Length(aim - ray.origin), 8000.0f, 0.5f);
    // A volume the ray misses leaves the aim where it was.
    playerAimHooks().settingsAssistLevel = [] { return 0; };
    // The sphere lies 500 to the side with a radius of 10, so the ray cannot meet it. Assist level
    // 0 also rules out the pick near the ray, which leaves the far point as the answer.
    rig.volume(attackTable().addSphereVolume(10.0f, rig.owner({500, 0, -1000})));
    ASSERT_TRUE(gunAimFindTarget(*rig.shooter, {0, 0, 0}, aim, isEnemy));
    EXPECT_FALSE(isEnemy);
    EXPECT_NEAR(alchemy::vec3Length(aim - ray.origin), 8000.0f, 0.5f);
    // Volumes around the ray's start are met at once; of two met as soon, the first stays.
    rig.volume(attackTable().addSphereVolume(1000.0f, rig.owner({0, 0, 0}, Chr::Npc)));
    // Both spheres enclose the ray's start, so both entries are 0. The Npc was added first, and
    // isEnemy staying false shows that an equal distance does not replace an earlier hit.
    rig.volume(attackTable().addSphereVolume(1000.0f, rig.owner({0, 0, 0})));
    ASSERT_TRUE(gunAimFindTarget(*rig.shooter, {0, 0, 0}, aim, isEnemy));
    EXPECT_FALSE(isEnemy);
    EXPECT_NEAR(alchemy::vec3Length(aim - ray.origin), 0.0f, 1e-3f);
}

// The aim ray from the orbit camera's eye, tilted above the view by -pitch - 4 degrees (2 to 20),
// starting at the point nearest the look-at point.
TEST(GunAim, TheAimRayStartsNearTheLookPointAndRisesAboveTheView) {
    struct Case {
        const char* name;
        CameraPreset preset;
        // In the second row the eye stands at 100 + 250 cos 10 = 346.2 in x and 20 + 145 + 250 sin
        // 10 = 208.4 in y: the yaw of a quarter turn swings it to +x and the orbit pitch raises
        // it.
        float yaw, orbitPitch, orbitDistance;
        Vec3 position, eye, direction, origin;
    };
    // clang-format off
    const Case cases[] = {
        {"standard",         {50, 185, 300, -15}, 0, 0, -1, {0, 0, 0},
         {0, 185, 300}, {0, -0.06976f, -0.99756f}, {0, 163.7329f, -4.1339f}},
        {"turned and raised", {30, 145, 400, -6}, 1.5707963f, 10, 250, {100, 20, 50},
         {346.2019f, 208.412f, 50}, {-0.95558f, -0.29473f, 0}, {97.3194f, 131.6495f, 50}},
        {"steep, tilt 20",   {50, 185, 300, -30}, 0, 0, -1, {0, 0, 0},
         {0, 185, 300}, {0, -0.17365f, -0.98481f}, {0, 128.4742f, -20.5737f}},
        {"looking up, tilt 2", {50, 120, 10, 5},  0, 0, -1, {0, 0, 0},
         {0, 120, 10}, {0, 0.0349f, -0.99939f}, {0, 120.3488f, 0.0122f}},
        {"eye on the look point", {50, 185, 300, 0}, 0, 0, 0, {0, 0, 0},
         {0, 185, 0}, {0, 0.0349f, -0.99939f}, {0, 185, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh rig for each row resets the session, so no orbit value carries over from the row
        // before.
        AimCameraRig rig;
        rig.camera->preset = c.preset;
        FreeCameraState& orbit = freeCameraState();
        orbit.yaw = c.yaw;
        orbit.pitchOffset = c.orbitPitch;
        orbit.smoothedDistance = c.orbitDistance;
        GunAimRay ray;
        ASSERT_TRUE(gunAimCameraRay(c.position, ray)) << c.name;
        const auto near = [&c](const char* what, const Vec3& got, const Vec3& want, float within) {
            EXPECT_NEAR(got.x, want.x, within) << c.name << ": " << what;
            EXPECT_NEAR(got.y, want.y, within) << c.name << ": " << what;
            EXPECT_NEAR(got.z, want.z, within) << c.name << ": " << what;
        };
        near("eye", ray.eye, c.eye, 0.02f);
        // The standard row looks down 15 degrees and is tilted up by 15 - 4 = 11, leaving 4 down,
        // whose sine is 0.06976. The steep row would be tilted by 26, is held at 20, and so points
        // 10 down, with a sine of 0.17365.
        near("direction", ray.direction, c.direction, 2e-4f);
        near("origin", ray.origin, c.origin, 0.02f);
    }
    AimCameraRig without;
    // The orbit is still active here, so the failure comes from the missing camera alone.
    without.control.camera = nullptr;
    GunAimRay ray;
    EXPECT_FALSE(gunAimCameraRay({0, 0, 0}, ray)) << "no camera";
}

// The margin is measured from the volume's surface, not its centre. The rows bracket it: between
// 19 and 21 for level 1, between 44 and 46 for level 2, and no pick at level 0. A radius of 0, a
// removed owner or an inactive one rules the enemy out at any distance tried.
TEST(GunAim, TheAssistedPickTakesEnemiesWithinTheLevelsMargin) {
    struct Case {
        int32_t level;
        float miss;  // beyond the radius
        bool picked;
        float radius = 10.0f;
        uint32_t ownerFlags = 0;  // added to the enemy's flags
        bool inactive = false;
    };
    // clang-format off
    const Case cases[] = {{1, 19.0f, true}, {1, 21.0f, false}, {2, 44.0f, true}, {2, 46.0f, false}, {0, 5.0f, false},
                          {1, 5.0f, true, 0.05f}, {1, 5.0f, false, 0.0f}, {1, 5.0f, false, 10.0f, Chr::kFlagRemoved},
                          {1, 5.0f, false, 10.0f, 0, true}};
    // clang-format on
    for (const Case& c : cases) {
        AimCameraRig rig;
        playerAimHooks().settingsAssistLevel = [level = c.level] { return level; };
        // The ray runs along -z through the origin, so the enemy's x is its distance from the ray.
        // Radius 10 with a miss of 19 puts it 29 away.
        Chr* enemy = rig.owner({c.radius + c.miss, 0, -500});
        enemy->flags |= c.ownerFlags;
        // owner() always activates its character, so the inactive row has to clear the bit
        // afterwards.
        if (c.inactive) enemy->state &= ~Chr::kStateActive;
        rig.volume(attackTable().addCylinderVolume(c.radius, 0.0f, enemy));
        Vec3 point;
        const bool picked = gunAimPickNearRay({0, 0, 0}, {0, 0, -1}, 8000.0f, *rig.shooter, point);
        EXPECT_EQ(picked, c.picked) << "level " << c.level << " miss " << c.miss << " radius " << c.radius << " flags "
                                    << c.ownerFlags << " inactive " << c.inactive;
        if (picked) {
            // The point lies on the enemy itself, hence the exact comparison with its z.
            EXPECT_EQ(point.z, -500.0f);
        }
    }
    // Two as far along the ray: the first stays; a nearer one wins.
    AimCameraRig rig;
    playerAimHooks().settingsAssistLevel = [] { return 1; };
    // Both enemies are 15 from the ray, 5 beyond their radius, and 500 along it. Only the order of
    // adding separates them, so the one at +15 must be kept.
    for (float x : {15.0f, -15.0f}) rig.volume(attackTable().addCylinderVolume(10.0f, 0.0f, rig.owner({x, 0, -500})));
    Vec3 point;
    ASSERT_TRUE(gunAimPickNearRay({0, 0, 0}, {0, 0, -1}, 8000.0f, *rig.shooter, point));
    EXPECT_EQ(point.x, 15.0f);
    rig.volume(attackTable().addCylinderVolume(10.0f, 0.0f, rig.owner({-15.0f, 0, -400})));
    ASSERT_TRUE(gunAimPickNearRay({0, 0, 0}, {0, 0, -1}, 8000.0f, *rig.shooter, point));
    EXPECT_EQ(point.z, -400.0f);
    // A tall enemy's axis is sampled at nine heights, every eighth of it: the nearest to the ray wins.
    AimCameraRig tall;
    playerAimHooks().settingsAssistLevel = [] { return 1; };
    // A height of 160 puts the samples 20 apart, so the ray at y 100 meets one exactly. The ray at
    // 400 is 240 above the topmost sample, far outside the radius of 10 plus the margin.
    tall.volume(attackTable().addCylinderVolume(10.0f, 160.0f, tall.owner({0, 0, -500})));
    ASSERT_TRUE(gunAimPickNearRay({0, 100, 0}, {0, 0, -1}, 8000.0f, *tall.shooter, point));
    EXPECT_EQ(point.y, 100.0f);
    EXPECT_FALSE(gunAimPickNearRay({0, 400, 0}, {0, 0, -1}, 8000.0f, *tall.shooter, point));
    // The aim search takes the picked enemy's point when the ray meets no volume.
    AimCameraRig near;
    // The rig's constructor resets the session, so the level has to be set again after it.
    playerAimHooks().settingsAssistLevel = [] { return 1; };
    GunAimRay ray;
    ASSERT_TRUE(gunAimCameraRay({0, 0, 0}, ray));
    // With yaw 0 the ray has no sideways part, so the 25 added in x is the enemy's true distance
    // from it: 15 beyond the radius and inside level 1's margin.
    const Vec3 beside = ray.origin + ray.direction * 500.0f + Vec3{25.0f, 0.0f, 0.0f};
    near.volume(attackTable().addCylinderVolume(10.0f, 0.0f, near.owner(beside)));
    Vec3 aim;
    bool isEnemy = false;
    ASSERT_TRUE(gunAimFindTarget(*near.shooter, {0, 0, 0}, aim, isEnemy));
    EXPECT_TRUE(isEnemy);
    EXPECT_EQ(aim.x, beside.x);
    EXPECT_EQ(aim.z, beside.z);
}

TEST(GunAim, TheGunTurnsThePlayerWhereTheCameraLooksAndTheShotFliesThere) {
    AimCameraRig rig;
    moveHooks().weaponStance = [] { return 3; };
    playerAimHooks().settingsAssistLevel = [] { return 0; };
    playerAimHooks().settingsCameraAttacks = [] { return true; };
    ASSERT_TRUE(gunAimActive());
    moveHooks().weaponStance = [] { return 0; };
    EXPECT_FALSE(gunAimActive()) << "a sword";
    moveHooks().weaponStance = [] { return 3; };
    gunAimAttackStart(rig.control, *rig.shooter, 3);
    EXPECT_NEAR(rig.shooter->frame.forward.z, -1.0f, 1e-4f) << "the camera looks along -z";
    Vec3 dir;
    float pitch = 1.0f;
    // This relies on the turn made by gunAimAttackStart above: the shooter now faces -z, so a
    // launch along the camera stays within the side limits.
    ASSERT_TRUE(gunAimSolveLaunch(*rig.shooter, {0, 100, 0}, {0, 100, -30}, dir, pitch));
    EXPECT_NEAR(dir.z, -1.0f, 1e-4f);
    EXPECT_LT(std::fabs(pitch), 25.0f * kDeg);

    // With a lock-on target the gun leaves the facing alone.
    rig.shooter->frame.forward = {0, 0, 1};
    rig.shooter->frame.right = {1, 0, 0};
    // The shooter stands in as its own target, since the test only needs a lock that is not null.
    // Under a lock the launch solution must also decline by returning false.
    rig.control.lockOnTarget = rig.shooter;
    gunAimAttackStart(rig.control, *rig.shooter, 3);
    EXPECT_EQ(rig.shooter->frame.forward.z, 1.0f);
    EXPECT_FALSE(gunAimSolveLaunch(*rig.shooter, {0, 100, 0}, {0, 100, 30}, dir, pitch));
    // Another weapon's attack is the aim assist's alone, which with attacks
    // where the camera looks turns the player along the camera too.
    rig.control.lockOnTarget = nullptr;
    // The facing is still +z from the lock-on step, so a result of -1 proves that a turn took
    // place. The lock has to be cleared first.
    aimAttackStart(rig.control, *rig.shooter, 0);
    gunAimAttackStart(rig.control, *rig.shooter, 0);
    EXPECT_NEAR(rig.shooter->frame.forward.z, -1.0f, 1e-4f);
}

}  // namespace
}  // namespace zimbrel::game
