/*
 * Resets the shared tick record and builds its pad, falling back to an empty pad record.
 */
#include "game/shell/frame_state.h"

namespace zimbrel::game {

void FrameState::reset() { *this = FrameState{}; }

void FrameState::updatePad() { pad.update(padSource ? padSource() : PadRecord{}); }

}  // namespace zimbrel::game

namespace zimbrel {
PadState& padState() { return game::FrameState::instance().pad; }
}  // namespace zimbrel
