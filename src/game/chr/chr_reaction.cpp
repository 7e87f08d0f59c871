/*
 * Runs the flinch, death, revival and throw reactions of a character, and decides whether a hit on
 * it counts. A start function plays a clip and resets the fields that the matching step function
 * then reads once per tick, so a start must come before its steps. Counter, deathPhase, wait and
 * throwPending carry the progress between ticks. Effects, items and defeat reach other areas
 * through hooks that may be empty. A finished death of anyone but the player only sets the removed
 * flag; the character list frees the character later.
 */
#include "game/chr/chr_reaction.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "alchemy/anim_clock.h"
#include "alchemy/igb_scene.h"
#include "audio/sound_manager.h"
#include "data/prm.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/chr_tag.h"
#include "game/chr/gait.h"
#include "game/chr/player_control_record.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

using Colour = ChrTint::Colour;

constexpr int kDefeatEffect = 21;
constexpr int kDefeatEffectSmall = 235;  // E03B, E09B and E23
constexpr int kFadeDeathEffect = 18;
constexpr int kReviveEffect = 104;
constexpr int kDeathSound = 70;
constexpr int kReviveSound = 71;
constexpr uint32_t kTintFadeIn = 17;
constexpr uint32_t kTintDeath = 16;

// Compares only as many characters as the text has, so "E23" matches E23A as well as E23B.
bool tagIs(const Chr& chr, std::string_view text) {
    const std::string tag = chrTagString(chr.tag);
    return tag.compare(0, text.size(), text) == 0;
}

void endUnlessPriority(Chr& chr) {
    if (!chr.reaction.positivePriorityRuns()) chr.reaction.finish();
}

}  // namespace

// Without a record the height is 0, which puts the defeat effect just 1 above the feet.
float chrHitHeight(const Chr& chr) {
    const data::PrmCharRecord* prm = chr.status.prm;
    return prm != nullptr ? std::bit_cast<float>(prm->params4[7]) : 0.0f;  // byte 172 of the record
}

std::string chrReactionAnim(const Chr* chr, const char* name) {
    std::string out(name);
    if (chr->kind == Chr::Player) {
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        out += weaponAnimSuffix(hooks.weaponType ? hooks.weaponType() : -1);
    } else {
        out += "_E";
        // Bits 1 and 2 of the AI flags choose among four variants: flags 6 give '4', so DD01
        // becomes DD01_E4.
        out += static_cast<char>('1' + ((chr->ai.flags >> 1) & 3));
    }
    return out;
}

void chrSpawnEffect(int effect, const alchemy::Vec3& position) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.spawnEffect) hooks.spawnEffect(effect, position, nullptr, 100.0f);
}

// The counter is both the time left and the strength of the shake, which therefore fades out. At 4
// the offset reaches 2 along x and z and 1 along y.
void chrFlinchStep(Chr* chr) {
    Chr& c = *chr;
    const char* playing = c.runner.currentName();
    const bool dm01 = playing != nullptr && std::strncmp(playing, "DM01", 4) == 0;
    // A DM01 clip still playing holds the reaction open after the counter has run out.
    if (!dm01 && c.counter == 0 && !c.reaction.positivePriorityRuns()) c.reaction.finish();
    const int32_t n = c.counter;
    if (n <= 0) return;
    // The draws advance the shared random state even in first person, where the shake itself is
    // dropped further down.
    const float u1 = chrRandomUnit();
    const float u2 = chrRandomUnit();
    const float u3 = chrRandomUnit();
    c.counter = n - 1;
    const float f = static_cast<float>(n);
    const alchemy::Vec3& p = c.frame.position;
    const alchemy::Vec3 shaken{p.x + (u1 - 0.5f) * f, p.y + (u2 - 0.5f) * f * 0.5f, p.z + (u3 - 0.5f) * f};
    if (c.counter == 0) endUnlessPriority(c);
    const PlayerControl* pc = playerControl();
    // The counter has already been stepped and the reaction ended where due, so first person loses
    // only the tint and the shake.
    if (c.kind == Chr::Player && pc != nullptr && (pc->flags & PlayerControl::kFirstPerson)) return;
    if (c.model.animated()) c.model.updateTint();
    c.state |= Chr::kStateOverrideKept;
    // The shake goes into the override position and frame.position stays as it was, so the offsets
    // of successive ticks do not add up.
    c.overridePosition = shaken;
    c.overrideActive = 1;
}

