// The 4000 numbered game flags. For now set, clear and test without the side
// effects of particular flags; the counters and flag groups come with their issue.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

class GameFlags {
public:
    static constexpr uint32_t kFlagCount = 4000;

    static GameFlags& instance();

    // Ids of 4000 and above read as clear and are never written.
    bool test(uint32_t id) const;
    void set(uint32_t id);
    void clear(uint32_t id);
    void clearAll();

    std::array<uint32_t, kFlagCount / 32> words{};
};

}  // namespace zimbrel::game
