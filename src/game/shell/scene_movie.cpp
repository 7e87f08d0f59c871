#include "game/shell/scene_movie.h"

namespace zimbrel::game {

// No scene plays movies yet.
audio::MoviePlayer* movieActivePlayer() { return nullptr; }

}  // namespace zimbrel::game

namespace zimbrel::game {

// No movie can be playing yet.
void movieStop() {}

}  // namespace zimbrel::game