// Clears what an earlier death left behind, then chooses clip, tint and effect. A fading death
// shows its effect at the end, in chrDeathStep, and so skips the defeat effect here.
void chrStartDeath(Chr* chr, bool fade) {
    Chr& c = *chr;
    c.body.extraVelocity = {};
    c.fadeDeath = c.deathVariant = 0;
    c.deathPhase = 0;
    c.wait = 0;
    if (fade) {
        c.fadeDeath = 1;
        const Colour from{0.0f, 0.0f, 0.0f, 0.0f};
        c.model.startTint(kTintFadeIn, 3, &from, Colour{1.0f, 0.15f, 0.05f, 0.0f});
    }
    std::string name = "DD01";
    if (c.kind == Chr::Player) {
        name = chrReactionAnim(&c, "DD01");
        PlayerControl* pc = playerControl();
        if (pc != nullptr) pc->flags &= ~PlayerControl::kKnockedBack;
        soundManager().playSe(1.0f, kDeathSound);
        if (pc != nullptr && (pc->flags & PlayerControl::kFirstPerson)) {
            const Colour dim{0.0001f, 0.0001f, 0.0001f, 0.0001f};
            c.model.startTint(0, 0, &dim, dim);
        }
    } else {
        // Only the others are cured at once; the player's ailments stay until a revival cures
        // them.
        c.status.cureAll();
        if (tagIs(c, "E23") && c.groupState != 0) {
            name = "DD02";
            c.deathVariant = 1;
        }
        name = chrReactionAnim(&c, name.c_str());
        if (c.fadeDeath == 0 && c.deathVariant == 0) {
            float divisor = 3.0f;
            if (tagIs(c, "E18"))
                divisor = 1.5f;
            else if (tagIs(c, "E23"))
                divisor = 8.0f;
            // The divisor sets how high on the body the effect sits: a height of 180 gives 60, or
            // 120 for E18 and 22.5 for E23, each plus 1.
            const float h = chrHitHeight(c) / divisor;
            const bool small = c.tag == chrTagFromText("E03B") || c.tag == chrTagFromText("E09B") || tagIs(c, "E23");
            const alchemy::Vec3& p = c.frame.position;
            chrSpawnEffect(small ? kDefeatEffectSmall : kDefeatEffect, {p.x, p.y + h + 1.0f, p.z});
        }
    }
    c.runner.play(name);
    // Two steps pass before chrDeathStep reaches -1 and measures the clip, which by then has been
    // started.
    c.counter = -3;
}

void chrReviveEffect(Chr& chr) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (!hooks.spawnEffect) return;
    alchemy::Vec3 at = chr.frame.position;
    const std::vector<alchemy::Mat4>& bones = chrBoneMatrices(chr);
    if (const alchemy::SceneSkeleton* skeleton = chr.model.mainSkeleton()) {
        for (size_t i = 0; i < skeleton->bones.size() && i < bones.size(); ++i) {
            // The comparison is exact in case. Without a bone named Head, or without bone
            // matrices, the effect stays at the character's position.
            if (skeleton->bones[i].name != "Head") continue;
            alchemy::Mat4 m;
            alchemy::mat4Multiply(m, bones[i], chrWorldMatrix(chr));
            at = {m[12], m[13], m[14]};
            break;
        }
    }
    hooks.spawnEffect(kReviveEffect, at, nullptr, 100.0f);
}

