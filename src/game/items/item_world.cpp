// The world state machine of items, their entry into the world and the item
// menu's throw, put-down and hand-over requests.
#include "game/items/item_world.h"

#include <algorithm>
#include <cmath>

#include "game/chr/chr.h"
#include "game/chr/orient_frame.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_effects.h"
#include "game/items/item_entity.h"
#include "game/items/items.h"
#include "game/shell/four_cc.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Moves items through the world and hands them over between bag, characters and floor. A request
// notes the next state; tickWorld takes it up on the following call, runs enterWorldState once and
// then the state's own tick. Falling, thrown, put-down and scattered items end in settle, which
// asks for Resting, and there items are pushed apart, picked up or act as traps. The menu's throw,
// put-down and hand-over only note the item and the kind of action; finishPendingThrow takes it
// from the bag at the moment of release.
constexpr float kPi = 3.1415927f;
constexpr float kGoneBelowY = -10000.0f;
// Height above the ground at which IS and CC items rest.
constexpr float kHoverHeight = 120.0f;
constexpr float kGroundReach = 1000.0f;
// Ticks a CC item stands still at full size before it starts to shrink.
constexpr int32_t kCcVanishTicks = 300;

constexpr int32_t kSeLand = 182;
constexpr int32_t kSePutDown = 77;
constexpr int32_t kSeBurst = 213;
constexpr int32_t kSeHeal = 74;
constexpr int32_t kSePickUp = 75;
constexpr int32_t kSeTrapUsedUp = 214;
constexpr int32_t kFxBurst = 232;
constexpr int32_t kFxLand = 150;
constexpr int32_t kFxTrap = 137;
constexpr int32_t kFxTrapActs = 136;
constexpr int32_t kFxTrapUsedUp = 233;
constexpr int32_t kFxSparkle = 146;
constexpr int32_t kMsgBagFull = 719;
constexpr int32_t kMsgPickedUp = 609;
constexpr int32_t kMsgTrapNoticed = 584;
constexpr int32_t kMsgTrapUsedUp = 589;
constexpr int32_t kMsgTrapPlayer = 603;
constexpr int32_t kMsgTrapOther = 602;
constexpr int32_t kMsgBn22Reading = 580;
constexpr int32_t kMsgBn22None = 581;

// The first character of a tag is in the lowest byte, so n can be 4 at most; the fourth character
// is the tag shifted by 24.
bool prefix(uint32_t tag, const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<char>((tag >> (8 * i)) & 0xff) != p[i]) return false;
    return true;
}

// These items skip falling, alignment to the ground and the pushing apart of resting items.
bool hovers(const ItemInstance& item) { return item.category == kCatIS || item.category == kCatCC; }

// Live for the item rules: not gone, and alive when a player or an enemy.
bool counts(CharacterAccess* c) {
    if (c == nullptr || c->isGone()) return false;
    const int32_t kind = c->kind();
    return (kind != 0 && kind != 2) || c->isAlive();
}

// Whether the stored reference is still one of the game's live characters.
bool stillLive(ItemContext& ctx, CharacterAccess* c) {
    if (c == nullptr) return false;
    // The stored pointer may be out of date, so it is only compared until it matches a character
    // the game still lists.
    if (c == ctx.game->playerAccess()) return counts(c);
    const int32_t n = ctx.game->liveCharacterCount();
    for (int32_t i = 0; i < n; ++i)
        if (ctx.game->liveCharacter(i) == c) return counts(c);
    return false;
}

float flatDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

void message(ItemContext& ctx, int32_t id, const ItemInstance* item) {
    MessageArg name;
    // Declared outside the block because the argument points into this string until the message
    // call is over.
    std::string text;
    if (item != nullptr) {
        text = itemDisplayName(ctx, *item);
        name.kind = MessageArg::kText;
        name.text = text.c_str();
    }
    ctx.game->messageWithText(id, name, {}, {});
}

void randomYaw(ItemContext& ctx, ItemInstance& item) {
    const uint32_t r = ctx.draw();
    // Whole degrees from 0 to 359: a draw of 0x40000000 gives 90.
    const auto degrees = static_cast<uint32_t>((uint64_t{r} * 360) >> 32);
    item.yaw(static_cast<float>(degrees) * kPi / 180.0f);
}

void rotateAxes(ItemInstance& item, float angle, const Vec3& axis, Vec3& a, Vec3& b) {
    Mat3 m;
    axisAngleMatrix(m, angle, axis);
    rotateByMatrix(a, a, m);
    rotateByMatrix(b, b, m);
    // Flying items turn three times a tick, and normalising keeps rounding errors from stretching
    // the axes.
    alchemy::vec3Normalize(a);
    alchemy::vec3Normalize(b);
    (void)item;
}

void clearAirborne(ItemInstance& item) {
    // Clears both airborne bits together with the fall speed, so no old fall carries over into the
    // next movement.
    item.physFlags &= ~3u;
    item.fallSpeed = 0.0f;
}

}  // namespace

// Orientation.

void ItemInstance::yaw(float angle) {
    const Vec3 axis = up;
    rotateAxes(*this, angle, axis, right, forward);
}
void ItemInstance::pitch(float angle) {
    const Vec3 axis = right;
    rotateAxes(*this, angle, axis, up, forward);
}
void ItemInstance::roll(float angle) {
    const Vec3 axis = forward;
    rotateAxes(*this, angle, axis, right, up);
}

// Keeps the heading as far as the new up allows. n must have length 1 and must not be parallel to
// forward. With up (0, 1, 0) and forward (0, 0, 1), right becomes (1, 0, 0), as in
// resetOrientation.
void ItemInstance::alignUpTo(const Vec3& n) {
    up = n;
    right = alchemy::vec3Cross(up, forward);
    alchemy::vec3Normalize(right);
    forward = alchemy::vec3Cross(right, up);
    alchemy::vec3Normalize(forward);
}

