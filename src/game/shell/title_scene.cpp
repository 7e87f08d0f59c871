/*
 * Forwards each title tick to the shared FrameState's common tick.
 */
#include "game/shell/title_scene.h"

#include "game/shell/frame_state.h"

namespace zimbrel::game {

void TitleScene::tick() { FrameState::instance().commonTick(); }

}  // namespace zimbrel::game
