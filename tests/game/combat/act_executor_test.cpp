// The ACT command executor on a loaded character (skeleton Root, Spine, Head):
// the fields each command writes, the attack sweeps it opens and ends, spawns,
// the throws with their random draws, and the per-update turning and squash.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "alchemy/anim_clock.h"
#include "alchemy/mat4.h"
#include "data/act.h"
#include "fixtures/item_tables.h"
#include "game/ai/ai_seq.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/chr_tag.h"
#include "game/chr/chr_test_world.h"
#include "game/combat/act_executor.h"
#include "game/combat/attack_table.h"
#include "game/combat/chr_act_load.h"
#include "game/combat/damage.h"
#include "game/combat/move_hooks.h"
#include "game/floor/dungeon_harness.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"

namespace zimbrel::test {
namespace {

using alchemy::Vec3;
using game::Chr;

// An operand: a number (int and float fields both set) or a text.
using Arg = std::variant<float, std::string>;

data::ActCmnd act(uint8_t code, std::vector<Arg> args = {}) {
    data::ActCmnd c;
    c.command = code;
    for (const Arg& a : args) {
        data::ActOperand o;
        if (const float* v = std::get_if<float>(&a)) {
            o.kind = data::kActOperandFloat;
            o.floatValue = *v;
            o.intValue = static_cast<int32_t>(*v);
        } else {
            o.kind = data::kActOperandString;
            o.text = std::get<std::string>(a);
        }
        c.operands.push_back(o);
    }
    return c;
}

class ActExecutor : public testing::Test {
protected:
    ActExecutor() {
        for (const char* tag : {"E01A", "E02A", "C00A"}) world.files(tag, actFile({actAction("WAIT", {})}));
        chr = spawn("E01A");
        chr->kind = Chr::Enemy;
    }
    Chr* spawn(const char* tag) {
        Chr* c = game::characterList().spawnNamed(tag, true);
        EXPECT_TRUE(game::chrLoadModel(*c));
        EXPECT_TRUE(game::chrLoadAct(*c));
        return c;
    }
    void run(const data::ActCmnd& c) { game::actRunCommand(*chr, chr->runner, c); }
    std::vector<const game::AttackVolume*> attacks() {
        std::vector<const game::AttackVolume*> out;
        for (const game::AttackVolume& a : game::attackTable().attackVolumes)
            if (a.attacker != nullptr) out.push_back(&a);
        return out;
    }

