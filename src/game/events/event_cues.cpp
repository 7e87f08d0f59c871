/*
 * Runs the cue script of an event, a stream of opcodes each followed by its operands. When the
 * current cue's frame comes up, eventRunCues reads opcodes until a zero, a wait or the end, and
 * runOperation offers each one to the groups of operations in turn. The groups take operands
 * through nextCueWord, which moves the cursor shared in EventState, so an operation has to read
 * its full operand count even when it does nothing. Operations with a duration only store their
 * values in movers, effect slots, light or overlay; perFrameWork then advances those.
 */
#include "game/events/event_cues.h"

#include <array>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "game/chr/chr_tag.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/events/event_motion.h"
#include "game/events/scene_lights.h"
#include "game/objects/obj_event_items.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr int32_t kWait = 999;
constexpr int32_t kEnd = 200;
// The cue's frame number counts as one more word after its words.
constexpr int32_t kWordsPerCue = EventCue::kWords + 1;

float f(int32_t v) { return static_cast<float>(v); }
// Reads the word as unsigned, so a negative word becomes a value above two billion instead of a
// negative speed or start.
float fu(int32_t v) { return static_cast<float>(static_cast<uint32_t>(v)); }

// Operands in reading order.
struct Operands {
    EventState& s;
    int32_t next() { return s.nextCueWord(); }
    Vec3 pos() {
        // Separate statements fix the reading order x, y, z. The words are relative to the room's
        // origin, unlike those of vec.
        const int32_t x = next();
        const int32_t y = next();
        const int32_t z = next();
        return s.roomOrigin + Vec3{f(x), f(y), f(z)};
    }
    Vec3 vec(float scale) {
        const int32_t x = next();
        const int32_t y = next();
        const int32_t z = next();
        return Vec3{f(x), f(y), f(z)} * scale;
    }
    // Two words: up to 8 characters, lowest byte first, cut at a zero byte.
    std::string name() {
        // Both words are taken before the text is cut, so a short name still moves the cursor by
        // two. The words 0x44434241 and 0x45 give "ABCDE".
        const std::array<int32_t, 2> words{next(), next()};
        std::string text;
        for (int32_t word : words) {
            for (int i = 0; i < 4; ++i) {
                const char c = static_cast<char>((static_cast<uint32_t>(word) >> (8 * i)) & 0xFF);
                if (c == '\0') return text;
                text.push_back(c);
            }
        }
        return text;
    }
};

// A character the tag operations can reach: live, of the tag within the kind
// limit, and not hidden by the event.
bool selectable(const Chr* chr, uint32_t tag, uint32_t maxKind) {
    return chr && !chr->removed() && (chr->state & Chr::kStateHeldByEvent) == 0 && chr->tag == tag &&
           chr->kind <= maxKind;
}

// The selectable characters that the selector picks.
std::vector<Chr*> matching(const EventState& s, uint32_t tag, uint32_t maxKind) {
    std::vector<Chr*> out;
    int32_t count = 0;
    // Works on a copy of the live list, and callers act on the finished result, so an operation
    // does not disturb the walk that feeds it.
    const std::vector<Chr*> live = characterList().live;
    for (Chr* chr : live) {
        if (!selectable(chr, tag, maxKind)) continue;
        // Selector -1 takes every match. Otherwise it is an index among the matches alone, so the
        // same number can mean another character under a different kind limit.
        if (s.selector == -1 || s.selector == count) out.push_back(chr);
        ++count;
    }
    return out;
}

// The whole table is searched for the character's own mover first, so it does not get a second one
// while an earlier entry is free. A free mover is reset before use; with none left the result is
// null and callers skip that character.
EventMover* moverFor(EventState& s, const Chr& chr) {
    for (EventMover& m : s.movers)
        if (m.character.get() == &chr) return &m;
    for (EventMover& m : s.movers) {
        if (!m.character.get()) {
            m = EventMover{};
            m.character = ChrHandle(&chr);
            return &m;
        }
    }
    return nullptr;
}

// Null for -1 (no set held) and for any other number outside 0 to 4, so the light operations do
// nothing without a set.
SceneLightSet* heldLight(EventState& s) {
    if (s.lightSet < 0 || s.lightSet > 4) return nullptr;
    return &sceneLights().sets[static_cast<size_t>(s.lightSet)];
}