void ItemInstance::resetOrientation() {
    right = {1.0f, 0.0f, 0.0f};
    up = {0.0f, 1.0f, 0.0f};
    forward = {0.0f, 0.0f, 1.0f};
}

void ItemInstance::updateTiltFlag() {
    // A trap standing exactly on edge, with up.y at 0, counts as upright.
    if (up.y < 0.0f)
        state |= item_state::kUpsideDown;
    else
        state &= ~item_state::kUpsideDown;
}

void ItemInstance::tpRandomFlip(ItemContext& ctx) {
    if (category != kCatTP) return;
    // Flag 925 forces the flip and then no draw is used.
    bool flip = ctx.game->testFlag(925);
    // The draw gives 0 to 100, and 50 of these 101 values flip the trap.
    if (!flip) flip = ((uint64_t{ctx.draw()} * 101) >> 32) < 50;
    // Turns from the present pose, so callers reset the orientation first if the outcome is to be
    // a fresh one.
    if (flip) pitch(kPi);
    updateTiltFlag();
}

// The shown fields change only here and in snapshotLifted, so a moved item has to call one of them
// before the move can be seen.
void ItemInstance::snapshot() {
    shownPosition = position;
    shownAxes = {right, up, forward};
    shownScale = scale;
    shownValid = 1;
    ++shownCount;
}

void ItemInstance::snapshotLifted() {
    snapshot();
    float lift = itemDisplayLift(category);
    // On an upside-down item up points to the ground; the changed sign makes the lift go upwards
    // again.
    if (hasState(item_state::kUpsideDown)) lift = -lift;
    shownPosition = position + up * lift;
}

void ItemInstance::landingSound(ItemContext& ctx) {
    if (hasSurfaceNormal) ctx.game->spawnEffect(kFxLand, position, nullptr, 100.0f, 0.0f);
    ctx.game->playSeAt(kSeLand, position);
}

// The new state is only requested, so the current tick still finishes as the old one.
void ItemInstance::settle(ItemContext&) {
    requestWorldState(static_cast<int32_t>(ItemWorldState::Resting));
    if (hovers(*this)) return;
    // Comes before the alignment, which chooses the side of the surface normal by this flag.
    if (category == kCatTP) updateTiltFlag();
    if (hasSurfaceNormal) alignUpTo(hasState(item_state::kUpsideDown) ? surfaceNormal * -1.0f : surfaceNormal);
}

// The state machine.

void ItemInstance::requestWorldState(int32_t id) {
    const bool idle = enteredWorldState == 0 && nextWorldState == 0;
    // A hold of 1 or more refuses a new state, except for an item that has none yet. Without a
    // hold, a later request replaces one still waiting.
    if (!idle && worldStateHold >= 1) return;
    nextWorldState = id;
    worldStateHold = 0;
    nextWorldStateHold = 0;
}

void ItemInstance::tickWorld(ItemContext& ctx, CollisionQuery& query) {
    if (nextWorldState != 0) {
        previousWorldState = enteredWorldState;
        // Leaving Resting ends both effects. This also happens when Resting is entered again,
        // before the ids are reset there.
        if (enteredWorldState == static_cast<int32_t>(ItemWorldState::Resting)) {
            ctx.game->killEffect(effectA);
            ctx.game->killEffect(effectB);
            effectA = effectB = -1;
        }
        worldState = 0;
        // -1 takes the item out of the state machine: nothing is entered and nothing ticks until
        // another request.
        if (nextWorldState == -1) {
            nextWorldState = 0;
            enteredWorldState = 0;
        } else {
            worldStateHold = nextWorldStateHold;
            enteredWorldState = worldState = nextWorldState;
            // Cleared before the state is entered, so a request made during entry survives to the
            // next tick.
            nextWorldState = 0;
            enterWorldState(ctx, query);
        }
    }
    // A state just entered gets its first tick in the same call.
    switch (static_cast<ItemWorldState>(worldState)) {
        case ItemWorldState::Resting: tickResting(ctx, query); break;
        case ItemWorldState::Falling: tickFalling(ctx, query); break;
        case ItemWorldState::Thrown: tickThrown(ctx, query); break;
        case ItemWorldState::PutDown: tickPutDown(ctx, query); break;
        case ItemWorldState::Scattered: tickScattered(ctx, query); break;
        default: break;
    }
}

void ItemInstance::enterWorldState(ItemContext& ctx, CollisionQuery& query) {
    float ground = 0.0f;
    // The probe starts 5 above the item so that one lying level with the ground still finds it.
    const Vec3 probe{position.x, position.y + 5.0f, position.z};
    switch (static_cast<ItemWorldState>(worldState)) {
        case ItemWorldState::Resting:
            touchFlags = 0;
            contact = nullptr;
            effectA = effectB = -1;
            vanishCountdown = 0;
            velocity = {};
            if (hovers(*this)) {
                // ground is the distance down from the probe. An item at 0 on a floor at 0 has its
                // probe at 5 and ground 5, so the target is 5 - 5 + 120 = 120.
                bobTargetY =
                    query.groundBelow(probe, kGroundReach, ground) ? probe.y - ground + kHoverHeight : position.y;
                velocity.y = 1.0f;
                if (category == kCatCC) vanishCountdown = kCcVanishTicks;
            } else {
                snapshotLifted();
            }
            break;
        case ItemWorldState::Falling:
            velocity = {};
            // tickFalling makes no landing sound for an item that began its fall at height 0.
            restEntryY = position.y;
            gravityScale = 1.0f;
            // Hovering items are put at their height at once, and tickFalling settles them without
            // a fall.
            if (hovers(*this) && query.groundBelow(probe, kGroundReach, ground))
                position.y = probe.y - ground + kHoverHeight;
            break;
        case ItemWorldState::Thrown: beginThrownFlight(ctx); break;
        case ItemWorldState::PutDown: gravityScale = 1.0f; break;
        case ItemWorldState::Scattered: {
            // A speed from 10 to 20, used sideways and upwards alike, so the item leaves at 45
            // degrees.
            const float s = static_cast<float>(((uint64_t{ctx.draw()} * 11) >> 32) + 10);
            const auto degrees = static_cast<uint32_t>((uint64_t{ctx.draw()} * 360) >> 32);
            const float a = static_cast<float>(degrees) * kPi / 180.0f;
            Vec3 dir;
            vec3RotatedY(a, {0.0f, 0.0f, 1.0f}, dir);
            physFlags |= 1u;
            gravityScale = 1.0f;
            // Fall speed counts downwards, so a negative value makes the item rise.
            fallSpeed = -s;
            velocity = dir * s;
            resetOrientation();
            randomYaw(ctx, *this);
            break;
        }
        default: break;
    }
}

