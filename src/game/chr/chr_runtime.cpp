#include "game/chr/chr_runtime.h"

namespace zimbrel::game {

}  // namespace zimbrel::game
