// Where event scripts reach sound, effects and the game: the binding to the
// sound system and the table of 47 callable slots that the game and the effects
// world fill. For now only the slots that the world's hooks, point triggers and
// status hooks call or fill are named here; the others come with the events
// issue. Every caller tests a slot before calling it.
#pragma once

#include <functional>

namespace zimbrel::audio {
class SoundSystem;
}

namespace zimbrel::game {

struct Chr;

struct EventBindings {
    static constexpr int kSlotCount = 47;

    // 0: spawns an effect: forward offset, effect number, position, rotation
    // (or null), scale; the instance id, 0 or less when none started.
    std::function<int(float forward, int effect, const float* position, const float* rotation, const float* scale)>
        spawnEffect;
    // 1: the effect instance is alive.
    std::function<bool(int id)> effectAlive;
    // 5: adds a rotation to an effect instance.
    std::function<void(int id, const float* rotation)> addRotation;
    // 7: loop override (0, -1, -1 lets the effect run out).
    std::function<void(int id, int repeat, int atFrame, int toFrame)> loopOverride;
    // 10: the effects world paused.
    std::function<void(bool on)> effectsPaused;
    // 12..18: full-screen effects and the shadow pass.
    std::function<void(float a, float b, int ticks)> bloomTo;
    std::function<void(int)> bloomOff;
    std::function<void(float level, int ticks)> overlayTo;
    std::function<void(int)> overlayOff;
    std::function<void(float distance, int ticks)> depthOfFieldTo;
    std::function<void(int)> depthOfFieldOff;
    std::function<void(bool on)> shadowPass;
    // 22: the event player asks the player to stand still for the event.
    std::function<void(Chr& player)> holdPlayer;
    // 23: stops (false) or restarts (true) the visible part of one status effect of the player.
    std::function<void(int status, bool on)> statusVisual;
    // 25: after a point trigger's destination and when the game scene leaves.
    std::function<void()> afterExit;
    // 26: a sound at a position: base volume, sound id, position.
    std::function<void(float volume, int id, const float* position)> positionalSound;
    // 32: holds (true) or releases the voice stream.
    std::function<void(bool hold)> voiceHold;
    // 35..46: the game's camera, fog, mini-map and dungeon.
    std::function<float()> fieldOfView;
    std::function<float()> farPlane;
    std::function<void(float far, float fov)> setProjection;
    std::function<void(float* near, float* far)> fogRange;
    std::function<void(float near, float far)> setFogRange;
    std::function<void()> resetCameraIfTurned;
    std::function<bool(float* matrix)> cameraMatrix;  // 16 floats out
    std::function<void()> hideMiniMap;
    std::function<int()> roomCount;
    std::function<int(int room)> roomId;
    std::function<bool()> ordinaryFloor;
    std::function<int(int room, int axis)> roomGrid;
};

EventBindings& eventBindings();

// Binds the event-script sound hooks to the sound system.
void eventBindSoundSystem(audio::SoundSystem* system);
audio::SoundSystem* eventBoundSoundSystem();

}  // namespace zimbrel::game
