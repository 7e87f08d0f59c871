// The extended ACT commands on a loaded character with the fixture skeleton
// (Root, Spine, Head): joints by name, head turning and held items.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "chr_test_world.h"
#include "data/act.h"
#include "game/chr/act_extra.h"
#include "game/chr/chr_joints.h"
#include "game/chr/head_turn.h"
#include "game/combat/chr_act_load.h"
#include "game/floor/dungeon_harness.h"
#include "game/items/items.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::ChrItemHooks;

data::ActOperand num(float v) {
    data::ActOperand o;
    o.kind = data::kActOperandFloat;
    o.floatValue = v;
    o.intValue = static_cast<int32_t>(v);
    return o;
}
data::ActOperand text(const std::string& t) {
    data::ActOperand o;
    o.kind = data::kActOperandString;
    o.text = t;
    return o;
}
data::ActCmnd command(uint8_t code, data::ActOperandList operands = {}) {
    data::ActCmnd c;
    c.command = code;
    c.operands = std::move(operands);
    return c;
}

class ActExtra : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tag : {"E01A", "C23A", "C00A"}) world.files(tag, actFile({actAction("WAIT", {})}));
    }
    Chr* spawn(const char* tag) {
        Chr* chr = game::characterList().spawnNamed(tag, true);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        EXPECT_TRUE(game::chrLoadAct(*chr));
        return chr;
    }
    bool run(Chr& chr, const data::ActCmnd& c) { return game::actExtraCommand(chr, chr.runner, c); }
    void recordItems() {
        ChrItemHooks& h = game::chrItemHooks();
        h.access = [this](game::ItemInstance*, ChrItemHooks::Operation op) { ops.push_back(op); };
        h.liesInWorld = [this](const game::ItemInstance*) { return inWorld; };
        h.showAt = [this](game::ItemInstance*, const game::OrientFrame& at) { shownAt = at.position; };
    }

    ChrWorld world;
    std::vector<int> ops;
    bool inWorld = false;
    alchemy::Vec3 shownAt;
};

TEST_F(ActExtra, TagsOperandsAndJoints) {
    EXPECT_EQ(game::tagFromText("AB"), 0x4241u);
    EXPECT_EQ(game::tagFromText("C12AXYZ"), 0x41323143u);
    EXPECT_EQ(game::tagFromText(""), 0u);
    EXPECT_EQ(game::actOperandText(command(36, {num(1)}), 1), "");
    Chr* chr = spawn("E01A");
    EXPECT_EQ(game::chrJointIndex(*chr, "hEAD"), 2);
    EXPECT_EQ(game::chrJointIndex(*chr, "rOOT"), 0);
    EXPECT_EQ(game::chrJointIndex(*chr, "Xead"), -1);  // every character counts
    EXPECT_EQ(game::actOperandFloat(command(36, {num(1)}), 1), 0.0f);
    EXPECT_EQ(game::actOperandInt(command(36, {num(7)}), 0), 7);
    EXPECT_EQ(game::actOperandInt(command(36, {num(7)}), 1), 0);  // a missing whole operand is 0
    EXPECT_EQ(game::chrJointIndex(*chr, "Hea"), -1);
    EXPECT_EQ(game::chrJointIndex(*chr, "Neck"), -1);
    // Case is ignored over the whole alphabet, a to z.
    world.files("E02A", actFile({actAction("WAIT", {})}), {.bones = {{"Root", -1}, {"Zip_Az", 0}}});
    Chr* zipped = spawn("E02A");
    EXPECT_EQ(game::chrJointIndex(*zipped, "zIP_aZ"), 1);
    // Joint 0 is a joint too: a clip that holds the root 40 up puts joint 0's point there.
    world.files("E03A", actFile({actAction("WAIT", {})}), {.clips = {{"M001", 30, {0, 40, 0}}}});
    Chr* raised = spawn("E03A");
    raised->model.anim.play(0);
    EXPECT_FLOAT_EQ(game::chrJointWorldPoint(*raised, 0, 0, 0, 0).y, raised->frame.position.y + 40.0f);
    // Without a model (so without a skeleton) no joint is found: -1, as for a missing name.
    EXPECT_EQ(game::chrJointIndex(*game::characterList().spawnNamed("E01A", true), "Head"), -1);
    // No joint: the character's origin plus the offset turned by its axes.
    chr->frame.position = {100, 0, 50};
    chr->frame.right = {0, 0, -1};
    chr->frame.forward = {1, 0, 0};
    const alchemy::Vec3 p = game::chrJointWorldPoint(*chr, -1, 0, 0, 10);
    EXPECT_FLOAT_EQ(p.x, 110.0f);
    EXPECT_FLOAT_EQ(p.z, 50.0f);
}

