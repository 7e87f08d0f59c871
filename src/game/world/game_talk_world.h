// The talk world of the running game (one stateless object).
#pragma once

#include "game/talk/talk_world.h"

namespace zimbrel::game {

TalkWorld& gameTalkWorld();

}  // namespace zimbrel::game
