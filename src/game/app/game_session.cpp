#include "game/app/game_session.h"

#include <memory>

namespace zimbrel::game {

namespace {
std::unique_ptr<GameSession>& current() {
    static std::unique_ptr<GameSession> session;
    return session;
}
}  // namespace

GameSession& gameSession() {
    std::unique_ptr<GameSession>& session = current();
    if (!session) session = std::make_unique<GameSession>();
    return *session;
}

void gameSessionStart() { gameSession(); }

void gameSessionReset() {
    // The old records go first: a record's destructor may still reach the session.
    current().reset();
    current() = std::make_unique<GameSession>();
}

void gameSessionEnd() { current().reset(); }

}  // namespace zimbrel::game
