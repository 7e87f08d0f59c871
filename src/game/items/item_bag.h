// The bag as the rest of the game fills it. For now there is no bag: every
// item is refused.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Puts a new item of the code (four characters, little-endian) into the bag;
// false when it is refused.
bool itemsGive(uint32_t code, bool identified);

}  // namespace zimbrel::game
