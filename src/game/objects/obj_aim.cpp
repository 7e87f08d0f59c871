#include "game/objects/obj_aim.h"

#include "game/app/game_session.h"

namespace zimbrel::game {

ObjAimFn& objAimHook() { return gameSession().objAim; }

}  // namespace zimbrel::game
