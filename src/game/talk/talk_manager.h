// The talk state as the characters read it. For now only the code of the
// current speaker; the talks themselves come with the talk issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

struct TalkManager {
    uint32_t speaker = 0;  // four-character code of the current speaker, 0 none
};

TalkManager& talkManager();
// The first live non-player character with that code, or null.
Chr* talkFindNpc(const TalkManager& manager, uint32_t code);

}  // namespace zimbrel::game
