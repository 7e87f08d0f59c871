// The 297 texture slots of the 2D layer. For now the slot bookkeeping the
// shell needs and loading by path for the few slots the 3D passes use (the
// bloom threshold, the overlay and the trail smoke); the full path table and
// the dynamic slots come with their issue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "raylib.h"

namespace zimbrel::game {

class TextureBank {
public:
    static constexpr int kSlotCount = 297;
    static constexpr int kLastPathSlot = 285;

    static TextureBank& instance();

    // False for an empty slot and for a number outside 0..296.
    bool isLoaded(int slot) const;
    int width(int slot) const;
    int height(int slot) const;
    // Loads a slot 0..285 that is not loaded yet from assets (or assets/PACKS/FONT);
    // a slot without a path or a file that cannot be loaded is logged and stays empty.
    void load(int slot);
    void loadRange(int first, int last);
    // The slot's texture, or null when it is not loaded.
    const Texture2D* texture(int slot) const;
    // The slot's data path (English column); empty when it has none.
    std::string path(int slot) const;
    // Releases one slot (outside 0..296 or empty: nothing).
    void unload(int slot);
    void unloadAll();

private:
    struct Slot {
        bool loaded = false;
        int width = 0;
        int height = 0;
        Texture2D texture{};
    };
    std::array<Slot, kSlotCount> slots_{};
};

}  // namespace zimbrel::game
