// The player's name as the name entry page edits it. For now the record alone:
// the name entry's operations (the default blank name, set, is-set) come with
// the menus.
#pragma once

#include <cstdint>

namespace zimbrel::game::ui {

struct PlayerNameBuffer {
    char text[16] = {};  // Shift-JIS, zero-terminated
    uint8_t position = 0;
    int32_t mayLeave = 0;
};

PlayerNameBuffer& playerNameBuffer();

}  // namespace zimbrel::game::ui