// The player goes from phase 0, the death clip, to phase 1, the decision, and with the right item
// to phase 2, the revival clip. Everyone else stays in phase 0 and is marked as removed when the
// clip ends, while the counter times the closing tint.
void chrDeathStep(Chr* chr) {
    Chr& c = *chr;
    const bool player = c.kind == Chr::Player;
    if (player) {
        if (c.deathPhase == 2) {
            // Health returns only when the revival clip has ended.
            if (c.runner.current != nullptr) return;
            const PlayerControl* pc = playerControl();
            if (pc != nullptr && (pc->flags & PlayerControl::kFirstPerson)) c.model.resetTint();
            c.status.addHp(c.status.maxHpValue());
            c.status.addVt(c.status.maxVtEffective());
            c.deathPhase = 0;
            const ChrReaction& r = c.reaction;
            // A stronger reaction already running or requested is left alone; otherwise the death
            // ends and the priority falls back to 1.
            if (!((r.current != 0 || r.requested != 0) && r.priority > 1)) {
                c.reaction.finish();
                c.reaction.priority = c.reaction.requestedPriority = 1;
            }
            return;
        }
        if (c.deathPhase == 1) {
            if (c.status.wornItem == chrTagFromText("ST05")) {
                // The swap uses the item up, so the next death does not find ST05 unless it is
                // worn again.
                c.status.wornItem = chrTagFromText("ST09");
                chrReviveEffect(c);
                c.runner.play(chrReactionAnim(&c, "DD02"));
                soundManager().playSe(1.0f, kReviveSound);
                c.status.cureAll();
                c.deathPhase = 2;
            } else {
                // The phase stays 1, so the worn item is tested again on every later step.
                c.wait = 1;
            }
            return;
        }
        if (c.wait != 0) return;
    }
    if (c.runner.current == nullptr) {
        if (player) {
            c.deathPhase = 1;
        } else if (!c.removed()) {
            const alchemy::Vec3& p = c.frame.position;
            if (c.fadeDeath != 0) {
                chrSpawnEffect(kFadeDeathEffect, {p.x, p.y + 1.0f, p.z});
            } else if (c.deathVariant == 0) {
                // The defeat hook runs only for a plain death, neither for a fading one nor for
                // the DD02 variant.
                const ChrRuntimeHooks& hooks = chrRuntimeHooks();
                if (hooks.defeat) hooks.defeat(c);
            }
            c.flags |= Chr::kFlagRemoved;
        }
    }
    if (player) return;
    // Below zero the counter waits to measure the clip, above zero it counts down to the tint, and
    // at zero nothing is left to time.
    if (c.counter > 0) {
        if (--c.counter == 0) {
            const bool fade = c.fadeDeath != 0;
            const Colour from{fade ? 1.0f : 0.5f, 0.75f, fade ? 0.5f : 1.0f, 1.0f};
            c.model.startTint(kTintDeath, 10, &from, Colour{0.0f, 0.0f, 0.0f, 1.0f});
        }
    } else if (c.counter < 0) {
        if (++c.counter == -1) {
            int64_t ticks = 0;
            const alchemy::ActorAnim& anim = c.model.anim;
            if (anim.currentClip >= 0 && static_cast<size_t>(anim.currentClip) < c.model.clips.size())
                ticks = c.model.clips[static_cast<size_t>(anim.currentClip)].duration /
                        static_cast<int64_t>(alchemy::kAnimClockTickNs);
            // A clip of 40 ticks gives 30, which leaves about its last 10 for the 10-frame tint.
            // Clips of 10 ticks or fewer, and a missing clip, give 1, so the tint starts on the
            // next step.
            c.counter = tagIs(c, "E18") ? 36 : (ticks >= 11 ? static_cast<int32_t>(ticks - 10) : 1);
        }
    }
    // From the step that starts the tint, a fading body grows thin and tall: after four steps it
    // has about 0.32 of its width and 1.46 of its height.
    if (c.fadeDeath != 0 && c.counter == 0) {
        c.scale[0] *= 0.75f;
        c.scale[2] *= 0.75f;
        c.scale[1] *= 1.1f;
    }
    if (c.fadeDeath != 0) c.model.updateTint();
}

