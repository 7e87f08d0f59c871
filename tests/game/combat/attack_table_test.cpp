// The combat table: volume shapes, contacts applied once, memories kept and
// dropped, attack sweeps between joints and the marks they leave.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/attack_table.h"

using namespace zimbrel::game;
using zimbrel::alchemy::Vec3;

namespace {

// One entry for each call of recordHit, in call order. The pointers are borrowed from the
// fixture's chrs and dangle once a test ends, which is why the fixture empties the list before the
// next test fills it.
struct Applied {
    Chr* victim;
    Chr* attacker;
    int32_t attackId;
    uint32_t sourceTag;
};
std::vector<Applied> applied;
// What recordHit returns to the table: 1 lets the hit count, 0 refuses it. A test that changes it
// affects just the hits made afterwards, and the fixture puts it back to 1.
int answer = 1;

// Plugged into the table's applyHit, so these tests check when a hit is applied and never the
// damage rules. Bit 0x80 is added to the damage bits to prove that the table stores the word as
// the callback left it, not as it was passed in.
int32_t recordHit(float, Chr& victim, Chr* attacker, uint32_t& damageBits, uint32_t&, uint32_t&, uint32_t sourceTag,
                  int32_t id, Chr*) {
    applied.push_back({&victim, attacker, id, sourceTag});
    damageBits |= 0x80;
    return answer;
}

class Combat : public testing::Test {
protected:
    // The record list and the answer are globals that outlive a test, so both start afresh here.
    // The session is reset before applyHit is set, so the callback goes into the freshly reset
    // table.
    Combat() {
        gameSessionReset();
        applied.clear();
        answer = 1;
        table().applyHit = &recordHit;
    }
    // A destructor's body runs before the members are destroyed, so the session is reset while the
    // characters in chrs still exist.
    ~Combat() override { gameSessionReset(); }

    static AttackTable& table() { return attackTable(); }

    // Each character is allocated on its own, so the returned pointer stays good when the vector
    // grows. The active bit matters: the volume of an owner without it is not struck, and its
    // contacts count as broken.
    Chr* make(Vec3 at) {
        chrs.push_back(std::make_unique<Chr>());
        Chr* c = chrs.back().get();
        c->frame.position = at;
        c->state |= Chr::kStateActive;
        return c;
    }

    // A point attack at the attacker's own position (no skeleton: the world matrix).
    AttackVolume& attack(Chr* attacker, int32_t id, float radius, int32_t joint2 = AttackVolume::kPoint) {
        // Takes the first entry without an attacker and resets it whole, so no flag or old
        // position of an earlier attack is carried over. A joint2 other than kPoint makes the
        // volume a segment. The reference points into the table itself, so tests can go on
        // changing the entry or watch resolve change it.
        for (AttackVolume& a : table().attackVolumes) {
            if (a.attacker != nullptr) continue;
            a = AttackVolume{};
            a.attacker = attacker;
            a.attackId = id;
            a.radius = radius;
            a.joint1 = 99;
            a.joint2 = joint2;
            a.flags = AttackVolume::kFlagAct;
            return a;
        }
        // The method has to return a reference and has none to give here, so a full table ends the
        // test at once.
        throw std::runtime_error("table full");
    }

