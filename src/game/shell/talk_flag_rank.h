// The storage capacity the game flags give: 50, 40, 35, 30, 25, 20, 15 or 10
// for the first of flags 736 down to 729 that is set, 5 when none is. The talk
// conditions compare the storage count with it, and every save slot keeps it.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class GameFlags;

uint32_t talkFlagRank(const GameFlags& flags);

}  // namespace zimbrel::game
