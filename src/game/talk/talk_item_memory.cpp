/*
 * Writes the item memory kept in the game session; each call changes just its own fields and
 * leaves the others as earlier calls set them.
 */
#include "game/talk/talk_item_memory.h"

#include "game/items/items.h"
#include "game/shell/game_session.h"

namespace zimbrel::game {

namespace {
TalkItemMemory& memory() { return gameSession().talkItems; }
}  // namespace

// A null item still records the identity, with code 0.
void talkMarkItemMemory(uint32_t identity, const ItemInstance* item) {
    memory().identity = identity;
    memory().code = item != nullptr ? item->code : 0;
}

void talkSetItem(uint32_t identity, uint8_t value) {
    memory().identity = identity;
    memory().value = value;
}

void talkMarkMemoryYesNo(bool yes) { memory().yesNo = yes ? 1 : 0; }
void talkMarkMemoryA() { ++memory().marksA; }
void talkMarkMemoryB() { ++memory().marksB; }
void talkNoteItemRank(const ItemInstance* item) { memory().rankedCode = item != nullptr ? item->code : 0; }

}  // namespace zimbrel::game
