#include "game/objects/obj_aim.h"

namespace zimbrel::game {

}  // namespace zimbrel::game