// On true the item has been given up, so the caller must return without using it further.
bool ItemInstance::fellOut(ItemContext& ctx) {
    if (position.y >= kGoneBelowY) return false;
    ctx.game->markItemGone(this);
    return true;
}

void ItemInstance::beginThrownFlight(ItemContext& ctx) {
    hitValue = static_cast<float>(ctx.itemRawParam(*this, 108));
    // The flight keeps the direction; a throw by anyone but the player flies at the vector's length.
    flightDir = throwVector;
    // The length of the vector becomes the speed and the vector itself the direction.
    float speed = alchemy::vec3Normalize(flightDir);
    const ItemCategoryParams& params = itemCategoryParams(category);
    float drag = 0.0f;
    const int32_t kind = thrower != nullptr ? thrower->kind() : -1;
    // The player's throw replaces the speed by throwSpeed. Kinds 1 and 2 keep the vector's length
    // but take gravity and drag from the category. Without a thrower gravity is 1 and there is no
    // drag.
    if (kind == 0) {
        gravityScale = params.gravity;
        speed = ctx.throwSpeed(thrower);
        drag = params.drag;
    } else if (kind == 1 || kind == 2) {
        gravityScale = params.gravity;
        drag = params.drag;
    } else {
        gravityScale = 1.0f;
    }
    flightSpeed = speed;
    flightDrag = drag;
    physFlags |= 1u;
    // The upward part goes into the fall speed, where gravity works on it, and the rest into
    // velocity. Speed 30 with direction.y 0.5 starts at -15.
    fallSpeed = -(speed * flightDir.y);
    velocity = {speed * flightDir.x, 0.0f, speed * flightDir.z};
    resetOrientation();
    randomYaw(ctx, *this);
}

void ItemInstance::tickFalling(ItemContext& ctx, CollisionQuery& query) {
    if (hovers(*this)) {
        settle(ctx);
        return;
    }
    const int32_t hit = query.moveItem(*this);
    if (fellOut(ctx)) return;
    if (hit & kItemLanded) {
        if (!hasState(item_state::kDroppedInPlace) && restEntryY != 0.0f) ctx.game->playSeAt(kSeLand, position);
        // The mark silences one landing; later ones sound as usual.
        state &= ~item_state::kDroppedInPlace;
        settle(ctx);
    }
    snapshot();
}

