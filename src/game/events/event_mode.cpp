#include "game/events/event_mode.h"

#include "game/events/event_bindings.h"
#include "game/shell/game_session.h"

namespace zimbrel::game {

void EventModeState::requestSkip(bool) {
    if (running) skipRequested = true;
}

void EventModeState::requestCrossfade(float value, int32_t frames) {
    crossfadeValue = value;
    crossfadePending = true;
    crossfadeRequestFrames = frames;
}

EventModeState& eventState() { return gameSession().eventMode; }
bool eventIsRunning() { return gameSession().eventMode.running; }
bool eventModeActive() { return gameSession().eventMode.modeOn; }

void eventSetMode(bool on) {
    gameSession().eventMode.modeOn = on;
    FrameState& frame = FrameState::instance();
    if (on) {
        frame.flags |= FrameState::kFlagPause;
    } else {
        frame.flags &= ~FrameState::kFlagPause;
    }
}

void eventStart(int32_t event) {
    gameSession().eventMode.lastStarted = event;
    Chr* player = characterList().player;
    const EventBindings& bindings = eventBindings();
    if (player && bindings.holdPlayer) bindings.holdPlayer(*player);
}

void eventFrame(bool) {}

}  // namespace zimbrel::game
