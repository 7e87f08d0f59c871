#include "game/progress/ranking.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

RankingTable& rankingTable() { return gameSession().ranking; }

void rankingTableClear() { rankingTable() = RankingTable{}; }

}  // namespace zimbrel::game