// Characters are tested before the item moves, then come spin, homing and movement, and last the
// contact with the world. A branch that gives the item away returns at once.
void ItemInstance::tickThrown(ItemContext& ctx, CollisionQuery& query) {
    // A thrower who is gone is forgotten, while throwerTag still tells who threw.
    if (thrower != nullptr && !stillLive(ctx, thrower)) thrower = nullptr;
    const uint32_t traits = ctx.traitBits(*this);
    ThrownHitPayload payload = thrownHitPayload(ctx, *this);
    payload.hitFlags |= 1u << 28;
    CharacterAccess* hits[64];
    const int32_t n = query.hitCharacters(*this, itemCategoryParams(category).size, hitValue, traits,
                                          payload.statusBits, payload.hitFlags, throwerTag, thrower, hits, 64);
    // A result of 0 enters as well: no character is handled, but the item is gone unless the
    // payload lets it survive.
    if (n >= 0) {
        // Shared by all the hits of this tick, so one victim that stops the item intact keeps it
        // from being removed.
        bool survives = false;
        for (int32_t i = 0; i < n; ++i) {
            CharacterAccess& victim = *hits[i];
            bool stop = false;
            switch (victim.kind()) {
                case 2:
                    ctx.game->talkMemoryA();
                    // A thrown trap does not strike kind 2; it stops and drops to the ground to
                    // lie there.
                    if (category == kCatTP) {
                        survives = stop = true;
                    } else {
                        thrownItemHits(ctx, *this, victim, thrower);
                    }
                    break;
                case 1:
                    // After a successful hand-over the item is no longer in the world. A character
                    // that cannot take it lets it fall.
                    if (canReceiveItem(ctx, victim) && handOver(ctx, victim)) return;
                    survives = stop = true;
                    break;
                case 0:
                    stop = true;
                    // The player catches what came from a tag starting with C, or with O and an A
                    // in fourth place. With no room in the bag the item stays in the world.
                    if (prefix(throwerTag, "C", 1) ||
                        (prefix(throwerTag, "O", 1) && ((throwerTag >> 24) & 0xff) == 'A')) {
                        survives = true;
                        if (ctx.bag != nullptr && ctx.bag->add(ctx, this)) {
                            pickedUp(ctx);
                            return;
                        }
                    }
                    break;
                default: break;
            }
            if (stop) {
                flightSpeed = 0.0f;
                clearAirborne(*this);
            }
        }
        if (!survives && !payload.survives) {
            ctx.game->markItemGone(this);
            return;
        }
    }
    // Thirty degrees around each of the item's own axes per tick; the pose is reset on landing.
    roll(kPi / 6.0f);
    yaw(kPi / 6.0f);
    pitch(kPi / 6.0f);
    if (code == fourCc("BN02") && flightSpeed > 0.0f) {
        Vec3 dir = velocity;
        alchemy::vec3Normalize(dir);
        CharacterAccess* target = ctx.game->nearestCharacter(500.0f, 45.0f, nullptr, 2, &dir, &position);
        if (target != nullptr) {
            clearAirborne(*this);
            // From the first target on, gravity stays off. The block below is then skipped, and
            // the item keeps its last velocity when no target is found.
            gravityScale = 0.0f;
            Vec3 to = target->position();
            to.y += target->paramValueA() * 0.5f;
            to = to - position;
            alchemy::vec3Normalize(to);
            // The mean of the old direction and the one to the target bends the path gradually. At
            // a right angle between them the speed falls to about 0.71 of flightSpeed.
            velocity = (dir + to) * (0.5f * flightSpeed);
        }
    }
    if (gravityScale > 0.0f) {
        // Rebuilt from the fixed direction, so drag slows the flight without bending it. With drag
        // 0.5, a speed of 30 is used up after 60 ticks.
        velocity = {flightSpeed * flightDir.x, 0.0f, flightSpeed * flightDir.z};
        flightSpeed = std::max(0.0f, flightSpeed - flightDrag);
    }
    const int32_t hit = query.moveItem(*this);
    if (fellOut(ctx)) return;
    // A BN item bursts at the first contact of either kind, so the landing steps below do not
    // apply to it.
    if (category == kCatBN && (hit & (kItemTouched | kItemLanded))) {
        ctx.game->spawnEffect(kFxBurst, position, nullptr, 100.0f, 0.0f);
        ctx.game->playSeAt(kSeBurst, position);
        if (code == fourCc("BN22")) ctx.bn22Reading();
        ctx.game->markItemGone(this);
        return;
    }
    if (hit & kItemTouched) {
        flightSpeed = 0.0f;
        velocity.x = velocity.z = 0.0f;
        // Against an obstacle the sideways motion ends and the item starts falling from rest.
        physFlags = (physFlags & ~2u) | 1u;
        fallSpeed = -0.0f;
        if (onFloor && ctx.game->wdFloorActive(floorPolygon)) {
            // On an active floor of this kind food turns into HT02 or MT03. The code test keeps it
            // from being changed again on the next touch.
            if (category == kCatHT && code != fourCc("HT02")) transmute(ctx, fourCc("HT02"));
            if (category == kCatMT && code != fourCc("MT03")) transmute(ctx, fourCc("MT03"));
        }
    }
    if (hit & kItemLanded) {
        landingSound(ctx);
        // The spin has to be undone first, because the random flip and the alignment in settle
        // start from the present pose.
        resetOrientation();
        randomYaw(ctx, *this);
        if (category == kCatTP) tpRandomFlip(ctx);
        state &= ~(item_state::kThrown | item_state::kThrownByObject);
        settle(ctx);
    }
    snapshot();
}

void ItemInstance::tickPutDown(ItemContext& ctx, CollisionQuery& query) {
    const int32_t hit = query.moveItem(*this);
    if (fellOut(ctx)) return;
    if (hit & kItemTouched) {
        // Moves the item out of the surface by its own size along the normal.
        if (onFloor) position = position + floorNormal * itemCategoryParams(category).size;
        velocity = {};
        clearAirborne(*this);
    }
    if (hit & kItemLanded) {
        ctx.game->playSeAt(kSePutDown, position);
        state &= ~(item_state::kThrown | item_state::kThrownByObject);
        // No random flip here: a trap keeps the side it was given in itemPutDown, and settle reads
        // the flag from it.
        settle(ctx);
    }
    snapshot();
}

// Tumbles and lands like a thrown item, but without testing for characters on the way.
void ItemInstance::tickScattered(ItemContext& ctx, CollisionQuery& query) {
    roll(kPi / 6.0f);
    yaw(kPi / 6.0f);
    pitch(kPi / 6.0f);
    const int32_t hit = query.moveItem(*this);
    if (fellOut(ctx)) return;
    if (hit & kItemTouched) {
        velocity = {};
        clearAirborne(*this);
    }
    if (hit & kItemLanded) {
        landingSound(ctx);
        resetOrientation();
        if (category == kCatTP) tpRandomFlip(ctx);
        settle(ctx);
    }
    snapshot();
}

void ItemInstance::tickResting(ItemContext& ctx, CollisionQuery& query) {
    if (hovers(*this)) {
        if (vanishCountdown > 0) {
            if (--vanishCountdown == 0) {
                scale -= 0.1f;
                if (scale >= 0.1f) {
                    // Setting the countdown back to 1 brings the next tick here again, so the item
                    // loses 0.1 of its size per tick until it is below 0.1.
                    vanishCountdown = 1;
                    snapshot();
                } else {
                    // Moved below the floor and shown once more, so the last visible pose is out
                    // of sight too.
                    position.y = -100.0f;
                    snapshot();
                    ctx.game->markItemGone(this);
                    return;
                }
            }
        } else {
            // The speed changes by 0.05 towards the target height and stays within 1 either way,
            // so the item swings around that height instead of stopping there.
            if (position.y < bobTargetY)
                velocity.y = std::min(1.0f, velocity.y + 0.05f);
            else
                velocity.y = std::max(-1.0f, velocity.y - 0.05f);
            position.y += velocity.y;
            snapshot();
        }
    } else {
        keepApart(ctx, query);
        // The push can move an item over an edge, and one that fell out must not be picked up or
        // act as a trap.
        if (fellOut(ctx)) return;
    }
    if (category == kCatTP) {
        tickTrap(ctx);
    } else {
        const bool touched = checkPickUp(ctx, (touchFlags & 1u) != 0);
        // Remembers the touch for the next tick, so a full bag is reported once per contact.
        touchFlags = (touchFlags & ~1u) | (touched ? 1u : 0u);
    }
    if (category == kCatIS) sparkle(ctx);
}

