// The talk state as the characters and the tools read it. For now the code of
// the current speaker and the running talk's place (never set yet); the talks
// themselves come with the talk issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

struct TalkManager {
    int32_t active = 0;        // 1 while a talk runs
    int32_t entry = -1;        // the running talk entry, -1 none
    uint32_t speaker = 0;      // four-character code of the current speaker, 0 none
    int32_t triggerKind = -1;  // the kind of trigger that started the running talk, -1 none
    int32_t state = 0;
};

TalkManager& talkManager();
// The first live non-player character with that code, or null.
Chr* talkFindNpc(const TalkManager& manager, uint32_t code);

}  // namespace zimbrel::game