// Does no range check: lights.current has to be a valid index into the sets.
SceneLightSet& currentLight() {
    SceneLights& lights = sceneLights();
    return lights.sets[static_cast<size_t>(lights.current)];
}

// Callers read their operands before asking for the box, so a bad number skips the operation
// without shifting the cursor.
TextBox* textBox(int32_t box, int32_t op) {
    if (box >= 0 && box < TextBoxes::kCount) return &TextBoxes::instance().boxes[static_cast<size_t>(box)];
    logLine("event: op " + std::to_string(op) + " names text box " + std::to_string(box) + ", skipped");
    return nullptr;
}

// The mask wraps any number into 0 to 15: 17 names slot 1, and -1 slot 15.
EventEffectSlot& effectSlot(EventState& s, int32_t k) { return s.effects[static_cast<size_t>(k & 15)]; }

// Translates the script's tint number into the mode startTint takes. Several numbers share a mode
// (4 and 7, 3 and 9), and unlisted ones, 8 among them, give 0.
uint32_t tintMode(int32_t kind) {
    switch (kind) {
        case 1: return 17;
        case 2: return 1;
        case 3: return 16;
        case 4: return 2;
        case 5: return 3;
        case 6: return 19;
        case 7: return 2;
        case 9: return 16;
        default: return 0;
    }
}

