#include "game/scene_movie.h"

namespace zimbrel::game {

// No scene plays movies yet.
audio::MoviePlayer* movieActivePlayer() { return nullptr; }

}  // namespace zimbrel::game
