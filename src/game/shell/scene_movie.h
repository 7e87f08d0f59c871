// The movie that a scene plays now, if any.
#pragma once

namespace zimbrel::audio {
class MoviePlayer;
}

namespace zimbrel::game {

// The movie player that plays now, or null.
audio::MoviePlayer* movieActivePlayer();

}  // namespace zimbrel::game

namespace zimbrel::game {

// Stops and destroys the current movie player (nothing when none).
void movieStop();

}  // namespace zimbrel::game
