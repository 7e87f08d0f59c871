// The 297 texture slots of the 2D layer. For now only the slot bookkeeping the
// shell needs; loading by path and the dynamic slots come with their issue.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

class TextureBank {
public:
    static constexpr int kSlotCount = 297;

    static TextureBank& instance();

    // False for an empty slot and for a number outside 0..296.
    bool isLoaded(int slot) const;
    int width(int slot) const;
    int height(int slot) const;
    // Releases one slot (outside 0..296 or empty: nothing).
    void unload(int slot);
    void unloadAll();

private:
    struct Slot {
        bool loaded = false;
        int width = 0;
        int height = 0;
    };
    std::array<Slot, kSlotCount> slots_{};
};

}  // namespace zimbrel::game
