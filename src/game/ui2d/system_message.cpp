#include "game/ui2d/system_message.h"

namespace zimbrel::game {

SystemMessage& SystemMessage::instance() {
    static SystemMessage message;
    return message;
}

void SystemMessage::tick() {}

}  // namespace zimbrel::game
