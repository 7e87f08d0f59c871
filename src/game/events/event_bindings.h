// Where event scripts reach effects, sound and the game: one table of 47
// callable slots in a fixed order. The effects world fills slots 0 to 11
// (eventBindEffects), the game's sound system slots 26 to 34
// (eventBindSoundSystem), the session's assembly (installGameHooks) the screen
// effects, projection, fog, camera, mini-map, room and character slots. Some
// slots have no filler. Every caller tests a slot before calling it; an empty
// value slot counts as 0 or false.
#pragma once

#include <cstdint>
#include <functional>

namespace zimbrel::audio {
class SoundSystem;
}

namespace zimbrel::game {

struct Chr;

struct EventBindings {
    static constexpr int kSlotCount = 47;

    // 0: spawns an effect: forward offset, effect number, position, rotation
    // (or null), scale; the instance id, 0 when none started.
    std::function<int(float forward, int effect, const float* position, const float* rotation, const float* scale)>
        spawnEffect;
    // 1: the effect instance is alive.
    std::function<bool(int id)> effectAlive;
    // 2..9: steering one effect instance.
    std::function<void(int id)> killEffect;
    std::function<void(int id, const float* position)> setEffectPosition;
    std::function<void(int id, const float* degrees)> setEffectRotation;
    std::function<void(int id, const float* rotation)> addRotation;
    std::function<void(int id, const float* scale)> setEffectScale;  // x, y, z, w
    // 7: loop override (0, -1, -1 lets the effect run out).
    std::function<void(int id, int repeat, int atFrame, int toFrame)> loopOverride;
    std::function<void(int id, int speed)> setEffectSpeed;
    std::function<void(int id, bool on)> setEffectFlag;
    // 10: the effects world paused.
    std::function<void(bool on)> effectsPaused;
    // 11: releases the stopped effect instances.
    std::function<void()> purgeStoppedEffects;
    // 12..18: full-screen effects and the shadow pass.
    std::function<void(float a, float b, int ticks)> bloomTo;
    std::function<void(int)> bloomOff;
    std::function<void(float level, int ticks)> overlayTo;
    std::function<void(int)> overlayOff;
    std::function<void(float distance, int ticks)> depthOfFieldTo;
    std::function<void(int)> depthOfFieldOff;
    std::function<void(bool on)> shadowPass;
    // 19: a part animation the character could not play itself (no filler).
    std::function<void(Chr& character, const char* name, float start, float speed)> partAnimFallback;
    // 20, 21: no caller and no filler.
    std::function<void()> unused20;
    std::function<void()> unused21;
    // 22: the event player asks the player to stand still for the event.
    std::function<void(Chr& player)> holdPlayer;
    // 23: stops (false) or restarts (true) the visible part of one status effect of the player.
    std::function<void(int status, bool on)> statusVisual;
    // 24: a script hook with a phase and two values (no filler).
    std::function<void(int phase, int a, int b)> cueHook;
    // 25: event begin and end, after a point trigger's destination and when the game scene leaves.
    std::function<void()> afterExit;
    // 26: a sound at a position: base volume, sound id, position.
    std::function<void(float volume, int id, const float* position)> positionalSound;
    // 27..31: sound-effect handles, and three script hooks bound to nothing.
    std::function<uint32_t(int id)> findSeHandle;
    std::function<void(uint32_t handle, int fade)> stopSe;  // 0xFFFE: every sound effect
    std::function<void(uint32_t handle)> seHandleHook;
    std::function<void(int)> voiceHookA;
    std::function<void(int)> voiceHookB;
    // 32: holds (true) or releases the voice stream.
    std::function<void(bool hold)> voiceHold;
    // 33, 34: a voice played in full, and stopping voices (0xFFFE: every voice).
    std::function<void(float volume, int id)> playVoiceFull;
    std::function<void(uint32_t handle, int fade)> stopVoice;
    // 35..46: the game's camera, fog, mini-map and dungeon.
    std::function<float()> fieldOfView;
    std::function<float()> farPlane;
    std::function<void(float far, float fov)> setProjection;  // fov -1 keeps the field of view
    std::function<void(float* near, float* far)> fogRange;
    std::function<void(float near, float far)> setFogRange;
    std::function<void()> resetCameraIfTurned;
    std::function<bool(float* matrix)> cameraMatrix;  // 16 floats out: rows right, up, forward, position
    std::function<void()> hideMiniMap;
    std::function<int()> roomCount;
    std::function<int(int room)> roomId;
    std::function<bool()> ordinaryFloor;
    std::function<int(int room, int axis)> roomGrid;  // signed 16-bit column (axis 0) or row
};

EventBindings& eventBindings();

// Binds slots 0 to 11 to the effects world; each call reaches effectsWorld() anew.
void eventBindEffects();
// Binds the sound slots 26 to 34 to the sound system (null empties them) and
// remembers it for the voice queries.
void eventBindSoundSystem(audio::SoundSystem* system);
audio::SoundSystem* eventBoundSoundSystem();
// The bound sound system's voice state, 0 without one.
int32_t eventVoicePlaying();

void setEventBoundSoundSystem(audio::SoundSystem* system);

}  // namespace zimbrel::game
