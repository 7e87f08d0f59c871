// The game's options record. For now only the reset that a developer start on a
// floor asks for; the record's fields and apply come with their issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class GameConfig {
public:
    static GameConfig& instance();

    // All defaults; the next apply fills them again.
    void reset();

    uint8_t initMarker = 0;
};

}  // namespace zimbrel::game
