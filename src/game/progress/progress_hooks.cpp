#include "game/progress/progress_hooks.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

ProgressHooks& progressHooks() { return gameSession().progress; }

}  // namespace zimbrel::game