// Character operations: spawns, removal, animation, placement, motion, scale, tints, actions.
bool runCharacterOp(EventState& s, int32_t op, Operands& in) {
    switch (op) {
        case 30:
        case 48:
            // runOperation has already stepped past the opcode and eventCueSpawn does so itself,
            // so the cursor goes back one first.
            s.cueCursor -= 1;
            eventCueSpawn(s);
            return true;
        case 31: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            // The second operand is read only to keep the cursor in step.
            in.next();
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) {
                // Movers let go of the character before it is marked as removed, so none goes on
                // moving it.
                for (EventMover& m : s.movers)
                    if (m.character.get() == chr) m.character = ChrHandle();
                chr->flags |= Chr::kFlagRemoved;
            }
            return true;
        }
        case 32:
        case 105: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const std::string name = in.name();
            // Speed and start are in tenths, 15 meaning 1.5. The script gives speed first, while
            // the animation calls take start first.
            const float speed = fu(in.next()) / 10.0f;
            const float start = fu(in.next()) / 10.0f;
            for (Chr* chr : matching(s, tag, Chr::Enemy)) {
                if (op == 105) {
                    // The fallback slot gets its chance only when the character could not play the
                    // part animation itself.
                    if (!chrPlayPartAnim(*chr, name.c_str(), start, speed) && eventBindings().partAnimFallback)
                        eventBindings().partAnimFallback(*chr, name.c_str(), start, speed);
                    continue;
                }
                const std::vector<alchemy::AnimClip>& clips = chr->model.clips;
                size_t index = 0;
                while (index < clips.size() && clips[index].name != name) ++index;
                if (index == clips.size()) {
                    logLine("event: " + chrTagText(*chr) + " has no animation " + name);
                    continue;
                }
                chr->model.anim.blendTo(start, speed, static_cast<int32_t>(index), 0);
            }
            return true;
        }
        case 33: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const float speed = fu(in.next()) / 10.0f;
            for (Chr* chr : matching(s, tag, Chr::Enemy)) chr->model.anim.setTimeScale(speed);
            return true;
        }
        case 34: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const Vec3 p = in.pos();
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) {
                chr->frame.position = p;
                eventCopyCarriedItem(*chr);
                // A hold keeps its own copy of the position, so it is given the new place as well.
                for (EventMover& m : s.movers) {
                    if (m.character.get() != chr || m.holdMode != 1) continue;
                    m.heldPosition = p;
                    break;
                }
            }
            return true;
        }
        case 35:
        case 50: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const int32_t frames = in.next();
            const Vec3 v = in.vec(0.1f);
            // Velocity is in tenths and acceleration in thousandths: 15 is 1.5, and 20 is 0.02. Op
            // 35 has no acceleration words and stores zero, which also clears what an earlier op
            // 50 left.
            const Vec3 a = op == 50 ? in.vec(0.001f) : Vec3{};
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) {
                if (EventMover* m = moverFor(s, *chr)) {
                    m->moveFrames = frames;
                    m->velocity = v;
                    m->acceleration = a;
                }
            }
            return true;
        }
        case 36: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) {
                chr->frame.reset();
                eventCopyCarriedItem(*chr);
            }
            return true;
        }
        case 37:
        case 100:
        case 101: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const int32_t frames = in.next();
            // Whole degrees, not tenths. Each op sets one axis and leaves a turn already running
            // on the other two alone.
            const float degrees = f(in.next());
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) {
                EventMover* m = moverFor(s, *chr);
                if (!m) continue;
                if (op == 100) {
                    m->pitchFrames = frames;
                    m->pitchStep = degrees;
                } else if (op == 37) {
                    m->yawFrames = frames;
                    m->yawStep = degrees;
                } else {
                    m->rollFrames = frames;
                    m->rollStep = degrees;
                }
            }
            return true;
        }
        case 38: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const int32_t frames = in.next();
            const float height = f(in.next());
            for (Chr* chr : matching(s, tag, Chr::Item)) {
                if (EventMover* m = moverFor(s, *chr)) {
                    m->holdFrames = frames;
                    m->holdMode = 1;
                    // x and z are pinned where the character stands now. The height is used as it
                    // is, without the room's origin that positions get.
                    m->heldPosition = {chr->frame.position.x, height, chr->frame.position.z};
                }
            }
            return true;
        }
        case 51: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            // Tenths, so 10 is the natural size.
            const Vec3 sc = in.vec(0.1f);
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) chr->scale = {sc.x, sc.y, sc.z};
            return true;
        }
        case 52:
        case 53: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            for (Chr* chr : matching(s, tag, Chr::Item))
                if (eventCarriesItem(*chr)) eventItemRelease(*chr, op == 52);
            return true;
        }
        case 112: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const uint32_t mode = tintMode(in.next());
            const int32_t frames = in.next();
            ChrTint::Colour from{};
            ChrTint::Colour to{};
            // The start colour comes first in the stream, then the end colour, both in tenths.
            for (float& c : from) c = f(in.next()) / 10.0f;
            for (float& c : to) c = f(in.next()) / 10.0f;
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) chr->model.startTint(mode, frames, &from, to);
            return true;
        }
        case 113: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            for (Chr* chr : matching(s, tag, Chr::WorldObject)) chr->model.resetTint();
            return true;
        }
        case 150: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const std::string name = in.name();
            for (Chr* chr : matching(s, tag, Chr::Enemy))
                if (chr->actLoaded) chr->runner.play(name);
            return true;
        }
        case 189: {
            const uint32_t tag = static_cast<uint32_t>(in.next());
            const int32_t k = in.next();
            int32_t count = 0;
            for (const Chr* chr : characterList().live)
                if (selectable(chr, tag, Chr::WorldObject)) ++count;
            // Counts back from the last match: with four matches, k 0 selects index 3 and k 1
            // index 2. With one match or none it is 0. The count uses the widest kind limit here,
            // WorldObject, so the index fits operations with that limit.
            s.selector = count - 1 > 0 ? count - 1 - k : 0;
            return true;
        }
        default: return false;
    }
}

