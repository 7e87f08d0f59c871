/*
 * Advances the one shared state on every draw, so each call here also shifts the numbers that the
 * rest of the game gets.
 */
#include "game/chr/chr_random.h"

#include "game/shell/game_random.h"

namespace zimbrel::game {

uint32_t chrRandomNext() {
    uint32_t& state = gameRandomState();
    state = state * 1664525u + 1013904223u;
    return state;
}

uint32_t chrRandomBelow(uint32_t n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(chrRandomNext()) * n) >> 32);
}

// The product yields 0 to 32768, so 1.0 itself can come out.
float chrRandomUnit() { return static_cast<float>((static_cast<uint64_t>(chrRandomNext()) * 32769u) >> 32) / 32768.0f; }

}  // namespace zimbrel::game