// Code TH00 plays the clip TH00_00. The pending mark set last tells chrThrowStep that the item has
// not left the hand yet.
void chrThrowAction(Chr* chr, const char* code) {
    const ChrItemHooks& items = chrItemHooks();
    chr->heldItem = items.pendingThrow ? items.pendingThrow() : nullptr;
    chr->body.extraVelocity = {};
    chr->runner.play(std::string(code) + "_00");
    chr->throwPending = 1;
}

void chrThrowStep(Chr* chr, bool toTarget) {
    Chr& c = *chr;
    // Handing over, the thrower faces whom it hands to, a quarter turn at most per tick.
    alchemy::Vec3 target;
    if (toTarget && chrItemHooks().handOverTarget && chrItemHooks().handOverTarget(target)) {
        const alchemy::Vec3& p = c.frame.position;
        // The height is dropped so that the thrower turns only about the vertical. A target
        // straight above or below leaves no direction, and the turn is skipped.
        alchemy::Vec3 d{target.x - p.x, 0.0f, target.z - p.z};
        if (vec3Normalize(d) > 0.0f) OrientFrame::turnToward(90.0f, c.frame, d, false);
    }
    if (c.runner.current == nullptr) {
        endUnlessPriority(c);
        return;
    }
    // The runner's flag may stay set over several ticks; the pending mark lets the hook finish the
    // throw just once.
    if (c.throwPending != 0 && (c.runner.flags & ActRunner::kThrowDue)) {
        if (const auto& finish = chrItemHooks().finishPendingThrow) finish(c, c.runner.dropPoint);
        c.throwPending = 0;
    }
}

// True means that the code is known, not that the throw begins: a running reaction of positive
// priority blocks the request and the answer is still true. Only the first four characters count.
bool playerThrowReaction(const char* code) {
    Chr* player = characterList().player;
    if (player == nullptr || code == nullptr) return false;
    int32_t state = 0;
    if (std::strncmp(code, "TH00", 4) == 0)
        state = ChrReaction::ThrowForward;
    else if (std::strncmp(code, "TH06", 4) == 0)
        state = ChrReaction::PutDown;
    else if (std::strncmp(code, "TH07", 4) == 0)
        state = ChrReaction::HandOver;
    else
        return false;
    if (!player->reaction.positivePriorityRuns()) {
        player->reaction.request(state, 0, 0);
        player->reaction.end = 0;
    }
    return true;
}

// Objects answer through their row, body group 4 by its group state, and only the rest reach the
// story flags, so a hit on the first two changes no flag here.
bool chrHitAnswer(Chr* victim, Chr* attacker, int value) {
    if (victim->object) {
        const auto hit = chrKindOps(Chr::WorldObject).hit;
        return hit != nullptr && hit(*victim, attacker, value) != 0;
    }
    if (victim->bodyGroup == 4) return victim->groupState != 0;
    return chrHitStoryFlags(victim, attacker);
}

bool chrHitStoryFlags(Chr* victim, Chr* attacker) {
    const bool byShot = attacker != nullptr && attacker->tag == chrTagFromText("J030");
    GameFlags& flags = GameFlags::instance();
    const ChrReaction& r = victim->reaction;
    // Only an undisturbed approach starts the leave routine; with a request or an end pending
    // nothing happens.
    if (tagIs(*victim, "C19") && byShot && r.state == ChrReaction::Approach && r.requested == 0 && r.end == 0) {
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        if (hooks.startLeaveRoutine) hooks.startLeaveRoutine(*victim);
    }
    if (victim->tag == chrTagFromText("C10A")) {
        flags.set(222);
        GameCounters::instance().add(2, 1);
    }
    if (tagIs(*victim, "C05") && byShot) {
        // The fourth character picks the flag: 'A' is 65 and gives 801, 'K' is 75 and gives 811.
        // Once all eleven have been hit by J030, flag 812 is set.
        flags.set(736 + static_cast<uint32_t>((victim->tag >> 24) & 0xff));
        bool all = true;
        for (uint32_t f = 801; f <= 811; ++f) all = all && flags.test(f);
        if (all) flags.set(812);
    }
    // Whether the hit counts depends on the kind alone, whatever flags were set above.
    return victim->kind == Chr::Npc;
}

}  // namespace zimbrel::game