void ItemInstance::keepApart(ItemContext& ctx, CollisionQuery& query) {
    const float size = itemCategoryParams(category).size;
    Vec3 sum;
    int32_t count = 0;
    for (const ItemInstance* other : ctx.game->worldItems()) {
        if (other == this || !other->presentInWorld() || hovers(*other)) continue;
        const float reach = size + itemCategoryParams(other->category).size;
        const float d = flatDistance(position, other->position);
        // Items 10 or more apart in height do not push each other.
        if (d >= reach || std::fabs(position.y - other->position.y) >= 10.0f) continue;
        Vec3 away = position - other->position;
        if (alchemy::vec3Length(away) == 0.0f)
            away = forward;
        else
            alchemy::vec3Normalize(away);
        // Each neighbour proposes the point at full reach from itself, and the mean of these is
        // the goal. With a neighbour at x 0, this item at 10 and a reach of 30, the goal is 30 and
        // the velocity 20.
        sum = sum + other->position + away * reach;
        ++count;
    }
    velocity = count > 0 ? sum * (1.0f / static_cast<float>(count)) - position : Vec3{};
    const int32_t hit = query.moveItem(*this);
    if (hasSurfaceNormal) alignUpTo(hasState(item_state::kUpsideDown) ? surfaceNormal * -1.0f : surfaceNormal);
    if (hit & 0x10) landingSound(ctx);
    snapshotLifted();
}

void ItemInstance::sparkle(ItemContext& ctx) {
    CharacterAccess* player = ctx.game->playerAccess();
    const bool hidden = (player->statusBits() & 0x10u) != 0;
    if (!presentInWorld() || hasState(item_state::kFrozenByEvent) || hidden) {
        // -1 stands for no effect, so it is killed once and started anew when the item may sparkle
        // again.
        if (effectB != -1) {
            ctx.game->killEffect(effectB);
            effectB = -1;
        }
        return;
    }
    if (effectB == -1) effectB = ctx.game->spawnEffect(kFxSparkle, position, nullptr, 75.0f, 0.0f);
    ctx.game->moveEffect(effectB, position);
}

// The result says whether the player touches the item, not whether it was taken; a full bag also
// gives true.
bool ItemInstance::checkPickUp(ItemContext& ctx, bool touchedLastTick) {
    CharacterAccess* player = ctx.game->playerAccess();
    if (player->isGone() || !player->isAlive()) return false;
    const Vec3 p = player->position();
    if (flatDistance(p, position) >= player->bodyValueA() + itemCategoryParams(category).size) return false;
    // The same height limits as for a trap: feet less than 10 above the item, head above it.
    if (!(position.y + 10.0f > p.y) || !(p.y + player->headOffset() > position.y)) return false;
    if (hasState(item_state::kFrozenByEvent)) return false;
    if (category == kCatCC) {
        ctx.game->playSe(kSeHeal);
        const data::PrmCharRecord* record =
            ctx.tables != nullptr ? ctx.tables->chars.findById(static_cast<uint32_t>(number)) : nullptr;
        if (record != nullptr) {
            player->addHp(record->params1[0]);
            player->addVt(record->params1[1]);
        }
        position.y = -100.0f;
        ctx.game->markItemGone(this);
        return true;
    }
    if (ctx.bag != nullptr && ctx.bag->add(ctx, this)) {
        pickedUp(ctx);
        return true;
    }
    if (!touchedLastTick) message(ctx, kMsgBagFull, this);
    return true;
}

// Runs once the bag has accepted the item. It removes the item from the world and clears its floor
// contact, so callers must stop their world tick afterwards.
void ItemInstance::pickedUp(ItemContext& ctx) {
    ctx.game->playSe(kSePickUp);
    message(ctx, kMsgPickedUp, this);
    ctx.game->talkItemUsed(this);
    position.y = -100.0f;
    snapshot();
    ctx.game->removeItemFromWorld(this);
    onFloor = 0;
    floorPolygon = nullptr;
    hasSurfaceNormal = 0;
}

// Whether the upside-down trap is picked up by the player instead of triggering.
bool trapPickedUpInstead(int32_t number, uint32_t status) {
    // These are taken up whatever the player's status.
    if ((number >= 1 && number <= 10) || (number >= 15 && number <= 17) || number == 22) return true;
    switch (number) {
        // The masks match those in trapTriggered: with the status present the trap is left to cure
        // it, without it the trap goes into the bag.
        case 11: return (status & 0x2u) == 0;
        case 12: return (status & 0x8u) == 0;
        case 13: return (status & 0x40u) == 0;
        case 14: return (status & 0x7Fu) == 0;
        case 25: return (status & 0x10u) == 0;
        default: return false;
    }
}

