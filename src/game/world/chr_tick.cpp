/*
 * Advances a character by one logic tick. Items and objects go to their own ticks; the others
 * first take a pending reaction change, then run the step of the current reaction, then the player
 * hook or the AI, and last the shared update of body, surfaces, animation and status. A reaction
 * step may call that update early to move the body at once, and a state bit then keeps the later
 * call from moving it twice. Surface damage feeds back into the machine as a reaction request,
 * which a later transition takes up.
 */
#include "game/world/chr_tick.h"

#include <algorithm>
#include <cmath>

#include "alchemy/ps2_float.h"
#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/chr/chr_reaction.h"
#include "game/chr/head_turn.h"
#include "game/chr/player_control_record.h"
#include "game/chr/special_parts.h"
#include "game/combat/act_executor.h"
#include "game/combat/attack_table.h"
#include "game/combat/chr_act_load.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/hud/game_ui.h"
#include "game/items/item_entity.h"
#include "game/objects/obj_spawn.h"
#include "game/player/player_hooks.h"
#include "game/shell/game_flags.h"
#include "game/world/chr_routines.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::game {

namespace {

// With this game flag set, "WD" floors damage.
constexpr uint32_t kWdFloorsFlag = 73;
constexpr int kKnockEffect = 219;
constexpr int kDamageFloorEffect = 212;
constexpr int kKnockSound = 170;
constexpr int kStatusFloorSound = 54;
constexpr int kWallSound = 108;
constexpr uint32_t kStatusPoison = 4;    // a "F?D" surface
constexpr uint32_t kStatusParalyse = 2;  // a "F?E" surface
constexpr uint32_t kKnockbackFlinch = 0x1000;

void playSeAt(int sound, const alchemy::Vec3& p) {
    const float position[3] = {p.x, p.y, p.z};
    soundManager().playSe3D(1.0f, sound, position);
}

// Undoes what the old reaction left in shared fields, whichever way it ended. A push velocity that
// stayed set would go on moving the body, and a pending throw would outlive its action.
void leaveState(Chr& chr, uint32_t old) {
    switch (old) {
        case ChrReaction::KnockBack:
            chr.body.extraVelocity = {};
            if (chr.kind == Chr::Player)
                if (PlayerControl* pc = playerControl())
                    pc->flags &= ~(PlayerControl::kKnockFlag | PlayerControl::kKnockedBack);
            chr.runner.stop();
            break;
        case ChrReaction::Pull: chr.body.extraVelocity = {}; break;
        case ChrReaction::Dying:
        case ChrReaction::DyingFade:
            chr.deathPhase = 0;
            chr.wait = 0;
            break;
        case ChrReaction::ThrowFromHand:
        case ChrReaction::ThrowForward:
        case ChrReaction::PutDown:
        case ChrReaction::HandOver:
            chr.throwPending = 0;
            chr.heldItem = nullptr;
            break;
        case ChrReaction::PostEvent: playerControlUnlock(); break;
        default: break;
    }
}

void enterState(Chr& chr, uint32_t now) {
    switch (now) {
        // A flinch also takes the knocked-back mark off the player, since it can replace a
        // knock-back.
        case ChrReaction::Flinch:
            if (chr.kind == Chr::Player)
                if (PlayerControl* pc = playerControl()) pc->flags &= ~PlayerControl::kKnockedBack;
            if (chr.body.knockVelocity.x >= 0.0f) chr.runner.play(chrReactionAnim(&chr, "DM01"));
            chr.body.extraVelocity = {};
            // Overwritten by Pull as well: the two reactions share this one counter.
            chr.counter = 10;
            break;
        case ChrReaction::KnockBack: {
            chr.runner.play(chrReactionAnim(&chr, "DM02"));
            // The push is split into a direction and a strength, which chrStateStep multiplies
            // together again with a smaller strength each tick.
            chr.direction = chr.body.knockVelocity;
            chr.remainingPush = vec3Normalize(chr.direction);
            chrSpawnEffect(kKnockEffect, chr.frame.position);
            if (chr.kind == Chr::Player)
                if (PlayerControl* pc = playerControl()) pc->flags |= PlayerControl::kKnockedBack;
            playSeAt(kKnockSound, chr.frame.position);
            break;
        }
        case ChrReaction::Pull:
            // Unlike a knock-back this is a constant velocity, five times the knock velocity, held
            // for the ten ticks of the counter.
            chr.direction = {chr.body.knockVelocity.x * 5.0f, chr.body.knockVelocity.y * 5.0f,
                             chr.body.knockVelocity.z * 5.0f};
            chr.counter = 10;
            chrSpawnEffect(kKnockEffect, chr.frame.position);
            break;
        case ChrReaction::Dying: chrStartDeath(&chr, false); break;
        case ChrReaction::DyingFade: chrStartDeath(&chr, true); break;
        case ChrReaction::ThrowFromHand:
            // The item is fixed at the start of the action, so changing the selected slot during
            // the animation does not change what is thrown.
            chr.heldItem = playerInventoryItem(playerSelectedItemSlot());
            chr.body.extraVelocity = {};
            chr.runner.play("TH00_00");
            chr.throwPending = 1;
            break;
        case ChrReaction::PostEvent: chrPickPostEventRoutine(chr); break;
        case ChrReaction::Approach: chrArmApproachRoutine(chr); break;
        case ChrReaction::ThrowForward: chrThrowAction(&chr, "TH00"); break;
        case ChrReaction::PutDown: chrThrowAction(&chr, "TH06"); break;
        case ChrReaction::HandOver: chrThrowAction(&chr, "TH07"); break;
        default: break;
    }
}

// The order matters: the old state is cleaned up while its number is still known, and the step and
// priority are set before the new state is entered, so entry code sees the new values.
void transition(Chr& chr) {
    ChrReaction& r = chr.reaction;
    chr.previousReaction = r.current;
    leaveState(chr, r.state);
    r.state = 0;
    // A request beats an end flag: only an end with nothing requested leads to no reaction. When
    // both are set, the new reaction starts directly.
    if (r.end != 0 && r.requested == 0) {
        r.current = 0;
        r.end = 0;
        return;
    }
    r.current = r.state = static_cast<uint32_t>(r.requested);
    r.requested = 0;
    r.end = 0;
    r.priority = r.requestedPriority;
    chr.step = 0;
    enterState(chr, r.state);
}

// Leaves the reaction running while one of positive priority is in place.
void endUnlessPriority(Chr& chr) {
    if (!chr.reaction.positivePriorityRuns()) chr.reaction.finish();
}

// The stages are separate tests, not alternatives, so one tick can pass through several. If the
// act data is there at once, the model load starts in the same tick; otherwise each later tick
// resumes at the stored step.
void loadingStep(Chr& chr) {
    if (chr.step == 0) {
        chrLoadAct(chr);
        chr.step = 1;
    }
    if (chr.step == 1) {
        if (chr.actLoaded == 0) return;
        chrLoadModel(chr);
        chr.step = 2;
    }
    if (chr.step == 2 && chr.model.animated()) {
        chr.step = 3;
        // Ending the reaction only raises a flag; chrTick acts on it in a later tick.
        if (!chr.reaction.positivePriorityRuns()) chr.reaction.end = 1;
        chrInitSpecialParts(chr);
    }
}

}  // namespace

