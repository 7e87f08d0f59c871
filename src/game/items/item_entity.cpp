#include "game/items/item_entity.h"

#include "data/prm.h"
#include "game/chr/chr.h"

namespace zimbrel::game {

bool itemCodeValid(uint32_t tag) {
    const char a = static_cast<char>(tag & 0xff);
    const char b = static_cast<char>((tag >> 8) & 0xff);
    for (const data::PrmItemClassInfo& info : data::prmItemClasses())
        if (info.letters[0] == a && info.letters[1] == b) return true;
    return false;
}

std::unique_ptr<Chr> itemEntitySpawn(uint32_t) { return std::make_unique<Chr>(); }
void itemEntityBind(Chr&) {}
void itemEntityTick(Chr&) {}
int itemsRegisteredCount() { return 0; }
void itemsEvictFarthest() {}
void itemThrowFromHand(ItemInstance*, const alchemy::Vec3&, const alchemy::Vec3&, Chr&) {}
ItemInstance* itemPendingThrow() { return nullptr; }
void itemFinishPendingThrow(Chr&, const alchemy::Vec3&) {}

}  // namespace zimbrel::game
