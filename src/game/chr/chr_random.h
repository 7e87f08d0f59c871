// Draws from the game's random generator (x' = x * 1664525 + 1013904223), shared
// with the rest of the game rules.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// The next state.
uint32_t chrRandomNext();
// A draw in 0..n-1: the high 32 bits of the next state times n.
uint32_t chrRandomBelow(uint32_t n);
// (next x 32769 >> 32) / 32768: a value in 0..1.
float chrRandomUnit();

}  // namespace zimbrel::game
