#include "game/progress/progress_hooks.h"

#include <string>

#include "game/app/game_session.h"
#include "log.h"

namespace zimbrel::game {

ProgressHooks& progressHooks() { return gameSession().progress; }

void progressHookMissing(std::string_view name) { logLine(std::string("progress: hook not installed: ").append(name)); }

}  // namespace zimbrel::game
