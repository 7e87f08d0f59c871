/*
 * Carries out the action commands for throwing, dropping and showing items, weapon trails, turning
 * towards a target and item pickup. actExtraCommand() picks the handler from the command byte, and
 * the handlers read their operands by position and reach items and trails through optional hooks.
 * What a command leaves behind is kept in the runner's flags and on the character, so
 * chrReleaseActionExtras() and chrHideHeldItem() exist to undo it outside the command stream.
 */
#include "game/chr/act_extra.h"

#include <cmath>
#include <string>

#include "alchemy/mat4.h"
#include "data/act.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_tag.h"
#include "game/chr/head_turn.h"
#include "game/chr/npc_extras.h"
#include "game/floor/dungeon.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// The values are matched against the command byte of the action data, so they must not be
// renumbered.
enum Code : uint8_t {
    ObjThrow = 32,
    ThrowItm = 33,
    DropItem = 34,
    ClearItm = 35,
    Track = 36,
    TrackEx = 37,
    TrackEnd = 38,
    NTurnPos = 44,
    NTurnAct = 45,
    NTurnEnd = 46,
    ShowBox = 52,
    HideBox = 53,
    GetItem = 61,
    ShowItem = 62,
    HideItem = 63,
};

constexpr float kThrowSpeed = 30.0f;
constexpr uint32_t kItemTag = 0x4D455449;  // "ITEM"
constexpr uint32_t kC12A = 0x41323143;

bool holdsItemAsNpcOrEnemy(const Chr& self) {
    return (self.kind == Chr::Npc || self.kind == Chr::Enemy) && self.heldItem != nullptr;
}

// Does nothing for a null item or an empty hook, so callers can pass heldItem unchecked.
void itemAccess(ItemInstance* item, ChrItemHooks::Operation op) {
    if (item != nullptr && chrItemHooks().access) chrItemHooks().access(item, op);
}

// Takes a joint name from one operand and an offset from three consecutive ones; ObjThrow, for
// example, has the joint in operand 6 and the offset in 1 to 3.
Vec3 dropPoactOperandInt(Chr& self, const data::ActCmnd& c, size_t jointOperand, size_t firstOffset) {
    return chrJointWorldPoint(self, chrJointIndex(self, actOperandText(c, jointOperand)),
                              actOperandFloat(c, firstOffset), actOperandFloat(c, firstOffset + 1),
                              actOperandFloat(c, firstOffset + 2));
}

void clearHeldItem(Chr& self) {
    ItemInstance* item = self.heldItem;
    // Cleared before the hooks run, so the character no longer refers to an item that is being
    // retired or destroyed.
    self.heldItem = nullptr;
    // For tags that begin with "C23" the character lets go of the item, but the item itself is
    // neither retired nor destroyed.
    if (item == nullptr || chrTagText(self).compare(0, 3, "C23") == 0) return;
    const bool inWorld = chrItemHooks().liesInWorld && chrItemHooks().liesInWorld(item);
    itemAccess(item, inWorld ? ChrItemHooks::Retire : ChrItemHooks::Destroy);
}

void turnTowardPoint(Chr& self, const data::ActCmnd& c) {
    Vec3 point{actOperandFloat(c, 0), actOperandFloat(c, 1), actOperandFloat(c, 2)};
    const Dungeon* dungeon = currentDungeon();
    // When bits 12 to 15 of the cell are 1, its low four bits name a room and the operands are
    // relative to that room. A cell of 0x1003 adds the origin of room 3 to x and z; the height is
    // used as given. Otherwise the point is taken as world coordinates.
    if (self.cell != nullptr && ((*self.cell >> 12) & 0xF) == 1 && dungeon != nullptr) {
        const int32_t room = static_cast<int32_t>(*self.cell & 0xF);
        if (room < dungeon->roomCount) {
            const std::array<float, 3> origin = roomLocalToWorld(dungeon->rooms[static_cast<size_t>(room)], {});
            point.x += origin[0];
            point.z += origin[2];
        }
    }
    NTurnState& e = nturnActivate(self);
    e.target = point;
    // -1 marks a target without a joint; turnTowardCharacter() stores a real joint index here.
    e.targetBone = -1;
}

