/*
 * Replaces the frame hook with a wrapper that owns the earlier hook and passes the paused flag on
 * to it.
 */
#include "game/talk/talk_install.h"

#include <functional>
#include <utility>

#include "game/shell/frame_state.h"

namespace zimbrel::game {

void talkInstallGame() {
    FrameState& state = FrameState::instance();
    std::function<void(bool)> previous = std::move(state.frameHook);
    state.frameHook = [previous = std::move(previous)](bool paused) {
        if (previous) previous(paused);
    };
}

}  // namespace zimbrel::game