// Texts, overlay, selector, equipment, fog, projection, crossfade, lights, screen effects, effect slots.
bool runSceneOp(EventState& s, int32_t op, Operands& in) {
    const EventBindings& b = eventBindings();
    switch (op) {
        case 27:
            // eventCueText steps over the opcode itself, so the cursor goes back one.
            s.cueCursor -= 1;
            eventCueText(s);
            return true;
        case 28: TextBoxes::instance().clear(in.next()); return true;
        case 29: {
            const int32_t effect = in.next();
            const Vec3 p = in.pos();
            const std::array<float, 3> pos{p.x, p.y, p.z};
            const std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};
            const std::array<float, 3> scale{100.0f, 100.0f, 100.0f};
            // The instance id is dropped, so this effect cannot be steered or stopped through the
            // effect slots; op 90 is the form that keeps it.
            if (b.spawnEffect) b.spawnEffect(0.0f, effect, pos.data(), rotation.data(), scale.data());
            return true;
        }
        case 39:  // negated in the script's 32-bit arithmetic: the lowest int32 stays itself
            s.overlaySteps = static_cast<int32_t>(0u - static_cast<uint32_t>(in.next()));
            return true;
        case 40: {
            const int32_t frames = in.next();
            eventOverlayIn(s, frames, static_cast<uint32_t>(in.next()));
            return true;
        }
        // Stays in force for the following character operations until this op or 189 changes it.
        case 41: s.selector = in.next(); return true;
        case 42: {
            const int32_t type = in.next();
            // The flag pairs swap and restore: a second swap before op 43 does nothing, though its
            // operand is still read.
            if (s.equipmentSwapped == 0) eventSwapEquipment(type);
            s.equipmentSwapped = 1;
            return true;
        }
        case 43:
            if (s.equipmentSwapped) eventRestoreEquipment();
            s.equipmentSwapped = 0;
            return true;
        case 44: {
            float nearValue = f(in.next());
            float farValue = f(in.next());
            // Two zeros bring back the saved fog range.
            if (nearValue == 0.0f && farValue == 0.0f) {
                nearValue = s.savedFogNear;
                farValue = s.savedFogFar;
            }
            if (b.setFogRange) b.setFogRange(nearValue, farValue);
            return true;
        }
        case 45: {
            float farValue = f(in.next());
            if (farValue == 0.0f) farValue = s.savedFar;
            // Ops 45 and 46 each set both values, so they do not add up: this one forces a field
            // of view of 55, the other goes back to the saved far plane.
            if (b.setProjection) b.setProjection(farValue, 55.0f);
            return true;
        }
        case 46: {
            const int32_t fov = in.next();
            // Tenths of a degree, 450 giving 45.0; 0 restores the saved field of view.
            if (b.setProjection) b.setProjection(s.savedFar, fov == 0 ? s.savedFov : f(fov) / 10.0f);
            return true;
        }
        case 47:
            s.requestCrossfade(10.0f, in.next());
            in.next();
            return true;
        default: break;
    }
    return false;
}

bool runLightOp(EventState& s, int32_t op, Operands& in) {
    switch (op) {
        case 55: {
            // A set is acquired only when none is held; running the op again resets the held one
            // to these starting values.
            if (s.lightSet == -1) s.lightSet = sceneLights().acquire(1);
            if (SceneLightSet* set = heldLight(s)) {
                // The light starts at the first camera key's position; op 56 moves it.
                const Vec3& p = s.keys[0].position;
                set->enabled = 1;
                set->position = {p.x, p.y, p.z};
                set->diffuse = {1.0f, 1.0f, 0.0f, 1.0f};
                set->ambient = {0.0f, 0.0f, 0.0f, 0.0f};
                set->thirdColor = {1.0f, 1.0f, 1.0f, 1.0f};
                set->attenuation = {1.0f, 0.0f, 0.0f};
            }
            return true;
        }
        case 56: {
            const Vec3 p = in.pos();
            if (SceneLightSet* set = heldLight(s)) set->position = {p.x, p.y, p.z};
            return true;
        }
        case 57: {
            const Vec3 c = in.vec(0.01f);
            if (SceneLightSet* set = heldLight(s)) set->diffuse = {c.x, c.y, c.z, 1.0f};
            return true;
        }
        case 58: {
            // Ten-thousandths: a word of 100 gives 0.01.
            const Vec3 a = in.vec(0.0001f);
            if (SceneLightSet* set = heldLight(s)) set->attenuation = {a.x, a.y, a.z};
            return true;
        }
        case 59:
            if (s.lightSet != -1) sceneLights().release(s.lightSet);
            return true;
        case 60: s.lightDirection = in.vec(0.01f); return true;
        case 61:
        case 62: {
            const Vec3 c = in.vec(0.01f);
            // These change the scene's current light set, not the one acquired by op 55, so they
            // work without a held set.
            std::array<float, 4>& target = op == 61 ? currentLight().diffuse : currentLight().ambient;
            target = {c.x, c.y, c.z, 1.0f};
            return true;
        }
        case 63:
            // Only stores the step and its duration; eventStepLight in the per-frame work makes
            // use of them.
            s.lightStepFrames = in.next();
            s.lightStep = in.vec(1.0f);
            return true;
        default: return false;
    }
}

