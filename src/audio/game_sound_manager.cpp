/*
 * Turns the calls of game code into operations or numbered requests of the sound system. Calls
 * that change the music or the levels end in refresh(), which copies the system's values into the
 * inherited fields; effect depth and output mode are set by their own methods. Between such calls
 * the fields keep their last values, while isActive() and the status queries ask the system
 * itself.
 */
#include "audio/game_sound_manager.h"

#include <algorithm>

#include "audio/sound_system.h"

namespace zimbrel::audio {

void GameSoundManager::refresh() {
    active = system_.active;
    currentBgmId = system_.bgmId;
    bgmLevel = system_.bgmLevel;
    seLevel = system_.seLevel;
    voiceLevel = system_.voiceLevel;
}

void GameSoundManager::start() {
    system_.start();
    refresh();
    effectDepth = 0;
}

int GameSoundManager::isActive() { return system_.active ? 1 : 0; }

void GameSoundManager::playBgm(int32_t id, int32_t fade, int32_t loop) {
    system_.playBgm(id, fade, loop);
    refresh();
}

void GameSoundManager::stopBgm(int32_t fade) {
    system_.stopBgm(fade);
    refresh();
}

uint32_t GameSoundManager::playSe(float volume, int32_t id) { return system_.playSe(volume, id); }

uint32_t GameSoundManager::playSe3D(float volume, int32_t id, const float* position) {
    return system_.playSe3D(volume, id, position);
}

void GameSoundManager::stopSe(uint32_t handle, int32_t fade) { system_.stopSe(handle, fade); }

uint32_t GameSoundManager::findSe(int32_t id) { return system_.findSeHandle(id); }

void GameSoundManager::moveSe3D(uint32_t handle, const float* position) { system_.moveSe3D(handle, position); }

uint32_t GameSoundManager::updateSe3D(float volume, uint32_t handle, const float* position) {
    return static_cast<uint32_t>(system_.update3D(volume, handle, position));
}

void GameSoundManager::playVoice(float volume, int32_t id) {
    if (!system_.active) return;
    // The volume is limited to 0..127, and the number sent is id + 186, so id 4 asks for 190.
    const uint32_t v = static_cast<uint32_t>(std::clamp(soundWholeVolume(volume), 0, 127));
    system_.request(8, static_cast<uint32_t>(id + 186), v, 50);
}

void GameSoundManager::setEffect(int32_t mode, int32_t depth) { system_.setEffect(mode, depth); }

void GameSoundManager::setEffectDepth(int32_t depth) {
    if (!system_.active) return;
    system_.setEffectDepth(depth);
    // Read back from the system, not taken from the argument, so the field shows the depth the
    // system holds.
    effectDepth = system_.effectDepth;
}

void GameSoundManager::setOutputMode(int32_t mode) {
    // Requests 1 (stereo) and 2 (mono); other request numbers would start sounds.
    if (mode == 0 || mode == 1) system_.request(mode + 1);
    // Stored for other modes too, which send no request.
    outputMode = mode;
}

void GameSoundManager::setBgmLevel(float level) {
    // A level above 1.0 is ignored and the old one stays; there is no lower limit here. The
    // refresh below runs either way.
    if (level <= 1.0f) {
        system_.bgmLevel = level;
        system_.bgmLevelNow = 0.0f;  // the next tick sends the music's volume again
        system_.applyLevels(system_.bgmLevel, system_.seLevel, system_.voiceLevel);
    }
    refresh();
}

void GameSoundManager::setSeLevel(float level) {
    if (level <= 1.0f) {
        system_.seLevel = level;
        // The three levels are handed over together, so the two unchanged ones go along at their
        // current values.
        system_.applyLevels(system_.bgmLevel, system_.seLevel, system_.voiceLevel);
    }
    refresh();
}

void GameSoundManager::setVoiceLevel(float level) {
    if (level <= 1.0f) {
        system_.voiceLevel = level;
        system_.applyLevels(system_.bgmLevel, system_.seLevel, system_.voiceLevel);
        // A voice that already has a handle gets its volume sent again, unless sound is muted. The
        // lower limit here is 2, while playVoice() allows 0.
        if (!system_.muted && system_.voiceHandle != 0) {
            const int32_t v = std::clamp(soundWholeVolume(system_.voiceVolume), 2, 127);
            system_.request(14, system_.voiceHandle, static_cast<uint32_t>(v), 4, 0, 0);
        }
    }
    refresh();
}

void GameSoundManager::fadeBgmLevel(float level, int32_t fade) {
    // Sets only the goal of the fade. The bgmLevel field does not change here and follows at a
    // later refresh(). The fade value has to fit in 16 bits.
    system_.bgmLevelTarget = level;
    system_.bgmLevelFade = static_cast<int16_t>(fade);
}

void GameSoundManager::setMuteBypass(int32_t flag) { system_.muteBypass = flag != 0; }

void GameSoundManager::stopAll() {
    // An inactive system gets no request and keeps its tracked handles, but the voice is still
    // stopped and the fields refreshed.
    if (system_.active) {
        system_.request(12, 2);
        for (TrackedSound& t : system_.tracked) t.handle = 0;
    }
    system_.stopVoice();
    refresh();
}

void GameSoundManager::mute() { system_.muteSeAndVoice(); }

int32_t GameSoundManager::currentBgm() { return system_.currentBgmCode(); }

int32_t GameSoundManager::bgmStatus() { return system_.bgmPlayTicks(); }

int32_t GameSoundManager::voicePlaying() { return system_.voiceState(); }

SoundSystem* currentSoundSystem() {
    // The pointer form of dynamic_cast gives null for another manager class instead of throwing,
    // so callers must test the result.
    auto* manager = dynamic_cast<GameSoundManager*>(&game::soundManager());
    return manager ? &manager->system() : nullptr;
}

}  // namespace zimbrel::audio