void turnTowardCharacter(Chr& self, const data::ActCmnd& c) {
    const uint32_t tag = tagFromText(actOperandText(c, 0));
    for (Chr* other : characterList().live) {
        // The first live match wins; objects and other kinds above Enemy are passed over.
        if (other->removed() || other->kind > Chr::Enemy || other->tag != tag) continue;
        const int32_t joint = chrJointIndex(*other, actOperandText(c, 1));
        // Leaves before nturnActivate(), so a joint the target lacks does not disturb a turn
        // already running.
        if (joint == -1) return;
        NTurnState& e = nturnActivate(self);
        e.targetChr = other;
        e.targetId = other->id;
        e.targetBone = joint;
        return;
    }
}

// The object's tag spawned at no place yet; an item entity's item, or null.
ItemInstance* spawnedItem(const data::ActCmnd& c, Chr*& spawned) {
    spawned = characterList().spawn(tagFromText(actOperandText(c, 0)), true);
    return spawned != nullptr ? spawned->itemLink : nullptr;
}

}  // namespace

void actObjThrow(Chr& self, ActRunner& runner, const data::ActCmnd& c) {
    runner.dropPoint = dropPoactOperandInt(self, c, 6, 1);
    alchemy::Mat4 turn;
    // Operand 5 tilts the forward direction about the character's right axis, then operand 4 turns
    // it about the vertical, both in degrees. The order matters: after a turn about the vertical,
    // the right axis would no longer be square to the direction being tilted.
    alchemy::mat4FromAxisAngle(turn, -actOperandFloat(c, 5) * static_cast<float>(M_PI) / 180.0f, self.frame.right);
    Vec3 velocity;
    alchemy::mat4RotateVector(velocity, self.frame.forward, turn);
    alchemy::mat4FromAxisAngle(turn, actOperandFloat(c, 4) * static_cast<float>(M_PI) / 180.0f, {0.0f, 1.0f, 0.0f});
    alchemy::mat4RotateVector(velocity, velocity, turn);
    // Brings the direction to unit length first, so the throw speed is kThrowSpeed whatever the
    // angles.
    alchemy::vec3Normalize(velocity);
    velocity *= kThrowSpeed;
    if (tagFromText(actOperandText(c, 0)) == kItemTag) {
        const auto& throwFromHand = chrItemHooks().throwFromHand;
        if (holdsItemAsNpcOrEnemy(self)) {
            if (throwFromHand) throwFromHand(self.heldItem, runner.dropPoint, velocity, self);
        } else if (self.kind != Chr::Npc && self.kind != Chr::Enemy) {
            // Other kinds, the player among them, get a flag instead of an immediate throw, with
            // the release point left in runner.dropPoint. An NPC or enemy with empty hands does
            // nothing.
            runner.flags |= ActRunner::kThrowDue;
        }
        return;
    }
    Chr* spawned = nullptr;
    ItemInstance* item = spawnedItem(c, spawned);
    if (item != nullptr && chrItemHooks().throwItem) chrItemHooks().throwItem(item, runner.dropPoint, velocity, &self);
}

void actDropItem(Chr& self, ActRunner& runner, const data::ActCmnd& c) {
    runner.dropPoint = dropPoactOperandInt(self, c, 4, 1);
    const ChrItemHooks& hooks = chrItemHooks();
    if (tagFromText(actOperandText(c, 0)) == kItemTag) {
        if (holdsItemAsNpcOrEnemy(self)) {
            if (hooks.launch) hooks.launch(self.heldItem, -1.0f);
        } else if (self.kind != Chr::Npc && self.kind != Chr::Enemy) {
            runner.flags |= ActRunner::kThrowDue;
        }
        return;
    }
    Chr* spawned = nullptr;
    ItemInstance* item = spawnedItem(c, spawned);
    if (item == nullptr) return;
    if (hooks.place) hooks.place(item, runner.dropPoint);
    // A non-null item implies that spawned is set, so this needs no check. Both positions are
    // written so that the new object shows no movement from where it was spawned.
    spawned->frame.position = runner.dropPoint;
    spawned->previousPosition = runner.dropPoint;
    if (hooks.launch) hooks.launch(item, 0.0f);
}

