/*
 * Holds the pointer to the current sound manager and implements the stub that stands in when none
 * is set. The stub plays nothing: it remembers music id, levels and output mode, and logs music,
 * effect and voice requests. start() has to come first, since those requests and the effect depth
 * are ignored while the stub is inactive; levels and output mode are taken at any time.
 */
#include "audio/sound_manager.h"

#include <algorithm>
#include <cstdio>

#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Returns a reference to the pointer itself so that soundSetManager() can replace it. It starts at
// the stub, so it is not null on first use.
SoundManager*& currentManager() {
    static SoundManager* manager = &soundStubManager();
    return manager;
}

std::string volumeText(float volume) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(volume));
    return buffer;
}

}  // namespace

SoundManager& soundStubManager() {
    static SoundManager stub;
    return stub;
}

SoundManager& soundManager() { return *currentManager(); }

// The manager is not owned: its owner passes null here before destroying it, or soundManager()
// would return a dangling reference.
void soundSetManager(SoundManager* manager) { currentManager() = manager ? manager : &soundStubManager(); }

void SoundManager::logRequest(std::string message) {
    lastMessage = std::move(message);
    logLine("[sound-stub] " + lastMessage);
}

void SoundManager::start() {
    if (active) return;
    // Set before the call below, which does nothing while inactive.
    active = true;
    setEffectDepth(0);
}

int SoundManager::isActive() { return active ? 1 : 0; }

void SoundManager::playBgm(int32_t id, int32_t fade, int32_t loop) {
    if (!active) return;
    if (id == -1) {
        stopBgm(0);
        return;
    }
    currentBgmId = id;
    std::string message = "bgm play " + std::to_string(id) + " vol " + std::to_string(fade);
    if (loop == 0) message += " loop|0x20000";
    logRequest(std::move(message));
}

void SoundManager::stopBgm(int32_t fade) {
    if (!active) return;
    // Music at level zero is already silent, so the fade is dropped.
    if (bgmLevel == 0.0f) fade = 0;
    currentBgmId = -1;
    logRequest("bgm stop fade " + std::to_string(fade));
}

uint32_t SoundManager::playSe(float volume, int32_t id) {
    if (!active) return 0;
    logRequest("se " + std::to_string(id) + " vol " + volumeText(volume));
    return 0;
}

uint32_t SoundManager::playSe3D(float volume, int32_t id, const float*) { return playSe(volume, id); }

void SoundManager::stopSe(uint32_t, int32_t) {}

uint32_t SoundManager::findSe(int32_t) { return 0; }

void SoundManager::moveSe3D(uint32_t, const float*) {}

// Hands the caller's handle back unchanged, as the stub tracks no sounds.
uint32_t SoundManager::updateSe3D(float, uint32_t handle, const float*) { return handle; }

void SoundManager::playVoice(float volume, int32_t id) {
    if (!active) return;
    logRequest("voice " + std::to_string(id) + " vol " + volumeText(volume));
}

void SoundManager::setEffect(int32_t, int32_t) {}

void SoundManager::setEffectDepth(int32_t depth) {
    if (!active) return;
    // Out-of-range depths are pulled to the nearest limit: 0x5000 becomes 0x4000.
    effectDepth = std::clamp(depth, -0x3000, 0x4000);
}

void SoundManager::setOutputMode(int32_t mode) { outputMode = mode; }

void SoundManager::setBgmLevel(float level) {
    // A level above 1 is ignored, not clamped: 1.5 leaves the old level in place.
    if (level <= 1.0f) bgmLevel = level;
}

void SoundManager::setSeLevel(float level) {
    if (level <= 1.0f) seLevel = level;
}

void SoundManager::setVoiceLevel(float level) {
    if (level <= 1.0f) voiceLevel = level;
}

void SoundManager::fadeBgmLevel(float, int32_t) {}

void SoundManager::setMuteBypass(int32_t) {}

// Works while inactive too, and leaves lastMessage alone because it logs directly.
void SoundManager::stopAll() {
    currentBgmId = -1;
    logLine("[sound-stub] stop all");
}

void SoundManager::mute() {}

// Ids are reported 2 higher, so id 0 gives 2, while -1 still means no music.
int32_t SoundManager::currentBgm() { return currentBgmId == -1 ? -1 : currentBgmId + 2; }

int32_t SoundManager::bgmStatus() { return 0; }

int32_t SoundManager::voicePlaying() { return 0; }

}  // namespace zimbrel::game
