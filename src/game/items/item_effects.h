// What thrown items and traps lying in the world do to the characters they
// meet. For now the least: a thrown item carries no status words and does not
// survive a hit on its own, a hit applies nothing, and a trap touches the
// characters standing on it but never acts; the item effects come with the
// item use issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class CharacterAccess;
class ItemContext;
struct ItemInstance;

struct ThrownHitPayload {
    uint32_t damageBits = 0;
    uint32_t statusBits = 0;
    bool survives = false;  // the item stays in flight after a hit
};

ThrownHitPayload thrownHitPayload(ItemContext& ctx, const ItemInstance& item);
// The thrown item's effect on the enemy it hit.
void thrownItemHits(ItemContext& ctx, ItemInstance& item, CharacterAccess& victim, CharacterAccess* thrower);
// The trap's effect on the character on it; true when it acted.
bool trapTriggered(ItemContext& ctx, ItemInstance& item, CharacterAccess& chr);
// The character still stands on the trap.
bool itemTrapTouches(ItemContext& ctx, const ItemInstance& item, CharacterAccess& chr);

}  // namespace zimbrel::game