    std::vector<std::unique_ptr<Chr>> chrs;
};

TEST_F(Combat, VolumeShapes) {
    Chr* owner = make({0, 0, 0});
    owner->frame.right = {1, 0, 0};
    owner->frame.forward = {0, 0, 1};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each returns the slot it was given.
        int32_t (*add)(AttackTable&, Chr*);
        // The centre of the testing sphere in world space, not relative to the owner.
        Vec3 centre;
        bool hit;
        Vec3 at{};  // the owner's position
    };
    // clang-format off
    const Case cases[] = {
        {"sphere inside",          [](AttackTable& t, Chr* o) { return t.addSphereVolume(30, o); },          {0, 35, 0},  true},
        {"sphere, cylinder rule",  [](AttackTable& t, Chr* o) { return t.addSphereVolume(30, o); },          {39.5f, 8, 0}, true},
        {"sphere above",           [](AttackTable& t, Chr* o) { return t.addSphereVolume(30, o); },          {0, 45, 0},  false},
        {"cylinder side",          [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); },   {35, 50, 0}, true},
        {"cylinder beyond",        [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); },   {45, 50, 0}, false},
        {"cylinder over the top",  [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); },   {0, 111, 0}, false},
        {"cylinder under the feet",[](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); },   {0, -10, 0}, false},
        {"box along right",        [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); },    {25, 50, 0}, true},
        {"box beyond right",       [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); },    {35, 50, 0}, false},
        {"box along forward",      [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); },    {0, 50, 45}, true},
        {"box with half x 0",      [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 0, 40, o); },     {0, 50, 0},  false},
        // Both sides of each bound, and owners away from the origin.
        {"flat cylinder, above its top",  [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 0, o); }, {0, 15, 0}, false},
        {"cylinder, side at the edge",    [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {40, 50, 0}, true},
        {"cylinder, beyond along z",      [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {0, 50, 45}, false},
        {"cylinder, top at the edge",     [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {0, 110, 0}, false},
        {"raised cylinder, near its top", [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {0, 155, 0}, true, {0, 50, 0}},
        {"raised cylinder, over its top", [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {0, 161, 0}, false, {0, 50, 0}},
        {"sphere, at its reach",          [](AttackTable& t, Chr* o) { return t.addSphereVolume(30, o); }, {0, 40, 0}, false},
        {"moved sphere, inside",          [](AttackTable& t, Chr* o) { return t.addSphereVolume(30, o); }, {200, 35, 300}, true, {200, 0, 300}},
        {"moved cylinder, side along x",  [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {235, 50, 300}, true, {200, 0, 300}},
        {"moved cylinder, side along z",  [](AttackTable& t, Chr* o) { return t.addCylinderVolume(30, 100, o); }, {200, 50, 335}, true, {200, 0, 300}},
        {"moved box, along forward",      [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 50, 345}, true, {0, 0, 300}},
        {"box, forward at the edge",      [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 50, 50}, true},
        {"box, beyond forward",           [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 50, 51}, false},
        {"box, right at the edge",        [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {30, 50, 0}, true},
        {"moved box, beyond right",       [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {231, 50, 0}, false, {200, 0, 0}},
        {"moved box, along right",        [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {225, 50, 0}, true, {200, 0, 0}},
        {"box, touching its top",         [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 110, 0}, false},
        {"box, just under its top",       [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 109, 0}, true},
        {"box, reaching into its floor",  [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, 5, 0}, true},
        {"box, touching its floor",       [](AttackTable& t, Chr* o) { return t.addBoxVolume(100, 20, 40, o); }, {0, -10, 0}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the table puts the case's volume in slot 0 and drops the contact of the case
        // before.
        table().clear();
        // The position has to be in place before the volume is added and resolved. With the owner
        // at height 50 the cylinder's top is at 150, so a centre at 155 hits and one at 161
        // misses.
        owner->frame.position = c.at;
        const int32_t slot = c.add(table(), owner);
        ASSERT_EQ(slot, 0);
        table().resolve();  // refreshes the top
        // The attacker's own place plays no part: hitSphere tests the centre it is given.
        Chr* attacker = make({500, 0, 0});
        EXPECT_EQ(table().hitSphere(10, 1, attacker, 1, c.centre, 0, 0, 0, 0, nullptr), c.hit);
    }
}

// The attack stays in contact, 20 from the axis where 40 is the reach, so three resolves in a row
// apply a single hit. The contact is then broken by making the victim inactive instead of moving
// anything.
TEST_F(Combat, AContactHitsOnceAndAgainAfterAOneTickGap) {
    Chr* victim = make({0, 0, 0});
    table().addCylinderVolume(30, 100, victim);
    Chr* attacker = make({20, 50, 0});
    attack(attacker, 4, 10);
    table().resolve();
    table().resolve();
    table().resolve();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].victim, victim);
    EXPECT_EQ(applied[0].attackId, 4);
    EXPECT_EQ(applied[0].sourceTag, 0u);
    EXPECT_EQ(table().hitVolumes[0].memories[0].hitWord, 0x80u);  // the amended damage bits
    victim->state = 0;
    table().resolve();  // the contact is broken for a tick: the memory goes
    EXPECT_EQ(table().hitVolumes[0].memories[0].attacker, nullptr);
    victim->state = Chr::kStateActive;
    table().resolve();
    EXPECT_EQ(applied.size(), 2u);
    // Another attack number of the same attacker is a new contact.
    attack(attacker, 5, 10);
    // Attack 4 still touches the victim in this tick but is remembered, so the count rises by one,
    // from 2 to 3.
    table().resolve();
    EXPECT_EQ(applied.size(), 3u);
}

// All the volumes stand in the same place and the sphere touches each of them, so only the rules
// about the owner can tell them apart. The excluded character is the last argument of hitSphere.
TEST_F(Combat, OwnersThatAreNotStruck) {
    Chr* attacker = make({0, 0, 0});
    Chr* removed = make({0, 0, 0});
    removed->flags |= Chr::kFlagRemoved;
    Chr* inactive = make({0, 0, 0});
    inactive->state = 0;
    Chr* excluded = make({0, 0, 0});
    Chr* struck = make({0, 0, 0});
    for (Chr* c : {attacker, removed, inactive, excluded, struck}) table().addCylinderVolume(30, 100, c);
    table().addCylinderVolume(0, 100, struck);  // radius 0: never
    // No attack volume exists, so this resolve applies nothing and the single record below comes
    // from hitSphere alone.
    table().resolve();
    EXPECT_TRUE(table().hitSphere(10, 1, attacker, 1, {0, 50, 0}, 0, 0, 0, 0, excluded));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].victim, struck);
}

TEST_F(Combat, RefusedHitsAndVictimsOfAnAttacker) {
    Chr* a = make({0, 0, 0});
    Chr* b = make({0, 0, 0});
    Chr* attacker = make({0, 50, 0});
    attacker->runner.flags = 1u << 25;  // an attack command ran
    table().addCylinderVolume(30, 100, a);
    table().addCylinderVolume(30, 100, b);
    answer = 0;
    // The callback ran for both volumes and answered 0, so the call reports no hit and the
    // attacker gets no victims.
    EXPECT_FALSE(table().hitSphere(10, 1, attacker, 1, {0, 50, 0}, 0, 0, 0, 0, nullptr));
    EXPECT_TRUE(table().victimsOf(attacker).empty());
    answer = 1;
    // A new attack number makes this a new contact whatever the refused one left behind.
    EXPECT_TRUE(table().hitSphere(10, 1, attacker, 2, {0, 50, 0}, 0, 0, 0, 0, nullptr));
    // The victims come in the order of their volumes in the table.
    EXPECT_EQ(table().victimsOf(attacker), (std::vector<Chr*>{a, b}));
    chrMarkHitLanded(*attacker);
    EXPECT_TRUE(attacker->runner.flags & ActRunner::kHitLanded);
    // Without an attack command the hit is not marked.
    Chr* bare = make({0, 50, 0});
    EXPECT_TRUE(table().hitSphere(10, 1, bare, 1, {0, 50, 0}, 0, 0, 0, 0, nullptr));
    chrMarkHitLanded(*bare);
    EXPECT_FALSE(bare->runner.flags & ActRunner::kHitLanded);
    // Seen again in a later resolve the hit is no longer fresh.
    table().resolve();
    // The same attack number at the same place repeats the contact made by hand above. The memory
    // is still there, so the contact is an old one, and victimsOf lists fresh hits only.
    attack(attacker, 2, 10);
    table().resolve();
    EXPECT_TRUE(table().victimsOf(attacker).empty());
}

TEST_F(Combat, ThePlayersHitsInASwordStanceAreMarked) {
    // Stances 0..2 are the swords; -1 reads as a large unsigned number.
    const struct {
        bool byPlayer;
        int stance;
        bool marked;
    } cases[] = {{true, 0, true}, {true, 2, true}, {true, 3, false}, {true, -1, false}, {false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byPlayer << " " << c.stance);
        // With an empty table the victim's volume is entry 0 and this attack its first memory,
        // which the check below relies on.
        table().clear();
        Chr* victim = make({0, 0, 0});
        table().addCylinderVolume(30, 100, victim);
        Chr* attacker = make({0, 50, 0});
        characterList().player = c.byPlayer ? attacker : nullptr;
        const int stance = c.stance;
        // The stance is captured by value because the hook outlives this turn of the loop.
        chrRuntimeHooks().weaponType = [stance] { return stance; };
        table().hitSphere(10, 1, attacker, 1, {0, 50, 0}, 0, 0, 0, 0, nullptr);
        EXPECT_EQ((table().hitVolumes[0].memories[0].state & HitMemory::kSwordHit) != 0, c.marked);
    }
    // The pointer refers to a character of this test, so it is dropped before that character is
    // destroyed.
    characterList().player = nullptr;
}

TEST_F(Combat, FullMemoriesLetFurtherAttackersPass) {
    Chr* victim = make({0, 0, 0});
    table().addCylinderVolume(30, 100, victim);
    // Every turn brings a new attacker, so each takes a memory of its own and the 32 of this one
    // volume are used up. The next attacker finds no place and is refused without the callback
    // being called.
    for (int i = 0; i < HitVolume::kMemories; ++i)
        table().hitSphere(10, 1, make({0, 0, 0}), i, {0, 50, 0}, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(applied.size(), 32u);
    EXPECT_FALSE(table().hitSphere(10, 1, make({0, 0, 0}), 0, {0, 50, 0}, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(applied.size(), 32u);
}

// Memories belong to the slot, not to its owner: releasing the volume and adding another in the
// same slot leaves them in place. The new owner is therefore spared by an attack that had struck
// the old one, until a resolve finds the memory untouched.
TEST_F(Combat, AFreedSlotKeepsItsMemoriesUntilItsFirstResolve) {
    Chr* first = make({0, 0, 0});
    Chr* attacker = make({0, 50, 0});
    const int32_t slot = table().addCylinderVolume(30, 100, first);
    table().hitSphere(10, 1, attacker, 1, {0, 50, 0}, 0, 0, 0, 0, nullptr);
    table().releaseVolume(slot);
    table().resolve();  // a volume without an owner keeps its memories
    Chr* second = make({0, 0, 0});
    EXPECT_EQ(table().addCylinderVolume(30, 100, second), slot);
    EXPECT_EQ(table().hitVolumes[0].memories[0].attacker, attacker);
    // The same attack touching it now is an old contact: no hit.
    EXPECT_FALSE(table().hitSphere(10, 1, attacker, 1, {0, 50, 0}, 0, 0, 0, 0, nullptr));
    table().resolve();
    EXPECT_EQ(table().hitVolumes[0].memories[0].attacker, attacker);  // touched in this tick
    // Nothing has touched the volume since the last resolve, so this one drops the memory.
    table().resolve();
    EXPECT_EQ(table().hitVolumes[0].memories[0].attacker, nullptr);
}

TEST_F(Combat, SegmentsSweepInStepsOfTheirRadius) {
    // Volumes every 100 units along a segment of 400 from the attacker along its offset,
    // at the origin and away from it, pointing along +x and -x.
    const struct {
        float x0;
        float dir;
    } rows[] = {{0, 1}, {1000, 1}, {1000, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x0 << " " << row.dir);
        table().clear();
        applied.clear();
        std::vector<Chr*> targets;
        for (int i = 1; i <= 5; ++i) {
            // With radius 5 against the attack's 20 a target is struck within 25 of a step. The
            // last step at 360 reaches 385, so the targets at 100, 200 and 300 are hit and the one
            // at 400 is missed.
            targets.push_back(make({row.x0 + row.dir * 100.0f * static_cast<float>(i), 0, 0}));
            table().addSphereVolume(5, targets.back());
        }
        // It stands 50 beside the segment, beyond the reach of 25, so the first resolve misses it
        // and only the sideways sweep can strike it.
        Chr* between = make({row.x0 + row.dir * 200.0f, 0, 50});
        table().addSphereVolume(5, between);
        Chr* attacker = make({row.x0, 0, 0});
        AttackVolume& a = attack(attacker, 1, 20, AttackVolume::kOffset);
        a.offset = {row.dir * 400, 0, 0};
        table().resolve();
        // Spheres at 0, 20, ... 360: the steps end within one radius of the far end, so
        // the volumes at 400 and 500 are not reached.
        ASSERT_EQ(applied.size(), 3u);
        EXPECT_EQ(applied[0].sourceTag, 0u);
        // The far end is stored in full although the steps stop short of it.
        EXPECT_EQ(a.pointB.x, row.x0 + row.dir * 400.0f);
        EXPECT_TRUE(a.flags & AttackVolume::kFlagTested);
        // Moved sideways, each step sweeps the path back to the same step of the old
        // segment: the volume between the two is struck.
        applied.clear();
        attacker->frame.position.z = 100;
        table().resolve();
        // Targets on the old line give no second record, so the one entry is the volume passed on
        // the way.
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].victim, between);
    }
}

TEST_F(Combat, ASegmentToJointZeroIsASegment) {
    // Without a skeleton both joints stand at the attacker: a segment of length 0
    // still tests its first sphere.
    Chr* victim = make({0, 0, 0});
    table().addCylinderVolume(30, 100, victim);
    attack(make({0, 50, 0}), 1, 10, 0);
    table().resolve();
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(Combat, APointSweepsThePathFromItsLastPosition) {
    Chr* victim = make({0, 0, 200});
    table().addSphereVolume(5, victim);
    Chr* attacker = make({0, 0, 0});
    attack(attacker, 1, 10);
    // Nothing is in reach yet; this resolve fixes the position from which the next one sweeps.
    table().resolve();
    attacker->frame.position = {0, 0, 400};  // jumped over the victim within one tick
    table().resolve();
    EXPECT_EQ(applied.size(), 1u);
    // The path ends at the old position: a volume beyond it is not reached.
    Chr* behind = make({0, 0, -30});
    table().addSphereVolume(5, behind);
    attacker->frame.position = {0, 0, 600};
    table().resolve();
    // Only the victim behind matters here, so the records are searched instead of counted.
    for (const Applied& a : applied) EXPECT_NE(a.victim, behind);
}

TEST_F(Combat, ThePathSweepTestsEveryStepStrictlyBetweenItsEnds) {
    // The old position 400, the new 0, radius 10: spheres at 10, 20, ... 390 and none at 400.
    Chr* attacker = make({0, 0, 400});
    attack(attacker, 1, 10);
    table().resolve();
    // The reach is 10 + 5 = 15. From 10 this one is 12 away; from 0 or 20 it is about 15.6 away
    // and missed.
    Chr* first = make({12, 0, 10});  // reached only from 10
    // It is 8 from the step at 390 and 18 from the one at 380, so it proves that the last step
    // before the old position is tested.
    Chr* last = make({0, 0, 398});   // reached only from 390 (and 400)
    // It is 12 from 400 but 22 from 390, so a hit on it would mean that the old position was
    // tested again.
    Chr* end = make({0, 0, 412});    // reached only from 400
    for (Chr* c : {first, last, end}) table().addSphereVolume(5, c);
    attacker->frame.position = {0, 0, 0};
    table().resolve();
    std::vector<Chr*> struck;
    for (const Applied& a : applied) {
        struck.push_back(a.victim);
        EXPECT_EQ(a.sourceTag, 0u);
    }
    EXPECT_EQ(struck, (std::vector<Chr*>{first, last}));
}

TEST_F(Combat, AttacksOfRadiusZeroAreSkippedAndStopSelectsByKind) {
    Chr* victim = make({0, 0, 0});
    table().addCylinderVolume(30, 100, victim);
    Chr* attacker = make({0, 50, 0});
    // A segment advances by its radius, so one of radius 0 would never get to its end. It is
    // skipped but still marked as tested.
    AttackVolume& zero = attack(attacker, 1, 0, 3);
    table().resolve();
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(zero.flags & AttackVolume::kFlagTested);

    AttackVolume& plain = attack(attacker, 2, 10);
    // Without flags the attack belongs to neither kind: stopping kind 2 or kind 1 leaves it
    // running, and only kind 0 removes it.
    plain.flags = 0;
    table().stopAttacksOf(attacker, 2);
    EXPECT_EQ(plain.attacker, attacker);
    table().stopAttacksOf(attacker, 1);
    EXPECT_EQ(zero.attacker, nullptr);
    EXPECT_EQ(plain.attacker, attacker);
    table().stopAttacksOf(attacker, 0);
    EXPECT_EQ(plain.attacker, nullptr);

    attack(attacker, 3, 1.0f);  // any radius above 0 is tested
    table().resolve();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].attackId, 3);
}

TEST_F(Combat, ForgetAndClear) {
    Chr* victim = make({0, 0, 0});
    Chr* attacker = make({0, 50, 0});
    table().addCylinderVolume(30, 100, victim);
    table().addCylinderVolume(30, 100, attacker);
    attack(attacker, 1, 10);
    table().resolve();
    // The character is removed in all three of its roles: as the attacker in another volume's
    // memory, as the owner of a volume and as the attacker of an attack volume.
    table().forgetChr(attacker);
    EXPECT_EQ(table().hitVolumes[0].memories[0].attacker, nullptr);
    EXPECT_EQ(table().hitVolumes[1].owner, nullptr);
    EXPECT_EQ(table().attackVolumes[0].attacker, nullptr);
    table().clear();
    EXPECT_EQ(table().tick, 0);
    EXPECT_EQ(table().hitVolumes[0].owner, nullptr);
    EXPECT_EQ(table().addSphereVolume(1, victim), 0);
    // Counting starts at 1 because the line before took slot 0. One owner may fill the whole
    // table, and the next request gets -1 instead of a slot.
    for (int i = 1; i < AttackTable::kMaxVolumes; ++i) table().addSphereVolume(1, victim);
    EXPECT_EQ(table().addSphereVolume(1, victim), -1);
}

}  // namespace
