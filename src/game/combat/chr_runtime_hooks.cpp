#include "game/combat/chr_runtime_hooks.h"

namespace zimbrel::game {

}  // namespace zimbrel::game