bool wdCodeAllowed(const char* code) {
    // The letters are tested in order, so an empty or one-letter code fails at its terminator and
    // is not read past it.
    return code != nullptr && code[0] == 'W' && code[1] == 'D' && GameFlags::instance().test(kWdFloorsFlag);
}

void chrTick(Chr* chr) {
    // Items come first, so a character with an item link never reaches the reaction machine,
    // whatever its kind.
    if (chr->itemLink != nullptr || chr->kind == Chr::Item) {
        itemEntityTick(*chr);
        return;
    }
    if (chr->object) {
        objTick(*chr);
        return;
    }
    // A held character keeps its pending request, which is taken up once the bit is gone.
    if (chr->state & Chr::kStateHeldByEvent) return;
    // The change comes before the step, so a new reaction does its first step in the tick that
    // enters it.
    if (chr->reaction.requested != 0 || chr->reaction.end != 0) transition(*chr);
    chrStateStep(chr);
    if (chr->flags & Chr::kFlagStopped) return;
    if (chr->active()) {
        if (chr->kind == Chr::Player) {
            if (const PlayerControlHook& hook = playerControlHook()) hook(*chr);
        } else {
            chr->ai.step(1);
        }
        chrTickSpecialParts(*chr);
        // Does nothing if the reaction step above already updated the character in this tick.
        chr->update();
        // Checked after the update, so surface damage dealt there can start the death in the same
        // tick.
        if ((chr->kind == Chr::Player || chr->kind == Chr::Enemy) && chr->status.hp == 0) chrStartDying(*chr, 0);
    }
    chr->state &= ~Chr::kStateUpdated;
}

