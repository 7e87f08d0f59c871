#include "audio/sound_system.h"

#include "audio/sound_manager.h"
#include "log.h"

namespace zimbrel::audio {

void SoundSystem::tick() {}

SoundSystem* audioInstall(bool) {
    logLine("[audio] the game sound system is not part of this build (sound stub stays installed)");
    return nullptr;
}

void audioShutdown() { game::soundSetManager(nullptr); }

}  // namespace zimbrel::audio