void actShowItem(Chr& self, ActRunner& runner, const data::ActCmnd& c) {
    if (self.heldItem == nullptr) return;
    // Takes the character's orientation but puts the item at the joint named by operand 3.
    OrientFrame at = self.frame;
    at.position = dropPoactOperandInt(self, c, 3, 0);
    if (chrItemHooks().showAt) chrItemHooks().showAt(self.heldItem, at);
    itemAccess(self.heldItem, ChrItemHooks::PlaceInWorld);
    // Remembered so that HideItem and chrHideHeldItem() can tell whether there is an item to take
    // back out of the world.
    runner.flags |= ActRunner::kHeldItemShown;
}

// Returns true for a command handled here even when its hook is empty or it has no effect on this
// character; false tells the caller that the command was not taken.
bool actExtraCommand(Chr& self, ActRunner& runner, const data::ActCmnd& c) {
    const ActRunnerHooks& trails = actRunnerHooks();
    switch (c.command) {
        case ObjThrow: actObjThrow(self, runner, c); return true;
        case DropItem: actDropItem(self, runner, c); return true;
        case ClearItm: clearHeldItem(self); return true;
        case Track:
            if (trails.trailStart)
                trails.trailStart(&self, actOperandInt(c, 0), chrJointIndex(self, actOperandText(c, 1)), 2, 0, 0);
            return true;
        case TrackEx:
            if (trails.trailStart) {
                trails.trailStart(&self, actOperandInt(c, 0), chrJointIndex(self, actOperandText(c, 4)),
                                  actOperandInt(c, 1), actOperandInt(c, 2), actOperandInt(c, 3));
            }
            return true;
        case TrackEnd:
            if (trails.trailStop) trails.trailStop(&self, actOperandInt(c, 0), actOperandInt(c, 1));
            return true;
        case NTurnPos: turnTowardPoint(self, c); return true;
        case NTurnAct: turnTowardCharacter(self, c); return true;
        case NTurnEnd: nturnRelease(self); return true;
        case ShowBox:
        case HideBox:
            // Other characters ignore the command, yet it still counts as handled.
            if (self.tag == kC12A) npcShowWeapon(self, c.command == ShowBox);
            return true;
        case GetItem:
            // The sense is inverted: operand 0 sets the pickup bit and any other value clears it.
            if (actOperandInt(c, 0) == 0)
                self.itemPickup |= 1u;
            else
                self.itemPickup &= ~1u;
            return true;
        case ShowItem: actShowItem(self, runner, c); return true;
        case HideItem:
            // The flag check makes a repeated HideItem harmless, as the item is taken out once per
            // showing.
            if ((runner.flags & ActRunner::kHeldItemShown) != 0) {
                runner.flags &= ~ActRunner::kHeldItemShown;
                itemAccess(self.heldItem, ChrItemHooks::TakeOutOfWorld);
            }
            return true;
        default: return false;
    }
}

void chrReleaseActionExtras(Chr& chr) {
    if (const auto& release = actRunnerHooks().trailRelease) release(&chr);
    nturnRelease(chr);
}

void chrHideHeldItem(Chr& chr, uint32_t runnerFlags) {
    // runnerFlags is a copy, so kHeldItemShown stays set in the runner unless the caller clears
    // it.
    if ((runnerFlags & ActRunner::kHeldItemShown) != 0) itemAccess(chr.heldItem, ChrItemHooks::TakeOutOfWorld);
    chr.itemPickup &= ~1u;
}

}  // namespace zimbrel::game
