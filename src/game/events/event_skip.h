// The hold-to-skip prompt: while an event plays, holding START (or the left
// mouse button) fades in "Hold START to skip" at the lower right, fills its
// letters and a thin bar, and after 30 counted ticks asks the event player to
// skip. Letting go drains the fill three times faster than it grew.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct EventState;
struct SpriteNode;

struct EventSkipPrompt {
    static constexpr int32_t kFillTicks = 30;
    static constexpr int32_t kLingerTicks = 45;

    bool wasDown = false;
    bool holding = false;
    bool waiting = false;
    int32_t fill = 0;
    int32_t linger = 0;
    float opacity = 0.0f;
    bool gameTick = false;  // the game's pad step ran in this tick
    SpriteNode* backBar = nullptr;
    SpriteNode* fillBar = nullptr;
};

// Once per tick from eventFrame, after the event update.
void eventSkipTick(EventState* state, bool paused);
// Notes that the game's pad step ran in this tick while an event runs.
void eventSkipNoteStart();
void eventSkipDrawPrompt(float opacity, float fillFraction);

}  // namespace zimbrel::game
