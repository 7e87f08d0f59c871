#include "game/shell/game_flags.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

GameFlags& GameFlags::instance() { return gameSession().flags; }

bool GameFlags::test(uint32_t id) const { return id < kFlagCount && (words[id / 32] >> (id % 32)) & 1u; }

void GameFlags::set(uint32_t id) {
    if (id < kFlagCount) words[id / 32] |= 1u << (id % 32);
}

void GameFlags::clear(uint32_t id) {
    if (id < kFlagCount) words[id / 32] &= ~(1u << (id % 32));
}

void GameFlags::clearAll() { words.fill(0); }

}  // namespace zimbrel::game