void ItemInstance::tickTrap(ItemContext& ctx) {
    GameAccess& game = *ctx.game;
    CharacterAccess* player = game.playerAccess();
    if (player->wornSealCode() == fourCc("ST16")) {
        Vec3 to = position - player->position();
        const float d = alchemy::vec3Length(to);
        // At distance 0 the vector stays zero, so the test for the facing fails and nothing is
        // divided by zero.
        if (d != 0.0f) to = to * (1.0f / d);
        // Within 600 and less than 60 degrees off the facing, as the cosine must exceed 0.5.
        const bool near = d < 600.0f && alchemy::vec3Dot(to, player->facing()) > 0.5f;
        // Bit 2 gives one message per approach; it is cleared when the trap is no longer near and
        // in front.
        if (near && (touchFlags & 2u) == 0) {
            touchFlags |= 2u;
            state |= item_state::kIdentified;
            message(ctx, kMsgTrapNoticed, this);
        } else if (!near) {
            touchFlags &= ~2u;
        }
    }
    // While the same character stays on the trap it does not act again. Number 0 is the exception
    // and acts on each tick.
    if (contact != nullptr) {
        if (stillLive(ctx, contact) && itemTrapTouches(ctx, *this, *contact)) {
            if (number == 0) {
                if (effectA == -1) effectA = game.spawnEffect(kFxTrap, position, nullptr, 100.0f, 0.0f);
                trapTriggered(ctx, *this, *contact);
            }
            return;
        }
        game.effectEndLoop(effectA);
        effectA = -1;
        // A use is counted when the character leaves, not when the trap acts. A counter of 3
        // therefore lasts for three visits, and one that starts at 0 goes below it and does not
        // run out here.
        if (--counter == 0) {
            game.spawnEffect(kFxTrapUsedUp, position, nullptr, 100.0f, 0.0f);
            game.playSeAt(kSeTrapUsedUp, position);
            if (hasState(item_state::kDroppedTp91)) game.setFlag(96);
            game.markItemGone(this);
            message(ctx, kMsgTrapUsedUp, this);
            return;
        }
        // Free again, so another character can set it off in this same tick.
        contact = nullptr;
    }
    const bool firstTouch = (touchFlags & 1u) == 0;
    bool touched = false;
    const int32_t n = game.liveCharacterCount();
    for (int32_t i = 0; i < n; ++i) {
        CharacterAccess* c = game.liveCharacter(i);
        if (!counts(c) || !c->isActive() || c->kind() == 1) continue;
        const Vec3 p = c->position();
        if (flatDistance(p, position) >= 60.0f || !(p.y < position.y + 10.0f) || !(p.y + c->headOffset() > position.y))
            continue;
        const bool isPlayer = c->isPlayer();
        if (isPlayer && hasState(item_state::kUpsideDown) && trapPickedUpInstead(number, c->statusBits())) {
            if (ctx.bag != nullptr && ctx.bag->add(ctx, this)) {
                pickedUp(ctx);
                return;
            }
            if (firstTouch) message(ctx, kMsgBagFull, this);
            // With the bag full the upside-down trap stays, and the search goes on for somebody
            // else standing on it.
            touched = true;
            continue;
        }
        contact = c;
        if (isPlayer) {
            game.talkMemoryYesNo(!hasState(item_state::kUpsideDown));
            game.setFlag(700);
            if (firstTouch) message(ctx, kMsgTrapPlayer, this);
        } else if (firstTouch) {
            message(ctx, kMsgTrapOther, this);
        }
        if (number == 0 && effectA == -1) effectA = game.spawnEffect(kFxTrap, position, nullptr, 100.0f, 0.0f);
        // On true the contact is kept, which stops the trap from acting again next tick. An
        // unknown number gives the contact up below.
        if (trapTriggered(ctx, *this, *c)) {
            game.spawnEffect(kFxTrapActs, position, nullptr, 100.0f, 0.0f);
            return;
        }
        contact = nullptr;
        touched = true;
    }
    touchFlags = (touchFlags & ~1u) | (touched ? 1u : 0u);
}

void ItemInstance::dropInPlace(ItemContext& ctx) {
    // Set before the launch, which reads it to decide on a trap's flip.
    state |= item_state::kDroppedInPlace;
    itemLaunch(ctx, this, -1.0f, nullptr);
}

bool ItemInstance::handOver(ItemContext& ctx, CharacterAccess& chr) {
    if (prefix(chr.tag(), "C23", 3)) {
        if (!chr.tryHold(this)) return false;
        // A C23 character passes the item on to the storage. A GN item is taken out again straight
        // after its deposit.
        if (ctx.storage != nullptr && ctx.storage->deposit(ctx, this, false) && category == kCatGN) {
            const int32_t at = ctx.storage->indexOf(this);
            if (at >= 0) ctx.storage->takeAt(ctx, at);
        }
    } else if (!chr.tryHold(this)) {
        return false;
    }
    ctx.game->removeItemFromWorld(this);
    return true;
}

// Traces the first 59 steps of the player's throw as a strip of point pairs. Each odd step writes
// two points, so both arrays need room for 60.
void ItemInstance::throwArc(ItemContext& ctx, const Vec3& start, const Vec3& direction, const Vec3& side,
                            Vec3* vertices, uint32_t* colours, float& phase) {
    // The phase is kept by the caller and falls by 0.05 a call, so the pattern of width and colour
    // runs along the arc.
    phase -= 0.05f;
    if (phase < 0.0f) phase = 1.0f;
    float speed = ctx.throwSpeed(ctx.game->playerAccess());
    const ItemCategoryParams& params = itemCategoryParams(category);
    const float g = 3.0f * params.gravity;
    float v = -direction.y * speed;
    float c = phase;
    Vec3 p = start;
    int out = 0;
    for (int step = 1; step <= 59; ++step) {
        if (step % 2 == 1) {
            // Green runs from 63 at c = 0 to 255 at c = 1.
            const auto green = static_cast<uint32_t>((c * 0.75f + 0.25f) * 255.0f);
            const uint32_t colour = (green & 0xff) << 8 | 0xffu << 24;
            vertices[out] = p + side * c;
            colours[out++] = colour;
            vertices[out] = p - side * c;
            colours[out++] = colour;
            c += 0.05f;
            if (c > 1.0f) c = 0.0f;
        }
        // v counts downwards like the fall speed in flight, and is capped at 100.
        v = std::min(100.0f, v + g);
        p.x += speed * direction.x;
        p.y -= v;
        p.z += speed * direction.z;
        speed = std::max(0.0f, speed - params.drag);
    }
}

// Context rules.