TEST_F(ActExtra, DeclinedCodesAndHandledOnesWithNothingToDo) {
    Chr* chr = spawn("E01A");
    for (uint8_t code : {33, 39, 43, 47, 51, 54, 60, 31, 64}) EXPECT_FALSE(run(*chr, command(code))) << int(code);
    // Every code of its own is handled, also when it finds nothing to do.
    for (uint8_t code : {32, 34, 35, 36, 37, 38, 45, 46, 52, 53, 61, 62, 63})
        EXPECT_TRUE(run(*chr, command(code))) << int(code);
    EXPECT_TRUE(game::nturnStates().empty() || !game::nturnEntry(*chr).active);
    EXPECT_TRUE(chr->model.boneOverrides.empty());
}

TEST_F(ActExtra, HeadTurnKeepsOneOverrideAndReleasesOverThirtyFiveTicks) {
    Chr* chr = spawn("E01A");
    EXPECT_TRUE(run(*chr, command(44, {num(0), num(100), num(500)})));
    EXPECT_TRUE(run(*chr, command(44, {num(0), num(100), num(500)})));
    ASSERT_EQ(chr->model.boneOverrides.size(), 1u);
    EXPECT_EQ(chr->model.boneOverrides[0].bone, 2);
    for (int i = 0; i < 20; ++i) game::nturnTick(*chr);
    const game::NTurnState& e = game::nturnEntry(*chr);
    EXPECT_TRUE(e.active);
    EXPECT_NE(e.hist[0].x, 0.0f);  // the head follows the raised point

    EXPECT_TRUE(run(*chr, command(46)));
    const float before = e.hist[0].x;
    game::nturnTick(*chr);
    EXPECT_FLOAT_EQ(e.hist[0].x, before * 7.0f / 8.0f);
    for (int i = 1; i < 35; ++i) game::nturnTick(*chr);
    EXPECT_EQ(e.release, 35);
    EXPECT_EQ(chr->model.boneOverrides.size(), 1u);
    game::nturnTick(*chr);
    EXPECT_FALSE(e.active);
    EXPECT_TRUE(chr->model.boneOverrides.empty());
}

// NTurnPos in a room cell (first word's bits 12-15 = 1) looks at a point relative to the room
// whose number the word's low 4 bits give: room 1 at block column 2, row 1 has its origin at
// (2 x 1600 + 100, 1 x 1600 + 100). Any other cell, or none, keeps world coordinates.
TEST_F(ActExtra, APointInARoomCellIsRelativeToThatRoom) {
    DungeonHarness harness;
    harness.addRoom(0, 1, 1, 0, 0);
    harness.addRoom(1, 1, 1, 2, 1);
    game::setCurrentDungeon(&harness.dungeon);
    Chr* chr = spawn("E01A");
    const struct {
        std::optional<uint32_t> cell;
        alchemy::Vec3 target;
    } rows[] = {{0x1001u, {3310, 20, 1730}}, {0x2001u, {10, 20, 30}}, {0x1000u, {110, 20, 130}}, {{}, {10, 20, 30}}};
    for (const auto& row : rows) {
        uint32_t word = row.cell.value_or(0);
        chr->cell = row.cell ? &word : nullptr;
        run(*chr, command(44, {num(10), num(20), num(30)}));
        const game::NTurnState& e = game::nturnEntry(*chr);
        EXPECT_FLOAT_EQ(e.target.x, row.target.x) << row.cell.value_or(0);
        EXPECT_FLOAT_EQ(e.target.y, row.target.y) << row.cell.value_or(0);
        EXPECT_FLOAT_EQ(e.target.z, row.target.z) << row.cell.value_or(0);
        EXPECT_EQ(e.targetBone, -1);
    }
    chr->cell = nullptr;
    game::setCurrentDungeon(nullptr);
}

