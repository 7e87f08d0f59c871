/*
 * A tick here only runs the shared FrameState's common tick.
 */
#include "game/title_scene.h"

#include "game/frame_state.h"

namespace zimbrel::game {

void TitleScene::tick() { FrameState::instance().commonTick(); }

}  // namespace zimbrel::game
