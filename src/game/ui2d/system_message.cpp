#include "game/ui2d/system_message.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

SystemMessage& SystemMessage::instance() { return gameSession().systemMessage; }

void SystemMessage::open(int32_t kind, int32_t value) {
    if (isOpen) close();
    this->kind = kind;
    this->value = value;
    answerValue = 0;
    isOpen = 1;
}

void SystemMessage::close() {
    if (!isOpen) return;
    isOpen = 0;
    lastKind = kind;
    lastAnswer = answerValue;
}

void SystemMessage::tick() {}

}  // namespace zimbrel::game
