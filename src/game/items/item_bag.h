// Giving the player an item from outside the rules (the developer options and
// the restore-state files).
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Puts a new item of the code (four characters of 0-9 and A-Z, little-endian)
// into the bag; false when the code is refused, names no item or the bag is full.
bool itemsGive(uint32_t code, bool identified);

}  // namespace zimbrel::game
