// What thrown items and traps lying in the world do to the characters they
// meet: the payload a thrown item carries into whatever it hits, the extra
// effect on an enemy it hits (tools strike through ItemContext::toolStrikes),
// and the "TP" trap stepped on. The world-item code calls these; the helpers
// are members of ItemContext (item_effects.cpp, item_trap_effects.cpp).
#pragma once

#include <cstdint>

namespace zimbrel::game {

class CharacterAccess;
class ItemContext;
struct ItemInstance;

struct ThrownHitPayload {
    uint32_t statusBits = 0;
    uint32_t hitFlags = 0;
    bool survives = false;  // the item stays in flight after a hit
};

// Draws once (a roll) before anything else, for every item.
ThrownHitPayload thrownHitPayload(ItemContext& ctx, const ItemInstance& item);
// The thrown item's effect on the enemy it hit (not called for "TP").
void thrownItemHits(ItemContext& ctx, ItemInstance& item, CharacterAccess& victim, CharacterAccess* thrower);
// The trap's effect on the character on it; true when its number has an effect
// (the world-item code then keeps the contact and shows the trap acting).
bool trapTriggered(ItemContext& ctx, ItemInstance& item, CharacterAccess& chr);
// The character is active, not a non-player character, and stands on the trap.
bool itemTrapTouches(ItemContext& ctx, const ItemInstance& item, CharacterAccess& chr);

}  // namespace zimbrel::game
