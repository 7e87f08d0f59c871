#include "game/events/event_bindings.h"

namespace zimbrel::game {

namespace {
audio::SoundSystem*& boundSystem() {
    static audio::SoundSystem* system = nullptr;
    return system;
}
}  // namespace

void eventBindSoundSystem(audio::SoundSystem* system) { boundSystem() = system; }
audio::SoundSystem* eventBoundSoundSystem() { return boundSystem(); }

}  // namespace zimbrel::game
