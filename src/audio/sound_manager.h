// The one interface through which game code plays music, sound effects and
// voices. Until the game's sound system is installed (and whenever it cannot
// be), the current manager is this class itself: a stub that keeps a little
// state and logs each request as a "[sound-stub] " line.
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel::game {

class SoundManager {
public:
    virtual ~SoundManager() = default;

    virtual void start();
    virtual int isActive();
    virtual void playBgm(int32_t id, int32_t fade, int32_t loop);
    virtual void stopBgm(int32_t fade);
    virtual uint32_t playSe(float volume, int32_t id);
    virtual uint32_t playSe3D(float volume, int32_t id, const float* position);
    virtual void stopSe(uint32_t handle, int32_t fade);
    virtual uint32_t findSe(int32_t id);
    virtual void moveSe3D(uint32_t handle, const float* position);
    virtual uint32_t updateSe3D(float volume, uint32_t handle, const float* position);
    virtual void playVoice(float volume, int32_t id);
    virtual void setEffect(int32_t mode, int32_t depth);
    virtual void setEffectDepth(int32_t depth);
    virtual void setOutputMode(int32_t mode);
    virtual void setBgmLevel(float level);
    virtual void setSeLevel(float level);
    virtual void setVoiceLevel(float level);
    virtual void fadeBgmLevel(float level, int32_t fade);
    virtual void setMuteBypass(int32_t flag);
    virtual void stopAll();
    virtual void mute();
    virtual int32_t currentBgm();
    virtual int32_t bgmStatus();
    virtual int32_t voicePlaying();

    std::string lastMessage;  // the stub's last logged request
    bool active = false;
    int32_t currentBgmId = -1;
    float bgmLevel = 1.0f;
    float seLevel = 1.0f;
    float voiceLevel = 1.0f;
    int32_t effectDepth = 0;
    int32_t outputMode = 0;  // 0 stereo, 1 mono

private:
    void logRequest(std::string message);
};

// The current manager, never null: the stub until a game manager is set.
SoundManager& soundManager();
// Makes the given manager current, or the stub again for null.
void soundSetManager(SoundManager* manager);
// The stub object itself.
SoundManager& soundStubManager();

}  // namespace zimbrel::game