TEST_F(ActExtra, ATurnBeyondTheLimitsDriftsBack) {
    Chr* chr = spawn("E01A");
    run(*chr, command(44, {num(0), num(0), num(-500)}));  // straight behind
    game::NTurnState& e = game::nturnEntry(*chr);
    // Each newest angle loses a sixteenth of itself.
    const auto expectDrift = [](const alchemy::Vec3& got, const alchemy::Vec3& before) {
        EXPECT_FLOAT_EQ(got.x, before.x - before.x / 16.0f);
        EXPECT_FLOAT_EQ(got.y, before.y - before.y / 16.0f);
        EXPECT_FLOAT_EQ(got.z, before.z - before.z / 16.0f);
    };
    e.hist[0] = {0.3f, 0.8f, -0.2f};
    game::nturnTick(*chr);
    expectDrift(e.hist[0], {0.3f, 0.8f, -0.2f});
    // The head's override turns by the mean of the four history angles.
    alchemy::Vec3 sum;
    for (const alchemy::Vec3& a : e.hist) sum = sum + a;
    alchemy::Mat4 expected;
    alchemy::mat4FromEuler(expected, sum.x / 4.0f, sum.y / 4.0f, sum.z / 4.0f);
    ASSERT_EQ(chr->model.boneOverrides.size(), 1u);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(chr->model.boneOverrides[0].matrix[i], expected[i], 1e-6f) << i;
    // One angle past its limit is enough: a point 70 degrees aside at the head's height.
    Chr* aside = spawn("E01A");
    const alchemy::Vec3 head = game::chrJointWorldPoint(*aside, 2, 0, 0, 0);
    run(*aside, command(44, {num(head.x + 375.877f), num(head.y), num(head.z + 136.808f)}));
    game::NTurnState& f = game::nturnEntry(*aside);
    f.hist[0] = {0.1f, 0.2f, -0.1f};
    game::nturnTick(*aside);
    expectDrift(f.hist[0], {0.1f, 0.2f, -0.1f});
}

// The pitch toward a point is measured along the horizontal distance, whatever the yaw: a point
// turned 30 degrees aside at the same rise and distance is looked up at as steeply.
TEST_F(ActExtra, ThePitchIsTheSameAtAnyYaw) {
    float pitch[2] = {};
    for (int k = 0; k < 2; ++k) {
        Chr* chr = spawn("E01A");
        const alchemy::Vec3 head = game::chrJointWorldPoint(*chr, 2, 0, 0, 0);
        const float side = k == 0 ? 0.0f : 200.0f;
        const float ahead = k == 0 ? 400.0f : 346.41016f;
        run(*chr, command(44, {num(head.x + side), num(head.y + 100.0f), num(head.z + ahead)}));
        game::nturnTick(*chr);
        pitch[k] = game::nturnEntry(*chr).hist[0].x;
    }
    // From rest the head moves 1/16 of the way: -pitch about x (looking up is negative).
    EXPECT_NEAR(pitch[0], -std::atan2(100.0f, 400.0f) / 16.0f, 1e-4f);
    EXPECT_NEAR(pitch[1], pitch[0], 1e-4f);
}