float ItemContext::throwSpeed(CharacterAccess* chr) const {
    if (chr == nullptr || !chr->isPlayer()) return 30.0f;
    const float base = chr->wornSealCode() == fourCc("ST07") ? 40.0f : 30.0f;
    // A bonus of 255 adds a fifth: 30 becomes 36, and 40 with ST07 becomes 48.
    return (1.0f + static_cast<float>(chr->flagBonus(3)) / 255.0f * 0.2f) * base;
}

void ItemContext::bn22Reading() const {
    GameAccess& g = *game;
    int32_t value = -1;
    if (g.floorInMainRange()) {
        const int32_t flags[4] = {37, 36, 35, 34};
        const int32_t values[4] = {3900, 3000, 2200, 1600};
        value = 400;
        // The first flag set wins, so 37 gives 3900 even if 34 is set as well. With none set the
        // value stays 400.
        for (int i = 0; i < 4; ++i)
            if (g.testFlag(flags[i])) {
                value = values[i];
                break;
            }
    } else if (g.floorInBranchRange()) {
        value = 700;
    } else if (g.floorIn400Range()) {
        value = 9900;
    }
    // -1 marks a floor in none of the ranges, which gets the other message.
    if (value >= 0)
        g.messageWithText(kMsgBn22Reading, MessageArg{0, value, nullptr}, {}, {});
    else
        g.messageWithText(kMsgBn22None, {}, {}, {});
}

// Entering the world.

ItemInstance* itemLaunch(ItemContext& ctx, ItemInstance* item, float angle, CharacterAccess* chr) {
    if (item == nullptr) return nullptr;
    item->resetOrientation();
    // A negative angle asks for a random yaw; any other value leaves the item in the reset pose.
    if (angle < 0.0f) randomYaw(ctx, *item);
    if (chr != nullptr) {
        item->position = chr->position();
        item->position.y += chr->paramValueA() * 0.5f;
        // Lets checkPickUp find the row of the character that left the item.
        if (item->category == kCatCC) item->number = static_cast<int32_t>(chr->tag());
    }
    const bool dropped = item->hasState(item_state::kDroppedInPlace);
    // A trap launched without a character and not dropped in place keeps the upright pose.
    if (item->category == kCatTP && (chr != nullptr || dropped)) {
        if (ctx.game->floorNumber() == 91 && dropped)
            item->state |= item_state::kDroppedTp91;
        else
            item->tpRandomFlip(ctx);
    }
    ctx.game->placeItemInWorld(item);
    item->requestWorldState(static_cast<int32_t>(ItemWorldState::Falling));
    return item;
}

// The item must already be out of the bag or the hand. Position, vector and thrower are stored
// here and read when the thrown state begins on the next tick.
void itemThrow(ItemContext& ctx, ItemInstance* item, const Vec3& position, const Vec3& vector,
               CharacterAccess* thrower) {
    if (item == nullptr) return;
    item->thrower = thrower;
    item->throwerTag = thrower != nullptr ? thrower->tag() : 0;
    item->position = position;
    item->throwVector = vector;
    item->state |= item_state::kThrown;
    ctx.game->placeItemInWorld(item);
    item->requestWorldState(static_cast<int32_t>(ItemWorldState::Thrown));
}

namespace {

// The player's part of a throw: the count of throws, a stack split, or the item leaving the bag.
ItemInstance* takeForPlayerThrow(ItemContext& ctx, ItemInstance* item) {
    // Counted before anything can fail, so an attempt without a result counts too.
    ctx.game->addCounter(10, 1);
    if (item->category == kCatBN && item->counter > 1) {
        // The stack stays in the bag with one less and a new item flies: a counter of 5 becomes 4
        // and 1. Identification is copied by hand.
        --item->counter;
        ItemInstance* one = ctx.game->createItem(item->code, true);
        if (one == nullptr) return nullptr;
        if (item->identified()) one->state |= item_state::kIdentified;
        one->counter = 1;
        return one;
    }
    if (ctx.bag == nullptr) return nullptr;
    const int32_t index = ctx.bag->indexOf(item);
    // An item no longer in the bag gives null, and the throw is dropped.
    if (index < 0 || ctx.bag->removeAt(ctx, index) == nullptr) return nullptr;
    return item;
}

// An equipped item must first be removable.
bool leavable(ItemContext& ctx, int32_t index) {
    if (ctx.bag == nullptr || ctx.bag->at(index) == nullptr) return false;
    if (ctx.bag->equipSlotOf(index) >= 0 && !ctx.bag->canSetEquipped(ctx, index, false)) return false;
    return true;
}

bool handOverRefused(ItemContext& ctx, CharacterAccess* target) {
    if (target == nullptr) return true;
    const uint32_t tag = target->tag();
    if (prefix(tag, "C18", 3) || prefix(tag, "C04", 3)) return true;
    const char fourth = static_cast<char>((tag >> 24) & 0xff);
    // The fourth character matters only for C19; B, C and D refuse.
    if (prefix(tag, "C19", 3) && (fourth == 'B' || fourth == 'C' || fourth == 'D')) return true;
    return !canReceiveItem(ctx, *target);
}

}  // namespace

// Returns the item that really flies, which for a split stack is not the one passed in.
ItemInstance* itemThrowFromHand(ItemContext& ctx, ItemInstance* item, const Vec3& position, const Vec3& vector,
                                CharacterAccess* thrower) {
    if (item == nullptr) return nullptr;
    if (thrower != nullptr && thrower->isPlayer()) {
        item = takeForPlayerThrow(ctx, item);
        if (item == nullptr) return nullptr;
    } else if (thrower != nullptr) {
        thrower->releaseHeld();
    }
    itemThrow(ctx, item, position, vector, thrower);
    return item;
}

bool itemCanLeaveBag(ItemContext& ctx, int32_t index) { return leavable(ctx, index); }

