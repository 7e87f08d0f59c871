#include "game/chr/chr_runtime.h"

#include "game/app/game_session.h"

namespace zimbrel::game {

ChrGameRuntime* chrGameRuntime() { return gameSession().chrRuntime; }
void setChrGameRuntime(ChrGameRuntime* view) { gameSession().chrRuntime = view; }

}  // namespace zimbrel::game
