#include "game/items/item_entity.h"

#include "game/chr/chr.h"

namespace zimbrel::game {

std::unique_ptr<Chr> itemEntitySpawn(uint32_t) { return std::make_unique<Chr>(); }
void itemEntityBind(Chr&) {}
void itemEntityTick(Chr&) {}
int itemsRegisteredCount() { return 0; }
void itemsEvictFarthest() {}
void itemThrowFromHand(ItemInstance*, const alchemy::Vec3&, const alchemy::Vec3&, Chr&) {}
ItemInstance* itemPendingThrow() { return nullptr; }
void itemFinishPendingThrow(Chr&, const alchemy::Vec3&) {}

}  // namespace zimbrel::game
