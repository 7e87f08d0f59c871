/*
 * Carries out one ACT command on a character. actRunCommand tries the switch in runCommand first,
 * then the extended commands, then ThrowItm. Some commands act at once, such as placing, scaling
 * or spawning; others leave state for later steps: attack volumes in the shared attack table, a
 * turn target for chrTurnToTrackedPoint and a runner mode for chrSquashStep. Operands are read by
 * position, so each command fixes its own operand order.
 */
#include "game/combat/act_executor.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "alchemy/portable_math.h"
#include "data/act.h"
#include "game/chr/act_extra.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_tag.h"
#include "game/combat/attack_table.h"
#include "game/combat/damage.h"
#include "game/combat/move_hooks.h"
#include "game/floor/dungeon.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Command numbers as the action data carries them. ThrowItm is not in runCommand's switch, so it
// falls through to actRunThrowItm.
enum Code : uint8_t {
    HitA = 10,
    HitB = 11,
    HitC = 12,
    HitEnd = 13,
    MoveAcc = 15,
    MoveJump = 16,
    Object = 31,
    ThrowItm = 33,
    Fade = 39,
    FadeEnd = 40,
    Enemy = 41,
    ChrColls = 43,
    RotYPos = 47,
    RotYAct = 48,
    RotYEnd = 49,
    Destroy = 51,
    SetPos = 54,
    SetScale = 55,
    AnmScale = 56,
    Invincib = 57,
    Warp = 58,
    SetFlag = 59,
    ChkFlag = 60,
};

constexpr float kPi = 3.1415927f;
constexpr uint32_t kItemTag = fourCc("ITEM");

bool tagBegins(const Chr& chr, const char* prefix) { return chrTagText(chr).rfind(prefix, 0) == 0; }

// The operands' point at a joint (the offset turns with the character, not with the joint), kept in the runner.
Vec3 pointAtJoint(Chr& chr, ActRunner& runner, const data::ActCmnd& c, size_t firstOffset, size_t jointOperand,
                  JointName match) {
    const int32_t joint = chrJointIndex(chr, actOperandText(c, jointOperand), match);
    // The three offsets stand in consecutive operands: Object uses 1 to 3, Enemy 3 to 5 and
    // ThrowItm 1 to 3. The point stays in the runner as dropPoint even when nothing is spawned
    // afterwards.
    runner.dropPoint = chrJointWorldPoint(chr, joint, actOperandFloat(c, firstOffset),
                                          actOperandFloat(c, firstOffset + 1), actOperandFloat(c, firstOffset + 2));
    return runner.dropPoint;
}

// x and z of a point given relative to the room the character stands in.
Vec3 roomRelative(const Chr& chr, Vec3 point) {
    // A cell word of 0x1003 means room 3: the high four bits must be 1 and the low four give the
    // room number. Elsewhere the point is taken as world coordinates. y is not changed.
    if (chr.cell != nullptr && (*chr.cell & 0xF000) == 0x1000) {
        const auto room = static_cast<int32_t>(*chr.cell & 15);
        point.x += roomOriginX(room);
        point.z += roomOriginZ(room);
    }
    return point;
}

// Gives the item in a non-player character's or enemy's hand a throw; others only mark the refusal.
void throwHeldItem(Chr& chr, ActRunner& runner, const Vec3& from, const Vec3& velocity) {
    if (chr.kind != Chr::Npc && chr.kind != Chr::Enemy) {
        runner.flags |= actflag::kRefusedThrow;
        return;
    }
    const auto& throwFromHand = chrItemHooks().throwFromHand;
    if (chr.heldItem != nullptr && throwFromHand) throwFromHand(chr.heldItem, from, velocity, chr);
}

