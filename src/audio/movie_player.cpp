#include "audio/movie_player.h"

namespace zimbrel::audio {

void MoviePlayer::draw(int, int) {}

}  // namespace zimbrel::audio