// Every operand is read before the binding is tested, so an empty slot leaves the cursor where a
// filled one would. The script gives the duration first, the bindings take it last.
bool runScreenOp(int32_t op, Operands& in) {
    const EventBindings& b = eventBindings();
    switch (op) {
        case 75: {
            const int32_t frames = in.next();
            // In hundredths, 50 being 0.5; the word after it is read and dropped.
            const float level = f(in.next()) / 100.0f;
            in.next();
            if (b.overlayTo) b.overlayTo(level, frames);
            return true;
        }
        case 76: {
            const int32_t frames = in.next();
            if (b.overlayOff) b.overlayOff(frames);
            return true;
        }
        case 80: {
            const int32_t frames = in.next();
            const float a = f(in.next()) / 100.0f;
            const float c = f(in.next()) / 100.0f;
            if (b.bloomTo) b.bloomTo(a, c, frames);
            return true;
        }
        case 81: {
            const int32_t frames = in.next();
            if (b.bloomOff) b.bloomOff(frames);
            return true;
        }
        case 85: {
            const int32_t frames = in.next();
            const float distance = f(in.next()) / 100.0f;
            in.next();
            if (b.depthOfFieldTo) b.depthOfFieldTo(distance, frames);
            return true;
        }
        case 86: {
            const int32_t frames = in.next();
            if (b.depthOfFieldOff) b.depthOfFieldOff(frames);
            return true;
        }
        case 87:
        case 88:
            if (b.shadowPass) b.shadowPass(op == 87);
            return true;
        default: return false;
    }
}

bool runEffectOp(EventState& s, int32_t op, Operands& in) {
    const EventBindings& b = eventBindings();
    // The range is checked first because the slot operand is read ahead of the switch; reading it
    // for a foreign opcode would shift the cursor for the groups that follow.
    if (op < 90 || op > 98) return false;
    EventEffectSlot& slot = effectSlot(s, in.next());
    const bool live = slot.handle != 0;
    switch (op) {
        case 90: {
            const int32_t effect = in.next();
            slot.position = in.pos();
            // A slot in use keeps its effect and only takes the new position; op 97 has to free it
            // before another effect can start there. If none starts, the handle is 0 and the slot
            // stays free.
            if (live) return true;
            const std::array<float, 3> pos{slot.position.x, slot.position.y, slot.position.z};
            const std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};
            const std::array<float, 3> scale{100.0f, 100.0f, 100.0f};
            slot.handle = b.spawnEffect ? b.spawnEffect(0.0f, effect, pos.data(), rotation.data(), scale.data()) : 0;
            return true;
        }
        case 91:
        case 98: {
            const int32_t frames = in.next();
            const Vec3 v = in.vec(0.1f);
            const Vec3 a = op == 98 ? in.vec(0.001f) : Vec3{};
            // Tested after the operands are read, so an empty slot still consumes its six or nine
            // words of motion.
            if (!live) return true;
            slot.frames = frames;
            slot.velocity = v;
            slot.acceleration = a;
            return true;
        }
        case 92: {
            const Vec3 sc = in.vec(1.0f);
            // Whole numbers here, not tenths; the fourth element is fixed at 1.
            const std::array<float, 4> scale{sc.x, sc.y, sc.z, 1.0f};
            if (live && b.setEffectScale) b.setEffectScale(slot.handle, scale.data());
            return true;
        }
        case 93: {
            const int32_t repeat = in.next();
            if (live && b.loopOverride) b.loopOverride(slot.handle, repeat, -1, -1);
            return true;
        }
        case 94: {
            // Hundredths of a degree: 9000 is a quarter turn.
            const Vec3 r = in.vec(0.01f);
            const std::array<float, 3> degrees{r.x, r.y, r.z};
            if (live && b.setEffectRotation) b.setEffectRotation(slot.handle, degrees.data());
            return true;
        }
        case 95: {
            const int32_t speed = in.next();
            if (live && b.setEffectSpeed) b.setEffectSpeed(slot.handle, speed);
            return true;
        }
        case 96: {
            const int32_t on = in.next();
            if (live && b.setEffectFlag) b.setEffectFlag(slot.handle, on != 0);
            return true;
        }
        case 97:
            if (!live) return true;
            // The effect may have ended by itself, so it is killed only while alive. The handle is
            // cleared either way, which frees the slot for op 90.
            if (b.effectAlive && b.effectAlive(slot.handle) && b.killEffect) b.killEffect(slot.handle);
            slot.handle = 0;
            return true;
        default: return false;  // the slot operand of an unknown op 90..98 was read; it ends the cue anyway
    }
}