// Operands: 0 the attack's id, 1 power, 2 to 5 attack codes, 6 radius, 7 the joint, then a second
// joint at 8 (HitB) or an offset at 8 to 10 (HitC). Nothing is struck here; the volume stays in
// the table for AttackTable::resolve to test.
void attack(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    uint32_t damageBits = 0;
    uint32_t statusBits = 0;
    uint32_t effectBits = 0;
    for (size_t k = 2; k <= 5; ++k) actAttackCodeBits(actOperandInt(c, k), damageBits, statusBits, effectBits);
    Vec3 offset;
    if (c.command == HitC) offset = {actOperandFloat(c, 8), actOperandFloat(c, 9), actOperandFloat(c, 10)};
    playerAttackStartRoll(runner, chr, c.command == HitC ? &offset : nullptr);
    runner.flags |= actflag::kAttackIssued;
    for (AttackVolume& a : attackTable().attackVolumes) {
        // The first free slot is taken; with a full table the command adds no volume, though the
        // runner is already marked as attacking.
        if (a.attacker != nullptr) continue;
        // Wipes the last user's joint points and tested flag; otherwise the first sweep would run
        // from the old attack's place.
        a = AttackVolume{};
        a.attacker = &chr;
        a.attackId = actOperandInt(c, 0);
        a.radius = actOperandFloat(c, 6);
        a.joint1 = chrJointIndex(chr, actOperandText(c, 7), JointName::Exact);
        // A joint index of 0 or more means a segment between two joints; the two constants choose
        // a single sphere or a segment along the offset.
        a.joint2 = c.command == HitA   ? AttackVolume::kPoint
                   : c.command == HitB ? chrJointIndex(chr, actOperandText(c, 8), JointName::Exact)
                                       : AttackVolume::kOffset;
        a.offset = c.command == HitC ? offset : Vec3{};
        a.damageBits = damageBits;
        a.statusBits = statusBits;
        a.effectBits = effectBits;
        a.power = actOperandFloat(c, 1);
        a.flags = AttackVolume::kFlagAct;
        return;
    }
}

// Frees the first volume of this character that carries the id and came from an action. With two
// of the same id, a second HitEnd is needed.
void attackEnd(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    for (AttackVolume& a : attackTable().attackVolumes) {
        if (a.attacker == &chr && a.attackId == actOperandInt(c, 0) && (a.flags & AttackVolume::kFlagAct) != 0) {
            a = AttackVolume{};
            break;
        }
    }
    runner.flags &= ~actflag::kReachExtended;
}

void moveJump(Chr& chr, const data::ActCmnd& c) {
    Phys& body = chr.body;
    const float f = actOperandFloat(c, 0);
    // A first operand of 0 stops the horizontal motion and leaves yaw, fall speed and the airborne
    // flag alone.
    if (f == 0.0f) {
        body.speed = 0.0f;
        body.speedDecay = 0.0f;
        return;
    }
    body.yaw = actOperandFloat(c, 1);
    body.flags |= Phys::kAirborne;
    // Fall speed counts downward, so an upward operand of 10 is stored as -10.
    body.fallSpeed = -actOperandFloat(c, 2);
    body.speed = f;
    body.speedDecay = 0.0f;
    if (tagBegins(chr, "E02")) body.gravityScale = 0.0f;
}

void object(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    const Vec3 point = pointAtJoint(chr, runner, c, 1, 4, JointName::Exact);
    const uint32_t tag = tagFromText(actOperandText(c, 0));
    if (tag == kItemTag) {
        // With a level unit forward, (1, 0.5) has length 1.118, so the item leaves at about 26.8
        // forward and 13.4 up, 30 in total.
        Vec3 v{chr.frame.forward.x, 0.5f, chr.frame.forward.z};
        alchemy::vec3Normalize(v);
        throwHeldItem(chr, runner, point, v * 30.0f);
        return;
    }
    if (Chr* spawned = characterList().spawn(tag, true)) {
        if (const auto& launch = actRunnerHooks().launchProjectile)
            launch(*spawned, chr, point, chrJointIndex(chr, actOperandText(c, 4), JointName::Exact));
    }
}

void fade(Chr& chr, const data::ActCmnd& c) {
    const auto mode = static_cast<uint32_t>(actOperandInt(c, 1) | (actOperandInt(c, 2) << 4));
    const ChrTint::Colour start{actOperandFloat(c, 3), actOperandFloat(c, 4), actOperandFloat(c, 5),
                                actOperandFloat(c, 6)};
    const ChrTint::Colour target{actOperandFloat(c, 7), actOperandFloat(c, 8), actOperandFloat(c, 9),
                                 actOperandFloat(c, 10)};
    // A negative fourth start component means there is no start colour, and null goes in its
    // place.
    chr.model.startTint(mode, actOperandInt(c, 0), actOperandFloat(c, 6) < 0.0f ? nullptr : &start, target);
}

void enemy(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    const Vec3 point = pointAtJoint(chr, runner, c, 3, 6, JointName::Exact);
    Chr* spawned = characterList().spawn(tagFromText(actOperandText(c, 0)), true);
    if (spawned == nullptr) return;
    spawned->frame.position = point;
    // Set together with the position, so the move away from the spawn place does not look like
    // motion.
    spawned->previousPosition = point;
    spawned->frame.face(chr.frame.forward);
    spawned->frame.turn(actOperandFloat(c, 2) * kPi / 180.0f);
    // The first 8 characters of the name, zero-filled.
    const std::string name = actOperandText(c, 1);
    spawned->ai.setPendingAction(name.data(), name.size());
}

