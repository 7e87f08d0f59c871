// A playing PSS movie. For now no movie can be opened; the class exists so the
// frame renderer can draw one once movies play.
#pragma once

namespace zimbrel::audio {

class MoviePlayer {
public:
    // Draws the current picture in a centred 4:3 box fitted to the target.
    void draw(int width, int height);
};

}  // namespace zimbrel::audio