    ChrWorld world;
    Chr* chr = nullptr;
};

TEST_F(ActExecutor, AttackCodesFillTheThreeWords) {
    // clang-format off
    const struct { int32_t code; uint32_t damage, status, effect; } cases[] = {
        {1, 0, 0, 0x2}, {4, 0, 0, 0x10}, {5, 0x1, 0, 0}, {7, 0x4, 0, 0}, {8, 0x1, 0, 0x1},
        {9, 0, 0x1, 0}, {16, 0, 0x80, 0}, {17, 0, 0, 0x20}, {38, 0, 0, 0x4000000}, {0, 0, 0, 0}, {39, 0, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        uint32_t d = 0, s = 0, e = 0;
        game::actAttackCodeBits(c.code, d, s, e);
        EXPECT_EQ(d, c.damage) << c.code;
        EXPECT_EQ(s, c.status) << c.code;
        EXPECT_EQ(e, c.effect) << c.code;
    }
}

TEST_F(ActExecutor, HitCommandsOpenSweepsAndHitEndFreesOnlyTheFirstMatch) {
    run(act(10, {7.0f, 2.5f, 5.0f, 9.0f, 17.0f, 0.0f, 30.0f, std::string("Head")}));
    run(act(11, {7.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, std::string("Root"), std::string("Spine")}));
    run(act(12, {8.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, std::string("Spine"), 0.0f, 0.0f, 50.0f}));
    EXPECT_NE(chr->runner.flags & game::actflag::kAttackIssued, 0u);
    std::vector<const game::AttackVolume*> a = attacks();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0]->attackId, 7);
    EXPECT_EQ(a[0]->power, 2.5f);
    EXPECT_EQ(a[0]->radius, 30.0f);
    EXPECT_EQ(a[0]->joint1, 2);
    EXPECT_EQ(a[0]->joint2, game::AttackVolume::kPoint);
    EXPECT_EQ(a[0]->damageBits, 0x1u);
    EXPECT_EQ(a[0]->statusBits, 0x1u);
    EXPECT_EQ(a[0]->effectBits, 0x20u);
    EXPECT_EQ(a[0]->flags, game::AttackVolume::kFlagAct);
    EXPECT_EQ(a[1]->joint1, 0);
    EXPECT_EQ(a[1]->joint2, 1);
    EXPECT_EQ(a[1]->damageBits, 0u);  // attack codes 0 add nothing
    EXPECT_EQ(a[1]->statusBits, 0u);
    EXPECT_EQ(a[1]->effectBits, 0u);
    EXPECT_EQ(a[2]->joint2, game::AttackVolume::kOffset);
    EXPECT_EQ(a[2]->offset, (Vec3{0.0f, 0.0f, 50.0f}));
    chr->runner.flags |= game::actflag::kReachExtended;
    run(act(13, {7.0f}));
    a = attacks();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->attackId, 7);  // the second sweep with id 7 stays until another HitEnd
    EXPECT_EQ(a[0]->radius, 20.0f);
    EXPECT_EQ(chr->runner.flags & game::actflag::kReachExtended, 0u);
    // A sweep not made by an attack command stays through HitEnd.
    game::attackTable().clear();
    game::AttackVolume& plain = game::attackTable().attackVolumes[0];
    plain.attacker = chr;
    plain.attackId = 9;
    plain.radius = 5.0f;
    run(act(10, {9.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, std::string("Head")}));
    run(act(13, {9.0f}));
    EXPECT_EQ(plain.attacker, chr);
    EXPECT_EQ(game::attackTable().attackVolumes[1].attacker, nullptr);
    // Hit_c's offset is operands 8, 9 and 10; its fourth attack code (operand 5) counts too.
    game::attackTable().clear();
    run(act(12, {8.0f, 1.0f, 0.0f, 0.0f, 0.0f, 4.0f, 10.0f, std::string("Spine"), 5.0f, 6.0f, 7.0f}));
    ASSERT_EQ(attacks().size(), 1u);
    EXPECT_EQ(attacks()[0]->offset, (Vec3{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(attacks()[0]->effectBits, 0x10u);
    // The player's attack-start rows lengthen Hit_c's offset (a stat-29 row to 25); Hit_a has none.
    game::characterList().player = chr;
    game::chrRuntimeHooks().equipModifiers = [](std::vector<game::EquipModifierRow>& out) {
        out = {game::EquipModifierRow{.stat = 29, .mode = 2, .value = 25, .chance = 100}};
    };
    game::attackTable().clear();
    chr->runner.flags = 0;
    run(act(10, {9.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, std::string("Head")}));
    EXPECT_EQ(chr->runner.flags & game::actflag::kReachExtended, 0u);
    run(act(12, {8.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, std::string("Spine"), 0.0f, 0.0f, 50.0f}));
    ASSERT_EQ(attacks().size(), 2u);
    EXPECT_EQ(attacks()[1]->offset, (Vec3{0.0f, 0.0f, 25.0f}));
    EXPECT_NE(chr->runner.flags & game::actflag::kReachExtended, 0u);
    game::characterList().player = nullptr;
    game::chrRuntimeHooks().equipModifiers = nullptr;
    // A full table: no volume, the runner is still marked as attacking.
    for (game::AttackVolume& v : game::attackTable().attackVolumes) v.attacker = chr;
    chr->runner.flags = 0;
    run(act(10, {9.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, std::string("Head")}));
    EXPECT_NE(chr->runner.flags & game::actflag::kAttackIssued, 0u);
    game::attackTable().clear();
}

TEST_F(ActExecutor, CombatJointsMatchTheirNameExactlyAndThrowJointsIgnoreCase) {
    run(act(10, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, std::string("head")}));
    run(act(11, {2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, std::string("Root"), std::string("SPINE")}));
    std::vector<const game::AttackVolume*> a = attacks();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->joint1, -1);
    EXPECT_EQ(a[1]->joint1, 0);
    EXPECT_EQ(a[1]->joint2, -1);
    game::attackTable().clear();

    // The points at a joint, with the skeleton posed for this clock reading: Head 100 units
    // up. An enemy without a held item throws nothing.
    chr->boneCache.assign(3, alchemy::kMat4Identity);
    alchemy::mat4SetTranslation(chr->boneCache[2], {0.0f, 100.0f, 0.0f});
    chr->boneCacheStamp = static_cast<int64_t>(alchemy::animClockNow());
    auto pointAt = [&](uint8_t code, const std::string& joint) {
        if (code == 31)
            run(act(31, {std::string("ITEM"), 0.0f, 0.0f, 0.0f, joint}));
        else
            run(act(33, {std::string("ITEM"), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, joint}));
        return chr->runner.dropPoint;
    };
    const Vec3 head = pointAt(33, "Head");
    const Vec3 origin = pointAt(33, "Nowhere");
    ASSERT_NE(head, origin);
    EXPECT_EQ(pointAt(33, "HEAD"), head);
    EXPECT_EQ(pointAt(31, "Head"), head);
    EXPECT_EQ(pointAt(31, "HEAD"), origin);

    // An enemy holding an item throws it from the point along its forward axis raised by
    // 0.5, at speed 30.
    static Vec3 aim;
    game::chrItemHooks().throwFromHand = [](game::ItemInstance*, const Vec3&, const Vec3& v, Chr&) { aim = v; };
    game::ItemInstance held;
    chr->heldItem = &held;
    chr->frame.forward = {0.0f, 0.0f, 1.0f};
    run(act(31, {std::string("ITEM"), 0.0f, 0.0f, 0.0f, std::string("Head")}));
    EXPECT_NEAR(aim.x, 0.0f, 1e-4f);
    EXPECT_NEAR(aim.y, 30.0f * 0.5f / std::sqrt(1.25f), 1e-3f);
    EXPECT_NEAR(aim.z, 30.0f / std::sqrt(1.25f), 1e-3f);
    // ThrowItm turns the forward axis by the yaw in degrees about +y (right-handed).
    run(act(33, {std::string("ITEM"), 0.0f, 0.0f, 0.0f, 90.0f, 0.0f, 10.0f, std::string("Head")}));
    EXPECT_NEAR(aim.x, 10.0f, 1e-3f);
    EXPECT_NEAR(aim.y, 0.0f, 1e-3f);
    EXPECT_NEAR(aim.z, 0.0f, 1e-3f);
    chr->heldItem = nullptr;

    // A sweep from Head down to Root (joint 0) strikes between the two joints.
    static int struck = 0;
    struck = 0;
    game::attackTable().applyHit = [](float, Chr&, Chr*, uint32_t&, uint32_t&, uint32_t&, uint32_t, int32_t, Chr*) {
        ++struck;
        return 1;
    };
    Chr victim;
    victim.state |= Chr::kStateActive;
    victim.frame.position = chr->frame.position + Vec3{12.0f, 50.0f, 0.0f};
    game::attackTable().addSphereVolume(5, &victim);
    run(act(11, {3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, std::string("Head"), std::string("Root")}));
    game::attackTable().resolve();
    EXPECT_EQ(struck, 1);
    game::attackTable().clear();
    game::attackTable().applyHit = &game::combatApplyHit;
}

TEST_F(ActExecutor, MovementCommandsSetTheBody) {
    chr->body.gravityScale = 1.0f;
    run(act(15, {-2.0f}));
    EXPECT_EQ(chr->body.speedDecay, 0.0f);  // not moving: no acceleration
    run(act(16, {12.0f, 30.0f, 8.0f}));
    EXPECT_EQ(chr->body.speed, 12.0f);
    EXPECT_EQ(chr->body.yaw, 30.0f);
    EXPECT_EQ(chr->body.fallSpeed, -8.0f);
    EXPECT_TRUE(chr->body.airborne());
    EXPECT_EQ(chr->body.gravityScale, 1.0f);
    run(act(15, {-2.0f}));
    EXPECT_EQ(chr->body.speedDecay, -2.0f);
    run(act(16, {12.0f, 30.0f, 8.0f}));
    EXPECT_EQ(chr->body.speedDecay, 0.0f);  // a jump starts without deceleration
    run(act(16, {0.0f}));
    EXPECT_EQ(chr->body.speed, 0.0f);
    EXPECT_EQ(chr->body.speedDecay, 0.0f);
    // A jump of speed 0 only stops: the body stays on the ground, its yaw and fall kept.
    chr->body.flags &= ~game::Phys::kAirborne;
    chr->body.yaw = 45.0f;
    chr->body.fallSpeed = 3.0f;
    run(act(16, {0.0f, 90.0f, 8.0f}));
    EXPECT_FALSE(chr->body.airborne());
    EXPECT_EQ(chr->body.yaw, 45.0f);
    EXPECT_EQ(chr->body.fallSpeed, 3.0f);
    Chr* floater = spawn("E02A");
    floater->body.gravityScale = 1.0f;  // a spawn without a body radius starts at 0
    game::actRunCommand(*floater, floater->runner, act(16, {5.0f, 0.0f, 1.0f}));
    EXPECT_EQ(floater->body.gravityScale, 0.0f);
}

TEST_F(ActExecutor, LookPositionScaleAndFlags) {
    chr->frame.position.y = 30.0f;
    run(act(43, {25.0f, 40.0f}));
    EXPECT_EQ(chr->collider.owner, chr);
    EXPECT_EQ(chr->collider.radius, 25.0f);
    EXPECT_EQ(chr->collider.heightOffset, 40.0f);
    EXPECT_EQ(chr->collider.halfX, -1.0f);
    EXPECT_EQ(chr->collider.halfZ, -1.0f);
    EXPECT_EQ(chr->collider.top, 70.0f);
    run(act(55, {2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(chr->scale, (std::array<float, 3>{2.0f, 3.0f, 4.0f}));
    // Fade: frames, mode = operand 1 | operand 2 << 4, the start and the target colour.
    run(act(39, {10.0f, 2.0f, 3.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_TRUE(chr->model.tint.active);
    EXPECT_EQ(chr->model.tint.mode, 0x32u);
    EXPECT_EQ(chr->model.tint.frames, 10);
    EXPECT_EQ(chr->model.tint.startColour, (game::ChrTint::Colour{0.125f, 0.25f, 0.375f, 0.5f}));
    EXPECT_EQ(chr->model.tint.targetColour, (game::ChrTint::Colour{0.625f, 0.75f, 0.875f, 1.0f}));
    // A start colour whose fourth value is below 0 keeps the colour where the tint stands.
    const game::ChrTint::Colour standing = chr->model.tint.currentColour;
    run(act(39, {10.0f, 2.0f, 3.0f, 0.9f, 0.9f, 0.9f, -1.0f, 0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_EQ(chr->model.tint.startColour, standing);
    // A fourth value of 0 is a start colour.
    run(act(39, {10.0f, 2.0f, 3.0f, 0.25f, 0.25f, 0.25f, 0.0f, 0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_EQ(chr->model.tint.startColour, (game::ChrTint::Colour{0.25f, 0.25f, 0.25f, 0.0f}));
    run(act(40, {0.0f}));
    EXPECT_FALSE(chr->model.tint.active);
    run(act(57, {1.0f}));
    EXPECT_NE(chr->runner.flags & game::actflag::kInvincible, 0u);
    run(act(57, {0.0f}));
    EXPECT_EQ(chr->runner.flags & game::actflag::kInvincible, 0u);
    // SetPos without a room: world coordinates, then a turn of 90 degrees.
    run(act(54, {100.0f, 5.0f, -40.0f, 90.0f}));
    EXPECT_EQ(chr->frame.position, (Vec3{100.0f, 5.0f, -40.0f}));
    EXPECT_NEAR(std::fabs(chr->frame.forward.x), 1.0f, 1e-5f);
    // In a room (cell word 0x1003): x and z are relative to room 3's origin.
    game::moveHooks().roomOriginX = [](int room) { return 1000.0f * static_cast<float>(room) + 100.0f; };
    game::moveHooks().roomOriginZ = [](int room) { return 10.0f * static_cast<float>(room) + 7.0f; };
    uint32_t roomCell = 0x1003;
    chr->cell = &roomCell;
    run(act(54, {100.0f, 5.0f, -40.0f, 0.0f}));
    EXPECT_EQ(chr->frame.position, (Vec3{3200.0f, 5.0f, -3.0f}));
    chr->cell = nullptr;
    game::moveHooks().roomOriginX = nullptr;
    game::moveHooks().roomOriginZ = nullptr;
    // Flags: set with a non-zero second operand, clear otherwise; ChkFlag compares as a byte.
    run(act(59, {700.0f, 1.0f}));
    EXPECT_TRUE(game::GameFlags::instance().test(700));
    data::ActCmnd check = act(60, {700.0f, 257.0f});
    check.children.push_back(act(55, {1.0f, 1.0f, 1.0f}));
    run(check);
    EXPECT_EQ(chr->scale[0], 1.0f);
    run(act(59, {700.0f}));
    EXPECT_FALSE(game::GameFlags::instance().test(700));
    run(act(59, {700.0f, 1.0f}));
    run(act(59, {700.0f, 0.0f}));
    EXPECT_FALSE(game::GameFlags::instance().test(700));  // a second operand of 0 clears
    // A clear flag matches 0 (also 256, as a byte) and not 1.
    for (const float value : {0.0f, 256.0f, 1.0f}) {
        data::ActCmnd clear = act(60, {700.0f, value});
        clear.children.push_back(act(55, {1.0f, 1.0f, 1.0f}));
        chr->scale = {2.0f, 2.0f, 2.0f};
        run(clear);
        EXPECT_EQ(chr->scale[0], value == 1.0f ? 2.0f : 1.0f) << value;
    }
    // Destroy needs flag bit 0.
    chr->flags &= ~Chr::kFlagInWorld;
    run(act(51));
    EXPECT_EQ(chr->flags & Chr::kFlagRemoved, 0u);
    chr->flags |= Chr::kFlagInWorld;
    run(act(51));
    EXPECT_EQ(chr->flags & 0x30000000u, 0x30000000u);
}

TEST_F(ActExecutor, SquashShrinksTheWidthAndStretchesTheHeightEachTick) {
    run(act(56, {1.0f}));
    EXPECT_EQ(chr->runner.executorMode, 1);
    game::chrSquashStep(*chr);
    EXPECT_FLOAT_EQ(chr->scale[0], 0.67f);
    EXPECT_FLOAT_EQ(chr->scale[1], 1.2f);
    int ticks = 1;
    while (chr->scale[0] > 0.001f && ticks < 100) {
        game::chrSquashStep(*chr);
        ++ticks;
    }
    EXPECT_EQ(chr->scale[0], 0.001f);
    EXPECT_EQ(chr->scale[2], 0.001f);
    const float height = chr->scale[1];
    game::chrSquashStep(*chr);
    EXPECT_EQ(chr->scale[1], height);
    // A width whose next step is still at least 0.001 (here exactly 0.001) shrinks as
    // any other, and so does the depth.
    for (const float width : {0.0016f, 0.00149253744f}) {
        chr->scale = {width, 1.0f, 1.0f};
        game::chrSquashStep(*chr);
        EXPECT_EQ(chr->scale[0], width - width * 0.33f) << width;
        EXPECT_FLOAT_EQ(chr->scale[2], 0.67f) << width;
    }
    ASSERT_EQ(0.00149253744f - 0.00149253744f * 0.33f, 0.001f);
    // Just above 0.001 the next width would fall below it: width and depth become 0.001.
    chr->scale = {0.00105f, 1.0f, 1.0f};
    game::chrSquashStep(*chr);
    EXPECT_EQ(chr->scale, (std::array<float, 3>{0.001f, 1.2f, 0.001f}));
}

TEST_F(ActExecutor, TurningTracksAPointOrACharacterUntilRotYEnd) {
    chr->frame.forward = {0.0f, 0.0f, 1.0f};
    run(act(47, {500.0f, 7.0f, 0.0f, 180.0f}));
    EXPECT_EQ(chr->turnToward.active, 1);
    EXPECT_EQ(chr->turnToward.point, (Vec3{500.0f, 7.0f, 0.0f}));
    game::chrTurnToTrackedPoint(*chr);
    EXPECT_NEAR(chr->frame.forward.x, 1.0f, 1e-4f);
    Chr* other = spawn("C00A");
    other->frame.position = {0.0f, 0.0f, -300.0f};
    run(act(48, {std::string("C00A"), 180.0f, 0.0f}));
    EXPECT_EQ(chr->turnToward.target.get(), other);
    game::chrTurnToTrackedPoint(*chr);
    EXPECT_EQ(chr->turnToward.point, other->frame.position);
    EXPECT_NEAR(chr->frame.forward.z, -1.0f, 1e-4f);
    // An angle offset of 90 degrees turns the tracked direction to the side.
    run(act(48, {std::string("C00A"), 180.0f, 90.0f}));
    game::chrTurnToTrackedPoint(*chr);
    EXPECT_NEAR(std::fabs(chr->frame.forward.x), 1.0f, 1e-4f);
    // A removed character is passed over for the next of that tag.
    other->flags |= Chr::kFlagRemoved;
    Chr* second = spawn("C00A");
    run(act(48, {std::string("C00A"), 180.0f, 0.0f}));
    EXPECT_EQ(chr->turnToward.target.get(), second);
    // An enemy (kind 2) is tracked as well.
    Chr* enemy = spawn("E02A");
    run(act(48, {std::string("E02A"), 180.0f, 0.0f}));
    EXPECT_EQ(chr->turnToward.target.get(), enemy);
    run(act(49, {0.0f}));
    EXPECT_EQ(chr->turnToward.active, 0);
    EXPECT_EQ(chr->turnToward.target.get(), nullptr);
    // Away from the origin, toward a point a quarter turn off and 50 above: the
    // turn is proportional (90 x 90 / 180 = 45 degrees), then it faces it, level.
    chr->frame.position = {1000.0f, 0.0f, 0.0f};
    chr->frame.face({1.0f, 0.0f, 0.0f});
    run(act(47, {1000.0f, 50.0f, 1.0f, 90.0f}));
    game::chrTurnToTrackedPoint(*chr);
    EXPECT_NEAR(chr->frame.forward.x, std::sqrt(0.5f), 0.02f);
    EXPECT_NEAR(chr->frame.forward.z, std::sqrt(0.5f), 0.02f);
    for (int tick = 0; tick < 12; ++tick) game::chrTurnToTrackedPoint(*chr);
    EXPECT_EQ(chr->frame.forward, (Vec3{0.0f, 0.0f, 1.0f}));
}

TEST_F(ActExecutor, EnemySpawnsAtTheJointOffsetWithItsFirstAction) {
    chr->frame.position = {100.0f, 0.0f, 100.0f};
    run(act(41, {std::string("E02A"), std::string("ATTACK0123"), 90.0f, 0.0f, 0.0f, 50.0f, std::string("")}));
    Chr* spawned = game::characterList().live.back();
    ASSERT_NE(spawned, chr);
    EXPECT_EQ(spawned->frame.position, (Vec3{100.0f, 0.0f, 150.0f}));
    EXPECT_EQ(spawned->previousPosition, spawned->frame.position);
    EXPECT_EQ(chr->runner.dropPoint, spawned->frame.position);
    EXPECT_NEAR(std::fabs(spawned->frame.forward.x), 1.0f, 1e-5f);
    EXPECT_EQ(std::string(spawned->ai.pendingAction.data(), 8), "ATTACK01");
    // At a joint (operand 6): Head posed 100 units up.
    chr->boneCache.assign(3, alchemy::kMat4Identity);
    alchemy::mat4SetTranslation(chr->boneCache[2], {0.0f, 100.0f, 0.0f});
    chr->boneCacheStamp = static_cast<int64_t>(alchemy::animClockNow());
    run(act(41, {std::string("E02A"), std::string("WAIT"), 0.0f, 0.0f, 0.0f, 50.0f, std::string("Head")}));
    EXPECT_EQ(game::characterList().live.back()->frame.position, (Vec3{100.0f, 100.0f, 150.0f}));
}

// Object with any tag but "ITEM" spawns it (live) and hands it to the projectile launch
// with the point at the joint and the joint's index.
TEST_F(ActExecutor, ObjectLaunchesItsSpawnFromTheJointOffset) {
    chr->frame.position = {100.0f, 0.0f, 100.0f};
    chr->boneCache.assign(3, alchemy::kMat4Identity);
    alchemy::mat4SetTranslation(chr->boneCache[2], {0.0f, 100.0f, 0.0f});
    chr->boneCacheStamp = static_cast<int64_t>(alchemy::animClockNow());
    struct Launch {
        Chr* projectile = nullptr;
        const Chr* shooter = nullptr;
        Vec3 point;
        int32_t joint = -9;
    };
    static Launch seen;
    seen = {};
    game::actRunnerHooks().launchProjectile = [](Chr& projectile, Chr& shooter, const Vec3& point, int32_t joint) {
        seen = {&projectile, &shooter, point, joint};
    };
    run(act(31, {std::string("E02A"), 10.0f, 20.0f, 30.0f, std::string("Head")}));
    ASSERT_NE(seen.projectile, nullptr);
    EXPECT_EQ(seen.projectile, game::characterList().live.back());  // spawned into the live list
    EXPECT_EQ(game::chrTagText(*seen.projectile), "E02A");
    EXPECT_EQ(seen.shooter, chr);
    EXPECT_EQ(seen.point, (Vec3{110.0f, 120.0f, 130.0f}));
    EXPECT_EQ(seen.joint, 2);
    EXPECT_EQ(chr->runner.dropPoint, seen.point);
}

TEST_F(ActExecutor, WarpToASpotNearTheTargetOnlyForSpawnedCharacters) {
    DungeonHarness harness;
    harness.addRoom(1, 2, 2);
    game::setCurrentDungeon(&harness.dungeon);
    Chr* player = spawn("C00A");
    player->frame.position = {1600.0f, 0.0f, 1600.0f};
    chr->ai.setTargetChr(player);
    chr->frame.position = {300.0f, 0.0f, 300.0f};
    const float p[3] = {300.0f, 0.0f, 300.0f};
    chr->cell = harness.dungeon.cellAt(p, chr->cellColumn, chr->cellRow);
    chr->ai.flags |= game::AiSeqRunner::kSpawnedBySpawner;
    const uint32_t before = game::gameRandomState();
    run(act(58, {3.0f}));
    EXPECT_NE(game::gameRandomState(), before);
    const float d = alchemy::vec3Length(chr->frame.position - player->frame.position);
    EXPECT_GE(d, 399.0f);
    EXPECT_LE(d, 601.0f);
    // Without the spawner bit: a random cell of its room, from the floor's draws.
    chr->ai.flags = 0;
    const uint32_t floorDraws = harness.random;
    run(act(58, {3.0f}));
    EXPECT_NE(harness.random, floorDraws);
    EXPECT_EQ(std::fmod(chr->frame.position.x - 100.0f, 200.0f), 0.0f);
    // Off a room (no cell, or a cell word of another type) it stays where it is.
    const Vec3 offRoom = chr->frame.position;
    uint32_t corridor = 0x2000;
    for (uint32_t* off : {static_cast<uint32_t*>(nullptr), &corridor}) {
        chr->cell = off;
        run(act(58, {3.0f}));
        EXPECT_EQ(chr->frame.position, offRoom);
    }
    // Warp 1: gravity back to 1 and a spawn cell outside the player's room.
    harness.addRoom(2, 1, 1, 10, 0);
    game::characterList().player = player;
    player->frame.position = {300.0f, 0.0f, 300.0f};
    player->cell = harness.dungeon.cellAt(p, player->cellColumn, player->cellRow);
    chr->body.gravityScale = 0.0f;
    run(act(58, {1.0f}));
    EXPECT_EQ(chr->body.gravityScale, 1.0f);
    // The cell word (type and room slot) under the character, and that cell.
    const auto cellUnder = [&](int32_t& column, int32_t& row) {
        const float at[3] = {chr->frame.position.x, chr->frame.position.y, chr->frame.position.z};
        return harness.dungeon.cellAt(at, column, row);
    };
    const auto wordUnder = [&] {
        int32_t column = 0;
        int32_t row = 0;
        const uint32_t* cell = cellUnder(column, row);
        return cell != nullptr ? *cell & 0xF00Fu : 0u;
    };
    EXPECT_EQ(wordUnder(), 0x1001u);
    // Standing in the second room (cell word 0x1001), the room's own warp stays in it.
    chr->cell = cellUnder(chr->cellColumn, chr->cellRow);
    run(act(58, {3.0f}));
    EXPECT_EQ(wordUnder(), 0x1001u);
    // With the player in the second room, Warp 1 avoids that room.
    player->cell = cellUnder(player->cellColumn, player->cellRow);
    run(act(58, {1.0f}));
    EXPECT_EQ(wordUnder(), 0x1000u);
    // Off a room the player has no room to avoid: no warp.
    player->cell = nullptr;
    const Vec3 stays = chr->frame.position;
    run(act(58, {1.0f}));
    EXPECT_EQ(chr->frame.position, stays);
    game::setCurrentDungeon(nullptr);
    // Without a floor only the gravity changes.
    uint32_t roomCell = 0x1000;
    player->cell = &roomCell;
    chr->body.gravityScale = 0.0f;
    run(act(58, {1.0f}));
    EXPECT_EQ(chr->body.gravityScale, 1.0f);
    EXPECT_EQ(chr->frame.position, stays);
    player->cell = nullptr;
    game::characterList().player = nullptr;
}

TEST_F(ActExecutor, ThrowsDrawFourTimesForTheDirectionAndC09TOnceMoreForTheCategory) {
    DungeonHarness harness;
    harness.addRoom(1, 1, 1);
    game::setCurrentDungeon(&harness.dungeon);
    for (const char* tag : {"C09T", "C12T"}) {
        game::gameRandomState() = 99;
        Lcg lcg{99};
        run(act(33, {std::string(tag), 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 15.0f, std::string("Head")}));
        for (int k = 0; k < 4; ++k) lcg.next();
        if (std::string(tag) == "C09T") lcg.next();
        EXPECT_EQ(game::gameRandomState(), lcg.x) << tag;
    }
    // A plain tag that spawns no item entity is logged and left as spawned.
    testing::internal::CaptureStderr();
    run(act(33, {std::string("E02A"), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, std::string("Head")}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ThrowItm: E02A is not an item entity (UNVERIFIED: not launched)"), std::string::npos) << log;
    // ThrowItm from a character that may not throw an item only marks the refusal.
    chr->kind = Chr::Player;
    run(act(33, {std::string("ITEM")}));
    EXPECT_NE(chr->runner.flags & game::actflag::kRefusedThrow, 0u);
    EXPECT_FALSE(game::actRunThrowItm(*chr, chr->runner, act(31)));
    game::setCurrentDungeon(nullptr);
}

// A throw's item and flight, through the launch the item rules are asked for: the
// forward axis turned by -pitch degrees about the right axis, then by the yaw about +y
// (right-handed), normalised, times the speed; C09T and C12T first draw a share of
// their yaw (180, 45), its side (kept by a roll of 3 of 0), more pitch and more speed.
// Every rolled code is the one item of the table; the floor rolls category 7.
TEST_F(ActExecutor, ThrowsLaunchTheirItemAlongTheTurnedForwardAxis) {
    game::itemRulesInit();
    ASSERT_TRUE(itemTableInstall(game::itemTables(), itemTableDesc(0, {PrmItemRecordDesc{}})));
    DungeonHarness harness;
    harness.dungeon.fdtLoaded = true;
    harness.dungeon.fdt.itemWeights = {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0};
    static int category = -1;
    harness.dungeon.itemPick = [](int c, unsigned) {
        category = c;
        return game::itemCode("SD00");
    };
    game::setCurrentDungeon(&harness.dungeon);
    struct Launch {
        int count = 0;
        Vec3 from, velocity;
        const Chr* thrower = nullptr;
    };
    static Launch seen;
    game::chrItemHooks().throwItem = [](game::ItemInstance*, const Vec3& from, const Vec3& v, Chr* thrower) {
        seen = {seen.count + 1, from, v, thrower};
    };
    chr->frame.position = {100.0f, 20.0f, -50.0f};
    chr->frame.face({0.6f, 0.0f, 0.8f});
    // Right-handed turn of v by `degrees` about the unit axis k.
    const auto turned = [](const Vec3& v, const Vec3& k, double degrees) {
        const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
        const double kv = double{k.x} * v.x + double{k.y} * v.y + double{k.z} * v.z;
        const double cx = double{k.y} * v.z - double{k.z} * v.y, cy = double{k.z} * v.x - double{k.x} * v.z,
                     cz = double{k.x} * v.y - double{k.y} * v.x;
        return std::array<double, 3>{v.x * c + cx * s + k.x * kv * (1 - c), v.y * c + cy * s + k.y * kv * (1 - c),
                                     v.z * c + cz * s + k.z * kv * (1 - c)};
    };
    // Seeds: C09T's fifth draw is exactly 128 (category 9, the yaw's side turned) and 129
    // (category 10, the side kept); C12T's side turned at 3 and kept at 33.
    // clang-format off
    const struct { const char* tag; float yaw, pitch, speed; uint32_t seed; int category; } cases[] = {
        {"C09T", 0.0f, 10.0f, 15.0f, 3154783649u, 9},
        {"C09T", 0.0f, 10.0f, 15.0f, 400865686u, 10},
        {"C12T", 70.0f, -5.0f, 12.0f, 3u, 5},
        {"C12TX", 0.0f, 0.0f, 12.0f, 33u, 5},  // the first four characters name the throw
        {"E27T", -60.0f, 25.0f, 18.0f, 5u, 7},
        {"SD00", 30.0f, 20.0f, 12.0f, 7u, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string tag = c.tag;
        category = -1;
        seen = {};
        game::gameRandomState() = c.seed;
        run(act(33, {tag, 0.0f, 0.0f, 0.0f, c.yaw, c.pitch, c.speed, std::string("Nowhere")}));
        Lcg lcg{c.seed};
        const auto fraction = [&lcg] { return static_cast<double>((uint64_t{lcg.next()} * 32769) >> 32) / 32768.0; };
        double yaw = c.yaw, pitch = c.pitch, speed = c.speed;
        const std::string head = tag.substr(0, 4);
        if (head == "C09T" || head == "C12T") {
            yaw = (head == "C09T" ? 180.0 : 45.0) * fraction();
            if (lcg.below(3) != 0) yaw = -yaw;
            pitch += fraction() * 20.0;
            speed += fraction() * 5.0;
        }
        const auto down = turned(chr->frame.forward, chr->frame.right, -pitch);
        const auto d =
            turned(Vec3{static_cast<float>(down[0]), static_cast<float>(down[1]), static_cast<float>(down[2])},
                   Vec3{0.0f, 1.0f, 0.0f}, yaw);
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        EXPECT_EQ(category, c.category) << tag;
        ASSERT_EQ(seen.count, 1) << tag;
        EXPECT_EQ(seen.thrower, chr) << tag;
        EXPECT_EQ(seen.from, chr->frame.position) << tag;
        EXPECT_EQ(chr->runner.dropPoint, chr->frame.position) << tag;
        EXPECT_NEAR(seen.velocity.x, d[0] / length * speed, 1e-4) << tag;
        EXPECT_NEAR(seen.velocity.y, d[1] / length * speed, 1e-4) << tag;
        EXPECT_NEAR(seen.velocity.z, d[2] / length * speed, 1e-4) << tag;
    }
    game::setCurrentDungeon(nullptr);
}

// C11T throws an item the player has not seen: here the only row there is.
TEST_F(ActExecutor, C11TPicksAnUnseenCode) {
    game::itemRulesInit();
    ASSERT_TRUE(itemTableInstall(game::itemTables(), itemTableDesc(0, {PrmItemRecordDesc{}})));
    testing::internal::CaptureStderr();
    run(act(33, {std::string("C11T"), 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 15.0f, std::string("Head")}));
    const std::string log = testing::internal::GetCapturedStderr();
    int thrown = 0;
    for (const Chr* c : game::characterList().live) thrown += c->tag == game::itemCode("SD00") ? 1 : 0;
    EXPECT_EQ(thrown, 1) << log;
    EXPECT_EQ(log.find("boss-log"), std::string::npos) << log;
    // With the boss tools' log on, the throw is logged.
    game::aiState().bossLogLevel = 1;
    testing::internal::CaptureStderr();
    run(act(33, {std::string("C11T"), 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 15.0f, std::string("Head")}));
    // Operand text from the file cannot start a line of its own.
    run(act(33, {std::string("C11T\nboss-log forged"), 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 15.0f, std::string("Head")}));
    const std::string logged = testing::internal::GetCapturedStderr();
    game::aiState().bossLogLevel = 0;
    EXPECT_NE(logged.find("boss-log ThrowItm C11T by "), std::string::npos) << logged;
    EXPECT_NE(logged.find(": SD00 from ("), std::string::npos) << logged;
    EXPECT_NE(logged.find("boss-log ThrowItm C11T\\x0aboss-log forged by "), std::string::npos) << logged;
    EXPECT_EQ(logged.find("\nboss-log forged"), std::string::npos) << logged;
}

}  // namespace
}  // namespace zimbrel::test