// Within the limits the history's newest angles move 1/16 of the way toward the target's.
TEST_F(ActExtra, AHeadWithinTheLimitsApproachesByASixteenth) {
    Chr* chr = spawn("E01A");
    const alchemy::Vec3 head = game::chrJointWorldPoint(*chr, 2, 0, 0, 0);
    run(*chr, command(44, {num(head.x), num(head.y + 100.0f), num(head.z + 400.0f)}));
    game::NTurnState& e = game::nturnEntry(*chr);
    e.hist[0] = {0.1f, 0.2f, -0.1f};
    game::nturnTick(*chr);
    const float p = -std::atan2(100.0f, 400.0f);
    EXPECT_NEAR(e.hist[0].x, 0.1f - (0.1f - p) / 16.0f, 1e-4f);
    EXPECT_NEAR(e.hist[0].y, 0.2f - 0.2f / 16.0f, 1e-4f);
    EXPECT_NEAR(e.hist[0].z, -0.1f + 0.1f / 16.0f, 1e-4f);
    // A point 30 degrees aside at the head's height: the yaw approaches the same way.
    Chr* other = spawn("E01A");
    const alchemy::Vec3 at = game::chrJointWorldPoint(*other, 2, 0, 0, 0);
    run(*other, command(44, {num(at.x + 200.0f), num(at.y), num(at.z + 346.41016f)}));
    game::NTurnState& f = game::nturnEntry(*other);
    f.hist[0] = {0.0f, 0.2f, 0.0f};
    game::nturnTick(*other);
    const float q = 30.0f * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(f.hist[0].y, 0.2f - (0.2f - q) / 16.0f, 1e-4f);
    // A body rolled by a about its forward axis, looking straight ahead: the head's roll
    // approaches -a, the roll that levels it again.
    Chr* tilted = spawn("E01A");
    const float a = 0.35f;
    alchemy::Mat4 roll;
    alchemy::mat4FromEuler(roll, 0.0f, 0.0f, a);
    tilted->frame.right = {roll[0], roll[1], roll[2]};
    tilted->frame.up = {roll[4], roll[5], roll[6]};
    tilted->frame.forward = {roll[8], roll[9], roll[10]};
    const alchemy::Vec3 from = game::chrJointWorldPoint(*tilted, 2, 0, 0, 0);
    run(*tilted, command(44, {num(from.x), num(from.y), num(from.z + 400.0f)}));
    game::nturnTick(*tilted);
    const alchemy::Vec3 n = game::nturnEntry(*tilted).hist[0];
    EXPECT_NEAR(n.x, 0.0f, 1e-4f);
    EXPECT_NEAR(n.y, 0.0f, 1e-4f);
    EXPECT_NEAR(n.z, -a / 16.0f, 1e-4f);
}

// The yaw and the roll stay within 60 degrees to either side: 57 degrees is followed by a
// sixteenth, 63 degrees is past the limit and the resting head stays where it is.
TEST_F(ActExtra, YawAndRollAreFollowedUpToSixtyDegrees) {
    const struct {
        bool roll;
        float degrees;
        bool follows;
    } rows[] = {{false, 57, true}, {false, 63, false}, {false, -57, true}, {false, -63, false},
                {true, 57, true},  {true, 63, false},  {true, -57, true},  {true, -63, false}};
    for (const auto& row : rows) {
        const float a = row.degrees * std::numbers::pi_v<float> / 180.0f;
        Chr* chr = spawn("E01A");
        alchemy::Vec3 ahead{400.0f * std::sin(a), 0.0f, 400.0f * std::cos(a)};
        if (row.roll) {
            // The body rolled by -a about its forward axis: leveling the head takes a roll of a.
            alchemy::Mat4 m;
            alchemy::mat4FromEuler(m, 0.0f, 0.0f, -a);
            chr->frame.right = {m[0], m[1], m[2]};
            chr->frame.up = {m[4], m[5], m[6]};
            chr->frame.forward = {m[8], m[9], m[10]};
            ahead = {0.0f, 0.0f, 400.0f};
        }
        const alchemy::Vec3 head = game::chrJointWorldPoint(*chr, 2, 0, 0, 0);
        run(*chr, command(44, {num(head.x + ahead.x), num(head.y + ahead.y), num(head.z + ahead.z)}));
        game::nturnTick(*chr);
        const alchemy::Vec3 n = game::nturnEntry(*chr).hist[0];
        EXPECT_NEAR(row.roll ? n.z : n.y, row.follows ? a / 16.0f : 0.0f, 1e-4f) << row.roll << " " << row.degrees;
        EXPECT_NEAR(row.roll ? n.y : n.z, 0.0f, 1e-4f) << row.roll << " " << row.degrees;
    }
}