void collider(Chr& chr, const data::ActCmnd& c) {
    CollShape& shape = chr.collider;
    shape.owner = &chr;
    shape.radius = actOperandFloat(c, 0);
    shape.heightOffset = actOperandFloat(c, 1);
    shape.halfX = -1.0f;
    shape.halfZ = -1.0f;
    // A world height taken once, from the character's height at this moment.
    shape.top = actOperandFloat(c, 1) + chr.frame.position.y;
}

void turnTowardPoint(Chr& chr, const data::ActCmnd& c) {
    ChrTurnToward& t = chr.turnToward;
    t.point = roomRelative(chr, {actOperandFloat(c, 0), actOperandFloat(c, 1), actOperandFloat(c, 2)});
    t.active = 1;
    t.offset = 0.0f;
    t.speed = actOperandFloat(c, 3);
    // An empty handle keeps chrTurnToTrackedPoint on the fixed point; a leftover target would
    // overwrite it.
    t.target = ChrHandle();
}

void turnTowardCharacter(Chr& chr, const data::ActCmnd& c) {
    const uint32_t tag = tagFromText(actOperandText(c, 0));
    // The first live match wins. The point is not set here, as chrTurnToTrackedPoint reads it from
    // the target; without a match the turn in progress goes on unchanged.
    for (Chr* other : characterList().live) {
        if (other->removed() || other->kind > Chr::Enemy || other->tag != tag) continue;
        ChrTurnToward& t = chr.turnToward;
        t.target = ChrHandle(other);
        t.active = 1;
        t.speed = actOperandFloat(c, 1);
        t.offset = actOperandFloat(c, 2);
        return;
    }
}

// Mode 1 moves to a floor cell picked with the player's room (-1 when the player is in none), mode
// 3 to a spot near the target for characters made by a spawner, and the rest to a random cell of
// the character's own room. When a pick fails the position stays.
void warp(Chr& chr, const data::ActCmnd& c) {
    Dungeon* dungeon = currentDungeon();
    const int32_t mode = actOperandInt(c, 0);
    if (mode == 1) {
        chr.body.gravityScale = 1.0f;
        const Chr* player = characterList().player;
        if (player == nullptr || dungeon == nullptr) return;
        const bool inRoom = player->cell != nullptr && (*player->cell & 0xF000) == 0x1000;
        const int32_t room = inRoom ? static_cast<int32_t>(*player->cell & 15) : -1;
        float point[3] = {0.0f, 0.0f, 0.0f};
        if (dungeon->pickSpawnCell(point, room, cell::kFloor)) chr.frame.position = {point[0], point[1], point[2]};
        return;
    }
    // In mode 3 a character that no spawner made goes on to the room pick below.
    if (mode == 3 && (chr.ai.flags & AiSeqRunner::kSpawnedBySpawner) != 0) {
        const auto& nearTarget = actRunnerHooks().spotNearTarget;
        Vec3 spot;
        if (nearTarget && nearTarget(chr, spot)) chr.frame.position = spot;
        return;
    }
    if (dungeon == nullptr || chr.cell == nullptr || (*chr.cell & 0xF000) != 0x1000) return;
    const auto room = static_cast<int32_t>(*chr.cell & 15);
    // The number has four bits and may be as high as 15, so it is checked against the rooms that
    // exist before indexing.
    if (room >= dungeon->roomCount) return;
    // A random free room cell, as the game's random room spot picks it.
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (dungeon->pickCellInRoom(dungeon->rooms[static_cast<size_t>(room)], point, cell::kFloor))
        chr.frame.position = {point[0], point[1], point[2]};
}