void playVoice(EventState& s, int32_t voice) {
    // Asked before the new voice starts, since afterwards the answer could refer to the new one.
    // It serves the log line only.
    const bool wasPlaying = s.diagnostics && eventVoicePlaying() != 0;
    const EventBindings& b = eventBindings();
    if (b.playVoiceFull) {
        b.playVoiceFull(1.0f, voice);
    } else {
        soundManager().playVoice(1.0f, voice);
    }
    if (!s.diagnostics) return;
    std::string line = "event: voice " + std::to_string(voice) + " start frame " + std::to_string(s.frame);
    if (wasPlaying) line += " (previous voice still playing)";
    logLine(line);
}

bool runSoundOp(EventState& s, int32_t op, Operands& in) {
    const EventBindings& b = eventBindings();
    SoundManager& sound = soundManager();
    switch (op) {
        case 120:
        case 123: {
            const int32_t id = in.next();
            // Tenths, so 10 is a level of 1.0; the third operand is unused.
            const float level = f(in.next()) / 10.0f;
            in.next();
            sound.playSe(level, id);
            return true;
        }
        case 121:
        case 124: {
            const int32_t id = in.next();
            const Vec3 p = in.pos();
            const std::array<float, 3> pos{p.x, p.y, p.z};
            if (b.positionalSound) {
                b.positionalSound(1.0f, id, pos.data());
            } else {
                sound.playSe3D(1.0f, id, pos.data());
            }
            return true;
        }
        case 125: {
            const int32_t id = in.next();
            // Needs both bindings, one to turn the id into a handle and one to stop it. The fade
            // is whatever op 140 last stored.
            if (b.findSeHandle && b.stopSe) b.stopSe(b.findSeHandle(id), s.seStopFade);
            return true;
        }
        case 126: {
            const int32_t id = in.next();
            if (b.findSeHandle && b.seHandleHook) b.seHandleHook(b.findSeHandle(id));
            return true;
        }
        case 128: sound.playBgm(in.next(), 0, 1); return true;
        case 129: sound.stopBgm(8); return true;
        case 130: {
            const float level = f(in.next()) / 10.0f;
            // The duration is cut to 16 bits, so 70000 would arrive as 4464; ops 140 and 141
            // narrow their operand the same way.
            sound.fadeBgmLevel(level, static_cast<int16_t>(in.next()));
            return true;
        }
        case 132:
        case 133: {
            const int32_t voice = in.next();
            // The two voice ops differ only in how many unused words follow the voice number, two
            // or three.
            for (int i = 0; i < (op == 132 ? 2 : 3); ++i) in.next();
            playVoice(s, voice);
            return true;
        }
        case 137: {
            const int32_t n = in.next();
            if (b.voiceHookA) b.voiceHookA(n);
            return true;
        }
        case 138: {
            const int32_t n = in.next();
            if (b.voiceHookB) b.voiceHookB(n);
            return true;
        }
        case 139: {
            const int32_t on = in.next();
            if (b.voiceHold) b.voiceHold(on != 0);
            return true;
        }
        case 140: s.seStopFade = static_cast<int16_t>(in.next()); return true;
        case 141: sound.stopBgm(static_cast<int16_t>(in.next())); return true;
        // Has no effect, but its operand must be consumed or it would be read as the next opcode.
        case 142: in.next(); return true;
        default: return false;
    }
}

bool runStoryOp(EventState& s, int32_t op, Operands& in) {
    switch (op) {
        case 110: {
            const int32_t box = in.next();
            const int32_t step = in.next();
            if (TextBox* t = textBox(box, op)) t->revealStep = step;
            return true;
        }
        case 111: {
            const int32_t box = in.next();
            const float value = f(in.next()) / 100.0f;
            const int32_t which = in.next();
            // Hundredths. A selector word of 0 sets the change per step, any other value the alpha
            // itself.
            if (TextBox* t = textBox(box, op)) (which == 0 ? t->alphaStep : t->alpha) = value;
            return true;
        }
        case 180: s.nextEvent = in.next(); return true;
        case 190: GameFlags::instance().set(static_cast<uint32_t>(in.next())); return true;
        case 191: GameFlags::instance().clear(static_cast<uint32_t>(in.next())); return true;
        case 192: {
            const int32_t a = in.next();
            const int32_t bValue = in.next();
            const int32_t c = in.next();
            const EventBindings& b = eventBindings();
            if (b.cueHook) {
                // One operation makes two calls: phase 0 with the low byte of the second operand,
                // then phase 1 with the whole first operand. Both get the third.
                b.cueHook(0, bValue & 0xFF, c);
                b.cueHook(1, a, c);
            }
            return true;
        }
        case 193: s.skippable = in.next(); return true;
        case 198: eventOpenLetterbox(s); return true;
        case 199: eventCloseLetterbox(s); return true;
        default: return false;
    }
}

