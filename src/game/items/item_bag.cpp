#include "game/items/item_bag.h"

namespace zimbrel::game {

bool itemsGive(uint32_t, bool) { return false; }

}  // namespace zimbrel::game