bool itemCanHandOver(ItemContext& ctx, int32_t index) {
    return leavable(ctx, index) && !handOverRefused(ctx, itemHandOverTarget(ctx));
}

// The item stays in the bag while the action runs; it is removed at the release in
// finishPendingThrow.
bool itemThrowStart(ItemContext& ctx, PendingItemAction& pending, int32_t index) {
    if (!leavable(ctx, index)) return false;
    ctx.bag->pendingThrow = ctx.bag->at(index);
    pending.kind = PendingItemAction::Throw;
    ctx.game->requestThrowAction(fourCc("TH00"));
    return true;
}

bool itemPutDown(ItemContext& ctx, PendingItemAction& pending, int32_t index, bool keepUpright) {
    if (!leavable(ctx, index)) return false;
    ItemInstance* item = ctx.bag->at(index);
    ctx.bag->pendingThrow = item;
    pending.kind = PendingItemAction::PutDown;
    pending.flag = keepUpright ? 1 : 0;
    ctx.game->requestThrowAction(fourCc("TH06"));
    // The pose is set already at the request, as the put-down movement does not change it. Half a
    // turn of pitch lays a trap upside down unless it is to stay upright.
    item->resetOrientation();
    randomYaw(ctx, *item);
    if (item->category == kCatTP && !keepUpright) item->pitch(kPi);
    return true;
}

bool itemHandOver(ItemContext& ctx, PendingItemAction& pending, int32_t index) {
    if (!leavable(ctx, index)) return false;
    CharacterAccess* target = itemHandOverTarget(ctx);
    if (handOverRefused(ctx, target)) return false;
    ctx.bag->pendingThrow = ctx.bag->at(index);
    // The target is fixed at the request; finishPendingThrow uses this one and does not search
    // again.
    ctx.bag->handOverTarget = target;
    pending.kind = PendingItemAction::HandOver;
    ctx.game->requestThrowAction(fourCc("TH07"));
    return true;
}

CharacterAccess* itemHandOverTarget(ItemContext& ctx) {
    const float reach = ctx.game->floorIs99() ? 150.0f : 100.0f;
    return ctx.game->nearestCharacter(reach, 30.0f, ctx.game->playerAccess(), 1, nullptr, nullptr);
}

bool canReceiveItem(ItemContext& ctx, CharacterAccess& chr) {
    if (chr.catchBlocked() || chr.actionStartsWith("DM") || chr.actionStartsWith("DD") || chr.isHolding()) return false;
    // The C23 character puts what it gets into the storage, so a full storage refuses here before
    // the item leaves the bag.
    if (prefix(chr.tag(), "C23", 3) && ctx.storage != nullptr && ctx.storage->isFull(ctx)) return false;
    return true;
}

void Inventory::finishPendingThrow(ItemContext& ctx, PendingItemAction& pending, bool release, const Vec3& at) {
    if (pending.kind == PendingItemAction::None) return;
    // Returns with the request still open, so this can be called repeatedly until the release
    // comes.
    if (!release || pendingThrow == nullptr) return;
    CharacterAccess* player = ctx.game->playerAccess();
    ItemInstance* item = pendingThrow;
    switch (pending.kind) {
        case PendingItemAction::Throw:
            if (ItemInstance* thrown = takeForPlayerThrow(ctx, item))
                itemThrow(ctx, thrown, at, player->facing(), player);
            break;
        case PendingItemAction::PutDown: {
            // Looked up anew because the bag may have changed since the request; an item no longer
            // there is left alone.
            const int32_t index = indexOf(item);
            if (index >= 0 && removeAt(ctx, index) != nullptr) {
                item->position = at;
                item->velocity = player->facing() * 10.0f;
                item->state |= item_state::kThrown;
                ctx.game->placeItemInWorld(item);
                item->requestWorldState(static_cast<int32_t>(ItemWorldState::PutDown));
            }
            break;
        }
        case PendingItemAction::HandOver:
            if (handOverTarget != nullptr) {
                const int32_t index = indexOf(item);
                if (index >= 0 && removeAt(ctx, index) != nullptr && !item->handOver(ctx, *handOverTarget)) {
                    // The character took something else or went since the request: the item
                    // falls at the player's feet rather than vanish.
                    item->position = player->position();
                    item->dropInPlace(ctx);
                }
            }
            break;
        default: break;
    }
    // The request is closed even when the action failed, so it is not tried again on the next
    // call.
    pending.kind = PendingItemAction::None;
    pendingThrow = nullptr;
}

void itemsDropKept(Dungeon& floor) {
    ItemContext& ctx = itemsContext();
    if (ctx.game == nullptr) return;  // the item rules never ran: nothing was kept
    const ChrItemHooks& hooks = chrItemHooks();
    // A reference to the slot, so that setting entry to null empties it in the inventory itself.
    for (ItemInstance*& entry : itemsInventory().kept) {
        ItemInstance* item = entry;
        if (item == nullptr) continue;
        // With flag 30 set on this floor, a kept GN item is destroyed instead of dropped.
        if (item->category == kCatGN && floor.testFlag(30)) {
            entry = nullptr;
            ctx.game->destroyItem(item);
            continue;
        }
        float pos[3] = {0.0f, 0.0f, 0.0f};
        if (!floor.pickCell(pos, cell::kFloor)) {
            logLine("dungeon: no free room cell for a kept item; it stays kept");
            continue;
        }
        // The slot is emptied only after a cell was found, and before the launch, so the item has
        // one holder at a time.
        entry = nullptr;
        item->position = {pos[0], pos[1], pos[2]};
        item->state |= item_state::kDroppedInPlace;
        // Dropped where it lies with a random yaw, as the world items drop an item without a thrower.
        if (hooks.launch)
            hooks.launch(item, -1.0f);
        else
            ctx.game->placeItemInWorld(item);
    }
}

}  // namespace zimbrel::game
