#include "game/items/item_effects.h"

#include <cmath>

#include "game/items/items.h"
#include "game/objects/character_access.h"

namespace zimbrel::game {

ThrownHitPayload thrownHitPayload(ItemContext&, const ItemInstance&) { return {}; }
void thrownItemHits(ItemContext&, ItemInstance&, CharacterAccess&, CharacterAccess*) {}
bool trapTriggered(ItemContext&, ItemInstance&, CharacterAccess&) { return false; }

bool itemTrapTouches(ItemContext&, const ItemInstance& item, CharacterAccess& chr) {
    const alchemy::Vec3 p = chr.position();
    const float dx = p.x - item.position.x;
    const float dz = p.z - item.position.z;
    return std::sqrt(dx * dx + dz * dz) < 60.0f && p.y < item.position.y + 10.0f &&
           p.y + chr.headOffset() > item.position.y;
}

}  // namespace zimbrel::game
