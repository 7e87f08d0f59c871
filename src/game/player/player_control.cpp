#include "game/player/player_control.h"

namespace zimbrel::game {

void PlayerControl::update(Chr&) {}

ItemInstance* playerInventoryItem(int32_t) { return nullptr; }
int32_t playerSelectedItemSlot() { return 0; }

}  // namespace zimbrel::game