bool runCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    switch (c.command) {
        case HitA:
        case HitB:
        case HitC: attack(chr, runner, c); return true;
        case HitEnd: attackEnd(chr, runner, c); return true;
        case MoveAcc:
            // A body without speed takes no decay. MoveJump resets the decay to 0, so MoveAcc has
            // to come after it.
            if (chr.body.speed != 0.0f) chr.body.speedDecay = actOperandFloat(c, 0);
            return true;
        case MoveJump: moveJump(chr, c); return true;
        case Object: object(chr, runner, c); return true;
        case Fade: fade(chr, c); return true;
        case FadeEnd: chr.model.resetTint(); return true;
        case Enemy: enemy(chr, runner, c); return true;
        case ChrColls: collider(chr, c); return true;
        case RotYPos: turnTowardPoint(chr, c); return true;
        case RotYAct: turnTowardCharacter(chr, c); return true;
        case RotYEnd: chr.turnToward = ChrTurnToward{}; return true;
        case Destroy:
            if (chr.flags & Chr::kFlagInWorld) chr.flags |= Chr::kFlagRemoved | Chr::kFlagStopped;
            return true;
        case SetPos:
            chr.frame.position =
                roomRelative(chr, {actOperandFloat(c, 0), actOperandFloat(c, 1), actOperandFloat(c, 2)});
            chr.frame.turn(actOperandFloat(c, 3) * kPi / 180.0f);
            return true;
        case SetScale: chr.scale = {actOperandFloat(c, 0), actOperandFloat(c, 1), actOperandFloat(c, 2)}; return true;
        // Mode 1 makes chrSquashStep change the model's scale.
        case AnmScale: runner.executorMode = actOperandInt(c, 0); return true;
        case Invincib:
            runner.flags = actOperandInt(c, 0) != 0 ? (runner.flags | actflag::kInvincible)
                                                    : (runner.flags & ~actflag::kInvincible);
            return true;
        case Warp: warp(chr, c); return true;
        case SetFlag:
            // A command with a single operand clears the flag, just like a second operand of 0.
            if (c.operands.size() >= 2 && actOperandInt(c, 1) != 0)
                GameFlags::instance().set(static_cast<uint32_t>(actOperandInt(c, 0)));
            else
                GameFlags::instance().clear(static_cast<uint32_t>(actOperandInt(c, 0)));
            return true;
        case ChkFlag:
            // Both sides are cut to a byte and the left one is 0 or 1, so a wanted value of 2
            // never matches and the children are skipped.
            if (static_cast<uint8_t>(GameFlags::instance().test(static_cast<uint32_t>(actOperandInt(c, 0))) ? 1 : 0) ==
                static_cast<uint8_t>(actOperandInt(c, 1)))
                runner.runCommands(c.children);
            return true;
        default: return false;
    }
}

// The direction of a throw: forward turned down by pitch about the right axis, then by yaw about up.
Vec3 throwDirection(const Chr& chr, float yawDegrees, float pitchDegrees) {
    const auto turn = [](const Vec3& v, const Vec3& k, float degrees) {
        const double a = static_cast<double>(degrees) * std::numbers::pi / 180.0;
        const auto c = static_cast<float>(alchemy::portableCos(a));
        const auto s = static_cast<float>(alchemy::portableSin(a));
        const Vec3 cross = alchemy::vec3Cross(k, v);
        return v * c + cross * s + k * (alchemy::vec3Dot(k, v) * (1.0f - c));
    };
    Vec3 d = turn(chr.frame.forward, chr.frame.right, -pitchDegrees);
    d = turn(d, {0.0f, 1.0f, 0.0f}, yawDegrees);
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) alchemy::vec3Normalize(d);
    return d;
}

float randomFraction() {
    // Scaling a 32-bit draw by 32769 gives whole numbers 0 to 32768, so the fraction includes both
    // 0 and 1. The product needs 64 bits.
    return static_cast<float>((uint64_t{randomNext(gameRandomState())} * 32769) >> 32) / 32768.0f;
}

}  // namespace

// Bits are added to what the words hold, so the caller starts from 0 and calls once per code. Code
// 20 gives effect bit 0x20 << 3 = 0x100; code 8 sets a bit in both the damage and the effect word.
void actAttackCodeBits(int32_t code, uint32_t& damageBits, uint32_t& statusBits, uint32_t& effectBits) {
    if (code >= 1 && code <= 4) effectBits |= 0x2u << (code - 1);
    if (code >= 5 && code <= 7) damageBits |= 0x1u << (code - 5);
    if (code == 8) {
        damageBits |= 0x1;
        effectBits |= 0x1;
    }
    if (code >= 9 && code <= 16) statusBits |= 1u << (code - 9);
    if (code >= 17 && code <= 38) effectBits |= 0x20u << (code - 17);
}

void actRunCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& command) {
    if (runCommand(chr, runner, command)) return;
    if (actExtraCommand(chr, runner, command)) return;
    actRunThrowItm(chr, runner, command);
}

bool actRunThrowItm(Chr& chr, ActRunner& runner, const data::ActCmnd& command) {
    if (command.command != ThrowItm) return false;
    actThrowItm(chr, runner, command);
    return true;
}

