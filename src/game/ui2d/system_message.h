// The modal system message window. For now it never opens; its kinds, frame
// and answers come with their issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class SystemMessage {
public:
    static SystemMessage& instance();

    // Once per tick inside the common per-frame tick.
    void tick();

    int32_t open = 0;  // non-zero while the window is open
};

}  // namespace zimbrel::game
