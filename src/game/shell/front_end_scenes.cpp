/*
 * Runs the common tick for the scenes that do nothing else, and draws a notice in place of a scene
 * that is not there. The placeholder counts its ticks from init and uses that count to hold back
 * the return to the title.
 */
#include "game/shell/front_end_scenes.h"

#include "game/shell/game_session.h"

#include "game/shell/frame_state.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/text_printer.h"
#include "log.h"
#include "pad_state.h"

namespace zimbrel::game {

GameStart& GameStart::instance() { return gameSession().start; }

void BootMcScene::tick() { FrameState::instance().commonTick(); }
void CreditScene::tick() { FrameState::instance().commonTick(); }
void AdvScene::tick() { FrameState::instance().commonTick(); }
void EndingScene::tick() { FrameState::instance().commonTick(); }

void NotTranslatedScene::init() {
    count = 0;
    logLine("scene " + name + ": not translated yet (placeholder)");
}

void NotTranslatedScene::tick() {
    TextPrinter& printer = TextPrinter::instance();
    printer.depth = 10;
    printer.colour = 0x807F7F7F;
    printer.penX = 40;
    printer.penY = 200;
    printer.print("%s - not translated yet", name);
    printer.penX = 40;
    printer.penY = 230;
    printer.print("Press START to return to the title");
    FrameState::instance().commonTick();
    count += 1;
    // The count is raised before this test, so Start is ignored for ten ticks and works from the
    // eleventh.
    if (count > 10 && (padState().pressed & kPadStart)) SceneManager::instance().request(sceneIdPack("Title..."));
}

}  // namespace zimbrel::game