// Resolves operand 0 to a spawn code, then launches the result from the joint. Four names pick
// their item through a roll or a hook, and other texts are used as the tag itself. Operands 1 to 3
// are the offset, 4 yaw, 5 pitch, 6 speed and 7 the joint.
void actThrowItm(Chr& chr, ActRunner& runner, const data::ActCmnd& c) {
    std::string text = actOperandText(c, 0).substr(0, 4);
    text.resize(4, ' ');
    float yaw = actOperandFloat(c, 4);
    float pitch = actOperandFloat(c, 5);
    float speed = actOperandFloat(c, 6);
    enum Case { A, B, C, D, E } kind = E;
    if (text == "C09T" || text == "C12T") {
        kind = text == "C09T" ? A : C;
        // Replaces the operand's yaw, while the random pitch and speed below are added to theirs.
        yaw = text == "C09T" ? 180.0f : 45.0f;
        // Four draws: the yaw's share, its side (positive one time in three), more pitch, more speed.
        yaw *= randomFraction();
        if (randomBelow(gameRandomState(), 3) != 0) yaw = -yaw;
        pitch += randomFraction() * 20.0f;
        speed += randomFraction() * 5.0f;
    } else if (text == "C11T") {
        kind = B;
    } else if (text == "E27T") {
        kind = D;
    }
    const Vec3 from = pointAtJoint(chr, runner, c, 1, 7, JointName::IgnoringCase);
    const Vec3 velocity = throwDirection(chr, yaw, pitch) * speed;
    Dungeon* dungeon = currentDungeon();
    uint32_t code = 0;
    switch (kind) {
        case A: {
            // Drawn before the dungeon test, so the random state advances the same with or without
            // a dungeon.
            const uint32_t x = randomNext(gameRandomState());
            if (dungeon != nullptr) code = dungeon->rollItemInCategory(x <= 128 ? 9 : 10);
            break;
        }
        case B:
            if (const auto& unseen = actRunnerHooks().unseenItemCode) code = unseen();
            break;
        case C:
            if (dungeon != nullptr) code = dungeon->rollItemInCategory(5);
            break;
        case D:
            if (dungeon != nullptr) code = dungeon->rollItemInCategory(dungeon->rollItemCategory());
            break;
        case E:
            code = tagFromText(actOperandText(c, 0));
            if (code == kItemTag) {
                throwHeldItem(chr, runner, from, velocity);
                return;
            }
            break;
    }
    if (code == 0) return;
    Chr* entity = characterList().spawn(code, true);
    if (entity == nullptr) return;
    if (entity->itemLink == nullptr) {
        logLine("ThrowItm: " + chrTagText(*entity) + " is not an item entity (UNVERIFIED: not launched)");
        return;
    }
    if (chrItemHooks().throwItem) chrItemHooks().throwItem(entity->itemLink, from, velocity, &chr);
    const auto& bossLogLevel = actRunnerHooks().bossLogLevel;
    if (bossLogLevel && bossLogLevel() > 0) {
        char line[256];
        // The operand and the tags come from the game's files.
        std::snprintf(line, sizeof line, "boss-log ThrowItm %s by %s: %s from (%.0f,%.0f,%.0f) vel (%.2f,%.2f,%.2f)",
                      escapeControlBytes(actOperandText(c, 0)).c_str(), escapeControlBytes(chrTagText(chr)).c_str(),
                      escapeControlBytes(chrTagText(*entity)).c_str(), from.x, from.y, from.z, velocity.x, velocity.y,
                      velocity.z);
        logLine(line);
    }
}

// Runs while active is set and does not clear it, so the turning goes on after the direction is
// reached, until RotYEnd or a new turn command.
void chrTurnToTrackedPoint(Chr& chr) {
    ChrTurnToward& t = chr.turnToward;
    if (t.active == 0) return;
    // When the target is gone the last point is kept.
    if (const Chr* target = t.target.get()) t.point = target->frame.position;
    Vec3 d = t.point - chr.frame.position;
    d.y = 0.0f;
    alchemy::vec3Normalize(d);
    if (t.offset != 0.0f) vec3RotatedY(t.offset * kPi / 180.0f, d, d);
    OrientFrame::turnToward(t.speed, chr.frame, d, true);
}

// Narrows x and z to 67 % per call and stretches y by 1.2. From scale 1 the width reaches the
// floor of 0.001 on the 18th call, where the height is about 26.6; after that the test on x ends
// the change.
void chrSquashStep(Chr& chr) {
    if (chr.runner.executorMode != 1 || !(chr.scale[0] > 0.001f)) return;
    const float nx = chr.scale[0] - chr.scale[0] * 0.33f;
    if (nx >= 0.001f) {
        chr.scale[0] = nx;
        chr.scale[2] = chr.scale[2] - chr.scale[2] * 0.33f;
    } else {
        chr.scale[0] = chr.scale[2] = 0.001f;
    }
    chr.scale[1] = chr.scale[1] * 1.2f;
}

}  // namespace zimbrel::game
