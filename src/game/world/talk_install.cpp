/*
 * Connects the talk system to the game's world, conditions and camera.
 */
#include "game/world/talk_install.h"

#include "game/combat/move_hooks.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_talk_world.h"

namespace zimbrel::game {

bool talkNpcPresentHook(uint32_t code) { return talkFindNpc(talkManager(), code) != nullptr; }

void talkInstallGame() {
    TalkLinks& links = talkLinks();
    // The flag lives in the shared links, so a repeated call returns here before it can reset a
    // talk state already in use.
    if (links.installed) return;
    links.installed = true;
    setTalkWorld(&gameTalkWorld());
    talkManager().reset();
    links.conditions.characterPresent = &talkNpcPresentHook;
    links.conditions.storageCount = [] { return gameTalkWorld().storageCount(); };
    moveHooks().talkCamera = [](float* eye, float* target) { return talkCameraEyeTarget(eye, target); };
}

}  // namespace zimbrel::game
