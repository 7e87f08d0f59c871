#include "game/app/game_session.h"

#include <memory>
#include <new>

#include "game/chr/npc_extras.h"
#include "game/items/item_entity.h"
#include "game/objects/obj_spawn.h"
#include "game/player/aim_assist.h"
#include "game/player/gun_aim.h"
#include "game/progress/progress_save.h"
#include "game/shell/save_record.h"
#include "game/world/game_hooks.h"
#include "game/world/item_hooks.h"
#include "game/world/item_steal.h"
#include "game/world/runtime_hooks.h"
#include "game/world/talk_install.h"

namespace zimbrel::game {

namespace {
std::unique_ptr<GameSession>& current() {
    static std::unique_ptr<GameSession> session;
    return session;
}

// Every session is the whole game from its start, so a test's fresh session
// plays by the program's rules. Filled here: the slots through which the 2D
// layer asks the menus and the in-game interface what is open and the areas
// below the event player ask whether an event runs; the rows of the character
// kinds and the item throws; the save record's blocks; the combat runtime's,
// movement and action runner's slots (the item rules' equipment, ratings and
// bag among them, the weapon trails, the ACT executor's calls up); the flag,
// progress, point-trigger and event-binding slots; the talk world with its
// condition hooks and the movement hooks' talk camera; the item entities and
// placed objects, the collision's body provider, the non-player extras' aim,
// and the item steal and death drop.
// Left to hooksInstall: what a run may lack (sound, the host's input and
// settings, the developer tools).
void wire() {
    ui::menuInstallUiStatus();
    gameUiInstallStatus();
    eventInstallStatus();
    installRuntimeWiring();
    itemsInstallChrKind();
    itemsInstallThrows();
    objectsInstallChrKind();
    worldInstallChrKind();
    installActionRunnerWiring();
    saveInstallShellHooks();
    progressInstallSaveHooks();
    installRuntimeHooks();
    installCharacterRuntimeHooks();
    installGameHooks();
    itemEntityInstall();
    objInstall();
    talkInstallGame();
    itemStealInstall();
    npcExtrasInstall();
}

void create() {
    current() = std::make_unique<GameSession>();
    wire();
}
}  // namespace

GameSession& gameSession() {
    if (!current()) create();
    return *current();
}

void gameSessionStart() { gameSession(); }

void gameSessionReset() {
    std::unique_ptr<GameSession>& session = current();
    if (!session) {
        create();
        return;
    }
    // The old records go first: a record's destructor may still reach the session.
    // The clean session is built in the old one's storage: tests reset it thousands
    // of times, and a fresh block of this size costs more than the reset's own work
    // under the sanitizers' allocator.
    GameSession* storage = session.release();
    storage->~GameSession();
    ::new (static_cast<void*>(storage)) GameSession();
    session.reset(storage);
    wire();
}

void gameSessionEnd() { current().reset(); }

}  // namespace zimbrel::game
