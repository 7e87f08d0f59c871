// The timed actions that cues start and that run over the following frames:
// character movers, moving effect instances, the drifting point light, the
// full-screen colour overlay and the letterbox bars.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct EventState;

// An object character that carries an item keeps the item's transform with its own.
bool eventCarriesItem(const Chr& character);
void eventCopyCarriedItem(Chr& character);

void eventStepMovers(EventState& state);
// Pins a character to a position for this frame.
void eventHoldPosition(Chr& character, const alchemy::Vec3& position);
void eventStepEffectSlots(EventState& state);
void eventStepLight(EventState& state);
void eventFadeOverlay(EventState& state);
// Operation 40: the overlay fades in over frames (made with the colour when none exists).
void eventOverlayIn(EventState& state, int32_t frames, uint32_t colour);
void eventOpenLetterbox(EventState& state);
void eventCloseLetterbox(EventState& state);
// Per update while not paused: the bars slide in or out.
void eventAnimateLetterbox(EventState& state);

}  // namespace zimbrel::game