TEST_F(ActExtra, ATargetThatLeftTheListFreezesThePoint) {
    Chr* chr = spawn("E01A");
    Chr* other = spawn("C00A");
    other->frame.position = {0, 0, 300};
    EXPECT_TRUE(run(*chr, command(45, {text("C00A"), text("Head")})));
    game::nturnTick(*chr);
    const alchemy::Vec3 seen = game::nturnEntry(*chr).target;
    EXPECT_GT(seen.z, 250.0f);
    other->id += 1000;  // another character in the slot
    other->frame.position = {0, 0, -300};
    game::nturnTick(*chr);
    EXPECT_FLOAT_EQ(game::nturnEntry(*chr).target.z, seen.z);
    // A runner reset starts the release.
    chr->runner.stop();
    EXPECT_EQ(game::nturnEntry(*chr).ending, 1);
}

TEST_F(ActExtra, HeldItems) {
    recordItems();
    game::ItemInstance item;
    Chr* c23 = spawn("C23A");
    c23->heldItem = &item;
    run(*c23, command(35));
    EXPECT_EQ(c23->heldItem, nullptr);
    EXPECT_TRUE(ops.empty());

    Chr* enemy = spawn("E01A");
    enemy->heldItem = &item;
    inWorld = true;
    run(*enemy, command(35));
    enemy->heldItem = &item;
    inWorld = false;
    run(*enemy, command(35));
    EXPECT_EQ(ops, (std::vector<int>{ChrItemHooks::Retire, ChrItemHooks::Destroy}));
    ops.clear();

    enemy->heldItem = &item;
    run(*enemy, command(62, {num(0), num(0), num(10)}));
    EXPECT_NE(enemy->runner.flags & game::ActRunner::kHeldItemShown, 0u);
    EXPECT_FLOAT_EQ(shownAt.z, enemy->frame.position.z + 10.0f);
    run(*enemy, command(63));
    run(*enemy, command(63));  // a second hide finds nothing shown
    EXPECT_EQ(ops, (std::vector<int>{ChrItemHooks::PlaceInWorld, ChrItemHooks::TakeOutOfWorld}));

    run(*enemy, command(61, {num(1)}));
    EXPECT_EQ(enemy->itemPickup, 0u);
    run(*enemy, command(61, {num(0)}));
    EXPECT_EQ(enemy->itemPickup, 1u);
    run(*enemy, command(61, {num(1)}));
    EXPECT_EQ(enemy->itemPickup, 0u) << "any other value clears it";
    run(*enemy, command(61, {num(0)}));
    ops.clear();
    game::chrHideHeldItem(*enemy, 0);  // nothing shown: nothing taken out
    EXPECT_EQ(enemy->itemPickup, 0u);
    EXPECT_TRUE(ops.empty());
    game::chrHideHeldItem(*enemy, game::ActRunner::kHeldItemShown);
    EXPECT_EQ(ops, std::vector<int>{ChrItemHooks::TakeOutOfWorld});

    // HideItem with the shown bit but nothing in the hand clears the bit and touches no item.
    ops.clear();
    enemy->heldItem = nullptr;
    enemy->runner.flags |= game::ActRunner::kHeldItemShown;
    run(*enemy, command(63));
    EXPECT_EQ(enemy->runner.flags & game::ActRunner::kHeldItemShown, 0u);
    EXPECT_TRUE(ops.empty());

    // DropItem "ITEM": a non-player character or an enemy holding an item launches it at a random
    // yaw (angle -1) and leaves no throw to its throw state; one with empty hands does nothing.
    std::vector<std::pair<game::ItemInstance*, float>> launched;
    game::chrItemHooks().launch = [&launched](game::ItemInstance* i, float angle) { launched.push_back({i, angle}); };
    for (const Chr::Kind kind : {Chr::Npc, Chr::Enemy}) {
        Chr* holder = spawn("E01A");
        holder->kind = kind;
        holder->heldItem = &item;
        launched.clear();
        run(*holder, command(34, {text("ITEM"), num(1), num(2), num(3), text("")}));
        EXPECT_EQ(launched, (std::vector<std::pair<game::ItemInstance*, float>>{{&item, -1.0f}})) << kind;
        holder->heldItem = nullptr;
        launched.clear();
        run(*holder, command(34, {text("ITEM"), num(1), num(2), num(3), text("")}));
        EXPECT_TRUE(launched.empty()) << kind;
        EXPECT_EQ(holder->runner.flags & game::ActRunner::kThrowDue, 0u) << kind;
    }
    game::chrItemHooks().launch = nullptr;
}