void chrStateStep(Chr* chr) {
    Chr& c = *chr;
    switch (c.reaction.state) {
        case ChrReaction::Loading: loadingStep(c); break;
        case ChrReaction::Flinch: chrFlinchStep(chr); break;
        case ChrReaction::KnockBack:
            // The strength drops by 1 per tick and the step at exactly 0 still runs: a push of 5
            // moves the body by 5, 4, 3, 2, 1 and 0, then ends on the sixth tick.
            c.body.extraVelocity = {c.direction.x * c.remainingPush, c.direction.y * c.remainingPush,
                                    c.direction.z * c.remainingPush};
            c.remainingPush -= 1.0f;
            c.update();
            if (c.remainingPush < 0.0f) endUnlessPriority(c);
            break;
        case ChrReaction::Pull:
            c.body.extraVelocity = c.direction;
            c.update();
            // Counts down from 10, so the tenth step asks for the end.
            if (--c.counter == 0) endUnlessPriority(c);
            break;
        case ChrReaction::Dying:
        case ChrReaction::DyingFade: chrDeathStep(chr); break;
        case ChrReaction::ThrowFromHand:
            if (c.runner.current != nullptr) {
                // The animation says when the hand lets go. The pending mark is cleared after the
                // throw, so the item leaves once even if the flag stays up, and the reaction lasts
                // until the action has finished.
                if (c.throwPending != 0 && (c.runner.flags & ActRunner::kThrowDue)) {
                    const PlayerControl* pc = playerControl();
                    itemThrowFromHand(c.heldItem, c.runner.dropPoint,
                                      pc != nullptr ? pc->throwDirection : alchemy::Vec3{}, c);
                    c.throwPending = 0;
                }
            } else {
                endUnlessPriority(c);
            }
            break;
        case ChrReaction::PostEvent: chrRunPostEventRoutine(c); break;
        case ChrReaction::Approach: chrRunApproachRoutine(c); break;
        case ChrReaction::ThrowForward:
        case ChrReaction::PutDown: chrThrowStep(chr, false); break;
        case ChrReaction::HandOver: chrThrowStep(chr, true); break;
        default: break;
    }
}

void Chr::update() {
    // Lets a reaction step and chrTick both call this in one tick with a single effect.
    if (state & kStateUpdated) return;
    state |= kStateUpdated;
    // Movement and combat arithmetic round as the console does.
    alchemy::Ps2FloatScope scope;
    const uint32_t result = body.step();
    // Read before the surface checks. A player or enemy already at 0 HP takes no more surface
    // damage, and NPCs take none at all.
    const bool deadFighter = (kind == Player || kind == Enemy) && status.hp == 0;
    if (kind != Npc && !deadFighter) {
        if (result & Phys::kContactWall)
            chrDamagingSurface(*this);
        else
            state &= ~kStateWallContact;
        chrStatusSurface(*this);
    }
    // The cell follows from the position after the body has moved.
    if (Dungeon* dungeon = currentDungeon()) {
        const float position[3] = {frame.position.x, frame.position.y, frame.position.z};
        cell = dungeon->cellAt(position, cellColumn, cellRow);
        if (this == characterList().player) statusHudSetDepth(frame.position.y);
    }
    // The kept bit protects a colour override for one update only; whoever wants it to last has to
    // set the bit again each tick.
    if (!(state & kStateOverrideKept)) {
        overrideActive = 0;
        if (model.animated()) model.updateTint();
    }
    state &= ~kStateOverrideKept;
    // Without loaded act data there is nothing to animate; only the collider and the status still
    // advance.
    if (actLoaded != 0) {
        nturnTick(*this);
        chrTurnToTrackedPoint(*this);
        chrSquashStep(*this);
        if (runner.current != nullptr) chrMarkHitLanded(*this);
        runner.tick();
        if (!chrJointEffectsPassDone() && active() && kind < Item) chrUpdateJointEffects(*this);
    }
    collider.top = collider.heightOffset + frame.position.y;
    status.tick();
}

