// The modal system message window. For now it draws nothing and never answers
// by itself: open and close keep the kind, the value and the open state that
// callers poll; its frame, texts, input and answers come with their issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class SystemMessage {
public:
    static SystemMessage& instance();

    // Opens a message of a kind 1..70 with its value (closing an open one first).
    void open(int32_t kind, int32_t value);
    void close();
    // Once per tick inside the common per-frame tick.
    void tick();
    // The chosen answer while open, else 0.
    int32_t answer() const { return isOpen ? answerValue : 0; }

    int32_t isOpen = 0;  // non-zero while the window is open
    int32_t kind = 0;
    int32_t value = 0;
    int32_t answerValue = 0;  // 0 while unanswered
    int32_t lastKind = 0;
    int32_t lastAnswer = 0;
};

}  // namespace zimbrel::game
