#include "game/world/talk_install.h"

#include "game/combat/move_hooks.h"
#include "game/events/event_world.h"
#include "game/floor/floor_info.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_talk_world.h"

namespace zimbrel::game {

namespace {

// The floor information bytes the interface reads for the talk.
constexpr size_t kViewAvailableByte = 2;
constexpr size_t kLoadingByte = 4;
constexpr size_t kSilentByte = 5;

void fillSlots() {
    EventWorldHooks& events = eventWorldHooks();
    events.releaseTalkCamera = [] { talkManager().releaseCamera(); };
    events.talkActive = &talkRunning;

    moveHooks().talkCamera = [](float* eye, float* target) { return talkCameraEyeTarget(eye, target); };
}

}  // namespace

void talkStep() {
    TalkManager& talk = talkManager();
    talk.update();
    FloorInfo& info = floorInfo();
    info.stateBytes[kViewAvailableByte] = talk.talkViewAvailable() ? 1 : 0;
    info.stateBytes[kLoadingByte] = talk.state == TalkManager::Loading ? 1 : 0;
    info.stateBytes[kSilentByte] = talk.silent != 0 ? 1 : 0;
}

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
}

}  // namespace zimbrel::game