void chrDamagingSurface(Chr& chr) {
    // The first touch of a wall on floors that make walls sound.
    if (!(chr.state & Chr::kStateWallContact) && (floorCurrentFlags() & FloorInfo::kWallSound) != 0) {
        playSeAt(kWallSound, chr.frame.position);
    }
    // The first wall touched: its attribute text and its normal.
    const CollisionTriangle* wall = chr.body.wallCount > 0 ? chr.body.walls[0] : nullptr;
    if (wall != nullptr && wall->attr[0] == 'W' && wall->attr[1] == 'D' && GameFlags::instance().test(kWdFloorsFlag)) {
        StatusBlock& s = chr.status;
        const float level = static_cast<float>(floorLevel(gameRuntime().currentFloor));
        // A tenth of maximum HP plus the floor level, then scaled. On level 20 with 150 maximum
        // HP, no element bonus and a scale of 1, this gives 20 + 15 = 35. The result is never
        // below 1.
        const float base = (level + static_cast<float>(s.maxHpValue()) * 0.1f) * (s.elementDamageBonus(1) + 1.0f) *
                           s.incomingDamageScale(nullptr);
        const int32_t damage = std::max(1, alchemy::floatToIntSaturated(base));
        s.applyDamage(nullptr, damage, 0, nullptr, nullptr);
        combatHitFeedback(chr, nullptr, 1, nullptr);
        const alchemy::Vec3& d = wall->normal;
        // The wall's normal becomes the push direction. The velocity has to be stored before the
        // request, because entering KnockBack reads it.
        chr.body.knockVelocity = {d.x * 5.0f, d.y * 5.0f, d.z * 5.0f};
        if (!chr.reaction.positivePriorityRuns()) chr.reaction.request(ChrReaction::KnockBack, 0, 0);
        chr.runner.play(chrReactionAnim(&chr, "DM02"));
    }
    chr.state |= Chr::kStateWallContact;
}

void chrStatusSurface(Chr& chr) {
    // The floor faces under the body (the surface list): their attribute texts.
    const Phys& body = chr.body;
    StatusBlock& s = chr.status;
    // The first floor face with an effect decides and ends the search; faces without one are
    // passed over.
    for (uint32_t i = 0; i < body.floorCount; ++i) {
        const std::array<char, 8>& code = body.floors[i]->attr;
        if (code[0] != 'F') continue;
        // The third letter is tested before the second, so a face marked "FDD" poisons and does
        // not deal floor damage.
        if (code[2] == 'D' || code[2] == 'E') {
            const uint32_t mask = code[2] == 'D' ? kStatusPoison : kStatusParalyse;
            // A status the character already has is not inflicted again. The sound has its own
            // condition and plays on stepping onto the surface, even for an invulnerable
            // character.
            if ((s.statusBits & (StatusBlock::kInvulnerable | mask)) == 0) s.inflictStatus(mask);
            if (!(chr.state & Chr::kStateOnStatusSurface)) playSeAt(kStatusFloorSound, chr.frame.position);
            chr.state |= Chr::kStateOnStatusSurface;
            return;
        }
        if (code[1] == 'D') {
            const ChrReaction& r = chr.reaction;
            // The hit below asks for a flinch, and while that flinch runs undisturbed no further
            // damage is dealt. This spaces the hits out while a character stands on the floor.
            const bool flinching = r.state == ChrReaction::Flinch && r.requested == 0 && r.end == 0;
            if (!(s.statusBits & StatusBlock::kInvulnerable) && !flinching) {
                chrSpawnEffect(kDamageFloorEffect, chr.frame.position);
                // Two percent of maximum HP, a tenth of that for enemies, and at least 1. With 110
                // maximum HP and a scale of 1 a player loses 2, while an enemy's 0.22 is raised to
                // 1.
                float base = static_cast<float>(s.maxHpValue()) * 0.02f * s.incomingDamageScale(nullptr);
                if (chr.kind == Chr::Enemy) base /= 10.0f;
                s.applyDamage(nullptr, std::max(1, alchemy::floatToIntSaturated(base)), 0, nullptr, nullptr);
                combatHitFeedback(chr, nullptr, 4, nullptr);
                chrApplyKnockback(chr, kKnockbackFlinch, alchemy::Vec3{}, false);
            }
            chr.state &= ~Chr::kStateOnStatusSurface;
            return;
        }
    }
    // Reached when no face had an effect: the next status surface sounds again.
    chr.state &= ~Chr::kStateOnStatusSurface;
}

}  // namespace zimbrel::game
