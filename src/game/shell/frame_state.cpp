#include "game/shell/frame_state.h"

#include "alchemy/anim_clock.h"
#include "game/ai/ai_seq.h"
#include "game/items/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/screen_fade.h"
#include "game/shell/task_list.h"
#include "game/ui2d/system_message.h"

namespace zimbrel::game {

void FrameState::reset() { *this = FrameState{}; }

void FrameState::updatePad() { pad.update(padSource ? padSource() : PadRecord{}); }

// The order is fixed: tasks and hooks read the pad built at the end of the tick
// before, and the sound tick mixes what this tick requested.
void FrameState::commonTick() {
    SaveDataManager::instance().poll();
    aiBeginTick();
    TaskList::instance().run();
    ScreenFade::instance().update();
    if (frameHook) frameHook(isPaused());
    SystemMessage::instance().tick();
    gameUiTick();
    ui::menuFrame();
    gamePauseOverlay(isPaused());
    if (!isPaused()) alchemy::animClockAdvance(kAnimStepNs);
    updatePad();
    if (endOfTickHook) endOfTickHook();
    tickCounter += 1;
}

}  // namespace zimbrel::game

namespace zimbrel {
PadState& padState() { return game::FrameState::instance().pad; }
}  // namespace zimbrel
