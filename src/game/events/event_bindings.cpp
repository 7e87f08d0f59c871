/*
 * Fills the event code's table of callbacks with lambdas that forward to the effects world and the
 * sound system. The effect entries look the world up at each call, while the sound entries hold
 * the system pointer given at binding, so they must be bound again or cleared when that system
 * changes or goes away.
 */
#include "game/events/event_bindings.h"

#include "alchemy/vec3.h"
#include "audio/sound_system.h"
#include "game/effects/effects_world.h"

namespace zimbrel::game {

namespace {

// Reads three floats without a null check, so only spawnEffect, which tests its pointers first,
// accepts null.
alchemy::Vec3 vec(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

void eventBindEffects() {
    EventBindings& b = eventBindings();
    b.spawnEffect = [](float forward, int effect, const float* position, const float* rotation, const float* scale) {
        // The copies give spawn something to point at during the call. A null argument is passed
        // on as null, not as the default value, so spawn can still tell that it was left out.
        const alchemy::Vec3 p = position ? vec(position) : alchemy::Vec3{};
        const alchemy::Vec3 r = rotation ? vec(rotation) : alchemy::Vec3{};
        const alchemy::Vec3 s = scale ? vec(scale) : alchemy::Vec3{};
        return effectsWorld().spawn(forward, effect, position ? &p : nullptr, rotation ? &r : nullptr,
                                    scale ? &s : nullptr);
    };
    // An effect that was stopped still counts as alive until its last particles are gone or it is
    // purged.
    b.effectAlive = [](int id) { return effectsWorld().findInstance(id) != nullptr; };
    b.killEffect = [](int id) { effectsWorld().kill(id); };
    b.setEffectPosition = [](int id, const float* p) { effectsWorld().setPosition(id, vec(p)); };
    b.setEffectRotation = [](int id, const float* d) { effectsWorld().setRotation(id, vec(d)); };
    b.addRotation = [](int id, const float* d) { effectsWorld().addRotation(id, vec(d)); };
    // Needs four floats, unlike the other setters; the fourth is stored but takes no part in the
    // matrix.
    b.setEffectScale = [](int id, const float* s) { effectsWorld().setScale(id, s[0], s[1], s[2], s[3]); };
    b.loopOverride = [](int id, int repeat, int at, int to) { effectsWorld().setLoop(id, repeat, at, to); };
    // The speed is 16.16 fixed point: 0x10000 is one frame per step, 0x8000 half a frame.
    b.setEffectSpeed = [](int id, int speed) { effectsWorld().setSpeed(id, speed); };
    b.setEffectFlag = [](int id, bool on) { effectsWorld().setInstanceFlag(id, on); };
    b.effectsPaused = [](bool on) { effectsWorld().setPaused(on); };
    b.purgeStoppedEffects = [] { effectsWorld().purgeStopped(); };
}

// Passing null unbinds. Do so before the system is destroyed, since the lambdas keep a raw pointer
// to it.
void eventBindSoundSystem(audio::SoundSystem* system) {
    // Stored in both cases, so eventVoicePlaying follows the same binding as the callbacks.
    setEventBoundSoundSystem(system);
    EventBindings& b = eventBindings();
    if (!system) {
        b.positionalSound = nullptr;
        b.findSeHandle = nullptr;
        b.stopSe = nullptr;
        b.seHandleHook = nullptr;
        b.voiceHookA = nullptr;
        b.voiceHookB = nullptr;
        b.voiceHold = nullptr;
        b.playVoiceFull = nullptr;
        b.stopVoice = nullptr;
        return;
    }
    b.positionalSound = [system](float volume, int id, const float* p) { system->playSe3D(volume, id, p); };
    b.findSeHandle = [system](int id) { return system->findSeHandle(id); };
    b.stopSe = [system](uint32_t handle, int fade) { system->stopSe(handle, fade); };
    // These three hooks do nothing, but while a system is bound they are set and can be called.
    b.seHandleHook = [](uint32_t) {};
    b.voiceHookA = [](int) {};
    b.voiceHookB = [](int) {};
    b.voiceHold = [system](bool hold) { system->pauseVoice(hold); };
    b.playVoiceFull = [system](float volume, int id) { system->playVoiceFull(volume, id); };
    b.stopVoice = [system](uint32_t handle, int fade) { system->stopVoiceHandle(handle, fade); };
}

// Gives the system's voice state unchanged, or 0 when no system is bound.
int32_t eventVoicePlaying() {
    audio::SoundSystem* system = eventBoundSoundSystem();
    return system ? system->voiceState() : 0;
}

}  // namespace zimbrel::game
