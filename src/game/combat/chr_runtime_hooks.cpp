#include "game/combat/chr_runtime_hooks.h"

#include "game/app/game_session.h"

namespace zimbrel::game {

ChrRuntimeHooks& chrRuntimeHooks() { return gameSession().chrHooks; }

}  // namespace zimbrel::game
