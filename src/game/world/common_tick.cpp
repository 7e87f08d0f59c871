#include "game/world/common_tick.h"

#include "alchemy/anim_clock.h"
#include "game/ai/ai_seq.h"
#include "game/events/event_mode.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/task_list.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"

namespace zimbrel::game {

// The order is fixed: tasks and hooks read the pad built at the end of the tick
// before, and the sound tick mixes what this tick requested.
void commonTick() {
    FrameState& frame = FrameState::instance();
    SaveDataManager::instance().poll();
    aiBeginTick();
    TaskList::instance().run();
    ScreenFade::instance().update();
    eventFrame(frame.isPaused());
    talkStep();
    if (frame.frameHook) frame.frameHook(frame.isPaused());
    SystemMessage::instance().tick();
    gameUiTick();
    ui::menuFrame();
    gamePauseOverlay(frame.isPaused());
    if (!frame.isPaused()) alchemy::animClockAdvance(FrameState::kAnimStepNs);
    frame.updatePad();
    if (frame.endOfTickHook) frame.endOfTickHook();
    frame.tickCounter += 1;
}

}  // namespace zimbrel::game
