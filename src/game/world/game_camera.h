// The game camera. For now only the pitch that the weapon trails read; the
// follow camera itself comes with the game world's issue.
#pragma once

namespace zimbrel::game {

class GameCamera {
public:
    float pitch = 0.0f;  // radians, kept within +-0.43633232 (25 degrees)
};

}  // namespace zimbrel::game
