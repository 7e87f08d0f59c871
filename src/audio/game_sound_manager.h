// The sound manager that plays: every request of game code goes to the sound
// system. Its inherited fields mirror the system's state after the operations
// that change it.
#pragma once

#include "audio/sound_manager.h"

namespace zimbrel::audio {

class SoundSystem;

class GameSoundManager : public game::SoundManager {
public:
    explicit GameSoundManager(SoundSystem& system) : system_(system) {}

    SoundSystem& system() { return system_; }

    void start() override;
    int isActive() override;
    void playBgm(int32_t id, int32_t fade, int32_t loop) override;
    void stopBgm(int32_t fade) override;
    uint32_t playSe(float volume, int32_t id) override;
    uint32_t playSe3D(float volume, int32_t id, const float* position) override;
    void stopSe(uint32_t handle, int32_t fade) override;
    uint32_t findSe(int32_t id) override;
    void moveSe3D(uint32_t handle, const float* position) override;
    uint32_t updateSe3D(float volume, uint32_t handle, const float* position) override;
    void playVoice(float volume, int32_t id) override;
    void setEffect(int32_t mode, int32_t depth) override;
    void setEffectDepth(int32_t depth) override;
    void setOutputMode(int32_t mode) override;
    void setBgmLevel(float level) override;
    void setSeLevel(float level) override;
    void setVoiceLevel(float level) override;
    void fadeBgmLevel(float level, int32_t fade) override;
    void setMuteBypass(int32_t flag) override;
    void stopAll() override;
    void mute() override;
    int32_t currentBgm() override;
    int32_t bgmStatus() override;
    int32_t voicePlaying() override;

private:
    void refresh();

    SoundSystem& system_;
};

// The sound system behind the current manager, or null while the stub is current.
SoundSystem* currentSoundSystem();

}  // namespace zimbrel::audio
