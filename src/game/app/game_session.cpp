#include "game/app/game_session.h"

#include <memory>

namespace zimbrel::game {

namespace {
std::unique_ptr<GameSession>& current() {
    static std::unique_ptr<GameSession> session;
    return session;
}

// The wiring every session has from its start: the slots through which the 2D
// layer asks the menus and the in-game interface what is open.
void wire() {
    ui::menuInstallUiStatus();
    gameUiInstallStatus();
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
    // The old records go first: a record's destructor may still reach the session.
    current().reset();
    create();
}

void gameSessionEnd() { current().reset(); }

}  // namespace zimbrel::game
