#include "game/app/game_session.h"

#include <memory>
#include <new>

#include "game/items/item_entity.h"
#include "game/objects/obj_spawn.h"
#include "game/world/runtime_hooks.h"

namespace zimbrel::game {

namespace {
std::unique_ptr<GameSession>& current() {
    static std::unique_ptr<GameSession> session;
    return session;
}

// The wiring every session has from its start: the slots through which the 2D
// layer asks the menus and the in-game interface what is open, through which the
// areas below the event player ask whether an event runs, and through which the
// characters and objects reach items, talks, actor sets, the map and the triggers;
// the rows of the character kinds that items, objects and the world implement and
// the item throws the character code asks for; and
// the ACT command executor's slots into the AI, the item rules and the objects.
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
