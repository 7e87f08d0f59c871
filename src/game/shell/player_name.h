// The player's name as the name entry page edits it, shared with the save
// record and the name entry scene. The blank name is five full-width spaces.
#pragma once

#include <cstdint>

namespace zimbrel::game::ui {

struct PlayerNameBuffer {
    char text[16] = {};    // Shift-JIS, zero-terminated
    uint8_t position = 0;  // the name entry's cursor slot, 0..4
    // Set by the name entry page every tick: 1 while the name is still blank,
    // the cursor is on the first slot and no question is open.
    int32_t mayLeave = 0;
};

PlayerNameBuffer& playerNameBuffer();
// True when the name differs from the blank name.
bool playerNameIsSet();
// The blank name with its terminator; the cursor slot 0.
void playerNameReset();
// The blank name overwritten by the text's bytes (at most 15, no terminator of its own).
void playerNameSet(const char* text);

}  // namespace zimbrel::game::ui