TEST_F(ActExtra, TrailsTakeTheirSlotJointAndShapeFromTheOperands) {
    std::vector<std::vector<int32_t>> started;
    game::actRunnerHooks().trailStart = [&started](Chr*, int32_t slot, int32_t bone, int32_t axis, int32_t base,
                                                   int32_t length) {
        started.push_back({slot, bone, axis, base, length});
    };
    Chr* chr = spawn("E01A");
    run(*chr, command(36, {num(1), text("Spine")}));
    run(*chr, command(37, {num(1), num(5), num(6), num(7), text("Head")}));
    EXPECT_EQ(started, (std::vector<std::vector<int32_t>>{{1, 1, 2, 0, 0}, {1, 2, 5, 6, 7}}));
    game::actRunnerHooks().trailStart = nullptr;
    // TrackEnd: the slot, then the frames the trail takes to fade.
    std::vector<std::pair<int32_t, int32_t>> stopped;
    game::actRunnerHooks().trailStop = [&stopped](Chr*, int32_t slot, int32_t frames) {
        stopped.push_back({slot, frames});
    };
    EXPECT_TRUE(run(*chr, command(38, {num(3), num(12)})));
    EXPECT_EQ(stopped, (std::vector<std::pair<int32_t, int32_t>>{{3, 12}}));
    game::actRunnerHooks().trailStop = nullptr;
}

