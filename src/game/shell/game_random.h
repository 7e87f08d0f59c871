// The game's one random generator: a 32-bit linear congruential state that the
// floor build, the enemy respawn and character behaviours all draw from, so the
// order of draws is part of the game's behaviour.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// The shared state (a session member), seeded once at start-up.
uint32_t& gameRandomState();

// One step of the generator: x' = x * 1664525 + 1013904223 (mod 2^32); returns x'.
inline uint32_t randomNext(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// A draw in 0..n-1: the high 32 bits of x' * n.
inline uint32_t randomBelow(uint32_t& state, uint32_t n) {
    return static_cast<uint32_t>((uint64_t{randomNext(state)} * n) >> 32);
}

}  // namespace zimbrel::game
