// The game's sound system. For now it cannot be created: audioInstall reports
// that and the logging stub sound manager stays current.
#pragma once

namespace zimbrel::audio {

class SoundSystem {
public:
    // Once per logic tick through the end-of-tick hook.
    void tick();
};

// Creates the sound system and installs the game sound manager over it; null
// (logged) when it cannot, and the stub stays installed.
SoundSystem* audioInstall(bool openOutput);
// Puts the stub back and destroys the sound system.
void audioShutdown();

}  // namespace zimbrel::audio