// Runs one operation (the cursor is on its opcode); false when the opcode has no entry.
bool runOperation(EventState& s, int32_t op) {
    s.cueCursor += 1;
    Operands in{s};
    // The first group that knows the opcode ends the search. A group that does not know it returns
    // before reading operands, so the next one starts from the same cursor.
    if (runCharacterOp(s, op, in) || runSceneOp(s, op, in) || runLightOp(s, op, in) || runScreenOp(op, in) ||
        runEffectOp(s, op, in) || runSoundOp(s, op, in) || runStoryOp(s, op, in))
        return true;
    // Puts the cursor back on the opcode, as if nothing had been read.
    s.cueCursor -= 1;
    return false;
}

// Besides a zero word, the end of the cue table ends the run. The position is worked out in 64
// bits because index times block size could overflow an int32.
bool cueWordEnds(const EventState& s, int32_t word) {
    const int64_t position = static_cast<int64_t>(s.cueIndex) * kWordsPerCue + s.cueCursor;
    return word == 0 || position / kWordsPerCue >= EventState::kCueCount;
}

// Not reached on a call that ends at a wait, at the end opcode or at an opcode without an entry.
void perFrameWork(EventState& s) {
    eventStepMovers(s);
    eventStepEffectSlots(s);
    eventStepLight(s);
    eventFadeOverlay(s);
}

// The header piece n (pieces separated by ';'), cut at its first zero byte.
std::string headerText(const EventState& s, int32_t n) {
    std::string text;
    int32_t separators = 0;
    constexpr size_t kLast = EventState::kHeaderBytes - 1;
    size_t i = 0;
    while (true) {
        // Longer pieces are cut to 263 characters, but the scan goes on to find the separator.
        if (text.size() < 263) text.push_back(s.header[i]);
        if (i >= kLast) break;
        if (s.header[i + 1] == ';') {
            separators += 1;
            // Breaks at the separator that closes piece n. For "AB;CD", n 0 stops after AB; n 1
            // clears the text, jumps past the separator and collects CD. A number beyond the last
            // piece yields what follows the last separator. The sum is 64-bit so that the largest
            // n does not overflow.
            if (static_cast<int64_t>(separators) >= static_cast<int64_t>(n) + 1) break;
            text.clear();
            i += 2;
            if (i > kLast) break;
            continue;
        }
        i += 1;
    }
    // Zero bytes do not stop the scan above, so separators behind one still count; the text is cut
    // only here.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

}  // namespace

int32_t EventState::nextCueWord() {
    const int32_t word = peekCueWord(0);
    cueCursor += 1;
    return word;
}

// Treats the cues as one flat stream: the position after a cue's last word is its frame number,
// and the one after that is word 0 of the next cue. Positions outside the table read as 0, which
// ends a cue.
int32_t EventState::peekCueWord(int32_t offset) const {
    const int64_t position = static_cast<int64_t>(cueIndex) * kWordsPerCue + cueCursor + offset;
    if (position < 0) return 0;
    const int64_t cue = position / kWordsPerCue;
    const int64_t word = position % kWordsPerCue;
    if (cue >= kCueCount) return 0;
    const EventCue& block = cues[static_cast<size_t>(cue)];
    return word == EventCue::kWords ? block.frame : block.words[static_cast<size_t>(word)];
}

