#include "game/items/items.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

Inventory& itemsInventory() { return gameSession().inventory; }

void itemsResetAll() {}

ItemContext& itemsContext() { return gameSession().items; }

uint32_t ItemContext::rawParam(int32_t category, int32_t code, uint32_t offset) const {
    auto it = values_.find(Key{category, code, offset});
    return it != values_.end() ? it->second : 0;
}

void ItemContext::setRawParam(int32_t category, int32_t code, uint32_t offset, uint32_t value) {
    values_[Key{category, code, offset}] = value;
}

}  // namespace zimbrel::game
