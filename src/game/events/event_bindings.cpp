#include "game/events/event_bindings.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

EventBindings& eventBindings() { return gameSession().eventBindings; }
void eventBindSoundSystem(audio::SoundSystem* system) { gameSession().eventSound = system; }
audio::SoundSystem* eventBoundSoundSystem() { return gameSession().eventSound; }

}  // namespace zimbrel::game
