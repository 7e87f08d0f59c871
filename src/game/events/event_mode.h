// The event-script player as the world sees it: whether a script runs, event
// mode, starting a script and the per-frame step. For now no script plays:
// starting one only records its number and calls the hold-player binding, and
// event mode sets the frame state's pause bit; the player comes with the events
// issue.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct EventModeState {
    bool modeOn = false;
    bool running = false;
    int32_t lastStarted = -1;  // the last event number asked for
    bool skipRequested = false;

    // Skips the running event when it may be skipped (forced: whatever it says).
    void requestSkip(bool forced);
    // Asks for a view crossfade over the given frames. For now the request is
    // only recorded: nothing begins it until the event player comes.
    void requestCrossfade(float value, int32_t frames);
    bool crossfadePending = false;
    int32_t crossfadeRequestFrames = 0;
    float crossfadeValue = 0.0f;
    // Where the sound listener stands while an event runs.
    std::array<float, 3> listenerPosition{};
    std::array<float, 3> listenerAxis{1.0f, 0.0f, 0.0f};
};

EventModeState& eventState();

bool eventIsRunning();
bool eventModeActive();
// Event mode on or off (the frame state's pause bit follows it).
void eventSetMode(bool on);
void eventStart(int32_t event);
// The per-frame event step, the frame hook of the frame state.
void eventFrame(bool paused);

}  // namespace zimbrel::game