// Returns false only when the end opcode has run and the event is over. Skip mode ignores the
// frame; otherwise it has to match exactly, so a cue whose frame has passed is not caught up.
bool eventRunCues(EventState& s, bool skipMode) {
    const bool inTable = s.cueIndex >= 0 && s.cueIndex < EventState::kCueCount;
    const bool due = skipMode || (inTable && s.frame == s.cues[static_cast<size_t>(s.cueIndex)].frame);
    if (due) {
        int32_t word = s.peekCueWord(0);
        while (!cueWordEnds(s, word)) {
            if (word == kWait) {
                // The cursor moves past the wait, so the next run resumes with the opcode behind
                // it.
                s.cueCursor += 1;
                return true;
            }
            if (word == kEnd) {
                s.cueCursor += 1;
                s.end();
                return false;
            }
            if (word == 118 || word == 119) {
                logLine("event: op " + std::to_string(word) + " (unhandled in the original)");
                // The cursor stays on this opcode, because its operand count is not known here.
                return true;
            }
            if (word < 27 || word > kEnd || !runOperation(s, word)) {
                logLine("event: unknown cue op " + std::to_string(word));
                return true;
            }
            word = s.peekCueWord(0);
        }
    }
    perFrameWork(s);
    return true;
}

void eventCueText(EventState& s) {
    s.cueCursor += 1;
    MessageWindow& window = gameMessageWindow();
    if (window.enabled == 0) window.enabled = 1;
    const int32_t n = s.nextCueWord();
    const int32_t box = s.nextCueWord();
    float x = f(s.nextCueWord());
    const float y = f(s.nextCueWord());
    float width = f(s.nextCueWord());
    const float height = f(s.nextCueWord());
    // All six operands have been read by now, so rejecting the box number below leaves the cursor
    // at the next opcode.
    const std::string text = headerText(s, n);
    if (box < 0 || box >= TextBoxes::kCount) {
        logLine("event: op 27 names text box " + std::to_string(box) + ", skipped");
        return;
    }
    const bool japanese = stringsLanguage() == TextLanguage::Japanese;
    // An x of -999 or less asks for centred text: its width is measured, x computed from that and
    // the given width replaced by 512.
    if (x <= -999.0f) {
        TextPrinter& printer = TextPrinter::instance();
        // These are the box scales set below times 8 across and 9 down (1.07 * 8 = 8.56, 1.22 * 9
        // = 10.98). Change them together, or the measured width no longer fits the text shown.
        // They must be set before measuring.
        printer.scaleX = japanese ? 8.56f : 9.28f;
        printer.scaleY = japanese ? 9.63f : 10.98f;
        const float w = printer.measure("%s", text);
        float yUnused = y;
        textCenterPos(w, 0.0f, &x, &yUnused);
        width = 512.0f;
    }
    TextBoxes& boxes = TextBoxes::instance();
    // Passed through "%s" so that a percent sign in the text is not taken as a format.
    boxes.set(x, y, width, height, box, "%s", text);
    TextBox& t = boxes.boxes[static_cast<size_t>(box)];
    t.scale = japanese ? 1.07f : 1.16f;
    t.sizeY = japanese ? 1.07f : 1.22f;
    t.colour = japanese ? 0x7F7F7Fu : 0xBBBBBBu;
}

void eventCueSpawn(EventState& s) {
    s.cueCursor += 1;
    const uint32_t tag = static_cast<uint32_t>(s.nextCueWord());
    const int32_t x = s.nextCueWord();
    const int32_t y = s.nextCueWord();
    const int32_t z = s.nextCueWord();
    // The tag holds the name's four characters, lowest byte first; the added zero ends the string.
    const std::array<char, 5> text{static_cast<char>(tag & 0xFF), static_cast<char>((tag >> 8) & 0xFF),
                                   static_cast<char>((tag >> 16) & 0xFF), static_cast<char>((tag >> 24) & 0xFF), '\0'};
    Chr* chr = characterList().spawnNamed(text.data(), true);
    if (!chr) {
        logLine(std::string("event: spawn ") + text.data() + " returned null (FUN_0012ce70)");
        return;
    }
    if (chr->kind <= Chr::Enemy) chr->modelFlags = 0x40000011;
    chr->frame.position = s.roomOrigin + Vec3{f(x), f(y), f(z)};
    // Both positions are set alike, so the placement does not look like movement from where the
    // character was created.
    chr->previousPosition = chr->frame.position;
    // Comes after the position is set, so a carried item is placed with the character already in
    // its final spot.
    if (eventCarriesItem(*chr)) eventItemPlaceSpawned(*chr);
}

}  // namespace zimbrel::game
