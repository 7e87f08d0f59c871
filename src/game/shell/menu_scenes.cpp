/*
 * Forwards each tick of the option, event-movie, name-entry and file-select scenes to the one
 * common tick in FrameState.
 */
#include "game/shell/menu_scenes.h"

#include "game/shell/frame_state.h"

namespace zimbrel::game {

void OptionScene::tick() { FrameState::instance().commonTick(); }
void EvMovieScene::tick() { FrameState::instance().commonTick(); }
void NameEntrScene::tick() { FrameState::instance().commonTick(); }
void GameLoadScene::tick() { FrameState::instance().commonTick(); }

}  // namespace zimbrel::game
