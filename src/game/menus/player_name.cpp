/*
 * Gives the menus the name record held in the game session.
 */
#include "game/menus/player_name.h"

#include "game/shell/game_session.h"

namespace zimbrel::game::ui {

PlayerNameBuffer& playerNameBuffer() { return gameSession().playerName; }

}  // namespace zimbrel::game::ui
