// What the talk system remembers of the items the player used or handed over,
// for the talks' conditions. For now the least: the marks are only kept; the
// talks that read them come with the talk system.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct ItemInstance;

struct TalkItemMemory {
    uint32_t identity = 0;  // the remembered item's identity word, 0 none
    uint32_t code = 0;      // its code when it was marked
    uint8_t value = 0;
    uint8_t yesNo = 0;
    int32_t marksA = 0;
    int32_t marksB = 0;
    uint32_t rankedCode = 0;  // the last item noted for the rank condition
};

void talkMarkItemMemory(uint32_t identity, const ItemInstance* item);
void talkSetItem(uint32_t identity, uint8_t value);
void talkMarkMemoryYesNo(bool yes);
void talkMarkMemoryA();
void talkMarkMemoryB();
void talkNoteItemRank(const ItemInstance* item);

}  // namespace zimbrel::game
