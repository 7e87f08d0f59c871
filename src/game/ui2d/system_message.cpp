#include "game/ui2d/system_message.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

SystemMessage& SystemMessage::instance() { return gameSession().systemMessage; }

void SystemMessage::tick() {}

}  // namespace zimbrel::game
