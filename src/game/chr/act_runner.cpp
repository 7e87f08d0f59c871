/*
 * Runs a character's named action as a command list that is walked again from the top on every
 * tick, while frame numbers, flags and pad presses decide what takes effect. play and stop both go
 * through reset, which ends what the previous action left running and clears the flags. Tick
 * latches pad presses, walks the list, then records the frames reached, from which the next walk
 * works out what it has crossed. Commands with children recurse through runCommands, so a nested
 * command follows the same rules as a top-level one.
 */
#include "game/chr/act_runner.h"

#include <algorithm>

#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/player_control_record.h"
#include "game/floor/phys.h"

namespace zimbrel::game {

using data::ActCmnd;

namespace {

// Operands are optional: intOf, floatOf and textOf test this first and return a fallback or an
// empty view instead of reading past the end.
bool has(const ActCmnd& c, size_t n) { return c.operands.size() > n; }
int32_t intOf(const ActCmnd& c, size_t n, int32_t fallback) { return has(c, n) ? c.operands[n].intValue : fallback; }
float floatOf(const ActCmnd& c, size_t n, float fallback) { return has(c, n) ? c.operands[n].floatValue : fallback; }
std::string_view textOf(const ActCmnd& c, size_t n) {
    return has(c, n) ? std::string_view(c.operands[n].text) : std::string_view();
}

// The first 8 characters and the lengths match.
bool sameName(std::string_view a, std::string_view b) {
    // Length counts in full though only 8 characters are compared: AT_SLASH1 and AT_SLASH2 match,
    // AT_SLASH and AT_SLASH1 do not. Among names that match, find returns the first in list order.
    if (a.size() != b.size()) return false;
    const size_t n = std::min(a.size(), ActRunner::kNameLength);
    return a.substr(0, n) == b.substr(0, n);
}

// Game action 2 is watched by window 0, game action 1 by window 1.
constexpr int kWindow0Action = 2;
constexpr int kWindow1Action = 1;
// PadEnd counts each caught combo step in this game counter.
constexpr int kComboCounter = 11;
// PlayerControl::charge bit that refuses PadEnd 2.
constexpr uint32_t kChargeStopsHold = 1u << 29;
// Effects of footsteps on the two kinds of status floor.
constexpr int kStepEffectD = 210;
constexpr int kStepEffectE = 211;

}  // namespace

// These are kept as plain pointers and must stay valid while the runner uses them; current also
// points into actionList. Each may be null: lookups then fail, frames read 0, and the view and
// status tests answer false.
void ActRunner::bind(const data::ActActionList* actionList, alchemy::ActorAnim* animPlayer, Phys* collisionBody,
                     const uint8_t* viewFlagByte, const uint32_t* statusFlagWord) {
    actions = actionList;
    anim = animPlayer;
    body = collisionBody;
    viewFlags = viewFlagByte;
    statusFlags = statusFlagWord;
}

const data::ActAction* ActRunner::find(std::string_view actionName) const {
    if (actions == nullptr) return nullptr;
    for (const data::ActAction& a : *actions)
        if (sameName(a.name, actionName)) return &a;
    return nullptr;
}

bool ActRunner::hasAction(std::string_view actionName) const { return find(actionName) != nullptr; }

bool ActRunner::play(std::string_view actionName) {
    const data::ActAction* match = find(actionName);
    // The lookup comes before the reset, so an unknown name leaves the playing action untouched.
    if (match == nullptr) return false;
    reset();
    current = match;
    name.assign(match->name);
    return true;
}

// Lets a caller ask for the same action every tick without restarting it, which would run its
// Initial block again. False means either already playing or not found.
bool ActRunner::playUnlessCurrent(std::string_view actionName) {
    // The first 8 characters as a C string comparison sees them.
    if (current != nullptr && std::string_view(name).substr(0, kNameLength) == actionName.substr(0, kNameLength))
        return false;
    return play(actionName);
}

void ActRunner::stop() {
    reset();
    current = nullptr;
    name.clear();
    clipAtRestart = 0;
}

void ActRunner::reset() {
    animRestarted();
    ActRunnerHooks& hooks = actRunnerHooks();
    if (hooks.killJointEffects) hooks.killJointEffects(*this);
    // A handle of 0 marks a free slot.
    for (int32_t& handle : loopSounds) {
        if (handle == 0) continue;
        if (hooks.stopSound) hooks.stopSound(handle, 2);
        handle = 0;
    }
    if (onReset) onReset();
    // Mode and flags are cleared last, so the killJointEffects and onReset handlers can still read
    // what the ending action had set, such as kHeldItemShown.
    executorMode = 0;
    flags = 0;
}

// Frame counters go to -1, not 0, so that a command at frame 0 counts as crossed on the next walk.
// Recording the current clip is what lets tick tell the runner's own animation changes from
// outside ones.
void ActRunner::animRestarted() {
    lastClipFrame = -1;
    lastTrackFrame = -1;
    if (anim != nullptr) {
        anim->setSpeedFactor(1.0f, 1);
        clipAtRestart = anim->currentClip;
    }
    if (body != nullptr) {
        body->speed = 0.0f;
        body->speedDecay = 0.0f;
    }
    if (onAnimRestart) onAnimRestart();
}

// Only actions whose name starts with AT get the attack rate. It must follow animRestarted, which
// puts the speed factor back to 1.
void ActRunner::applyAttackSpeed() {
    if (current == nullptr || name.size() < 2 || name[0] != 'A' || name[1] != 'T') return;
    alchemy::AttackRateInputs inputs{};
    if (attackRateInputs) attackRateInputs(inputs);
    if (anim != nullptr) anim->setSpeedFactor(alchemy::animAttackSpeed(inputs), 1);
}

// Rounds down: 50,000,000 ns of clip time is frame 1.
int32_t ActRunner::clipFrame() const { return anim == nullptr ? 0 : static_cast<int32_t>(anim->clipTime() / kFrameNs); }

int32_t ActRunner::trackFrame() const {
    const alchemy::AnimTrack* track = anim == nullptr ? nullptr : anim->currentTrack();
    return track == nullptr ? 0 : static_cast<int32_t>(track->localTime / kFrameNs);
}

alchemy::Vec3 ActRunner::bodyPosition() const {
    return body != nullptr && body->position != nullptr ? *body->position : alchemy::Vec3{};
}

void ActRunner::tick() {
    if (current == nullptr) return;
    if (anim != nullptr && anim->currentClip != clipAtRestart) {
        // Something else changed the character's animation: the action is over.
        stop();
        return;
    }
    // Presses are latched before the walk, so one made in the same tick as the closing PadEnd
    // still counts, while a window opened by this walk first listens on the next tick. Window 2
    // has no latch; padEnd decides it from the charge bit.
    if (flags & (kPadWindow0 | kPadWindow1 | kPadWindow2)) {
        ActRunnerHooks& hooks = actRunnerHooks();
        const uint32_t pressed = hooks.padPressed ? hooks.padPressed() : 0;
        auto button = [&](int action) { return hooks.actionButton ? hooks.actionButton(action) : 0u; };
        if ((flags & kPadWindow0) && (pressed & button(kWindow0Action))) flags |= kPadCaught0;
        if ((flags & kPadWindow1) && (pressed & button(kWindow1Action))) flags |= kPadCaught1;
    }
    // The list held when the walk began, even when a command switches the action.
    const data::ActCmndList& list = current->commands;
    // current may be null or another action once this returns, as End and Action change it during
    // the walk.
    runCommands(list);
    const int32_t f = clipFrame();
    // A clip that jumped back stores -1, so the next tick also covers the frames from 0 that this
    // one passed over.
    lastClipFrame = f < lastClipFrame ? -1 : f;
    lastTrackFrame = trackFrame();
}

void ActRunner::runCommands(const data::ActCmndList& list) {
    for (const ActCmnd& c : list)
        if (!runCommand(c)) break;
}

bool ActRunner::runCommand(const ActCmnd& c) {
    ActRunnerHooks& hooks = actRunnerHooks();
    switch (c.command) {
        case End: stop(); break;
        case Action:
            if (has(c, 0)) play(textOf(c, 0));
            // Set after play, because its reset zeroes the flags. It is set even when no action
            // was found, so the rest of this list is skipped either way.
            flags |= kActionSwitched;
            break;
        case Initial:
            if (!(flags & kInitialDone)) {
                // Marked before the children run: an Action among them resets the flags, and
                // marking afterwards would make the new action skip its own Initial block.
                flags |= kInitialDone;
                runCommands(c.children);
            }
            break;
        case Frame: {
            const int32_t now = clipFrame();
            const int32_t last = lastClipFrame;
            const int32_t at = intOf(c, 0, 0);
            // Fires once when the clip crosses the frame, even if a slow tick jumps over it. After
            // a loop only the tail fires: with last 28 and now 1, frame 29 runs; last then becomes
            // -1, and at now 2 frames 0 to 2 run. An unchanged frame fires nothing.
            if (now > last ? (last < at && at <= now) : (now < last && last < at)) runCommands(c.children);
            break;
        }
        case FrameT: {
            const int32_t now = trackFrame();
            const int32_t last = lastTrackFrame;
            const int32_t at = intOf(c, 0, 0);
            // Forward crossings only. If track time falls from 28 to 1 nothing runs, and the next
            // tick counts on from 1.
            if (now != last && last < at && at <= now) runCommands(c.children);
            break;
        }
        case AnmSet:
            if (anim != nullptr) {
                const int32_t clip = has(c, 0) ? anim->findClip(textOf(c, 0)) : -1;
                // No name, or a negative index from findClip, plays clip 0.
                anim->play(clip < 0 ? 0 : clip);
            }
            // Must follow the clip change, so that clipAtRestart holds the new clip; otherwise the
            // next tick would take it for an outside change and stop the action.
            animRestarted();
            applyAttackSpeed();
            break;
        case AnmChg:
        case AnmChgEx:
            if (anim != nullptr && has(c, 0)) {
                const int32_t clip = anim->findClip(textOf(c, 0));
                // AnmChgEx with only a name blends exactly like AnmChg. Its operands are not in
                // argument order: 1 and 3 are the floats, 2 the last integer.
                if (c.command == AnmChg)
                    anim->blendTo(0.2f, 1.0f, clip, 0);
                else
                    anim->blendTo(floatOf(c, 1, 0.2f), floatOf(c, 3, 1.0f), clip, intOf(c, 2, 0));
            }
            animRestarted();
            applyAttackSpeed();
            break;
        case AnmSpeed:
            if (anim != nullptr && has(c, 0)) anim->setTimeScale(floatOf(c, 0, 1.0f));
            break;
        case Move:
            if (firstPerson() || statusBlocked() || body == nullptr || c.operands.size() < 2) break;
            // Speed 0 stops the body but keeps its yaw.
            if (floatOf(c, 0, 0.0f) == 0.0f) {
                body->speed = 0.0f;
                body->speedDecay = 0.0f;
            } else {
                body->yaw = floatOf(c, 1, 0.0f);
                body->speed = floatOf(c, 0, 0.0f);
                body->speedDecay = 0.0f;
            }
            break;
        case Pad:
            switch (intOf(c, 0, 0)) {
                case 0: flags |= kPadWindow0; break;
                case 1: flags |= kPadWindow1; break;
                case 2: flags |= kPadWindow2; break;
                default: break;
            }
            break;
        case PadEnd: padEnd(c); break;
        case Bgm:
            if (hooks.playBgm && has(c, 0)) hooks.playBgm(intOf(c, 0, 0));
            break;
        case Voice:
            if (hooks.playVoice && has(c, 0)) hooks.playVoice(intOf(c, 0, 0));
            break;
        case Se:
            if (hooks.playSe3D && has(c, 0)) hooks.playSe3D(1.0f, intOf(c, 0, 0), bodyPosition());
            break;
        case SeVol:
            if (hooks.playSe3D && c.operands.size() >= 2)
                hooks.playSe3D(floatOf(c, 1, 1.0f), intOf(c, 0, 0), bodyPosition());
            break;
        case SeAtr:
            if (c.operands.size() >= 4) floorStepSound(c);
            break;
        case SeAdx:
            if (c.operands.size() >= 2) {
                const int32_t handle = hooks.startLoopSe ? hooks.startLoopSe(1.0f, intOf(c, 1, 0), bodyPosition()) : 0;
                const int32_t slot = intOf(c, 0, -1);
                if (slot >= 0 && slot < 4) loopSounds[static_cast<size_t>(slot)] = handle;
            }
            break;
        case SeAdxEnd: stopLoopSound(intOf(c, 0, -1)); break;
        case CollsRes: {
            const int32_t m = intOf(c, 0, 0);
            const uint32_t k = body != nullptr ? body->lastResult : 0;
            // One matching bit is enough: a mask of 10 (2 + 8) runs the children when lastResult
            // has 0x10 or a hit has landed.
            if (((m & 1) && (k & 1)) || ((m & 2) && (k & 0x10)) || ((m & 4) && (k & 2)) ||
                ((m & 8) && (flags & kHitLanded)))
                runCommands(c.children);
            break;
        }
        case Event:
            if (hooks.startEvent && has(c, 0)) hooks.startEvent(intOf(c, 0, 0));
            break;
        case FpsView:
            if (firstPerson()) runCommands(c.children);
            break;
        case NrmView:
            if (!firstPerson()) runCommands(c.children);
            break;
        default:
            if (c.command >= ExiA && c.command <= ExiEnd) {
                if (hooks.jointEffectCommand) hooks.jointEffectCommand(*this, c);
            } else if (onCommand) {
                onCommand(*this, c);
            }
            break;
    }
    // The innermost list consumes the flag: an Action inside a Frame block ends that block, and
    // the enclosing list carries on.
    if (flags & kActionSwitched) {
        flags &= ~kActionSwitched;
        return false;
    }
    return true;
}

// Closes a window and runs the children if it was caught. The window's flags are cleared even when
// the status word blocks the result, so an old press cannot leak into the next window. PadEnd 2
// needs no press: it succeeds unless the charge bit is set, and also when there is no player
// control.
void ActRunner::padEnd(const ActCmnd& c) {
    ActRunnerHooks& hooks = actRunnerHooks();
    PlayerControl* control = hooks.playerControl ? hooks.playerControl() : nullptr;
    const int32_t window = intOf(c, 0, 0);
    bool caught = false;
    switch (window) {
        case 0:
            caught = (flags & kPadCaught0) != 0;
            flags &= ~(kPadWindow0 | kPadCaught0);
            break;
        case 1:
            caught = (flags & kPadCaught1) != 0;
            flags &= ~(kPadWindow1 | kPadCaught1);
            break;
        case 2:
            flags &= ~kPadWindow2;
            caught = !(control != nullptr && (control->charge & kChargeStopsHold));
            break;
        default: break;
    }
    if (statusBlocked() || !caught) return;
    if (window == 0 || window == 1) {
        if (control != nullptr) {
            ++control->comboCount;
            control->steerTicks = 0;
        }
        if (hooks.addCounter) hooks.addCounter(kComboCounter, 1);
    }
    runCommands(c.children);
}

// Operand 0 is the default sound; 1, 2 and 3 replace it for a second letter F, W or I. The first
// such floor ends the search. A floor coded FWD spawns effect 210 and picks operand 2; one with
// another second letter may still spawn its effect, and the search goes on.
void ActRunner::floorStepSound(const ActCmnd& c) {
    ActRunnerHooks& hooks = actRunnerHooks();
    int32_t sound = intOf(c, 0, 0);
    const alchemy::Vec3 position = bodyPosition();
    if (body != nullptr) {
        // The floor codes: the attribute texts of the floors under the body.
        for (uint32_t i = 0; i < body->floorCount; ++i) {
            const std::array<char, 8>& code = body->floors[i]->attr;
            if (code[0] != 'F') continue;
            if (code[2] == 'D' || code[2] == 'E') {
                const alchemy::Vec3 rotation{0.0f, static_cast<float>(chrRandomBelow(360)), 0.0f};
                if (const auto& spawn = chrRuntimeHooks().spawnEffect)
                    spawn(code[2] == 'D' ? kStepEffectD : kStepEffectE, position, &rotation, 100.0f);
            }
            if (code[1] == 'F') {
                sound = intOf(c, 1, 0);
                break;
            }
            if (code[1] == 'W') {
                sound = intOf(c, 2, 0);
                break;
            }
            if (code[1] == 'I') {
                sound = intOf(c, 3, 0);
                break;
            }
        }
    }
    if (hooks.playSe3D) hooks.playSe3D(1.0f, sound, position);
}

void ActRunner::stopLoopSound(int32_t slot) {
    // A missing operand arrives as -1 and is rejected here, as is a slot already stopped.
    if (slot < 0 || slot >= 4 || loopSounds[static_cast<size_t>(slot)] == 0) return;
    ActRunnerHooks& hooks = actRunnerHooks();
    if (hooks.stopSound) hooks.stopSound(loopSounds[static_cast<size_t>(slot)], 2);
    loopSounds[static_cast<size_t>(slot)] = 0;
}

}  // namespace zimbrel::game