TEST_F(ActExtra, ThePlayerThrowingItsItemOnlyRaisesTheThrowBit) {
    Chr* player = spawn("C00A");
    player->kind = Chr::Player;
    run(*player, command(32, {text("ITEM"), num(0), num(50), num(0), num(0), num(0), text("Head")}));
    EXPECT_NE(player->runner.flags & game::ActRunner::kThrowDue, 0u);
    EXPECT_GT(player->runner.dropPoint.y, 0.0f);
    // DropItem: the offset's three operands from the character's origin (no joint named).
    player->frame.position = {100, 0, 50};
    run(*player, command(34, {text("ITEM"), num(1), num(2), num(3), text("")}));
    EXPECT_FLOAT_EQ(player->runner.dropPoint.x, 101.0f);
    EXPECT_FLOAT_EQ(player->runner.dropPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(player->runner.dropPoint.z, 53.0f);
    run(*player, command(34, {text("ITEM"), num(1), num(2), num(3), text("Head")}));  // at the joint
    const alchemy::Vec3 atHead = game::chrJointWorldPoint(*player, 2, 1, 2, 3);
    EXPECT_FLOAT_EQ(player->runner.dropPoint.y, atHead.y);
    EXPECT_GT(atHead.y, 2.0f);
}

// ObjThrow of another tag spawns it and throws the item the new entity carries
// from the drop point, along the forward axis pitched and then turned, at 30.
TEST_F(ActExtra, ObjThrowOfAnItemTagThrowsTheItemItSpawned) {
    struct Throw {
        game::ItemInstance* item;
        alchemy::Vec3 from, velocity;
        Chr* thrower;
    };
    std::vector<Throw> thrown;
    game::chrItemHooks().throwItem = [&thrown](game::ItemInstance* i, const alchemy::Vec3& from,
                                               const alchemy::Vec3& velocity, Chr* thrower) {
        thrown.push_back({i, from, velocity, thrower});
    };
    Chr* enemy = spawn("E01A");
    enemy->frame.position = {100, 0, 50};
    const alchemy::Vec3 atHead = game::chrJointWorldPoint(*enemy, 2, 1, 2, 3);
    EXPECT_GT(atHead.y, 2.0f);  // the joint, not the origin
    // clang-format off
    const struct { float yaw, pitch; alchemy::Vec3 velocity; } rows[] = {
        {0, 0, {0, 0, 30}}, {0, 90, {0, 30, 0}}, {90, 0, {30, 0, 0}}, {45, 0, {21.2132f, 0, 21.2132f}},
        {90, 45, {21.2132f, 21.2132f, 0}},  // pitched first, then turned
    };
    // clang-format on
    for (const auto& r : rows) {
        thrown.clear();
        run(*enemy, command(32, {text("SD01"), num(1), num(2), num(3), num(r.yaw), num(r.pitch), text("Head")}));
        const Chr* spawned = game::characterList().live.back();
        ASSERT_NE(spawned->itemLink, nullptr);
        ASSERT_EQ(thrown.size(), 1u) << r.yaw << " " << r.pitch;
        EXPECT_EQ(thrown[0].item, spawned->itemLink);
        EXPECT_EQ(thrown[0].thrower, enemy);
        EXPECT_FLOAT_EQ(thrown[0].from.x, atHead.x);
        EXPECT_FLOAT_EQ(thrown[0].from.y, atHead.y);
        EXPECT_FLOAT_EQ(thrown[0].from.z, atHead.z);
        EXPECT_NEAR(thrown[0].velocity.x, r.velocity.x, 1e-4f) << r.yaw << " " << r.pitch;
        EXPECT_NEAR(thrown[0].velocity.y, r.velocity.y, 1e-4f) << r.yaw << " " << r.pitch;
        EXPECT_NEAR(thrown[0].velocity.z, r.velocity.z, 1e-4f) << r.yaw << " " << r.pitch;
    }
    // A tag that spawns no item entity throws nothing; "ITEM" by an enemy with
    // empty hands neither throws nor leaves the throw to its throw state.
    thrown.clear();
    run(*enemy, command(32, {text("E01A"), num(0), num(0), num(0), num(0), num(0), text("")}));
    run(*enemy, command(32, {text("ITEM"), num(0), num(0), num(0), num(0), num(0), text("")}));
    EXPECT_TRUE(thrown.empty());
    EXPECT_EQ(enemy->runner.flags & game::ActRunner::kThrowDue, 0u);

    // DropItem of an item tag spawns it at the drop point and launches it at angle 0.
    std::vector<std::pair<game::ItemInstance*, float>> launched;
    game::chrItemHooks().launch = [&launched](game::ItemInstance* i, float angle) { launched.push_back({i, angle}); };
    run(*enemy, command(34, {text("SD01"), num(1), num(2), num(3), text("Head")}));
    const Chr* dropped = game::characterList().live.back();
    ASSERT_NE(dropped->itemLink, nullptr);
    EXPECT_EQ(launched, (std::vector<std::pair<game::ItemInstance*, float>>{{dropped->itemLink, 0.0f}}));
    EXPECT_FLOAT_EQ(dropped->frame.position.y, atHead.y);
    game::chrItemHooks().launch = nullptr;
}

}  // namespace
}  // namespace zimbrel::test
