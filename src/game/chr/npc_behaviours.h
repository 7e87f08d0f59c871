// Three non-player characters that act on their own every tick, with their
// working values in their extras record: the C03A wanders about the room with
// id 30 and comes to meet the player; the C18A spins its head and changes the
// items handed to it, keeping some in orbit around itself and throwing others
// back; the C27A follows the player with its "Battery" joint and hands that
// direction to its projectiles.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct NpcExtra;

// Body group 3.
void npcWander(Chr& chr);
// Body group 6: head spin, the handed item, then the orbit of the kept ones.
void npcItemSmith(Chr& chr);
// Fuses the given item with kept item 0 (it becomes the result); always true.
bool npcFuseItems(ItemInstance& given);
// Destroys kept item slot 0..2 when set and clears the slot.
void npcDropHeldItem(int32_t slot);
// Body group 7.
void npcAimBattery(Chr& chr);
// speed toward speedTarget by at most 0.1.
void npcApproachSpeed(NpcExtra& e);
// The action's first four characters are WT01, FN01, FN03, MV01 or MV02.
bool npcIsIdleAction(const char* action);

// The code a fusion row gives for the two items: 0 for none, or one of the
// class words (MEAT, HERT, SWRD, COAT) the caller rolls in a category.
uint32_t npcFusionResult(uint32_t givenCode, int32_t givenCategory, uint32_t keptCode, int32_t keptCategory);

}  // namespace zimbrel::game
