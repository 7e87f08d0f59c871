#include "game/world/talk_install.h"

#include <functional>
#include <utility>

#include "game/combat/move_hooks.h"
#include "game/events/event_world.h"
#include "game/floor/floor_info.h"
#include "game/menus/database_page.h"
#include "game/shell/frame_state.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_talk_world.h"

namespace zimbrel::game {

namespace {

// The floor information bytes the interface reads for the talk.
constexpr size_t kViewAvailableByte = 2;
constexpr size_t kLoadingByte = 4;
constexpr size_t kSilentByte = 5;

void talkStep() {
    TalkManager& talk = talkManager();
    talk.update();
    FloorInfo& info = floorInfo();
    info.stateBytes[kViewAvailableByte] = talk.talkViewAvailable() ? 1 : 0;
    info.stateBytes[kLoadingByte] = talk.state == TalkManager::Loading ? 1 : 0;
    info.stateBytes[kSilentByte] = talk.silent != 0 ? 1 : 0;
}

// A talk that holds the event player and the database pages: one loading or
// talking. A talk left active in the idle state (a name no entry has, or one
// loaded while the game could not talk) waits for the triggers to replace it
// and must not hold an event or a page for ever.
bool talkRunning() {
    const TalkManager& talk = talkManager();
    return talk.active != 0 && talk.state != TalkManager::Idle;
}

void fillSlots() {
    EventWorldHooks& events = eventWorldHooks();
    events.releaseTalkCamera = [] { talkManager().releaseCamera(); };
    events.talkActive = &talkRunning;

    ui::MenuTalkHooks& menus = ui::databaseStatics().talk;
    menus.startByName = [](const char* name) { talkManager().startByName(name); };
    menus.startById = [](int32_t number) { talkStartById(number); };
    menus.end = [] { talkManager().end(); };
    menus.isRunning = &talkRunning;
    menus.updateWindow = [] { talkManager().updateWindow(); };

    moveHooks().talkCamera = [](float* eye, float* target) { return talkCameraEyeTarget(eye, target); };
}

}  // namespace

bool talkNpcPresentHook(uint32_t code) { return talkFindNpc(talkManager(), code) != nullptr; }

void talkInstallGame() {
    TalkLinks& links = talkLinks();
    if (links.installed) return;
    links.installed = true;
    setTalkWorld(&gameTalkWorld());
    talkManager().reset();
    links.conditions.characterPresent = &talkNpcPresentHook;
    links.conditions.storageCount = [] { return gameTalkWorld().storageCount(); };
    fillSlots();

    FrameState& state = FrameState::instance();
    std::function<void(bool)> previous = std::move(state.frameHook);
    state.frameHook = [previous = std::move(previous)](bool paused) {
        if (previous) previous(paused);
        talkStep();
    };
}

}  // namespace zimbrel::game
